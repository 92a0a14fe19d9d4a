// The list box and its arrow items: filling from the call-backs, drawing and
// marking rows, scrolling the view, and the mouse, key and child handling.
//
// Entries are ListEntry records in the heap arena, linked both ways. The
// highlighted row is repainted alone; moving one row past an edge scrolls the
// other rows with VdiCopyRect (or with the same picture through an image where
// the driver has no copy), and page moves redraw the whole box.
#include "dialogs/listbox.h"

#include <new>

#include "base/narrow.h"
#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/scrollbar.h"
#include "gfx/draw.h"
#include "gfx/loader.h"
#include "platform/runtime/exitchain.h"
#include "platform/runtime/heap.h"
#include "video/vdi.h"

namespace ombrix {

const uint8_t UpArrowBitmap[16] = {0x01, 0x00, 0x03, 0x80, 0x07, 0xC0, 0x0F, 0xE0,
                                   0x1F, 0xF0, 0x03, 0x80, 0x03, 0x80, 0x03, 0x80};
const uint8_t DownArrowBitmap[16] = {0x03, 0x80, 0x03, 0x80, 0x03, 0x80, 0x1F, 0xF0,
                                     0x0F, 0xE0, 0x07, 0xC0, 0x03, 0x80, 0x01, 0x00};

namespace {

// Children of the list box: no room for one is the heap's run-time error.
template <class T>
T* Need(T* item) {
  if (item == nullptr) plat::RunError(plat::kRunErrHeapOverflow);
  return item;
}

// A new entry; HeapReserve stops the program with run-time error 203 when the
// arena has no room (FillEntries tests the largest free block first).
ListEntry* NewEntry(std::string_view text, ListEntry* prev) {
  void* block = plat::HeapReserve(sizeof(ListEntry));
  return new (block) ListEntry{nullptr, prev, BoundedString<kListEntryMax>(text)};
}

// Moves a w x h area from (sx, sy) to (tx, ty) with VdiCopyRect. A driver
// without the copy gets the area read with VdiGetImage and written back with
// VdiPutImage, which gives the same picture; false when that image finds no
// room in the heap (nothing moved then).
bool MoveArea(int16_t sx, int16_t sy, int16_t tx, int16_t ty, int16_t w, int16_t h) {
  if (VdiCaps() & vdi::kCapsCopyRect) {
    VdiCopyRect(sx, sy, tx, ty, w, h);
    return true;
  }
  const int16_t x2 = I16(sx + w - 1), y2 = I16(sy + h - 1);
  const int32_t size = VdiImageSize(sx, sy, x2, y2);
  void* image = size > 0 ? plat::HeapTryReserve(static_cast<uint32_t>(size)) : nullptr;
  if (image == nullptr) return false;
  VdiGetImage(sx, sy, x2, y2, image);
  VdiPutImage(tx, ty, image, 0);
  plat::HeapRelease(image);
  return true;
}

}  // namespace

// ---- DlgBitmapButton -------------------------------------------------------

DlgBitmapButton::DlgBitmapButton(int16_t x, int16_t y, int16_t width, int16_t height,
                                 int16_t bitmapWidth, int16_t bitmapHeight, int16_t id, uint8_t tag,
                                 const uint8_t* bitmap)
    : DlgItem(x, y, id),
      BitmapWidth(bitmapWidth),
      BitmapHeight(bitmapHeight),
      Tag(tag),
      Bitmap(bitmap) {
  Kind = ItemKind::BitmapButton;
  Flags |= NoFocus;
  Bounds = {x, y, I16(x + width), I16(y + height)};
}

void DlgBitmapButton::Draw() {
  if (Flags & Hidden) return;
  MarkDrawn();
  const int16_t x1 = Bounds.x1, y1 = Bounds.y1, x2 = Bounds.x2, y2 = Bounds.y2;
  const int16_t cx = I16((x2 - x1) / 2 + x1 - BitmapWidth / 2);
  const int16_t cy = I16((y2 - y1) / 2 + y1 - BitmapHeight / 2);
  const bool pressed = (Flags & Pressed) != 0;
  DrawButtonFace(Bounds, pressed);
  // Pressed, the bitmap moves with the face by one pixel.
  if (Bitmap)
    DrawBitmap(I16(cx + pressed), I16(cy + pressed), BitmapWidth, BitmapHeight, 0,
               ColorScheme[DlgItemColor], Bitmap);
}

void DlgBitmapButton::HandleEvent(Event e) {
  if (e.Class == TimerEvent) {
    // The dialog hands a pressed item every event until the release.
    if (e.TimerId == 1 && (Flags & AutoRepeat) && (Flags & Pressed)) Notify(NotifyPressed);
  } else if ((e.Class == MouseEvent && IsLeftRelease(e) && Contains(e)) ||
             (e.Class == CharKey && e.Code == ' ')) {
    Draw();
    Notify(NotifyPressed);
  }
}

// ---- DlgListBox: construction and filling ----------------------------------

DlgListBox::DlgListBox(int16_t x, int16_t y, int16_t columns, int16_t rows, int16_t id,
                       ListEnumProc getFirst, ListEnumProc getNext)
    : DlgGroup(x, y, id),
      Columns(columns),
      Rows(rows),
      CursorRow(0),
      Count(0),
      TopIndex(0),
      GetFirst(getFirst),
      GetNext(getNext),
      ScrollBar(nullptr),
      FirstEntry(nullptr),
      CurrentEntry(nullptr),
      TopEntry(nullptr) {
  Kind = ItemKind::ListBox;
  const int16_t cw = CharWidth, ch = CharHeight;
  Bounds = {x, y, I16(x + columns * cw + 2), I16(y + rows * ch + 1)};
  Flags |= ChildrenNoFocus;
  const int16_t x2 = Bounds.x2, y1 = Bounds.y1;
  auto* up = Need(new DlgBitmapButton(x2, y1, I16(2 * cw), ch, kArrowBitmapWidth,
                                      kArrowBitmapHeight, kListUpArrowId, 'U', UpArrowBitmap));
  AddChild(up);
  auto* down =
      Need(new DlgBitmapButton(x2, I16(y1 + rows * ch - ch + 1), I16(2 * cw), ch, kArrowBitmapWidth,
                               kArrowBitmapHeight, kListDownArrowId, 'D', DownArrowBitmap));
  AddChild(down);
  ScrollBar =
      Need(new DlgVScrollBar(x2, I16(y1 + ch), I16(ch * (rows - 2)), rows, 0, kListScrollBarId));
  AddChild(ScrollBar);
  AdoptChildren();
  FillEntries();
  CurrentEntry = TopEntry = FirstEntry;
  up->SetAutoRepeat();
  down->SetAutoRepeat();
}

DlgListBox::~DlgListBox() { ClearEntries(); }

void DlgListBox::ClearEntries() {
  for (ListEntry* e = FirstEntry; e != nullptr;) {
    ListEntry* next = e->NextEntry;
    e->~ListEntry();
    plat::HeapRelease(e);
    e = next;
  }
  FirstEntry = CurrentEntry = TopEntry = nullptr;
  TopIndex = 0;
  Count = 0;
}

// CurrentEntry serves as the end of the list while filling; the callers put
// it back on FirstEntry.
void DlgListBox::FillEntries() {
  ClearEntries();
  BoundedString<kListEntryMax> text;
  bool done = true;
  GetFirst(text, done);
  while (!done) {
    ListEntry* entry = NewEntry(text, CurrentEntry);
    if (CurrentEntry) {
      CurrentEntry->NextEntry = entry;
    } else {
      FirstEntry = entry;
    }
    CurrentEntry = entry;
    Count++;
    // Leave the heap its room: the list ends here without a message.
    if (plat::HeapMaxAvail() <= kListFillReserve) break;
    GetNext(text, done);
  }
  ScrollBar->SetRange(Count);
  ScrollBar->SetValue(0);
}

void DlgListBox::Reload() {
  OwnerDrawing drawing(this);
  // The texts identify the entries: the call-backs give no other key.
  const bool hadCurrent = CurrentEntry != nullptr;
  const BoundedString<kListEntryMax> current =
      hadCurrent ? CurrentEntry->EntryText : BoundedString<kListEntryMax>{};
  const int16_t oldIndex = SelectedIndex(), oldTop = TopIndex;
  const BoundedString<kListEntryMax> chosen = Selection;
  FillEntries();
  MarkNotDrawn();
  TopEntry = CurrentEntry = FirstEntry;
  CursorRow = 0;
  Selection.Clear();
  if (hadCurrent) {
    const int16_t k = FindText(current.view(), oldIndex);
    if (k >= 0) PlaceAt(k, oldTop);
  }
  if (!chosen.empty() && FindText(chosen.view(), 0) >= 0) Selection = chosen;
  Draw();
}

int16_t DlgListBox::SelectedIndex() const {
  return CurrentEntry == nullptr ? int16_t{-1} : I16(TopIndex + CursorRow);
}

ListEntry* DlgListBox::EntryAt(int16_t index) const {
  if (index < 0) return nullptr;
  ListEntry* e = FirstEntry;
  for (int16_t i = 0; i < index && e != nullptr; i++) e = e->NextEntry;
  return e;
}

int16_t DlgListBox::FindText(std::string_view text, int16_t near) const {
  int16_t best = -1, i = 0;
  for (const ListEntry* e = FirstEntry; e != nullptr; e = e->NextEntry, i++) {
    if (e->EntryText.view() != text) continue;
    const int distance = i > near ? i - near : near - i;
    if (best < 0 || distance < (best > near ? best - near : near - best)) best = i;
  }
  return best;
}

// The view keeps its top where that shows the entry; otherwise it moves as
// little as it must: the entry becomes the top or the bottom row.
void DlgListBox::PlaceAt(int16_t index, int16_t top) {
  if (index < top) top = index;
  if (index >= top + Rows) top = I16(index - Rows + 1);
  TopEntry = EntryAt(top);
  TopIndex = top;
  CursorRow = I16(index - top);
  CurrentEntry = EntryAt(index);
  ShowScrollPos();
}

bool DlgListBox::Select(int16_t index) {
  if (index < 0 || index >= Count) return false;
  OwnerDrawing drawing(this);
  const bool onScreen = (Flags & (NotDrawn | Hidden)) == 0;
  if (onScreen) Unmark();
  const int16_t oldTop = TopIndex;
  PlaceAt(index, TopIndex);
  if (onScreen && TopIndex != oldTop) MarkNotDrawn();
  Selection = CurrentEntry->EntryText.view();
  if (onScreen) Draw();
  return true;
}

void DlgListBox::Done(bool freeIt) {
  ClearEntries();
  DlgGroup::Done(freeIt);
}

// ---- drawing ------------------------------------------------------------------

void DlgListBox::WriteRow(int16_t row, const ListEntry* entry, uint8_t colour) {
  if (entry == nullptr) return;
  VdiText(I16(Bounds.x1 + 2), I16(Bounds.y1 + CharHeight * row + 2),
          entry->EntryText.view().substr(0, static_cast<std::size_t>(Columns > 0 ? Columns : 0)),
          colour, 0);
}

void DlgListBox::PaintCursorRow(uint8_t bar, uint8_t text) {
  const int16_t top = I16(Bounds.y1 + CharHeight * CursorRow);
  VdiBar(I16(Bounds.x1 + 1), I16(top + 1), I16(Bounds.x1 + Columns * CharWidth + 1),
         I16(top + CharHeight), bar);
  WriteRow(CursorRow, CurrentEntry, text);
}

void DlgListBox::Highlight() {
  PaintCursorRow(ColorScheme[DlgItemColor], ColorScheme[DlgItemBkGnd]);
}
void DlgListBox::Unmark() { PaintCursorRow(ColorScheme[DlgItemBkGnd], ColorScheme[DlgItemColor]); }

void DlgListBox::Draw() {
  if (Flags & Hidden) return;
  const int16_t x1 = Bounds.x1, y1 = Bounds.y1, x2 = Bounds.x2, y2 = Bounds.y2;
  if (Flags & NotDrawn) {
    MarkDrawn();
    DrawFrame(x1, y1, I16(x2 + 2 * CharWidth), y2, ColorScheme[DlgItemColor]);
    VdiBar(I16(x1 + 1), I16(y1 + 1), I16(x2 - 1), I16(y2 - 1), ColorScheme[DlgListBkGnd]);
    DrawLine(x2, y1, x2, y2, ColorScheme[DlgItemColor]);
    const ListEntry* entry = TopEntry;
    for (int16_t row = 0; row < Rows && entry != nullptr; row++, entry = entry->NextEntry)
      WriteRow(row, entry, ColorScheme[DlgItemColor]);
    DrawChildren();
  }
  if (CurrentEntry == nullptr) return;  // an empty list has no bar
  if (Flags & Focused) {
    Highlight();
  } else {
    Unmark();
  }
}

void DlgListBox::Hide() {
  if (Flags & Hidden) return;
  DlgGroup::Hide();
  if (!(Flags & NotDrawn) && Owner != nullptr) {
    OwnerDrawing drawing(this);
    VdiBar(Bounds.x2, Bounds.y1, I16(Bounds.x2 + 2 * CharWidth), Bounds.y2, Owner->Background);
  }
}

void DlgListBox::RedrawRows() {
  VdiBar(I16(Bounds.x1 + 1), I16(Bounds.y1 + 1), I16(Bounds.x1 + 1 + Columns * CharWidth),
         I16(Bounds.y1 + CharHeight * Rows), ColorScheme[DlgItemBkGnd]);
  const ListEntry* entry = TopEntry;
  for (int16_t row = 0; row < Rows && entry != nullptr; row++, entry = entry->NextEntry)
    WriteRow(row, entry, ColorScheme[DlgItemColor]);
}

// The rows move up by one; the bottom row is cleared and gets CurrentEntry.
void DlgListBox::ScrollViewUp() {
  const int16_t x1 = Bounds.x1, y1 = Bounds.y1, ch = CharHeight;
  if (!MoveArea(I16(x1 + 1), I16(y1 + 1 + ch), I16(x1 + 1), I16(y1 + 1), I16(Columns * CharWidth),
                I16(ch * (Rows - 1))))
    return RedrawRows();
  VdiBar(I16(x1 + 1), I16(y1 + ch * (Rows - 1) + 1), I16(x1 + 1 + Columns * CharWidth),
         I16(y1 + ch * Rows), ColorScheme[DlgItemBkGnd]);
  WriteRow(CursorRow, CurrentEntry, ColorScheme[DlgItemColor]);
}

// The rows move down by one; the top row is cleared and gets CurrentEntry.
void DlgListBox::ScrollViewDown() {
  const int16_t x1 = Bounds.x1, y1 = Bounds.y1, ch = CharHeight;
  if (!MoveArea(I16(x1 + 1), I16(y1 + 1), I16(x1 + 1), I16(y1 + 1 + ch), I16(Columns * CharWidth),
                I16(ch * (Rows - 1))))
    return RedrawRows();
  VdiBar(I16(x1 + 1), I16(y1 + 1), I16(x1 + 1 + Columns * CharWidth), I16(y1 + 1 + ch),
         ColorScheme[DlgItemBkGnd]);
  WriteRow(CursorRow, CurrentEntry, ColorScheme[DlgItemColor]);
}

void DlgListBox::ShowScrollPos() { ScrollBar->SetValue(TopIndex); }

void DlgListBox::RedrawFromTop() {
  MarkNotDrawn();
  Draw();
}

// The tail of a move by one row past an edge, TopEntry already stepped: the
// rows scroll, the new current row is highlighted, the bar follows.
void DlgListBox::ScrolledByOne(int16_t delta) {
  if (delta > 0) {
    ScrollViewUp();
  } else {
    ScrollViewDown();
  }
  Highlight();
  TopIndex = I16(TopIndex + delta);
  ShowScrollPos();
}

// The tail of every move to a new page, TopEntry and TopIndex set: its first
// row becomes the current one, the application hears of the move, and the
// box is drawn afresh. The bar is set before or after the notification, or
// not at all where its own drag has set it.
void DlgListBox::ShowNewPage(BarUpdate bar) {
  CurrentEntry = TopEntry;
  CursorRow = 0;
  if (bar == BarUpdate::BeforeNotify) ShowScrollPos();
  Notify(NotifyListMoved);
  if (bar == BarUpdate::AfterNotify) ShowScrollPos();
  RedrawFromTop();
}

// ---- moving the highlight ----------------------------------------------------

void DlgListBox::LineUp() {
  if (CursorRow > 0) {
    Unmark();
    CursorRow--;
    CurrentEntry = CurrentEntry->PrevEntry;
    Highlight();
  } else if (TopEntry != FirstEntry) {
    Unmark();
    CurrentEntry = CurrentEntry->PrevEntry;
    TopEntry = TopEntry->PrevEntry;
    ScrolledByOne(-1);
  } else {
    return;
  }
  Notify(NotifyListMoved);
}

void DlgListBox::LineDown() {
  if (CurrentEntry->NextEntry == nullptr) return;
  Unmark();
  CurrentEntry = CurrentEntry->NextEntry;
  if (CursorRow < Rows - 1) {
    CursorRow++;
    Highlight();
  } else {
    TopEntry = TopEntry->NextEntry;
    ScrolledByOne(+1);
  }
  Notify(NotifyListMoved);
}

void DlgListBox::PageUp() {
  if (TopEntry == FirstEntry && CursorRow == 0) return;
  Unmark();
  for (int16_t i = 0; i < Rows && TopEntry != FirstEntry; i++) {
    TopEntry = TopEntry->PrevEntry;
    TopIndex--;
  }
  ShowNewPage(BarUpdate::BeforeNotify);
}

// Advances one page while at least two pages follow; near the end so far that
// the last entry stands just below the bottom row (or on it).
void DlgListBox::PageDown() {
  int16_t after = 0;
  for (const ListEntry* e = TopEntry->NextEntry; e != nullptr && after < 2 * Rows; e = e->NextEntry)
    after++;
  if (after < Rows) return;
  Unmark();
  const int16_t step = after - Rows > 1 ? I16(after - Rows) : int16_t{1};
  for (int16_t i = 0; i < step && TopEntry->NextEntry != nullptr; i++) {
    TopEntry = TopEntry->NextEntry;
    TopIndex++;
  }
  ShowNewPage(BarUpdate::BeforeNotify);
}

// The last page, its first row highlighted; nothing when the rest already fits.
void DlgListBox::ToEnd() {
  int16_t rest = 1;
  ListEntry* top = TopEntry;
  for (; top->NextEntry != nullptr; top = top->NextEntry) rest++;
  if (rest <= Rows) return;
  for (int16_t i = 0; i < Rows - 1; i++) top = top->PrevEntry;  // from the last entry back
  TopEntry = top;
  TopIndex = I16(Count - Rows);
  ShowNewPage(BarUpdate::AfterNotify);
}

void DlgListBox::ToStart() {
  if (TopEntry == FirstEntry && CursorRow == 0) return;
  Unmark();
  TopEntry = FirstEntry;
  TopIndex = 0;
  ShowNewPage(BarUpdate::BeforeNotify);
}

// The drag of the elevator ended: the entry at the bar's value becomes the top.
void DlgListBox::ScrollDone() {
  RequestFocus();
  Unmark();
  const int16_t k = ScrollBar->GetValue();
  TopEntry = FirstEntry;
  TopIndex = 0;
  while (TopIndex < k && TopEntry->NextEntry != nullptr) {
    TopEntry = TopEntry->NextEntry;
    TopIndex++;
  }
  ShowNewPage(BarUpdate::Unchanged);
}

// ---- events -------------------------------------------------------------------

// A press moves the highlight silently; the release over an entry chooses it.
void DlgListBox::HandleMouse(const Event& e) {
  const int16_t x1 = Bounds.x1, y1 = Bounds.y1, ch = CharHeight;
  if (!(x1 < e.X && e.X < x1 + Columns * CharWidth)) return;
  for (int16_t k = 0; k < Rows; k++) {
    if (!(y1 + ch * k < e.Y && e.Y < y1 + ch * k + ch)) continue;
    ListEntry* entry = TopEntry;
    for (int16_t i = 0; i < k && entry != nullptr; i++) entry = entry->NextEntry;
    if (entry == nullptr) return;  // an empty row below the last entry
    Unmark();
    CursorRow = k;
    CurrentEntry = entry;
    Highlight();
    Selection = entry->EntryText.view();
    if (IsLeftRelease(e)) {
      Notify(NotifyListChosen);
      Notify(NotifyListMoved);
    }
    return;
  }
}

void DlgListBox::HandleEvent(Event e) {
  if ((Flags & Hidden) || CurrentEntry == nullptr) return;
  switch (e.Class) {
    case MouseEvent:
      if (IsLeftPress(e) || IsLeftRelease(e)) HandleMouse(e);
      break;
    case CharKey:
      if (e.Code == ' ') {
        Selection = CurrentEntry->EntryText.view();
        Notify(NotifyListChosen);
      } else if (Parent != nullptr) {
        Parent->HandleEvent(e);
      }
      break;
    case CtrlKey:
      if (e.Code == 'm') {
        Selection = CurrentEntry->EntryText.view();
        Notify(NotifyListChosen);
      }
      if (Parent != nullptr) Parent->HandleEvent(e);
      break;
    case FuncKey:
      switch (e.Code) {
        case KeyUp:
          LineUp();
          break;
        case KeyDown:
          LineDown();
          break;
        case KeyPgUp:
          PageUp();
          break;
        case KeyPgDn:
          PageDown();
          break;
        case KeyCtrlPgDn:
          ToEnd();
          break;
        case KeyCtrlPgUp:
          ToStart();
          break;
        default:
          break;  // F1 and the rest
      }
      break;
    case NotifyEvent:
      // The children report here through Parent.
      if (FirstEntry == nullptr) break;
      if (e.NotifyCode == NotifyScrollDone) {
        ScrollDone();
      } else if (e.NotifyCode == NotifyPressed && e.ItemId == kListUpArrowId) {
        RequestFocus();
        LineUp();
      } else if (e.NotifyCode == NotifyPressed && e.ItemId == kListDownArrowId) {
        RequestFocus();
        LineDown();
      }
      break;
    default:
      break;
  }
}

}  // namespace ombrix
