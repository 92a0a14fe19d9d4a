// A screen rectangle with both corners inclusive, in signed 16-bit pixels,
// as every rectangle of the toolkit is given (viewports, clients, items).
#pragma once
#include <cstdint>

#include "base/narrow.h"

namespace ombrix {

struct Rect {
  int16_t x1, y1, x2, y2;

  constexpr int16_t Width() const { return I16(x2 - x1 + 1); }
  constexpr int16_t Height() const { return I16(y2 - y1 + 1); }
  constexpr bool Empty() const { return x2 < x1 || y2 < y1; }
  // Both edges count as inside.
  constexpr bool Holds(int16_t x, int16_t y) const {
    return x >= x1 && x <= x2 && y >= y1 && y <= y2;
  }
  constexpr Rect Moved(int16_t dx, int16_t dy) const {
    return {I16(x1 + dx), I16(y1 + dy), I16(x2 + dx), I16(y2 + dy)};
  }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace ombrix
