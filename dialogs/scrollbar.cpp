// Scroll bars: the elevator's size and place from Range, Page and Value, its
// drawing in fixed colours, and the drag: an inverted outline follows the
// pointer and the elevator itself is redrawn at the release.
//
// Along the axis a bar has "before" (above / left of) and "after"; both
// types share every formula and differ only in which coordinate runs along.
#include "dialogs/scrollbar.h"

#include <algorithm>

#include "base/narrow.h"
#include "dialogs/dialog.h"
#include "gfx/draw.h"
#include "gfx/loader.h"
#include "input/mouse.h"
#include "video/vdi.h"

namespace ombrix {

namespace {

// Fixed colour numbers of the elevator, not entries of the colour scheme.
inline constexpr uint8_t kElevatorBody = 7;
inline constexpr uint8_t kElevatorLight = 15;
inline constexpr uint8_t kElevatorShadow = 0;
inline constexpr int32_t kMinSizeAtInit = 3;
inline constexpr int32_t kMinSizeAtSetRange = 2;

}  // namespace

DlgScrollBar::DlgScrollBar(int16_t x, int16_t y, int16_t length, int16_t page, int16_t range,
                           int16_t id, bool vertical)
    : DlgItem(x, y, id),
      Value(0),
      Length(std::max<int32_t>(length, kScrollBarMinLength)),
      Range(range),
      ElevatorSize(0),
      Page(std::max<int32_t>(page, kScrollBarMinPage)),
      DrawnValue(0),
      GrabOffset(-1),
      DragPos(0),
      vertical_(vertical) {
  Kind = ItemKind::ScrollBar;
  Flags |= NoFocus;
  const int32_t thick = 2 * CharWidth;
  Bounds = vertical ? Rect{x, y, I16(x + thick), I16(y + Length)}
                    : Rect{x, y, I16(x + Length), I16(y + thick)};
  ElevatorSize = ComputeElevatorSize(kMinSizeAtInit);
}

// The share Page / Range of Length, rounded to the nearest pixel by adding half of Range first:
// Length 100, Page 10, Range 40 give (20 + 1000) / 40 = 25. With Range 1000 the quotient is 1 and
// the minimum takes over.
int32_t DlgScrollBar::ComputeElevatorSize(int32_t minimum) const {
  int32_t size = Range != 0 ? ((Range + 1) / 2 + Length * Page) / Range : 0;
  if (size < minimum && Length > minimum) size = minimum;
  // Tested after the minimum, so that a whole that fits in the page gets no elevator.
  if (Range <= Page) size = 0;
  return size;
}

// Scales Value over Length - 2 pixels. With Length 100, Page 10, Range 40 the last Value, 30,
// gives (20 + 98 * 30) / 40 = 74, so an elevator of 25 ends at 99, just inside the frame line at
// 100.
int32_t DlgScrollBar::ElevatorPos() const {
  if (Value == 0 || Range == 0) return 0;
  return ((Range + 1) / 2 + (Length - 2) * Value) / Range;
}

void DlgScrollBar::SetValue(int16_t v) {
  // Draw compares the two values to see which way the elevator moved, so the old one is kept
  // first.
  DrawnValue = Value;
  int32_t n = v;
  n = std::min(n, Range - Page);
  // Comes last, so that 0 wins when Page exceeds Range and the limit above is negative.
  n = std::max<int32_t>(n, 0);
  Value = n;
  if ((Flags & NotDrawn) != 0 || Value == DrawnValue) return;
  OwnerDrawing drawing(this);
  Draw();
}

void DlgScrollBar::SetRange(int16_t r) {
  Range = r;
  ElevatorSize = ComputeElevatorSize(kMinSizeAtSetRange);
  if (Value > Range - Page) Value = Range - Page;
  if ((Flags & NotDrawn) == 0) {
    OwnerDrawing drawing(this);
    // The size can change while Value does not, and Draw would then return early; this makes it
    // repaint frame, track and elevator.
    MarkNotDrawn();
    Draw();
  }
}

// t counts as ElevatorPos does. Erasing needs the t of the last drawing, which is why DragPos
// keeps it between events.
void DlgScrollBar::InvertOutline(int32_t t) const {
  const Rect& b = Bounds;
  const int32_t e = ElevatorSize;
  if (vertical_) {
    InvertFrame(I16(b.x1 + 2), I16(b.y1 + t + 1), I16(b.x2 - 2), I16(b.y1 + t + e), 1);
  } else {
    InvertFrame(I16(b.x1 + t + 1), I16(b.y1 + 2), I16(b.x1 + t + e), I16(b.y2 - 2), 1);
  }
}

void DlgScrollBar::Draw() {
  if ((Flags & Hidden) != 0) return;
  if ((Flags & NotDrawn) == 0 && Value == DrawnValue) return;
  if (GrabOffset != -1) return;  // during a drag only the outline moves
  const int32_t x1 = Bounds.x1, y1 = Bounds.y1, x2 = Bounds.x2, y2 = Bounds.y2;
  const uint8_t track = ColorScheme[DlgButtonArea];
  HideMouse();
  if ((Flags & NotDrawn) != 0) {
    MarkDrawn();
    DrawFrame(Bounds.x1, Bounds.y1, Bounds.x2, Bounds.y2, ColorScheme[DlgItemColor]);
    VdiBar(I16(x1 + 1), I16(y1 + 1), I16(x2 - 1), I16(y2 - 1), track);
  }
  if (ElevatorSize != 0) {
    const int32_t p = ElevatorPos(), e = ElevatorSize;
    if (vertical_) {
      // A larger Value moved the elevator down, so old pixels are left before it; a smaller one
      // leaves them after it. A full redraw has cleared the track already.
      if (Value > DrawnValue) VdiBar(I16(x1 + 1), I16(y1 + 1), I16(x2 - 1), I16(y1 + p), track);
      if (Value < DrawnValue)
        VdiBar(I16(x1 + 1), I16(y1 + p + e + 1), I16(x2 - 1), I16(y2 - 1), track);
      VdiBar(I16(x1 + 2), I16(y1 + p + 1), I16(x2 - 2), I16(y1 + p + e), kElevatorBody);
      DrawLine(I16(x1 + 1), I16(y1 + p + 1), I16(x2 - 1), I16(y1 + p + 1), kElevatorLight);
      DrawLine(I16(x1 + 1), I16(y1 + p + 2), I16(x1 + 1), I16(y1 + p + e - 1), kElevatorLight);
      DrawLine(I16(x2 - 1), I16(y1 + p + 2), I16(x2 - 1), I16(y1 + p + e - 1), kElevatorShadow);
      DrawLine(I16(x1 + 1), I16(y1 + p + e), I16(x2 - 1), I16(y1 + p + e), kElevatorShadow);
    } else {
      if (Value > DrawnValue) VdiBar(I16(x1 + 1), I16(y1 + 1), I16(x1 + p), I16(y2 - 1), track);
      if (Value < DrawnValue)
        VdiBar(I16(x1 + p + e + 1), I16(y1 + 1), I16(x2 - 1), I16(y2 - 1), track);
      VdiBar(I16(x1 + p + 1), I16(y1 + 2), I16(x1 + p + e), I16(y2 - 2), kElevatorBody);
      DrawLine(I16(x1 + p + 1), I16(y1 + 1), I16(x1 + p + e), I16(y1 + 1), kElevatorLight);
      DrawLine(I16(x1 + p + 1), I16(y1 + 1), I16(x1 + p + 1), I16(y2 - 1), kElevatorLight);
      DrawLine(I16(x1 + p + e), I16(y1 + 1), I16(x1 + p + e), I16(y2 - 1), kElevatorShadow);
      DrawLine(I16(x1 + p + 1), I16(y2 - 1), I16(x1 + p + e), I16(y2 - 1), kElevatorShadow);
    }
    DrawnValue = Value;
  }
  ShowMouse();
}

void DlgScrollBar::HandleEvent(Event e) {
  if (ElevatorSize == 0) return;
  const int32_t pos = ElevatorPos();
  const int32_t p = vertical_ ? e.Y - Bounds.y1 - 1 : e.X - Bounds.x1 - 1;
  if (e.Class == MouseEvent && Contains(e)) {
    if (IsLeftPress(e) && GrabOffset == -1) {
      const int32_t grab = p - pos;
      if (grab < 0 || grab > ElevatorSize) return;  // beside the elevator: nothing at all
      GrabOffset = I16(grab);
      DragPos = I16(p - GrabOffset);
      InvertOutline(DragPos);
    }
    // The press comes through here too: the outline just drawn is inverted away and drawn again,
    // so one remains.
    if (GrabOffset != -1) {
      InvertOutline(DragPos);
      int32_t d = p - GrabOffset;
      // The last offset inside the frame: 100 - 1 - 25 = 74, where ElevatorPos puts the last
      // Value.
      d = std::min(d, Length - 1 - ElevatorSize);
      d = std::max<int32_t>(d, 0);
      DragPos = I16(d);
      InvertOutline(DragPos);
      Value = Range * DragPos / (Length - 2);
    }
    Notify(static_cast<int16_t>(NotifyScrolling));
  }
  // A release inside the bar has passed the block above first, so NotifyScrolling goes out before
  // NotifyScrollDone.
  if (IsLeftRelease(e) && GrabOffset != -1) {
    InvertOutline(DragPos);
    // The end value is kept within 0 .. Range - Page, where the elevator can stand.
    int32_t v = ((Length - 2) / Page + Range * DragPos) / (Length - 2);
    // The added (Length - 2) / Page can lift v one unit above the dragged value: Length 100, Page
    // 10, Range 40, DragPos 22 give 880 / 98 = 8 while dragging, 889 / 98 = 9 here.
    Value = std::clamp<int32_t>(v, 0, std::max<int32_t>(Range - Page, 0));
    DragPos = 0;
    // Must be reset before Draw, which paints nothing while a grab is set.
    GrabOffset = -1;
    Draw();
    Notify(static_cast<int16_t>(NotifyScrollDone));
  }
}

}  // namespace ombrix
