// The time of day as the program's clock has it (an addition to the toolkit).
//
// With the real clock it is the host's local time. With the virtual clock
// (OMBRIX_CLOCK=virtual: tests, scripted runs, replays) it starts at the
// time a script's `timeofday` line gives (a recording writes one at its
// start), or at 00:00:00 without one, and moves with the virtual clock, so a
// replayed session shows the times of day its recording showed. Read it
// where the program shows it (a periodic timer's event), not once at start:
// start-up takes no time on the virtual clock.
#pragma once
#include <cstdint>

namespace ombrix {

struct TimeOfDay {
  uint8_t Hour;        // 0 to 23
  uint8_t Minute;      // 0 to 59
  uint8_t Second;      // 0 to 59
  uint8_t Hundredths;  // 0 to 99
};

TimeOfDay GetTimeOfDay();

}  // namespace ombrix
