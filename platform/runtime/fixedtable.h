// Fixed-size tables with a checked index, as the toolkit's tables are
// declared (8 clients, 17 timers, 64 blocks, 16 window entries, 16-slot rings).
// An index outside [Lo, Hi] is a range-check run-time error (201) at the
// caller's address, never a stray write.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/runtime/exitchain.h"

namespace plat {

[[noreturn]] void RangeCheckFailed(const void* callerAddr);
// Run-time error 201 at the return address of this call: the failed index
// check inside the function that indexed. Kept out of line so that address is
// the indexing site even when operator[] is inlined.
[[noreturn]] void RangeCheckFailed();

template <typename T, int Lo, int Hi>
struct FixedTable {
  static_assert(Hi >= Lo);
  static constexpr int kLow = Lo;
  static constexpr int kHigh = Hi;
  static constexpr std::size_t kCount = static_cast<std::size_t>(Hi - Lo + 1);

  T items[kCount]{};

  [[gnu::always_inline]] inline T& operator[](int i) {
    if (i < Lo || i > Hi) RangeCheckFailed();
    return items[i - Lo];
  }
  [[gnu::always_inline]] inline const T& operator[](int i) const {
    if (i < Lo || i > Hi) RangeCheckFailed();
    return items[i - Lo];
  }
  static constexpr bool InRange(int i) { return i >= Lo && i <= Hi; }
  T* begin() { return items; }
  T* end() { return items + kCount; }
  const T* begin() const { return items; }
  const T* end() const { return items + kCount; }
};

}  // namespace plat
