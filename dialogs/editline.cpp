// The edit line: drawing, the cursor's cell operations and the key handling.
//
// The window onto the text is kept by two numbers: CursorCol (column in the
// window) and CursorPos (index in the text), so the first visible character
// is CursorPos - CursorCol. Edits repaint only the cells that change and move
// the rest with VdiCopyRect; a driver without it gets the moved characters
// drawn again, which gives the same picture.
#include "dialogs/editline.h"

#include <algorithm>

#include "base/narrow.h"
#include "dialogs/dialog.h"
#include "gfx/draw.h"
#include "gfx/loader.h"
#include "input/timer.h"
#include "platform/machine/clipboard.h"
#include "platform/machine/textentry.h"
#include "video/vdi.h"

namespace ombrix {

namespace {

bool IsKeyClass(uint8_t c) { return c == CharKey || c == AltKey || c == CtrlKey || c == FuncKey; }

bool Accepts(uint8_t mode, uint8_t c) {
  const bool sign = c == '+' || c == '-';
  const bool digit = c >= '0' && c <= '9';
  if (mode == EditInteger) return sign || digit;
  if (mode == EditNumber) return sign || digit || c == '.' || c == 'E';
  return true;
}

}  // namespace

DlgEditLine::DlgEditLine(int16_t x, int16_t y, int16_t width, int16_t maxLen, int16_t id,
                         std::string_view text)
    : DlgItem(x, y, id),
      Width(std::max<int16_t>(width, 1)),
      MaxLen(std::clamp<int16_t>(maxLen, 0, kEditTextMax)),
      CursorCol(0),
      CursorPos(0),
      CursorHidden(false),
      Modified(false),
      Text(text),
      InputMode(EditAnyChar) {
  Kind = ItemKind::EditLine;
  Bounds = {x, y, I16(x + Width * CharWidth + 5), I16(y + CharHeight + 4)};
  PlaceCursorAtEnd();
}

// CursorPos first, then CursorCol = min(CursorPos, Width - 1): on a full text
// that fits the window the cursor stands on the last character in its own
// column, so column k keeps showing index CursorPos - CursorCol + k.
void DlgEditLine::PlaceCursorAtEnd() {
  const int16_t len = I16(Text.size());
  CursorPos = len == MaxLen && len > 0 ? I16(len - 1) : len;
  CursorCol = std::min<int16_t>(CursorPos, I16(Width - 1));
}

void DlgEditLine::SetText(std::string_view text) {
  Text = text;
  PlaceCursorAtEnd();
  if (Flags & NotDrawn) return;
  OwnerDrawing drawing(this);
  Draw();
}

void DlgEditLine::Unfocus() {
  DlgItem::Unfocus();
  if (Modified) Notify(NotifyEditDone);
  Modified = false;
}

void DlgEditLine::Draw() {
  if (Flags & Hidden) return;
  const Rect& b = Bounds;
  if (Flags & NotDrawn) {
    MarkDrawn();
    DrawFrame(I16(b.x1 + 1), I16(b.y1 + 1), I16(b.x2 - 1), I16(b.y2 - 1),
              ColorScheme[DlgItemBkGnd]);
  }
  uint8_t text = ColorScheme[DlgText], field = ColorScheme[DlgEditBkGnd];
  uint8_t frame = ColorScheme[DlgItemColor];
  if (Flags & (Focused | Pressed)) {
    text = ColorScheme[DlgItemBkGnd];
    field = ColorScheme[DlgItemColor];
    CursorHidden = true;
  }
  if (Flags & Disabled) frame = text = ColorScheme[DlgDisableCol];
  DrawFrame(b.x1, b.y1, b.x2, b.y2, frame);
  VdiBar(I16(b.x1 + 2), I16(b.y1 + 2), I16(b.x2 - 2), I16(b.y2 - 2), field);
  const int first = CursorPos - CursorCol;
  if (first >= 0 && first < static_cast<int>(Text.size())) {
    const std::string_view shown =
        Text.view().substr(static_cast<std::size_t>(first), static_cast<std::size_t>(Width));
    VdiText(I16(b.x1 + 4), I16(b.y1 + 3), shown, text, 0);
  }
}

// ---- cell operations ------------------------------------------------------

void DlgEditLine::Blink() {
  const int16_t x = I16(Bounds.x1 + 4 + CursorCol * CharWidth);
  const int16_t y = I16(Bounds.y1 + 3);
  const uint8_t cell = CursorHidden ? ColorScheme[DlgText] : ColorScheme[DlgEditBkGnd];
  const uint8_t glyph = CursorHidden ? ColorScheme[DlgEditBkGnd] : ColorScheme[DlgText];
  VdiBar(x, y, I16(x + CharWidth - 1), I16(Bounds.y1 + CharHeight + 1), cell);
  if (CursorPos < static_cast<int>(Text.size()))
    VdiText(x, y, Text.view().substr(static_cast<std::size_t>(CursorPos), 1), glyph, 0);
  CursorHidden = !CursorHidden;
}

void DlgEditLine::Erase(int16_t col) {
  if (col < 0 || col >= Width) return;
  const int16_t x = I16(Bounds.x1 + 4 + col * CharWidth);
  VdiBar(x, I16(Bounds.y1 + 3), I16(x + CharWidth - 1), I16(Bounds.y1 + CharHeight + 1),
         ColorScheme[DlgEditBkGnd]);
}

void DlgEditLine::Put(int16_t col, char c) {
  if (col < 0 || col >= Width) return;
  VdiText(I16(Bounds.x1 + 4 + col * CharWidth), I16(Bounds.y1 + 3), std::string_view(&c, 1),
          ColorScheme[DlgText], 0);
}

// Without VdiCopyRect: clear exactly the cells the copy would overwrite
// (columns to .. to + n - 1), then draw there the n characters that columns
// from .. from + n - 1 show. The vacated cell keeps its content, as after a copy.
void DlgEditLine::RedrawShifted(int16_t from, int16_t n, int16_t to) {
  const int16_t x = I16(Bounds.x1 + 4 + to * CharWidth);
  VdiBar(x, I16(Bounds.y1 + 3), I16(x + n * CharWidth - 1), I16(Bounds.y2 - 2),
         ColorScheme[DlgEditBkGnd]);
  const int first = CursorPos - CursorCol + from;
  if (first < 0 || first >= static_cast<int>(Text.size())) return;
  const std::string_view moved =
      Text.view().substr(static_cast<std::size_t>(first), static_cast<std::size_t>(n));
  VdiText(x, I16(Bounds.y1 + 3), moved, ColorScheme[DlgText], 0);
}

void DlgEditLine::ShiftRight(int16_t col, int16_t n) {
  if (n <= 0 || col < 0 || col + n >= Width) return;
  if (VdiCaps() & vdi::kCapsCopyRect) {
    const int16_t x = I16(Bounds.x1 + 4 + col * CharWidth);
    VdiCopyRect(x, I16(Bounds.y1 + 3), I16(x + CharWidth), I16(Bounds.y1 + 3), I16(n * CharWidth),
                CharHeight);
  } else {
    RedrawShifted(col, n, I16(col + 1));
  }
}

void DlgEditLine::ShiftLeft(int16_t col, int16_t n) {
  if (n <= 0 || col < 1 || col + n > Width) return;
  if (VdiCaps() & vdi::kCapsCopyRect) {
    const int16_t x = I16(Bounds.x1 + 4 + col * CharWidth);
    VdiCopyRect(x, I16(Bounds.y1 + 3), I16(x - CharWidth), I16(Bounds.y1 + 3), I16(n * CharWidth),
                CharHeight);
  } else {
    RedrawShifted(col, n, I16(col - 1));
  }
}

// ---- events ---------------------------------------------------------------

void DlgEditLine::InsertChar(char c) {
  if (!Accepts(InputMode, static_cast<uint8_t>(c))) return;
  const int16_t len = I16(Text.size());
  if (len >= MaxLen) return;
  Modified = true;
  const int16_t col = CursorCol, pos = CursorPos;
  BoundedString<kEditTextMax> changed(Text.view().substr(0, static_cast<std::size_t>(pos)));
  changed.Append(std::string_view(&c, 1));
  changed.Append(Text.view().substr(static_cast<std::size_t>(pos)));
  if (col < Width - 1) {
    if (pos < len) {
      const int16_t n = std::min<int16_t>(I16(Width - col - 1), I16(len - pos));
      if (n > 0) ShiftRight(col, n);
      Erase(col);
    }
    Put(col, c);
    CursorCol++;
    CursorPos++;
  } else if (len == MaxLen - 1) {
    // This character fills the text: it takes the last column, the cursor stays on it.
    Erase(col);
    Put(col, c);
  } else {
    // Cursor in the last column: the window scrolls one column to the left.
    ShiftLeft(1, I16(Width - 1));
    Erase(I16(col - 1));
    Put(I16(col - 1), c);
    CursorPos++;
  }
  Text = changed.view();
  Notify(NotifyEditChanged);
}

void DlgEditLine::Backspace() {
  const int16_t len = I16(Text.size());
  if (len == 0) return;
  Modified = true;
  if (CursorCol > 0) {
    Erase(I16(CursorCol - 1));
    if (CursorPos < len) {
      ShiftLeft(CursorCol, I16(Width - CursorCol));
      Erase(I16(Width - 1));
      const int next = CursorPos - CursorCol + Width;  // slides into the last column
      if (next < len) Put(I16(Width - 1), Text[static_cast<std::size_t>(next)]);
    }
  } else if (CursorPos == 0) {
    return;
  }
  // With CursorCol 0 the deleted character lies left of the window: nothing to redraw.
  BoundedString<kEditTextMax> changed(
      Text.view().substr(0, static_cast<std::size_t>(CursorPos - 1)));
  changed.Append(Text.view().substr(static_cast<std::size_t>(CursorPos)));
  Text = changed.view();
  if (CursorCol > 0) CursorCol--;
  CursorPos--;
  Notify(NotifyEditChanged);
}

void DlgEditLine::HandleEvent(Event e) {
  if (Flags & Hidden) return;  // a hidden focus item must not blink on the dialog's background
  if (e.Class == MouseEvent && (e.Code & LeftDown)) plat::NoteTextEntryTap();  // a phone's keyboard
  // 1. The cursor: blink on timer 0 while editing; any other event hides it first.
  if (e.Class == TimerEvent) {
    if (e.TimerId == 0 && !(Flags & Focused)) Blink();
  } else if (!CursorHidden) {
    Blink();
  }
  // Ctrl+Ins copies the whole text to the host's clipboard and changes nothing.
  if (e.Class == FuncKey && e.Code == KeyCtrlIns) {
    plat::CopyToClipboard(Text.view());
    if (!(Flags & Focused)) LeaseTimerWake(0);  // the cursor blinks on
    return;
  }
  // 2. The first key leaves the highlight; Backspace as first key empties the field.
  if ((Flags & Focused) && e.Class == CtrlKey && e.Code == 'h') {
    Unfocus();
    SetText("");
  } else if ((Flags & Focused) && IsKeyClass(e.Class)) {
    Unfocus();
    Draw();
  }
  // The cursor shows: its next blink has work, also in an idle program.
  if (!(Flags & Focused)) LeaseTimerWake(0);
  if (Flags & Disabled) return;
  const int16_t len = I16(Text.size());
  switch (e.Class) {
    case CharKey:
      InsertChar(static_cast<char>(e.Code));
      break;
    case FuncKey:
      if (e.Code == KeyHome) {
        CursorCol = 0;
        CursorPos = 0;
        Draw();
      } else if (e.Code == KeyEnd) {
        PlaceCursorAtEnd();
        Draw();
      } else if (e.Code == KeyLeft) {
        if (CursorCol == 0 && CursorPos > 0) {
          ShiftRight(0, I16(Width - 1));
          Erase(0);
          Put(0, Text[static_cast<std::size_t>(CursorPos - 1)]);
          CursorPos--;
        } else if (CursorCol > 0) {
          CursorCol--;
          CursorPos--;
        }
      } else if (e.Code == KeyRight) {
        if (CursorCol < Width - 1 && CursorPos < len) {
          CursorCol++;
          CursorPos++;
        } else if (CursorCol == Width - 1 && CursorPos < len) {
          ShiftLeft(1, I16(Width - 1));
          Erase(CursorCol);
          if (CursorPos + 1 < len) Put(CursorCol, Text[static_cast<std::size_t>(CursorPos + 1)]);
          CursorPos++;
        }
      }
      break;
    case CtrlKey:
      if (e.Code == 'm') {
        Notify(NotifyEditDone);
      } else if (e.Code == 'h') {
        Backspace();
      }
      break;
    default:
      break;  // mouse events, notifications, other timers: only the cursor above
  }
}

}  // namespace ombrix
