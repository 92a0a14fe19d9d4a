// The memo: its lines in the heap arena, the cursor, the editing keys, the
// mouse placing the cursor, and the redraw after each change (the cursor's
// row alone, or every row when lines were broken or joined or the view moved).
#include "dialogs/memo.h"

#include <algorithm>
#include <new>

#include "base/narrow.h"
#include "dialogs/dialog.h"
#include "dialogs/scrollbar.h"
#include "input/mouse.h"
#include "platform/runtime/heap.h"
#include "video/vdi.h"

namespace ombrix {

DlgMemo::DlgMemo(int16_t x, int16_t y, int16_t columns, int16_t rows, int16_t maxLines, int16_t id,
                 std::string_view text)
    : DlgTextView(x, y, columns, rows, id, std::string_view()),
      MaxLines(std::clamp<int16_t>(maxLines, 1, kMemoMaxLines)),
      CursorLine(0),
      CursorPos(0),
      LeftCol(0),
      CursorShown(false),
      Modified(false) {
  Kind = ItemKind::Memo;
  TextColor = DlgText;
  FieldColor = DlgEditBkGnd;
  lines_ = static_cast<Line**>(plat::HeapReserve(static_cast<uint32_t>(MaxLines) * sizeof(Line*)));
  RowCount = 0;
  SetText(text);
}

DlgMemo::~DlgMemo() {
  FreeLines();
  plat::HeapRelease(lines_);
  lines_ = nullptr;
}

void DlgMemo::Done(bool freeIt) {
  FreeLines();
  plat::HeapRelease(lines_);
  lines_ = nullptr;
  DlgTextView::Done(freeIt);
}

void DlgMemo::FreeLines() {
  for (int16_t i = 0; i < RowCount && lines_ != nullptr; ++i) plat::HeapRelease(lines_[i]);
  RowCount = 0;
}

DlgMemo::Line* DlgMemo::NewLine(std::string_view text) {
  return new (plat::HeapReserve(sizeof(Line))) Line(text);
}

void DlgMemo::SetText(std::string_view text) {
  if (lines_ == nullptr) return;  // the view's constructor, before the lines exist
  FreeLines();
  std::size_t start = 0;
  while (RowCount < MaxLines) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_[RowCount++] = NewLine(line);
    if (last) break;
    start = end + 1;
  }
  CursorLine = CursorPos = LeftCol = TopRow = 0;
  CursorShown = false;
  if (!IsOnScreen()) {
    SyncScrollBar();
    return;
  }
  OnScreen([this] {
    SyncScrollBar();
    MarkNotDrawn();
    Draw();
  });
}

std::string DlgMemo::GetText() const {
  std::string out;
  for (int16_t i = 0; i < RowCount; ++i) {
    if (i > 0) out.push_back('\n');
    out.append(lines_[i]->view());
  }
  return out;
}

std::string_view DlgMemo::LineText(int16_t line) const {
  if (line < 0 || line >= RowCount) return {};
  return lines_[line]->view();
}

std::string_view DlgMemo::RowText(int16_t row) const {
  const std::string_view line = LineText(row);
  return line.size() > static_cast<std::size_t>(LeftCol) ? line.substr(LeftCol)
                                                         : std::string_view();
}

// ---- cursor -----------------------------------------------------------------

void DlgMemo::PaintCursor(bool on) {
  if (!on && !CursorShown) return;
  CursorShown = false;
  if ((Flags & (NotDrawn | Hidden)) != 0) return;
  const int col = CursorPos - LeftCol, row = CursorLine - TopRow;
  if (col < 0 || col >= Columns || row < 0 || row >= Rows) return;
  const int cw = CharWidth, ch = CharHeight;
  const int x = Bounds.x1 + 2 + col * cw, y = Bounds.y1 + row * ch;
  const std::string_view line = LineText(CursorLine);
  char c = CursorPos < static_cast<int>(line.size()) ? line[CursorPos] : ' ';
  if (c == '\t') c = ' ';
  HideMouse();
  VdiBar(I16(x), I16(y + 1), I16(x + cw - 1), I16(y + ch),
         ColorScheme[on ? DlgText : DlgEditBkGnd]);
  VdiText(I16(x), I16(y + 2), std::string_view(&c, 1), ColorScheme[on ? DlgEditBkGnd : DlgText], 0);
  ShowMouse();
  CursorShown = on;
}

