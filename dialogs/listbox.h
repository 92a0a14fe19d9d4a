// The list box: a scrollable column of text entries from which the user picks
// one, and its arrow items (DlgBitmapButton).
//
// The list box holds no application data. At construction and on Reload it
// asks two call-backs (GetFirst once, then GetNext until done) for the entries
// and copies every text into a doubly linked list of ListEntry records in the
// heap arena; filling stops early, without a message, once the arena's largest
// free block is 4096 bytes or less. It is a DlgGroup whose children are the
// up arrow, the down arrow and a DlgVScrollBar in a column two cells wide to
// the right of the text area; they never take the focus and report to the
// list box through Parent. The list box reports NotifyListMoved when the
// highlighted entry changes and NotifyListChosen when the user chooses one
// (one click, Space or Enter); GetSelection gives the chosen text,
// SelectedIndex the highlighted entry's index, and Select moves the highlight
// from the program. Reload keeps the highlighted entry and the chosen text
// while the new list still holds their texts.
//
// Rows scroll with VdiCopyRect where the driver has it; without it they move
// through an image (VdiGetImage, VdiPutImage), which gives the same picture,
// and only when the heap has no room for that image are they redrawn from the
// entries.
#pragma once
#include <cstdint>

#include "base/bstring.h"
#include "base/geometry.h"
#include "dialogs/item.h"

namespace ombrix {

struct DlgVScrollBar;

inline constexpr int kListEntryMax = 63;            // characters of one entry
inline constexpr uint32_t kListFillReserve = 4096;  // heap filling must leave free
inline constexpr int16_t kListDownArrowId = 30000;  // Id of the down arrow child
inline constexpr int16_t kListUpArrowId = 30001;    // Id of the up arrow child
inline constexpr int16_t kListScrollBarId = 30011;  // Id of the scroll bar child

// Notification codes of the list box.
enum : uint16_t {
  NotifyListChosen = 8,  // an entry was chosen: a click released over it, Space or Enter
  NotifyListMoved = 13,  // the highlighted entry changed
};

// Call-back that delivers one entry: done = true when there is none, else
// done = false and the entry's text in text (cut to 63 characters).
using ListEnumProc = void (*)(BoundedString<kListEntryMax>& text, bool& done);

// One entry, a record in the heap arena.
struct ListEntry {
  ListEntry* NextEntry;  // nullptr at the end
  ListEntry* PrevEntry;  // nullptr at the start
  BoundedString<kListEntryMax> EntryText;
};

// Arrow bitmaps: 15 x 8 pixels, two bytes a row (high byte first, high bit leftmost).
inline constexpr int16_t kArrowBitmapWidth = 15;
inline constexpr int16_t kArrowBitmapHeight = 8;
extern const uint8_t UpArrowBitmap[16];
extern const uint8_t DownArrowBitmap[16];

// A push button that shows a 1-bit bitmap centred on a raised or pressed face.
// With AutoRepeat it repeats NotifyPressed at every timer 1 event (50 ms)
// while it is Pressed, which the dialog's press tracking hands it.
struct DlgBitmapButton : DlgItem {
  int16_t BitmapWidth;
  int16_t BitmapHeight;
  uint8_t Tag;            // stored, not interpreted ('U' up arrow, 'D' down arrow)
  const uint8_t* Bitmap;  // VdiBitmap format; nullptr draws the face only

  // Bounds = (x, y, x + width, y + height); NoFocus set.
  DlgBitmapButton(int16_t x, int16_t y, int16_t width, int16_t height, int16_t bitmapWidth,
                  int16_t bitmapHeight, int16_t id, uint8_t tag, const uint8_t* bitmap);

  void Draw() override;
  void HandleEvent(Event e) override;
};

struct DlgListBox : DlgGroup {
  int16_t Columns;                         // width of the text area in character cells
  int16_t Rows;                            // visible rows, 3 or more
  int16_t CursorRow;                       // row of CurrentEntry, 0 .. Rows - 1
  int16_t Count;                           // number of entries
  int16_t TopIndex;                        // index of TopEntry; the scroll bar's value
  BoundedString<kListEntryMax> Selection;  // last chosen or clicked text (kept by Reload, above)
  ListEnumProc GetFirst;
  ListEnumProc GetNext;
  DlgVScrollBar* ScrollBar;
  ListEntry* FirstEntry;    // nullptr when the list is empty
  ListEntry* CurrentEntry;  // the highlighted entry
  ListEntry* TopEntry;      // the entry in the top row

