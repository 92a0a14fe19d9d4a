// GetTimeOfDay: the platform clock's time of day in its fields.
#include "input/timeofday.h"

#include "platform/clock.h"

namespace ombrix {

TimeOfDay GetTimeOfDay() {
  const uint32_t ms = plat::TimeOfDayMs() % plat::kDayMs;  // each field below its limit
  return {static_cast<uint8_t>(ms / 3600000), static_cast<uint8_t>(ms / 60000 % 60),
          static_cast<uint8_t>(ms / 1000 % 60), static_cast<uint8_t>(ms / 10 % 100)};
}

}  // namespace ombrix
