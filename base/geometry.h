// Plain int geometry for the toolkit's 16-bit coordinates. Layout arithmetic
// such as 25 * CharWidth is an int; Coord16 checks that the value fits a
// signed 16-bit coordinate and narrows it (I16: a value out of range is
// run-time error 201, as for any value outside its type's range).
#pragma once
#include <concepts>
#include <cstdint>

#include "base/narrow.h"

namespace ombrix {

template <class T>
concept GeometryValue = std::integral<T> && !std::same_as<T, bool>;

template <GeometryValue T>
int16_t Coord16(T value) {
  return I16(value);
}

}  // namespace ombrix
