// GetTimeOfDay: the clock's time of day in its four fields.
#include "input/timeofday.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/machine/clock.h"
#include "platform/machine/intr.h"

namespace {

using namespace ombrix;

TEST(TimeOfDay, TheVirtualClocksTimeInHoursMinutesSecondsAndHundredths) {
  setenv("OMBRIX_CLOCK", "virtual", 1);
  plat::PlatformResetForTests();
  // Each ms counts from midnight: 25503120 is 7 h 5 min 3 s and 120 ms, which gives 12 hundredths.
  // The 999 ms of the day's last second must give 99, cut off and not rounded up to 100.
  const struct {
    uint32_t ms;
    TimeOfDay want;
  } cases[] = {
      {0, {0, 0, 0, 0}},
      {((23 * 60 + 59) * 60 + 59) * 1000 + 999, {23, 59, 59, 99}},
      {((7 * 60 + 5) * 60 + 3) * 1000 + 120, {7, 5, 3, 12}},
  };
  for (const auto& c : cases) {
    plat::SetVirtualTimeOfDay(c.ms);
    const TimeOfDay t = GetTimeOfDay();
    EXPECT_EQ(t.Hour, c.want.Hour) << c.ms;
    EXPECT_EQ(t.Minute, c.want.Minute) << c.ms;
    EXPECT_EQ(t.Second, c.want.Second) << c.ms;
    EXPECT_EQ(t.Hundredths, c.want.Hundredths) << c.ms;
  }
  // One millisecond past 86399999, the last of the day, has to wrap to 0:00:00.00 and not give
  // hour 24.
  plat::SetVirtualTimeOfDay(((23 * 60 + 59) * 60 + 59) * 1000 + 999);
  plat::ClockAdvanceMs(1);
  const TimeOfDay midnight = GetTimeOfDay();
  EXPECT_EQ(midnight.Hour + midnight.Minute + midnight.Second + midnight.Hundredths, 0);
}

}  // namespace
