// The message box: a temporary dialog with a centred line of text, a default
// "OK" button and the warning icon, run to its end and destroyed in one call.
#include "dialogs/msgbox.h"

#include "base/narrow.h"
#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "gfx/draw.h"
#include "gfx/loader.h"
#include "input/mouse.h"

namespace ombrix {

// clang-format off
const uint8_t WarningIcon[kWarningIconHeight * kWarningIconRowBytes] = {
    0x00, 0x00, 0x00, 0x00, 0x00,  // 0
    0x00, 0x00, 0x00, 0x00, 0x00,  // 1
    0x00, 0x00, 0x00, 0x00, 0x00,  // 2
    0x00, 0x00, 0x00, 0x00, 0x00,  // 3
    0x00, 0x00, 0x30, 0x00, 0x00,  // 4
    0x00, 0x00, 0x78, 0x00, 0x00,  // 5
    0x00, 0x00, 0x78, 0x00, 0x00,  // 6
    0x00, 0x00, 0xCC, 0x00, 0x00,  // 7
    0x00, 0x00, 0xCC, 0x00, 0x00,  // 8
    0x00, 0x01, 0x86, 0x00, 0x00,  // 9
    0x00, 0x01, 0x86, 0x00, 0x00,  // 10
    0x00, 0x03, 0x03, 0x00, 0x00,  // 11
    0x00, 0x03, 0x33, 0x00, 0x00,  // 12
    0x00, 0x06, 0x79, 0x80, 0x00,  // 13
    0x00, 0x06, 0x79, 0x80, 0x00,  // 14
    0x00, 0x0C, 0x78, 0xC0, 0x00,  // 15
    0x00, 0x0C, 0x78, 0xC0, 0x00,  // 16
    0x00, 0x18, 0x78, 0x60, 0x00,  // 17
    0x00, 0x18, 0x78, 0x60, 0x00,  // 18
    0x00, 0x30, 0x78, 0x30, 0x00,  // 19
    0x00, 0x30, 0x78, 0x30, 0x00,  // 20
    0x00, 0x60, 0x78, 0x18, 0x00,  // 21
    0x00, 0x60, 0x78, 0x18, 0x00,  // 22
    0x00, 0xC0, 0x78, 0x0C, 0x00,  // 23
    0x00, 0xC0, 0x30, 0x0C, 0x00,  // 24
    0x01, 0x80, 0x30, 0x06, 0x00,  // 25
    0x01, 0x80, 0x00, 0x06, 0x00,  // 26
    0x03, 0x00, 0x00, 0x03, 0x00,  // 27
    0x03, 0x00, 0x30, 0x03, 0x00,  // 28
    0x06, 0x00, 0x78, 0x01, 0x80,  // 29
    0x06, 0x00, 0x78, 0x01, 0x80,  // 30
    0x0C, 0x00, 0x30, 0x00, 0xC0,  // 31
    0x0C, 0x00, 0x00, 0x00, 0xC0,  // 32
    0x18, 0x00, 0x00, 0x00, 0x60,  // 33
    0x1F, 0xFF, 0xFF, 0xFF, 0xE0,  // 34
};
// clang-format on

namespace {

inline constexpr int16_t kTextY = 5;
inline constexpr int16_t kButtonY = 40;
inline constexpr int16_t kButtonW = 100;
inline constexpr int16_t kButtonH = 30;
// At the minimum of 40 columns the icon's pixels 30 to 66 end left of the centred button while
// CharWidth is 6 or more: at 6 the box is 240 wide and the button starts at 70.
inline constexpr int16_t kIconX = 30;
inline constexpr int16_t kIconY = 35;
inline constexpr int16_t kTextId = 0;
inline constexpr int16_t kButtonId = 1;

}  // namespace

// Ending the dialog here is what lets box.Run() in MessageBox return. An event without a DialogRef
// is dropped, as it names no box to end.
void MessageBoxHandler(Event e) {
  if (e.Class == NotifyEvent && e.NotifyCode == NotifyOk && e.DialogRef != nullptr)
    e.DialogRef->EndDialog();
}

// The cut to 255 comes first, so the result is at most 257 and fits int16_t. Up to 40 characters
// give 40 columns; from 41 on two are added, so 41 gives 43 and leaves a free column on either
// side.
int16_t MessageBoxColumns(std::size_t textLength) {
  const std::size_t n = textLength < kMessageTextMax ? textLength : kMessageTextMax;
  return static_cast<int16_t>(
      n > static_cast<std::size_t>(kMessageBoxMinColumns) ? n + 2 : kMessageBoxMinColumns);
}

void MessageBoxPrepare(Dialog& box, int16_t x, int16_t y, std::string_view text) {
  const BoundedString<kMessageTextMax> line(text);
  const int len = static_cast<int>(line.size());
  const int w = MessageBoxColumns(line.size());
  box.MoveTo(x, y);
  box.SetBackground(ColorScheme[ErrorBkGnd]);
  // The static text keeps 64 characters; a longer line starts one column in.
  box.Insert(new DlgStaticText(I16(CharWidth * (w - len) / 2), kTextY, kTextId, line.view()));
  auto* ok = new DlgButton(I16(CharWidth * w / 2 - kButtonW / 2), kButtonY, kButtonW, kButtonH,
                           kButtonId, "OK");
  box.Insert(ok);
  if (ok != nullptr) ok->SetDefault();  // no room for the button: Enter still confirms
  box.Draw();
  HideMouse();
  DrawBitmap(kIconX, kIconY, kWarningIconWidth, kWarningIconHeight, 0, 0, WarningIcon);
  ShowMouse();
}

void MessageBox(int16_t x, int16_t y, std::string_view text) {
  Dialog box(I16(CharWidth * MessageBoxColumns(text.size())), kMessageBoxHeight, 0,
             MessageBoxHandler);
  MessageBoxPrepare(box, x, y, text);
  box.Run();
  box.Done(false);  // the box lives in this call; this restores the screen beneath
}

}  // namespace ombrix
