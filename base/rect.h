// A screen rectangle with both corners inclusive, in signed 16-bit pixels,
// as every rectangle of the toolkit is given (viewports, clients, items).
#pragma once
#include <cstdint>

namespace ombrix {

struct Rect {
  int16_t x1, y1, x2, y2;

  constexpr int16_t Width() const { return static_cast<int16_t>(x2 - x1 + 1); }
  constexpr int16_t Height() const { return static_cast<int16_t>(y2 - y1 + 1); }
  constexpr bool Empty() const { return x2 < x1 || y2 < y1; }
  // Both edges count as inside.
  constexpr bool Holds(int16_t x, int16_t y) const {
    return x >= x1 && x <= x2 && y >= y1 && y <= y2;
  }
  constexpr Rect Moved(int16_t dx, int16_t dy) const {
    return {static_cast<int16_t>(x1 + dx), static_cast<int16_t>(y1 + dy),
            static_cast<int16_t>(x2 + dx), static_cast<int16_t>(y2 + dy)};
  }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace ombrix
