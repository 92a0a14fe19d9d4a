// Static text, push button and check box: construction, drawing (the
// button's raised and pressed looks, the check box's cross and focus mark)
// and their reactions to a release inside and to Space.
//
// Each Draw brackets itself with HideMouse/ShowMouse (the bracket nests), as
// the state changes draw from inside the dialog's event handling too.
#include "dialogs/controls.h"

#include "base/narrow.h"
#include "gfx/draw.h"
#include "gfx/loader.h"
#include "input/mouse.h"
#include "video/vdi.h"

namespace ombrix {

namespace {

inline constexpr uint16_t kDottedLine = 0xCC;
inline constexpr uint16_t kSolidLine = 0xFF;
inline constexpr uint8_t kSpace = 32;

// The colour that erases marks outside an item: its dialog's background.
uint8_t OwnerBackground(const DlgItem& item) {
  // An item without an owner, not yet inserted in a dialog, falls back to the scheme colour that a
  // new dialog's Background starts with too.
  return item.Owner != nullptr ? item.Owner->Background : ColorScheme[DlgBkGnd];
}

void DottedFrame(int x1, int y1, int x2, int y2, uint8_t colour) {
  // The line pattern stays set in the driver, so it goes back to solid after the frame; otherwise
  // the next lines drawn would come out dotted as well.
  VdiSetLinePattern(kDottedLine);
  DrawFrame(I16(x1), I16(y1), I16(x2), I16(y2), colour);
  VdiSetLinePattern(kSolidLine);
}

void Line(int x1, int y1, int x2, int y2, uint8_t colour) {
  DrawLine(I16(x1), I16(y1), I16(x2), I16(y2), colour);
}

// A release inside or Space, on an item that is not Disabled.
bool IsActivation(const DlgItem& item, const Event& e) {
  if ((item.Flags & DlgItem::Disabled) != 0) return false;
  // The press and the moves in between reach the item too, but only the release counts. Letting go
  // outside therefore activates nothing, because Contains fails for that point.
  if (e.Class == MouseEvent) return IsLeftRelease(e) && item.Contains(e);
  return e.Class == CharKey && e.Code == kSpace;
}

}  // namespace

DlgStaticText::DlgStaticText(int16_t x, int16_t y, int16_t id, std::string_view text)
    : DlgItem(x, y, id), Text(text) {
  Kind = ItemKind::StaticText;
  Flags |= NoFocus | NoMouse;
}

void DlgStaticText::Draw() {
  if ((Flags & Hidden) != 0) return;
  MarkDrawn();
  HideMouse();
  VdiText(X, Y, Text.view(), ColorScheme[DlgItemColor], 0);
  ShowMouse();
}

void DlgStaticText::SetText(std::string_view text) {
  // Measured before the assignment, since the cells to clear are those of the old text. With cells
  // 8 pixels wide, 5 old characters clear X to X + 39, even if the new text is shorter.
  const int oldLength = static_cast<int>(Text.size());
  Text = text;
  // The new text is already stored here, so a label that is not on the screen shows it at its next
  // Draw.
  if ((Flags & (NotDrawn | Hidden)) != 0 || Owner == nullptr) return;
  OwnerDrawing drawing(this);
  if (oldLength > 0)
    VdiBar(X, Y, I16(X + oldLength * CharWidth - 1), I16(Y + CharHeight - 1), Owner->Background);
  Draw();
}

void DlgStaticText::HandleEvent(Event e) {
  // A group takes precedence: a label inside one never calls its own ItemHandler.
  if (Parent != nullptr) {
    Parent->HandleEvent(e);
  } else if (ItemHandler != nullptr && (Owner == nullptr || ItemHandler != Owner->Handler)) {
    ItemHandler(e);  // the owner's own handler gets e from the dialog's step
  }
}

void DrawButtonFace(const Rect& b, bool pressed) {
  const int x1 = b.x1, y1 = b.y1, x2 = b.x2, y2 = b.y2;
  const uint8_t light = ColorScheme[DlgItemBkGnd];
  const uint8_t face = ColorScheme[DlgButtonArea];
  const uint8_t shadow = ColorScheme[DlgButtonShadow];
  DrawFrame(b.x1, b.y1, b.x2, b.y2, ColorScheme[DlgItemColor]);
  if (pressed) {
    Line(x1 + 1, y1 + 1, x2 - 1, y1 + 1, shadow);
    Line(x1 + 1, y1 + 1, x1 + 1, y2 - 1, shadow);
    VdiBar(I16(x1 + 2), I16(y1 + 2), I16(x2 - 1), I16(y2 - 1), face);
    return;
  }
  // Light edges come first and shadow edges last, so the corners they share, such as (x2 - 1, y1 +
  // 1), end up in shadow. For x from 0 to 20 the raised face spans 3 to 17, the pressed one 2 to
  // 19.
  Line(x1 + 1, y1 + 1, x2 - 1, y1 + 1, light);
  Line(x1 + 1, y1 + 2, x2 - 2, y1 + 2, light);
  Line(x1 + 1, y1 + 1, x1 + 1, y2 - 1, light);
  Line(x1 + 2, y1 + 1, x1 + 2, y2 - 2, light);
  VdiBar(I16(x1 + 3), I16(y1 + 3), I16(x2 - 3), I16(y2 - 3), face);
  Line(x1 + 2, y2 - 2, x2 - 1, y2 - 2, shadow);
  Line(x1 + 1, y2 - 1, x2 - 1, y2 - 1, shadow);
  Line(x2 - 1, y1 + 1, x2 - 1, y2 - 1, shadow);
  Line(x2 - 2, y1 + 2, x2 - 2, y2 - 1, shadow);
}

DlgButton::DlgButton(int16_t x, int16_t y, int16_t w, int16_t h, int16_t id,
                     std::string_view caption)
    : DlgItem(x, y, id), Caption(caption) {
  Kind = ItemKind::Button;
  Bounds = {x, y, I16(x + w), I16(y + h)};
}

void DlgButton::Draw() {
  if ((Flags & Hidden) != 0) return;
  MarkDrawn();
  const int x1 = Bounds.x1, y1 = Bounds.y1, x2 = Bounds.x2, y2 = Bounds.y2;
  const int ch = CharHeight;
  const uint8_t item = ColorScheme[DlgItemColor];
  const uint8_t face = ColorScheme[DlgButtonArea];
  const bool focused = (Flags & Focused) != 0;
  HideMouse();
  // The focus frame lies one pixel outside Bounds, where the face does not reach, so losing the
  // focus must repaint it in the dialog's background.
  DrawFrame(I16(x1 - 1), I16(y1 - 1), I16(x2 + 1), I16(y2 + 1),
            focused ? item : OwnerBackground(*this));
  // Half the caption's width, used to centre it. With x1 = 10, x2 = 110 and 6 characters of 8
  // pixels, half is 24, tx is 36 and the dotted frame runs from 34 to 85.
  const int half = CharWidth * static_cast<int>(Caption.size()) / 2;
  const int tx = (x2 - x1) / 2 + x1 - half;
  const int ty = (y2 - y1) / 2 + y1 - ch / 2 + 2;
  DrawButtonFace(Bounds, (Flags & Pressed) != 0);
  if ((Flags & Pressed) == 0) {
    VdiText(I16(tx), I16(ty), Caption.view(), item, 0);
    DottedFrame(tx - 2, ty - 1, tx + 2 * half + 1, ty + ch - 1, focused ? item : face);
  } else {
    // Text and focus mark both move one pixel right and down, following the pressed face.
    VdiText(I16(tx + 1), I16(ty + 1), Caption.view(), item, 0);
    DottedFrame(tx - 1, ty, tx + 2 * half + 2, ty + ch, focused ? item : face);
  }
  ShowMouse();
}

void DlgButton::HandleEvent(Event e) {
  if (!IsActivation(*this, e)) return;
  Draw();
  Notify(static_cast<int16_t>(NotifyPressed));
}

DlgCheckBox::DlgCheckBox(int16_t x, int16_t y, int16_t id, std::string_view label)
    : DlgItem(x, y, id), Label(label) {
  Kind = ItemKind::CheckBox;
  // Uses the stored Label, not the parameter, so a label cut to 64 characters gets bounds that
  // match what is drawn. Five characters of 8 pixels put the right edge at X + 58.
  Bounds = {x, y, I16(x + 18 + CharWidth * static_cast<int>(Label.size())),
            I16(y + CharHeight - 2)};
}

void DlgCheckBox::Check() {
  DlgItem::Check();
  // Before the first drawing only the state changes; Draw shows the cross later.
  if ((Flags & NotDrawn) != 0) return;
  OwnerDrawing drawing(this);
  Draw();
}

void DlgCheckBox::Uncheck() {
  DlgItem::Uncheck();
  if ((Flags & NotDrawn) != 0) return;
  OwnerDrawing drawing(this);
  Draw();
}

void DlgCheckBox::Draw() {
  if ((Flags & Hidden) != 0) return;
  const int x = X, y = Y;
  const uint8_t item = ColorScheme[DlgItemColor];
  const uint8_t box = ColorScheme[DlgItemBkGnd];
  const uint8_t m = IsChecked() ? item : box;
  HideMouse();
  // The inside is filled only when the item is drawn afresh; later redraws rely on the ring and
  // cross below to erase old marks.
  if ((Flags & NotDrawn) != 0) {
    MarkDrawn();
    VdiBar(I16(x + 1), I16(y + 1), I16(x + 11), I16(y + 11), box);
  }
  DrawFrame(I16(x), I16(y), I16(x + 12), I16(y + 12), item);
  // Erases the ring that a pressed look left behind. It must precede the cross, whose ends it
  // would otherwise overwrite.
  DrawFrame(I16(x + 1), I16(y + 1), I16(x + 11), I16(y + 11), box);
  // Off, the cross is drawn in the box colour, which erases a previous one.
  Line(x, y, x + 12, y + 12, m);
  Line(x + 12, y, x, y + 12, m);
  DrawFrame(I16(x), I16(y), I16(x + 12), I16(y + 12), item);  // the diagonals crossed it
  // A disabled box gets neither focus mark nor pressed ring, and this early return needs its own
  // ShowMouse to close the bracket.
  if ((Flags & Disabled) != 0) {
    VdiText(I16(x + 18), I16(y), Label.view(), ColorScheme[DlgDisableCol], 0);
    ShowMouse();
    return;
  }
  VdiText(I16(x + 18), I16(y), Label.view(), item, 0);
  DottedFrame(x + 16, y - 1, x + 18 + CharWidth * static_cast<int>(Label.size()),
              y + CharHeight - 2, (Flags & Focused) != 0 ? item : OwnerBackground(*this));
  if ((Flags & Pressed) != 0) DrawFrame(I16(x + 1), I16(y + 1), I16(x + 11), I16(y + 11), item);
  ShowMouse();
}

void DlgCheckBox::HandleEvent(Event e) {
  // The Hidden test matters for Space, which involves no position and would otherwise toggle a
  // hidden box that holds the focus.
  if ((Flags & Hidden) != 0 || !IsActivation(*this, e)) return;
  if (IsChecked()) {
    Uncheck();
  } else {
    Check();
  }
  Draw();
  // Sent last, so a handler that reads the box finds the new state.
  Notify(static_cast<int16_t>(IsChecked() ? NotifyChecked : NotifyUnchecked));
}

}  // namespace ombrix
