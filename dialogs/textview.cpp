// The text view: its text and row table in the heap arena, wrapping, the
// frame with the list box's scroll column, the focus ring, and the scroll
// keys, arrows and scroll bar.
//
// Scrolling redraws the visible rows from the row table; the rows are short
// (at most 255 cells), so no rectangle copy is needed for a steady picture.
#include "dialogs/textview.h"

#include <algorithm>
#include <cstring>

#include "base/narrow.h"
#include "dialogs/listbox.h"
#include "dialogs/scrollbar.h"
#include "input/mouse.h"
#include "platform/runtime/exitchain.h"
#include "platform/runtime/heap.h"
#include "video/vdi.h"

namespace ombrix {

namespace {

inline constexpr uint16_t kDottedLine = 0xCC;
inline constexpr uint16_t kSolidLine = 0xFF;

template <class T>
T* Need(T* item) {
  if (item == nullptr) plat::RunError(plat::kRunErrHeapOverflow);
  return item;
}

// The row a scroll key makes the top row, or -1 for another key.
int ViewScrollTarget(uint8_t key, int top, int rows, int rowCount) {
  const int last = std::max(0, rowCount - rows);
  switch (key) {
    case KeyUp:
      return std::max(0, top - 1);
    case KeyDown:
      return std::min(last, top + 1);
    case KeyPgUp:
      return std::max(0, top - rows);
    case KeyPgDn:
      return std::min(last, top + rows);
    case KeyHome:
    case KeyCtrlPgUp:
      return 0;
    case KeyEnd:
    case KeyCtrlPgDn:
      return last;
    default:
      return -1;
  }
}

}  // namespace

DlgTextView::DlgTextView(int16_t x, int16_t y, int16_t columns, int16_t rows, int16_t id,
                         std::string_view text)
    : DlgGroup(x, y, id),
      Columns(std::clamp<int16_t>(columns, 1, kTextViewMaxColumns)),
      Rows(std::max<int16_t>(rows, kTextViewMinRows)),
      TopRow(0),
      RowCount(0),
      ScrollBar(nullptr),
      TextColor(DlgItemColor),
      FieldColor(DlgListBkGnd) {
  Kind = ItemKind::TextView;
  const int cw = CharWidth, ch = CharHeight;
  Bounds = {x, y, I16(x + Columns * cw + 2), I16(y + Rows * ch + 1)};
  Flags |= ChildrenNoFocus;
  const int16_t x2 = Bounds.x2, y1 = Bounds.y1;
  AddChild(Need(new DlgBitmapButton(x2, y1, I16(2 * cw), I16(ch), kArrowBitmapWidth,
                                    kArrowBitmapHeight, kListUpArrowId, 'U', UpArrowBitmap)));
  AddChild(Need(new DlgBitmapButton(x2, I16(y1 + Rows * ch - ch + 1), I16(2 * cw), I16(ch),
                                    kArrowBitmapWidth, kArrowBitmapHeight, kListDownArrowId, 'D',
                                    DownArrowBitmap)));
  ScrollBar =
      Need(new DlgVScrollBar(x2, I16(y1 + ch), I16(ch * (Rows - 2)), Rows, 0, kListScrollBarId));
  AddChild(ScrollBar);
  AdoptChildren();
  for (DlgItem* c = FirstChild; c != ScrollBar; c = c->Next) c->SetAutoRepeat();
  SetText(text);
}

DlgTextView::~DlgTextView() { FreeText(); }

void DlgTextView::FreeText() {
  plat::HeapRelease(text_);
  plat::HeapRelease(rows_);
  text_ = nullptr;
  rows_ = nullptr;
  textLength_ = 0;
  RowCount = 0;
}

void DlgTextView::Done(bool freeIt) {
  FreeText();
  DlgGroup::Done(freeIt);
}

// Each line becomes rows of at most Columns characters: cut after the last
// space that fits (the space itself is left out), or hard at Columns.
void DlgTextView::BuildRows() {
  // Count first, then fill: the table is one block of the exact size.
  for (int pass = 0; pass < 2; ++pass) {
    int count = 0;
    uint32_t start = 0;
    auto add = [&](uint32_t from, uint32_t length) {
      if (count >= kTextRowsMax) return;
      if (pass == 1) rows_[count] = {static_cast<uint16_t>(from), static_cast<uint8_t>(length)};
      ++count;
    };
    while (start <= textLength_ && count < kTextRowsMax) {
      uint32_t end = start;
      while (end < textLength_ && text_[end] != '\n') ++end;
      uint32_t lineEnd = end;
      if (lineEnd > start && text_[lineEnd - 1] == '\r') --lineEnd;
      uint32_t from = start;
      const auto cols = static_cast<uint32_t>(Columns);
      while (lineEnd - from > cols) {
        uint32_t cut = from + cols;  // a space right after the piece also breaks there
        while (cut > from && text_[cut] != ' ') --cut;
        if (cut == from) {
          add(from, cols);
          from += cols;
        } else {
          add(from, cut - from);
          from = cut + 1;
        }
      }
      add(from, lineEnd - from);
      if (end == textLength_) break;
      start = end + 1;
    }
    if (pass == 0) {
      RowCount = I16(count);
      rows_ = static_cast<Row*>(plat::HeapReserve(static_cast<uint32_t>(count) * sizeof(Row)));
    }
  }
}

void DlgTextView::SetText(std::string_view text) { Replace(text, 0); }

void DlgTextView::AppendLine(std::string_view line) {
  const bool atEnd = TopRow >= std::max(0, RowCount - Rows);
  std::string text = GetText();
  if (textLength_ > 0) text.push_back('\n');
  text.append(line);
  if (text.size() > kTextViewMax) {
    // Whole lines leave at the front: the line in which the cut falls goes too.
    const std::size_t cut = text.size() - kTextViewMax;
    const std::size_t end = text.find('\n', cut - 1);
    text.erase(0, end == std::string::npos ? cut : end + 1);
  }
  Replace(text, atEnd ? kTextRowsMax : TopRow);
}

void DlgTextView::Replace(std::string_view text, int top) {
  FreeText();
  textLength_ = static_cast<uint32_t>(std::min<std::size_t>(text.size(), kTextViewMax));
  if (textLength_ > 0) {
    text_ = static_cast<char*>(plat::HeapReserve(textLength_));
    std::memcpy(text_, text.data(), textLength_);
  }
  BuildRows();
  TopRow = I16(std::clamp(top, 0, std::max(0, RowCount - Rows)));
  if (!IsOnScreen()) {
    SyncScrollBar();
    return;
  }
  OnScreen([this] {
    SyncScrollBar();  // a drawn bar redraws itself, so inside the dialog's area
    MarkNotDrawn();
    Draw();
  });
}

std::string DlgTextView::GetText() const { return std::string(text_ ? text_ : "", textLength_); }

std::string_view DlgTextView::RowText(int16_t row) const {
  if (row < 0 || row >= RowCount || rows_ == nullptr) return {};
  return {text_ + rows_[row].start, rows_[row].length};
}

bool DlgTextView::IsOnScreen() const {
  return (Flags & (NotDrawn | Hidden)) == 0 && Owner != nullptr;
}

void DlgTextView::SyncScrollBar() {
  if (ScrollBar == nullptr) return;
  ScrollBar->SetRange(RowCount);
  ScrollBar->SetValue(TopRow);
}

void DlgTextView::DrawRow(int16_t visibleRow) {
  const int cw = CharWidth, ch = CharHeight;
  const int x1 = Bounds.x1, y = Bounds.y1 + ch * visibleRow;
  VdiBar(I16(x1 + 1), I16(y + 1), I16(x1 + Columns * cw + 1), I16(y + ch), ColorScheme[FieldColor]);
  std::string_view text = RowText(I16(TopRow + visibleRow));
  if (text.size() > static_cast<std::size_t>(Columns)) text = text.substr(0, Columns);
  if (text.empty()) return;
  char cells[kTextViewMaxColumns];
  for (std::size_t i = 0; i < text.size(); ++i) cells[i] = text[i] == '\t' ? ' ' : text[i];
  VdiText(I16(x1 + 2), I16(y + 2), std::string_view(cells, text.size()), ColorScheme[TextColor], 0);
}

void DlgTextView::DrawRows() {
  HideMouse();
  for (int16_t i = 0; i < Rows; ++i) DrawRow(i);
  ShowMouse();
}

void DlgTextView::Draw() {
  if (Flags & Hidden) return;
  const int cw = CharWidth;
  const Rect& b = Bounds;
  HideMouse();
  if (Flags & NotDrawn) {
    MarkDrawn();
    const uint8_t frame = ColorScheme[DlgItemColor];
    DrawFrame(b.x1, b.y1, I16(b.x2 + 2 * cw), b.y2, frame);
    DrawLine(b.x2, b.y1, b.x2, b.y2, frame);
    DrawRows();
    DrawChildren();
  }
  const uint8_t ring = (Flags & Focused)  ? ColorScheme[DlgItemColor]
                       : Owner != nullptr ? Owner->Background
                                          : ColorScheme[DlgBkGnd];
  VdiSetLinePattern(kDottedLine);
  DrawFrame(I16(b.x1 - 2), I16(b.y1 - 2), I16(b.x2 + 2 * cw + 2), I16(b.y2 + 2), ring);
  VdiSetLinePattern(kSolidLine);
  ShowMouse();
}

void DlgTextView::Hide() {
  if (Flags & Hidden) return;
  const bool shown = (Flags & NotDrawn) == 0 && Owner != nullptr;
  DlgGroup::Hide();
  if (shown) {
    OwnerDrawing drawing(this);
    VdiBar(I16(Bounds.x1 - 2), I16(Bounds.y1 - 2), I16(Bounds.x2 + 2 * CharWidth + 2),
           I16(Bounds.y2 + 2), Owner->Background);
  }
}

void DlgTextView::ScrollTo(int row) {
  const int top = std::clamp(row, 0, std::max(0, RowCount - Rows));
  if (top == TopRow) return;
  TopRow = I16(top);
  OwnerDrawing drawing(this);
  if ((Flags & NotDrawn) == 0) DrawRows();
  if (ScrollBar != nullptr) ScrollBar->SetValue(TopRow);
}

// The children report through Parent: an arrow's press scrolls one row, the
// end of a drag shows the bar's value; both give the view the focus.
bool DlgTextView::HandleChildNote(const Event& e) {
  if (e.Class != NotifyEvent) return false;
  if (e.NotifyCode == NotifyPressed &&
      (e.ItemId == kListUpArrowId || e.ItemId == kListDownArrowId)) {
    RequestFocus();
    ScrollTo(TopRow + (e.ItemId == kListUpArrowId ? -1 : 1));
    Scrolled();
    return true;
  }
  if (e.NotifyCode == NotifyScrollDone && e.ItemId == kListScrollBarId) {
    RequestFocus();
    const int16_t value = ScrollBar->GetValue();
    if (value != TopRow) {
      TopRow = I16(std::clamp<int>(value, 0, std::max(0, RowCount - Rows)));
      if ((Flags & NotDrawn) == 0) DrawRows();
    }
    ScrollBar->SetValue(TopRow);
    Scrolled();
    return true;
  }
  return true;  // the children's other notes (focus lost, scrolling) end here
}

void DlgTextView::HandleEvent(Event e) {
  if (Flags & (Hidden | Disabled)) return;
  if (HandleChildNote(e)) return;
  if (e.Class == FuncKey) {
    const int target = ViewScrollTarget(e.Code, TopRow, Rows, RowCount);
    if (target >= 0) ScrollTo(target);
  }
}

}  // namespace ombrix
