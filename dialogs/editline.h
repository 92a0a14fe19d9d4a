// The edit line: a framed one-line text field of a fixed number of character
// columns, a window onto a text of up to MaxLen characters, with a blinking
// block cursor, insertion at the cursor, Backspace, Home, End, Left, Right and
// horizontal scrolling by one column at either edge.
//
// A freshly focused edit line is drawn highlighted (Focused set); the first
// key clears Focused (Backspace as first key empties the field) and from then
// on the keys edit while the cursor blinks at every timer 0 event (400 ms).
// There is no Delete, Insert or overwrite mode. An addition: Ctrl+Ins copies
// the whole text to the host's clipboard (where the driver has one). Changes are reported with
// NotifyEditChanged (every insertion or deletion) and NotifyEditDone (Enter,
// or losing the focus after a change).
#pragma once
#include <cstdint>
#include <string_view>

#include "base/bstring.h"
#include "base/geometry.h"
#include "base/utf8text.h"
#include "dialogs/item.h"

namespace ombrix {

inline constexpr int kEditTextMax = 255;  // characters an edit line can hold

// InputMode values: which characters a CharKey may insert.
enum : uint8_t {
  EditAnyChar = 0,  // any character
  EditInteger = 1,  // "+", "-" and the digits
  EditNumber = 2,   // "+", "-", ".", the digits and "E"
};

struct DlgEditLine : DlgItem {
  int16_t Width;      // visible character columns, at least 1
  int16_t MaxLen;     // most characters the text may hold, at most 255
  int16_t CursorCol;  // column of the cursor in the window, 0 .. Width - 1
  int16_t CursorPos;  // index of the character under the cursor (length: after the last)
  bool CursorHidden;  // the cursor cell is drawn normally; the next blink shows the cursor
  bool Modified;      // changed since the item last lost the focus
  BoundedString<kEditTextMax> Text;
  uint8_t InputMode;  // EditAnyChar, EditInteger or EditNumber; Init sets EditAnyChar

  // Invariant: column k shows the character at index CursorPos - CursorCol + k.
  // Bounds = (X, Y, X + Width * cw + 5, Y + ch + 4). A text longer than 255 is cut.
  // Width below 1 is taken as 1 and MaxLen outside 0..255 is clamped to it.
  DlgEditLine(int16_t x, int16_t y, int16_t width, int16_t maxLen, int16_t id,
              std::string_view text);
  // The same with plain int geometry, checked to fit 16 bits (base/geometry.h).
  template <GeometryValue X, GeometryValue Y>
  DlgEditLine(X x, Y y, int16_t width, int16_t maxLen, int16_t id, std::string_view text)
      : DlgEditLine(Coord16(x), Coord16(y), width, maxLen, id, text) {}
  // The same with a UTF-8 text, converted to code page 437 once.
  DlgEditLine(int16_t x, int16_t y, int16_t width, int16_t maxLen, int16_t id, Utf8Text text)
      : DlgEditLine(x, y, width, maxLen, id, ToCp437(text)) {}
  template <GeometryValue X, GeometryValue Y>
  DlgEditLine(X x, Y y, int16_t width, int16_t maxLen, int16_t id, Utf8Text text)
      : DlgEditLine(Coord16(x), Coord16(y), width, maxLen, id, ToCp437(text)) {}

  // A copy of the content.
  BoundedString<kEditTextMax> GetText() const { return Text; }
  // Replaces the content and puts the cursor where End would; draws unless
  // NotDrawn. Neither Modified nor any notification changes.
  void SetText(std::string_view text);
  void SetText(Utf8Text text) { SetText(ToCp437(text)); }

  void Unfocus() override;  // as DlgItem's, then NotifyEditDone if Modified; Modified = false
  void Draw() override;
  void HandleEvent(Event e) override;

 private:
  void PlaceCursorAtEnd();  // End: on the last character of a full text, else after the text
  // Cell operations inside the field (columns outside 0..Width-1 draw nothing).
  void Blink();
  void Erase(int16_t col);
  void Put(int16_t col, char c);
  void ShiftRight(int16_t col, int16_t n);                  // columns col..col+n-1 one to the right
  void ShiftLeft(int16_t col, int16_t n);                   // columns col..col+n-1 one to the left
  void RedrawShifted(int16_t from, int16_t n, int16_t to);  // without VdiCopyRect
  void InsertChar(char c);
  void Backspace();
};

}  // namespace ombrix
