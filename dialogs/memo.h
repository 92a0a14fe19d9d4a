// The memo: an editable text of several lines in the text view's frame and
// scroll column (dialogs/textview.h), with a line cap.
//
// Keys: characters are inserted at the cursor (a line holds at most 255);
// Enter breaks the line at the cursor while fewer than MaxLines lines are
// held, and is then the memo's own: the dialog does not turn it into
// NotifyOk. At the cap Enter is not taken and accepts the dialog as in any
// other item. Backspace deletes before the cursor and, at a line's start,
// joins the line to the one above when both fit in 255 characters. Left and
// Right move across line ends, Up and Down keep the column where the line is
// long enough, Home and End go to the line's start and end, PgUp and PgDn
// move a page, Ctrl+PgUp and Ctrl+PgDn to the start and end of the text. There
// is no Delete or Insert key (the event source delivers neither). A click
// puts the cursor on the character under the pointer; the arrows, the scroll
// bar and the wheel (Up and Down keys) scroll, keeping the cursor in view.
// Lines longer than the view scroll sideways, all together, to keep the
// cursor's column in view.
//
// While it has the focus the cursor, a block in "DlgText" with its character
// in "DlgEditBkGnd", blinks at every timer 0 event (400 ms) and is shown at
// once after each key; the text is "DlgText" on "DlgEditBkGnd", as in the
// edit line. Changes are reported as the edit line reports them:
// NotifyEditChanged for every insertion, deletion, break or join,
// NotifyEditDone when the memo loses the focus after a change.
//
// Each line is a block of the heap arena: Enter with no room left for one is
// not taken (the dialog accepts, the text stays); SetText without room is
// run-time error 203.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bstring.h"
#include "base/geometry.h"
#include "base/utf8text.h"
#include "dialogs/textview.h"

namespace ombrix {

inline constexpr int kMemoLineMax = 255;        // characters of one line
inline constexpr int16_t kMemoMaxLines = 1000;  // the highest line cap

struct DlgMemo : DlgTextView {
  using Line = BoundedString<kMemoLineMax>;

  int16_t MaxLines;    // the line cap, 1 .. 1000
  int16_t CursorLine;  // line of the cursor, 0 .. RowCount - 1 (RowCount: the lines held)
  int16_t CursorPos;   // index in the line of the character under the cursor (length: after it)
  int16_t LeftCol;     // first column shown of every line
  bool CursorShown;    // the cursor block is on the screen
  bool Modified;       // changed since the memo last lost the focus

  // The text is cut to maxLines lines of 255 characters (see SetText).
  DlgMemo(int16_t x, int16_t y, int16_t columns, int16_t rows, int16_t maxLines, int16_t id,
          std::string_view text);
  template <GeometryValue X, GeometryValue Y>
  DlgMemo(X x, Y y, int16_t columns, int16_t rows, int16_t maxLines, int16_t id,
          std::string_view text)
      : DlgMemo(Coord16(x), Coord16(y), columns, rows, maxLines, id, text) {}
  DlgMemo(int16_t x, int16_t y, int16_t columns, int16_t rows, int16_t maxLines, int16_t id,
          Utf8Text text)
      : DlgMemo(x, y, columns, rows, maxLines, id, ToCp437(text)) {}
  template <GeometryValue X, GeometryValue Y>
  DlgMemo(X x, Y y, int16_t columns, int16_t rows, int16_t maxLines, int16_t id, Utf8Text text)
      : DlgMemo(Coord16(x), Coord16(y), columns, rows, maxLines, id, ToCp437(text)) {}
  ~DlgMemo() override;

  // Replaces the text: lines end in "\n" (a "\r" before it is dropped); lines
  // beyond MaxLines and characters beyond 255 in a line are cut. The cursor
  // goes to the start; neither Modified nor any notification changes.
  void SetText(std::string_view text) override;
  void SetText(Utf8Text text) { SetText(ToCp437(text)); }
  // The lines joined with "\n" (no "\n" after the last).
  std::string GetText() const override;
  void AppendLine(std::string_view) = delete;  // the view's, for logs; a memo edits its lines
  void AppendLine(Utf8Text) = delete;
  int16_t LineCount() const { return RowCount; }
  std::string_view LineText(int16_t line) const;  // empty outside 0 .. LineCount - 1

  std::string_view RowText(int16_t row) const override;  // the line from LeftCol on
  void Done(bool freeIt) override;                       // frees the lines, then the view's Done
  void Unfocus() override;  // as DlgItem's, then NotifyEditDone if Modified; Modified = false
  void Draw() override;
  void HandleEvent(Event e) override;

 protected:
  void Scrolled() override;

 private:
  Line** lines_ = nullptr;  // arena block of MaxLines pointers, each line an arena block
  void FreeLines();
  Line* NewLine(std::string_view text);
  void PaintCursor(bool on);
  bool KeepCursorInView();  // true when TopRow or LeftCol moved
  void Changed(bool allRows);
  bool HandleKey(const Event& e, bool& allRows);
  bool MoveKey(uint8_t key);
  void Insert(char c);
  bool BreakLine();
  bool Backspace();
  void PlaceAt(int16_t x, int16_t y);
};

}  // namespace ombrix
