// The text view: several lines of read-only text (a licence, a log, a long
// message) in a frame with the list box's scroll column at its right (up
// arrow, scroll bar, down arrow). DlgMemo (dialogs/memo.h) is the editable
// kind and derives from it.
//
// The text is code page 437 with lines ending in "\n" (a "\r" before it is
// dropped); a line longer than the view is wrapped after the last space that
// fits, or cut into pieces of Columns characters where it has none. A tab is
// drawn as one space. Up and Down scroll one row, PgUp and PgDn one page,
// Home and Ctrl+PgUp to the top, End and Ctrl+PgDn to the bottom; a click on
// an arrow scrolls one row (and on while it is held), the scroll bar's
// elevator is dragged. The mouse wheel arrives as Up and Down keys (three a
// notch), so it scrolls the view that has the focus. Enter is not used, so it
// accepts the dialog as everywhere. The view sends no notifications.
//
// It is a DlgGroup whose children never take the focus (ChildrenNoFocus);
// the focus shows as a dotted ring two pixels outside the frame, so leave
// that much room around it. Text and row table live in the heap arena; a
// text that finds no room there is run-time error 203, as a list entry.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/geometry.h"
#include "base/utf8text.h"
#include "dialogs/dialog.h"
#include "dialogs/item.h"
#include "gfx/draw.h"
#include "gfx/loader.h"

namespace ombrix {

struct DlgVScrollBar;

inline constexpr uint32_t kTextViewMax = 65535;  // bytes of a view's text; more is cut
inline constexpr int16_t kTextRowsMax = 32767;   // rows of a view; more are cut
inline constexpr int16_t kTextViewMinRows = 3;   // fewer visible rows are taken as 3
inline constexpr int16_t kTextViewMaxColumns = 255;

struct DlgTextView : DlgGroup {
  int16_t Columns;   // width of the text area in character cells, 1 .. 255
  int16_t Rows;      // visible rows, 3 or more
  int16_t TopRow;    // the row shown at the top
  int16_t RowCount;  // rows of the text (after wrapping; the memo: its lines)
  DlgVScrollBar* ScrollBar;

  // Bounds = (x, y, x + columns * cw + 2, y + rows * ch + 1), the text area;
  // the scroll column lies right of it, up to x2 + 2 * cw, as the list box's.
  DlgTextView(int16_t x, int16_t y, int16_t columns, int16_t rows, int16_t id,
              std::string_view text);
  template <GeometryValue X, GeometryValue Y>
  DlgTextView(X x, Y y, int16_t columns, int16_t rows, int16_t id, std::string_view text)
      : DlgTextView(Coord16(x), Coord16(y), columns, rows, id, text) {}
  DlgTextView(int16_t x, int16_t y, int16_t columns, int16_t rows, int16_t id, Utf8Text text)
      : DlgTextView(x, y, columns, rows, id, ToCp437(text)) {}
  template <GeometryValue X, GeometryValue Y>
  DlgTextView(X x, Y y, int16_t columns, int16_t rows, int16_t id, Utf8Text text)
      : DlgTextView(Coord16(x), Coord16(y), columns, rows, id, ToCp437(text)) {}
  ~DlgTextView() override;

  // Replaces the text (cut to kTextViewMax bytes) and shows it from the top;
  // on the screen it is redrawn in the dialog's inner area whatever the
  // viewport was.
  virtual void SetText(std::string_view text);
  void SetText(Utf8Text text) { SetText(ToCp437(text)); }
  // Adds a line at the end (an empty view's first line is the added one), as
  // for a log: a view that showed the end shows the new end, one scrolled up
  // stays where it is. Past kTextViewMax bytes the oldest whole lines go.
  void AppendLine(std::string_view line);
  void AppendLine(Utf8Text line) { AppendLine(ToCp437(line)); }
  // The text as it was given (code page 437).
  virtual std::string GetText() const;
  // Shows row `row` at the top, kept within 0 .. RowCount - Rows; the scroll
  // bar follows. Draws only when the view is on the screen.
  void ScrollTo(int row);
  // The text of a row as drawn (before cutting to Columns).
  virtual std::string_view RowText(int16_t row) const;

  void Done(bool freeIt) override;  // frees the text, then the group's Done
  void Draw() override;
  void HandleEvent(Event e) override;
  void Hide() override;  // the group's Hide, then the scroll column and the focus ring

 protected:
  ColorName TextColor;               // "DlgItemColor" for the view
  ColorName FieldColor;              // "DlgListBkGnd" for the view
  void DrawRow(int16_t visibleRow);  // one row of the text area, from RowText
  void DrawRows();                   // every visible row
  void SyncScrollBar();              // range RowCount, value TopRow
  // Runs f with the viewport on the dialog's inner area (for calls from the
  // application, outside the dialog's step); nothing when not on the screen.
  template <class F>
  void OnScreen(F f);
  bool IsOnScreen() const;
  // After a scroll by the user (keys, arrows, bar): the memo keeps its cursor in view.
  virtual void Scrolled() {}
  bool HandleChildNote(const Event& e);  // the arrows' and the bar's notifications

 private:
  struct Row {
    uint16_t start;
    uint8_t length;
  };
  char* text_ = nullptr;  // arena block of textLength_ bytes (nullptr when empty)
  uint32_t textLength_ = 0;
  Row* rows_ = nullptr;  // arena block of RowCount rows
  void FreeText();
  void BuildRows();
  void Replace(std::string_view text, int top);  // SetText with that top row (kept in range)
};

template <class F>
void DlgTextView::OnScreen(F f) {
  if (!IsOnScreen()) return;
  OwnerDrawing drawing(this);
  f();
}

}  // namespace ombrix
