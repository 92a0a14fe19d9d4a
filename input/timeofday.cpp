// GetTimeOfDay: the DOS time service in the toolkit's record.
#include "input/timeofday.h"

#include "platform/dos/dostime.h"

namespace ombrix {

TimeOfDay GetTimeOfDay() {
  const plat::DosTime t = plat::GetDosTime();
  return {t.hour, t.minute, t.second, t.hundredths};
}

}  // namespace ombrix
