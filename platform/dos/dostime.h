// The DOS time of day (the "get time" service): hours, minutes, seconds and
// hundredths, as the program's clock has it.
//
// With the real clock it is the host's local time. With the virtual clock
// it is the time a script's `timeofday` set last (00:00:00 at the clock's
// start), moved on by the virtual time since, so a replay of a recording,
// which begins with the recorded time, reads the times the session read.
#pragma once
#include <cstdint>

namespace plat {

struct DosTime {
  uint8_t hour;        // 0 to 23
  uint8_t minute;      // 0 to 59
  uint8_t second;      // 0 to 59
  uint8_t hundredths;  // 0 to 99
};

DosTime GetDosTime();

}  // namespace plat
