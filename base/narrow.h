// The one narrowing of the toolkit's pixel and count arithmetic to its
// 16-bit fields, checked: a value outside -32768 .. 32767 is run-time error
// 201 at the narrowing site, as a failed range check, never a silent wrap.
#pragma once
#include <concepts>
#include <cstdint>
#include <utility>

#include "platform/runtime/fixedtable.h"

namespace ombrix {

template <std::integral T>
[[gnu::always_inline]] constexpr int16_t I16(T v) {
  if (!std::in_range<int16_t>(v)) [[unlikely]]
    plat::RangeCheckFailed();
  return static_cast<int16_t>(v);
}

}  // namespace ombrix
