// Plain int geometry for the toolkit's 16-bit coordinates. Layout arithmetic
// such as 25 * CharWidth is an int; Coord16 checks that the value fits a
// signed 16-bit coordinate and narrows it. A value out of range is run-time
// error 201 (range check), as for any value outside its type's range.
#pragma once
#include <concepts>
#include <cstdint>
#include <utility>

#include "platform/exitchain.h"

namespace ombrix {

template <class T>
concept GeometryValue = std::integral<T> && !std::same_as<T, bool>;

template <GeometryValue T>
int16_t Coord16(T value) {
  if (!std::in_range<int16_t>(value)) plat::RunError(plat::kRunErrRangeCheck);
  return static_cast<int16_t>(value);
}

}  // namespace ombrix