bool DlgMemo::KeepCursorInView() {
  const int16_t top = TopRow, left = LeftCol;
  int t = std::min<int>(TopRow, std::max(0, RowCount - Rows));
  if (CursorLine < t) t = CursorLine;
  if (CursorLine >= t + Rows) t = CursorLine - Rows + 1;
  int l = LeftCol;
  if (CursorPos < l) l = CursorPos;
  if (CursorPos >= l + Columns) l = CursorPos - Columns + 1;
  TopRow = I16(t);
  LeftCol = I16(l);
  return TopRow != top || LeftCol != left;
}

// After the arrows or the scroll bar moved the view: the cursor's line into it.
void DlgMemo::Scrolled() {
  CursorShown = false;  // the rows were drawn anew
  const int last = std::min<int>(TopRow + Rows, RowCount) - 1;
  CursorLine = I16(std::clamp<int>(CursorLine, TopRow, std::max<int>(TopRow, last)));
  CursorPos = I16(std::min<int>(CursorPos, static_cast<int>(LineText(CursorLine).size())));
}

void DlgMemo::PlaceAt(int16_t x, int16_t y) {
  const int row = std::max(0, (y - Bounds.y1 - 1) / CharHeight);
  const int col = std::max(0, (x - Bounds.x1 - 2) / CharWidth);
  CursorLine = I16(std::clamp(TopRow + row, 0, RowCount - 1));
  CursorPos = I16(std::min<int>(LeftCol + col, static_cast<int>(LineText(CursorLine).size())));
}

// ---- editing ------------------------------------------------------------------

void DlgMemo::Insert(char c) {
  Line& line = *lines_[CursorLine];
  Line changed(line.view().substr(0, static_cast<std::size_t>(CursorPos)));
  changed.Append(std::string_view(&c, 1));
  changed.Append(line.view().substr(static_cast<std::size_t>(CursorPos)));
  line = changed.view();
  CursorPos++;
}

bool DlgMemo::BreakLine() {
  if (RowCount >= MaxLines || plat::HeapMaxAvail() < sizeof(Line)) return false;
  Line& line = *lines_[CursorLine];
  Line* tail = NewLine(line.view().substr(static_cast<std::size_t>(CursorPos)));
  line = Line(line.view().substr(0, static_cast<std::size_t>(CursorPos))).view();
  std::copy_backward(lines_ + CursorLine + 1, lines_ + RowCount, lines_ + RowCount + 1);
  lines_[CursorLine + 1] = tail;
  RowCount++;
  CursorLine++;
  CursorPos = 0;
  return true;
}

bool DlgMemo::Backspace() {
  Line& line = *lines_[CursorLine];
  if (CursorPos > 0) {
    Line changed(line.view().substr(0, static_cast<std::size_t>(CursorPos - 1)));
    changed.Append(line.view().substr(static_cast<std::size_t>(CursorPos)));
    line = changed.view();
    CursorPos--;
    return true;
  }
  if (CursorLine == 0) return false;
  Line& above = *lines_[CursorLine - 1];
  if (above.size() + line.size() > static_cast<std::size_t>(kMemoLineMax)) return false;
  CursorPos = I16(above.size());
  above.Append(line.view());
  plat::HeapRelease(lines_[CursorLine]);
  std::copy(lines_ + CursorLine + 1, lines_ + RowCount, lines_ + CursorLine);
  RowCount--;
  CursorLine--;
  return true;
}

