// The status line: its client at the bottom of the screen, drawing in the
// menu bar's colours, the key test that the dispatcher asks, and the clicks.
#include "app/statusline.h"

#include "base/narrow.h"
#include "dispatch/dispatch.h"
#include "gfx/draw.h"
#include "gfx/loader.h"
#include "input/mouse.h"
#include "video/vdi.h"

namespace ombrix {

StatusLineState StatusLine;

namespace {

constexpr int16_t kTextY = 4;  // text row inside the line, as on the menu bar

// While it lives, the viewport is the line's client area.
class LineViewport {
 public:
  LineViewport() : saved_(GetViewport()) { SetClientClip(StatusLine.Client); }
  ~LineViewport() { SetViewport(saved_); }
  LineViewport(const LineViewport&) = delete;
  LineViewport& operator=(const LineViewport&) = delete;

 private:
  Rect saved_;
};

int16_t LineWidth() { return I16(VdiMaxX() + 1); }

// Column where the next hint starts: one cell in, two cells between hints.
int16_t NextHintX() {
  const StatusLineState& s = StatusLine;
  return s.HintCount == 0 ? I16(CharWidth) : I16(s.Hints[s.HintCount - 1].X2 + 1 + CharWidth);
}

void DrawHint(int16_t k, bool pressed) {
  const StatusHint& h = StatusLine.Hints[k];
  const int16_t bottom = I16(StatusLineHeight() - 1);
  VdiBar(h.X1, 2, h.X2, bottom, ColorScheme[pressed ? HighBkGnd : MenueBkGnd]);
  const std::string_view text = h.Text.view();
  const std::size_t blank = text.find(' ');
  const std::string_view key = text.substr(0, blank);
  const int16_t x = I16(h.X1 + CharWidth / 2);
  // The key's name in the highlight colour, the rest as the menu bar's text.
  VdiText(x, kTextY, key, ColorScheme[pressed ? HighText : HighBkGnd], 0);
  if (blank != std::string_view::npos)
    VdiText(I16(x + CharWidth * static_cast<int>(blank)), kTextY, text.substr(blank),
            ColorScheme[pressed ? HighText : MenueText], 0);
}

void DrawText() {
  const StatusLineState& s = StatusLine;
  const int16_t left = NextHintX(), right = I16(LineWidth() - CharWidth);
  VdiBar(left, 2, I16(LineWidth() - 1), I16(StatusLineHeight() - 1), ColorScheme[MenueBkGnd]);
  const int room = (right - left - CharWidth) / CharWidth;
  if (room <= 0 || s.Text.empty()) return;
  const std::string_view text = s.Text.view().substr(0, static_cast<std::size_t>(room));
  VdiText(I16(right - CharWidth * static_cast<int>(text.size())), kTextY, text,
          ColorScheme[MenueText], 0);
}

// The hint under x (line coordinates), or -1.
int16_t HintAt(int16_t x) {
  for (int16_t k = 0; k < StatusLine.HintCount; k++)
    if (StatusLine.Hints[k].X1 <= x && x <= StatusLine.Hints[k].X2) return k;
  return -1;
}

void SendCommand(uint16_t command) {
  Event c{};
  c.Class = CommandEvent;
  c.Command = command;
  DispatchEvent(c);
}

bool IsHintKey(const Event& e) {
  if (e.Class != FuncKey && e.Class != AltKey && e.Class != CtrlKey) return false;
  for (int16_t k = 0; k < StatusLine.HintCount; k++)
    if (StatusLine.Hints[k].KeyClass == e.Class && StatusLine.Hints[k].KeyCode == e.Code)
      return true;
  return false;
}

void HintKeyHandler(Event e) {
  for (int16_t k = 0; k < StatusLine.HintCount; k++) {
    const StatusHint& h = StatusLine.Hints[k];
    if (h.KeyClass == e.Class && h.KeyCode == e.Code) return SendCommand(h.Command);
  }
}

void ShowHint(int16_t k, bool pressed) {
  HideMouse();
  LineViewport line;
  DrawHint(k, pressed);
  ShowMouse();
}

}  // namespace

int16_t StatusLineHeight() { return I16(CharHeight + 6); }

int16_t MainAreaBottom() {
  return StatusLine.Open ? I16(VdiMaxY() - StatusLineHeight()) : VdiMaxY();
}

void ResetStatusLine() {
  StatusLine = StatusLineState{};
  SetStatusKeys(nullptr, nullptr);
}

bool OpenStatusLine() {
  const int16_t top = I16(VdiMaxY() - StatusLineHeight() + 1);
  const int16_t n = RegisterClient(StatusLineHandler, KindWindow, 0, kStatusLineClientName, 0, top,
                                   VdiMaxX(), VdiMaxY());
  if (n == NoClient) return false;
  StatusLine.Client = n;
  StatusLine.Open = true;
  SetStatusKeys(IsHintKey, HintKeyHandler);
  DrawStatusLine();
  return true;
}

bool AddStatusHint(std::string_view text, uint8_t keyClass, uint8_t keyCode, uint16_t command) {
  StatusLineState& s = StatusLine;
  if (!s.Open || s.HintCount >= kStatusHintMax || text.empty()) return false;
  const BoundedString<kStatusHintTextMax> kept(text);
  const int16_t x1 = NextHintX();
  const int x2 = x1 + CharWidth * (static_cast<int>(kept.size()) + 1) - 1;
  if (x2 > LineWidth() - 1 - CharWidth) return false;
  StatusHint& h = s.Hints[s.HintCount];
  h.KeyClass = keyClass;
  h.KeyCode = keyCode;
  h.Command = command;
  h.Text = kept;
  h.X1 = x1;
  h.X2 = I16(x2);
  s.HintCount++;
  DrawStatusLine();
  return true;
}

void SetStatusText(std::string_view text) {
  StatusLine.Text = text;
  if (!StatusLine.Open) return;
  HideMouse();
  LineViewport line;
  DrawText();
  ShowMouse();
}

void DrawStatusLine() {
  if (!StatusLine.Open) return;
  HideMouse();
  LineViewport line;
  const uint8_t mode = VdiGetMode();
  VdiSetMode(0);
  const int16_t maxX = I16(LineWidth() - 1);
  for (int16_t y : {int16_t{0}, int16_t{1}}) DrawLine(0, y, maxX, y, ColorScheme[MenueFrame]);
  VdiBar(0, 2, maxX, I16(StatusLineHeight() - 1), ColorScheme[MenueBkGnd]);
  for (int16_t k = 0; k < StatusLine.HintCount; k++)
    DrawHint(k, k == StatusLine.PressedHint && StatusLine.ShownPressed);
  DrawText();
  VdiSetMode(mode);
  ShowMouse();
}

void StatusLineHandler(Event e) {
  StatusLineState& s = StatusLine;
  if (e.Class != MouseEvent && e.Class != MouseOutside) return;
  // Keys stay with the main area: the line is no place to type.
  SetFocusClient(GetMainClient());
  const int16_t under = e.Class == MouseEvent ? HintAt(e.X) : int16_t{-1};
  if (s.PressedHint < 0) {
    if (e.Class != MouseEvent || (e.Code & LeftDown) == 0 || under < 0) return;
    SetCapture(s.Client);  // the release may come anywhere
    s.PressedHint = under;
    s.ShownPressed = true;
    ShowHint(under, true);
    return;
  }
  const int16_t k = s.PressedHint;
  const bool over = under == k;
  if ((e.Code & LeftUp) != 0) {
    s.PressedHint = -1;
    s.ShownPressed = false;
    if (Dispatcher.CaptureClient == s.Client) ReleaseCapture();
    ShowHint(k, false);
    if (over) SendCommand(s.Hints[k].Command);
  } else if (over != s.ShownPressed) {
    // While the button is held, the hint shows pressed only with the pointer on it.
    s.ShownPressed = over;
    ShowHint(k, over);
  }
}

}  // namespace ombrix