  // Builds the children and fills the list through the call-backs (they run
  // here). Bounds = (x, y, x + columns * cw + 2, y + rows * ch + 1), the text
  // area; the scroll column lies right of it, up to x2 + 2 * cw. A child that
  // finds no room in the heap arena ends the program with run-time error 203.
  DlgListBox(int16_t x, int16_t y, int16_t columns, int16_t rows, int16_t id, ListEnumProc getFirst,
             ListEnumProc getNext);
  // The same with plain int geometry, checked to fit 16 bits (base/geometry.h).
  template <GeometryValue X, GeometryValue Y>
  DlgListBox(X x, Y y, int16_t columns, int16_t rows, int16_t id, ListEnumProc getFirst,
             ListEnumProc getNext)
      : DlgListBox(Coord16(x), Coord16(y), columns, rows, id, getFirst, getNext) {}
  ~DlgListBox() override;

  // Refills the list from the call-backs and redraws it; call it when the
  // data behind the call-backs changed. The highlight stays on the entry of
  // the same text (the one nearest its old index when several have it), and
  // the view keeps its top row where that still shows it; without one the
  // highlight starts at the top.
  // Selection stays while an entry has its text, else it is emptied. Draws in
  // the owner's inner area, whatever the viewport.
  void Reload();
  BoundedString<kListEntryMax> GetSelection() const { return Selection; }
  // Index of the highlighted entry, 0 for the first; -1 while the list is empty.
  int16_t SelectedIndex() const;
  // Highlights entry index, scrolled into view with as few rows as the move
  // needs, and makes its text the Selection, as a click on it would, but
  // sends no notification. false, and nothing changes, for an index outside
  // 0 .. Count - 1. Draws in the owner's inner area once the box is drawn.
  bool Select(int16_t index);
  // Frees every entry; the scroll bar is not touched.
  void ClearEntries();
  // Clears, then appends entries from the call-backs while the heap arena's
  // largest free block stays above 4096 bytes (the first entry always; an
  // allocation that fails anyway is run-time error 203). Sets the scroll
  // bar's range to Count and its value to 0.
  void FillEntries();

  void Done(bool freeIt) override;  // ClearEntries, then the group's Done
  void Draw() override;
  void HandleEvent(Event e) override;
  void Hide() override;  // the group's Hide, then the scroll column in the dialog's Background

 private:
  // Marking and scrolling the rows.
  void Highlight();
  void Unmark();
  void PaintCursorRow(uint8_t bar, uint8_t text);
  void WriteRow(int16_t row, const ListEntry* entry, uint8_t colour);
  void ScrollViewUp();    // rows move up by one; the bottom row gets CurrentEntry
  void ScrollViewDown();  // rows move down by one; the top row gets CurrentEntry
  void RedrawRows();      // every row from TopEntry, when the rows cannot be moved
  void ShowScrollPos();
  void RedrawFromTop();                     // MarkNotDrawn and Draw
  ListEntry* EntryAt(int16_t index) const;  // nullptr outside the list
  // Index of an entry of that text, the nearest to near; -1 when none has it.
  int16_t FindText(std::string_view text, int16_t near) const;
  void PlaceAt(int16_t index, int16_t top);  // CurrentEntry = entry index, in view from top
  enum class BarUpdate : uint8_t { BeforeNotify, AfterNotify, Unchanged };
  void ScrolledByOne(int16_t delta);  // the line moves' tail: scroll, highlight, bar
  void ShowNewPage(BarUpdate bar);    // the page moves' tail: first row, notify, redraw
  // Keys and children.
  void HandleMouse(const Event& e);
  void LineUp();
  void LineDown();
  void PageUp();
  void PageDown();
  void ToEnd();
  void ToStart();
  void ScrollDone();
};

}  // namespace ombrix
