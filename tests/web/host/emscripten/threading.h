// What the web driver's frame side takes from emscripten's threading
// header, for its host test: the clock, and futex calls that return at once
// (the test drives the interrupt points itself and never waits).
#pragma once
#include <chrono>
#include <cstdint>

inline double emscripten_get_now() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
inline int emscripten_futex_wake(volatile void*, int) { return 0; }
inline int emscripten_futex_wait(volatile void*, uint32_t, double) { return 0; }
