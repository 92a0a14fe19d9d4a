// Scroll bars: dialog items that show which part (Page) of a whole (Range)
// is visible from Value on, with an elevator the user drags. No arrows of
// their own; a press on the track beside the elevator does nothing. They
// report NotifyScrolling while the mouse acts inside and NotifyScrollDone
// when a drag ends. DlgVScrollBar and DlgHScrollBar differ only in the axis.
//
// Both are 2 * CharWidth thick. A Length below 3 is taken as 3 and a Page
// below 1 as 1, so no formula of the bar ever divides by zero.
#pragma once
#include <cstdint>

#include "base/geometry.h"
#include "base/narrow.h"
#include "dialogs/item.h"
#include "input/event.h"

namespace ombrix {

enum : uint16_t {
  NotifyScrollDone = 15,  // a drag ended; Value is final
  NotifyScrolling = 16,   // mouse activity inside the bar (Value follows a drag)
};

inline constexpr int32_t kScrollBarMinLength = 3;
inline constexpr int32_t kScrollBarMinPage = 1;

// The common part of both bars; construct DlgVScrollBar or DlgHScrollBar.
struct DlgScrollBar : DlgItem {
  int32_t Value;         // 0 .. Range - Page
  int32_t Length;        // pixels along the axis
  int32_t Range;         // size of the whole, application units
  int32_t ElevatorSize;  // pixels; 0: no elevator, input ignored
  int32_t Page;          // visible part, units of Range
  int32_t DrawnValue;    // Value at the last drawing of the elevator
  int16_t GrabOffset;    // -1: no drag; else grab point from the elevator's leading edge
  int16_t DragPos;       // during a drag: the outline's offset from the track's start

  // Limited to Range - Page, then to at least 0; redraws when drawn and changed.
  void SetValue(int16_t v);
  int16_t GetValue() const { return I16(Value); }
  // New Range: elevator size again (minimum 2), Value pulled back to Range -
  // Page (negative until the next SetValue when Page exceeds Range); redrawn when drawn.
  void SetRange(int16_t r);
  // Offset of the elevator from the track's start: its pixels run from
  // pos + 1 to pos + ElevatorSize along the axis.
  int32_t ElevatorPos() const;
  void Draw() override;
  // A press on the elevator starts a drag, moves inside follow it, a release
  // anywhere ends it with Value kept within 0 .. Range - Page.
  void HandleEvent(Event e) override;

 protected:
  DlgScrollBar(int16_t x, int16_t y, int16_t length, int16_t page, int16_t range, int16_t id,
               bool vertical);

 private:
  int32_t ComputeElevatorSize(int32_t minimum) const;
  void InvertOutline(int32_t t) const;  // drawing it twice removes it
  const bool vertical_;
};

struct DlgVScrollBar : DlgScrollBar {
  // Bounds (x, y, x + 2 * cw, y + length).
  DlgVScrollBar(int16_t x, int16_t y, int16_t length, int16_t page, int16_t range, int16_t id)
      : DlgScrollBar(x, y, length, page, range, id, true) {}
  // The same with plain int geometry, checked to fit 16 bits (base/geometry.h).
  template <GeometryValue X, GeometryValue Y, GeometryValue L>
  DlgVScrollBar(X x, Y y, L length, int16_t page, int16_t range, int16_t id)
      : DlgVScrollBar(Coord16(x), Coord16(y), Coord16(length), page, range, id) {}
};

struct DlgHScrollBar : DlgScrollBar {
  // Bounds (x, y, x + length, y + 2 * cw).
  DlgHScrollBar(int16_t x, int16_t y, int16_t length, int16_t page, int16_t range, int16_t id)
      : DlgScrollBar(x, y, length, page, range, id, false) {}
  template <GeometryValue X, GeometryValue Y, GeometryValue L>
  DlgHScrollBar(X x, Y y, L length, int16_t page, int16_t range, int16_t id)
      : DlgHScrollBar(Coord16(x), Coord16(y), Coord16(length), page, range, id) {}
};

}  // namespace ombrix
