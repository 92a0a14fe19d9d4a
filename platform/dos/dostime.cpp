// GetDosTime: the machine clock's time of day in the fields of the DOS service.
#include "platform/dos/dostime.h"

#include "platform/machine/clock.h"

namespace plat {

DosTime GetDosTime() {
  const uint32_t ms = TimeOfDayMs() % kDayMs;  // each field below its limit
  return {static_cast<uint8_t>(ms / 3600000), static_cast<uint8_t>(ms / 60000 % 60),
          static_cast<uint8_t>(ms / 1000 % 60), static_cast<uint8_t>(ms / 10 % 100)};
}

}  // namespace plat