bool DlgMemo::MoveKey(uint8_t key) {
  const int16_t last = I16(RowCount - 1);
  auto length = [this](int16_t l) { return I16(LineText(l).size()); };
  switch (key) {
    case KeyLeft:
      if (CursorPos > 0) {
        CursorPos--;
      } else if (CursorLine > 0) {
        CursorLine--;
        CursorPos = length(CursorLine);
      }
      break;
    case KeyRight:
      if (CursorPos < length(CursorLine)) {
        CursorPos++;
      } else if (CursorLine < last) {
        CursorLine++;
        CursorPos = 0;
      }
      break;
    case KeyUp:
    case KeyDown:
    case KeyPgUp:
    case KeyPgDn: {
      const int step = key == KeyUp ? -1 : key == KeyDown ? 1 : key == KeyPgUp ? -Rows : Rows;
      if (key == KeyPgUp || key == KeyPgDn)
        TopRow = I16(std::clamp(TopRow + step, 0, std::max(0, RowCount - Rows)));
      CursorLine = I16(std::clamp(CursorLine + step, 0, static_cast<int>(last)));
      CursorPos = std::min(CursorPos, length(CursorLine));
      break;
    }
    case KeyHome:
      CursorPos = 0;
      break;
    case KeyEnd:
      CursorPos = length(CursorLine);
      break;
    case KeyCtrlPgUp:
      CursorLine = CursorPos = 0;
      break;
    case KeyCtrlPgDn:
      CursorLine = last;
      CursorPos = length(last);
      break;
    default:
      return false;
  }
  return true;
}

// True when the key was the memo's; allRows when more than the cursor's row changed.
bool DlgMemo::HandleKey(const Event& e, bool& allRows) {
  bool edited = false;
  if (e.Class == CharKey && e.Code >= 32) {
    if (lines_[CursorLine]->size() >= static_cast<std::size_t>(kMemoLineMax)) return false;
    Insert(static_cast<char>(e.Code));
    edited = true;
  } else if (e.Class == CtrlKey && e.Code == 'm') {
    if (!BreakLine()) return false;  // at the cap Enter is the dialog's
    if (Owner != nullptr) Owner->TakeEnter();
    edited = allRows = true;
  } else if (e.Class == CtrlKey && e.Code == 'h') {
    const int16_t lines = RowCount;
    if (!Backspace()) return false;
    allRows = RowCount != lines;
    edited = true;
  } else if (e.Class == FuncKey) {
    return MoveKey(e.Code);
  } else {
    return false;
  }
  if (edited) {
    Modified = true;
    Notify(NotifyEditChanged);
  }
  return true;
}

void DlgMemo::Changed(bool allRows) {
  if (KeepCursorInView()) allRows = true;
  if ((Flags & NotDrawn) == 0) {
    if (allRows) {
      DrawRows();
    } else {
      HideMouse();
      DrawRow(I16(CursorLine - TopRow));
      ShowMouse();
    }
  }
  if (ScrollBar != nullptr) {
    if (ScrollBar->Range != RowCount) ScrollBar->SetRange(RowCount);
    ScrollBar->SetValue(TopRow);
  }
  if (Flags & Focused) PaintCursor(true);
}

void DlgMemo::HandleEvent(Event e) {
  if (Flags & (Hidden | Disabled)) return;
  if (e.Class == NotifyEvent) {
    PaintCursor(false);
    HandleChildNote(e);
    return;
  }
  if (e.Class == TimerEvent) {
    if (e.TimerId == 0 && (Flags & Focused)) PaintCursor(!CursorShown);
    return;
  }
  const int16_t top = TopRow, lines = RowCount;
  bool allRows = false;
  if (e.Class == MouseEvent) {
    const bool placing = IsLeftPress(e) || ((Flags & Pressed) && (e.Code & (MouseMoved | LeftUp)));
    if (!placing || !Contains(e)) return;
    PaintCursor(false);
    PlaceAt(e.X, e.Y);
  } else {
    PaintCursor(false);
    if (!HandleKey(e, allRows)) {
      if (Flags & Focused) PaintCursor(true);
      return;
    }
  }
  Changed(allRows || TopRow != top || RowCount != lines);
}

void DlgMemo::Unfocus() {
  DlgItem::Unfocus();
  PaintCursor(false);
  if (Modified) Notify(NotifyEditDone);
  Modified = false;
}

void DlgMemo::Draw() {
  if (Flags & Hidden) return;
  if (Flags & NotDrawn) CursorShown = false;
  DlgTextView::Draw();
  if (Flags & Focused) PaintCursor(true);
}

}  // namespace ombrix
