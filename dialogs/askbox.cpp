// Asking boxes: a temporary dialog laid out as the message box, with a row of
// equal buttons centred below the text, run to its end and destroyed in one
// call. The answer lives in the box (AskBox derives from Dialog), so the
// handler, a plain procedure, finds it through the event's DialogRef.
#include "dialogs/askbox.h"

#include "base/bstring.h"
#include "base/expect.h"
#include "base/narrow.h"
#include "dialogs/controls.h"
#include "dialogs/msgbox.h"
#include "gfx/draw.h"
#include "gfx/loader.h"
#include "input/mouse.h"

namespace ombrix {

namespace {

inline constexpr int16_t kTextY = 5;  // the message box's places
inline constexpr int16_t kButtonY = 40;
inline constexpr int16_t kIconX = 30;
inline constexpr int16_t kIconY = 35;
inline constexpr int16_t kTextId = 0;

const char* const kCaptions[] = {"Ja", "Nein", "Abbruch"};

int RowWidth(int buttons) { return buttons * kAskButtonWidth + (buttons - 1) * kAskButtonGap; }

}  // namespace

int16_t AskBoxColumns(std::size_t textLength, int16_t buttons) {
  const int text = MessageBoxColumns(textLength);
  const int row = (RowWidth(buttons) + 2 * kAskButtonsLeft + CharWidth - 1) / CharWidth;
  return I16(text > row ? text : row);
}

AskBox::AskBox(int16_t buttons, std::size_t textLength)
    : Dialog(I16(CharWidth * AskBoxColumns(textLength, buttons)), kMessageBoxHeight, 0,
             AskBoxHandler),
      Buttons(buttons),
      Default(AnswerYes),
      Answer(buttons == 3 ? AnswerCancel : AnswerNo) {
  OMBRIX_EXPECT(buttons == 2 || buttons == 3, "AskBox: an asking box has 2 or 3 buttons");
}

void AskBoxHandler(Event e) {
  if (e.Class != NotifyEvent || e.DialogRef == nullptr) return;
  auto* box = static_cast<AskBox*>(e.DialogRef);  // this handler serves AskBox dialogs only
  const int16_t last = box->Buttons;
  switch (e.NotifyCode) {
    case NotifyPressed:
      if (e.ItemId < AnswerYes || e.ItemId > last) return;
      box->Answer = static_cast<BoxAnswer>(e.ItemId);
      break;
    case NotifyOk: {  // Enter: the focused button, the default one when none is
      const DlgItem* f = box->FocusedItem;
      box->Answer = f != nullptr && f->Id >= AnswerYes && f->Id <= last
                        ? static_cast<BoxAnswer>(f->Id)
                        : box->Default;
      break;
    }
    case NotifyCancel:  // Esc
      box->Answer = static_cast<BoxAnswer>(last);
      break;
    default:
      return;
  }
  if (!box->Ended) box->EndDialog();
}

void AskBoxPrepare(AskBox& box, int16_t x, int16_t y, std::string_view text,
                   BoxAnswer defaultAnswer) {
  OMBRIX_EXPECT(defaultAnswer >= AnswerYes && defaultAnswer <= box.Buttons,
                "AskBoxPrepare: the default answer is one of the box's buttons");
  box.Default = defaultAnswer;
  const BoundedString<kMessageTextMax> line(text);
  const int len = static_cast<int>(line.size());
  const int width = box.Width;
  const int w = width / CharWidth;
  box.MoveTo(x, y);
  box.SetBackground(ColorScheme[ErrorBkGnd]);
  // The default button first, so it holds the focus at Run; Tab then goes
  // round the buttons in their order from there.
  const int left = (width - RowWidth(box.Buttons)) / 2;
  for (int k = 0; k < box.Buttons; ++k) {
    const int b = (defaultAnswer - 1 + k) % box.Buttons;
    box.Insert(new DlgButton(I16(left + b * (kAskButtonWidth + kAskButtonGap)), kButtonY,
                             kAskButtonWidth, kAskButtonHeight, I16(b + 1), kCaptions[b]));
  }
  // The static text keeps 64 characters; a longer line starts one column in.
  box.Insert(new DlgStaticText(I16(CharWidth * (w - len) / 2), kTextY, kTextId, line.view()));
  box.Draw();
  HideMouse();
  DrawBitmap(kIconX, kIconY, kWarningIconWidth, kWarningIconHeight, 0, 0, WarningIcon);
  ShowMouse();
}

namespace {

BoxAnswer Ask(int16_t buttons, int16_t x, int16_t y, std::string_view text, BoxAnswer answer) {
  AskBox box(buttons, text.size());
  AskBoxPrepare(box, x, y, text, answer);
  box.Run();
  box.Done(false);  // the box lives in this call; this restores the screen beneath
  return box.Answer;
}

}  // namespace

BoxAnswer YesNoBox(int16_t x, int16_t y, std::string_view text, BoxAnswer defaultAnswer) {
  return Ask(2, x, y, text, defaultAnswer);
}

BoxAnswer YesNoCancelBox(int16_t x, int16_t y, std::string_view text, BoxAnswer defaultAnswer) {
  return Ask(3, x, y, text, defaultAnswer);
}

}  // namespace ombrix
