// The one narrowing of the toolkit's pixel and count arithmetic to its
// 16-bit fields, checked: a value outside -32768 .. 32767 is run-time error
// 201 at the narrowing site, as a failed range check, never a silent wrap,
// with the value on standard error.
#pragma once
#include <concepts>
#include <cstdint>
#include <utility>

#include "platform/runtime/fixedtable.h"

namespace ombrix {

// Out of line, so the fault address it reports is the narrowing function's:
// the value on standard error, then run-time error 201. A value beyond the
// range of long long (an unsigned one) is written as it wraps there.
[[noreturn]] void NarrowFailed(long long value);

template <std::integral T>
[[gnu::always_inline]] constexpr int16_t I16(T v) {
  if (!std::in_range<int16_t>(v)) [[unlikely]]
    NarrowFailed(static_cast<long long>(v));
  return static_cast<int16_t>(v);
}

}  // namespace ombrix
