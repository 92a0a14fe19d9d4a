// The timers: conversion, slots, expiry on the tick, events, the hook.
#include "input_fixture.h"
#include "platform/machine/clock.h"
#include "platform/session/script.h"

namespace inputtest {
namespace {

// The table matches rounding to the nearest tick at about 18.2 ticks a second: 27 ms is 0.49 tick
// and gives 0, 28 ms is 0.51 and gives 1. The last case is the largest uint16_t, whose product no
// longer fits 16 bits.
TEST(TimerConversionTest, MillisecondsToTicks) {
  const struct {
    uint16_t ms, ticks;
  } cases[] = {{0, 0},   {27, 0},    {28, 1},    {50, 1},      {83, 2},
               {400, 7}, {1000, 18}, {2500, 46}, {65535, 1193}};
  for (const auto& c : cases) EXPECT_EQ(MsToTicks(c.ms), c.ticks) << c.ms << " ms";
}

// The two refused calls must not use up a slot, which the loop shows by getting slot 0 first.
// Seventeen timers then fill slots 0 to 16.
TEST_F(InputTest, CreateTimerRefusesAWrongModeAndAFullTable) {
  EXPECT_EQ(CreateTimer(1, 3, 100), -1);
  EXPECT_EQ(CreateTimer(1, 0, 100), -1);
  for (int16_t i = 0; i < 17; ++i) EXPECT_EQ(CreateTimer(100 + i, Periodic, 1000), i);
  EXPECT_EQ(CreateTimer(200, OneShot, 1000), -1);
  // The loop put id 105 into slot 5; both must match for the slot to be freed.
  KillTimer(105, 5);
  EXPECT_EQ(CreateTimer(300, OneShot, 400), 5);  // the lowest free slot
  EXPECT_EQ(Timers.Slots[5].Id, 300);
  EXPECT_EQ(Timers.Slots[5].Mode, OneShot);
  EXPECT_EQ(Timers.Slots[5].Interval, 7);
  EXPECT_EQ(Timers.Slots[5].Countdown, 7);
  EXPECT_FALSE(Timers.Slots[5].Fired);
}

// 1000 ms is 18 ticks, so the 17th tick must give nothing and the 18th the event.
TEST_F(InputTest, OneShotFiresOnceAndFreesItsSlotAtOnce) {
  const int16_t slot = CreateTimer(42, OneShot, 1000);
  ASSERT_EQ(slot, 0);
  Deliver(17);
  EXPECT_EQ(NextEvent().Class, NoEvent);
  Deliver(1);
  EXPECT_EQ(Timers.Slots[slot].Mode, TimerFree);  // free before the event is taken
  Event e = NextEvent();
  EXPECT_EQ(e.Class, TimerEvent);
  EXPECT_EQ(e.TimerId, 42);
  EXPECT_EQ(e.TimerSlot, 0);
  Deliver(40);
  EXPECT_EQ(NextEvent().Class, NoEvent);
}

// 50 ms is one tick, so the first timer has expired and its slot is free while its event still
// waits. Creating the second timer there drops that event.
TEST_F(InputTest, RecreatingTheSlotLosesAnUntakenOneShotEvent) {
  ASSERT_EQ(CreateTimer(1, OneShot, 50), 0);
  Deliver(1);
  ASSERT_EQ(CreateTimer(2, OneShot, 1000), 0);
  EXPECT_EQ(NextEvent().Class, NoEvent);
}

// An expiry is kept as the slot's Fired flag, not as a count, so 18 expiries before the first
// NextEvent give one event.
TEST_F(InputTest, PeriodicExpiriesMergeWhileNotTaken) {
  ASSERT_EQ(CreateTimer(1, Periodic, 50), 0);  // every tick
  Deliver(18);                                 // a whole second
  Event e = NextEvent();
  EXPECT_EQ(e.Class, TimerEvent);
  EXPECT_EQ(NextEvent().Class, NoEvent);
  Deliver(1);
  EXPECT_EQ(NextEvent().Class, TimerEvent);  // still running
}

TEST_F(InputTest, PeriodicTimerExpiresEveryInterval) {
  ASSERT_EQ(CreateTimer(0, Periodic, 400), 0);  // 7 ticks
  // Nothing after 6 ticks and an event on the 7th, three times over, shows that the countdown
  // restarts with the full interval.
  for (int round = 0; round < 3; ++round) {
    Deliver(6);
    EXPECT_EQ(NextEvent().Class, NoEvent) << round;
    Deliver(1);
    const Event e = NextEvent();
    EXPECT_EQ(e.Class, TimerEvent) << round;
    EXPECT_EQ(e.TimerId, 0);
  }
}

// A script's wait on the virtual clock: a periodic timer of 1000 ms fires
// every second of it, as a user sees it with the real clock; one long wait
// and the same time in short waits give the same events.
TEST_F(InputTest, ScriptedWaitOnTheVirtualClockFiresAPeriodicTimerEverySecond) {
  for (const char* script :
       {"wait 5000\n", "wait 1000\nwait 1000\nwait 1000\nwait 1000\nwait 1000\n"}) {
    StartInput(true);
    ASSERT_EQ(CreateTimer(7, Periodic, 1000), 0);
    std::string error;
    ASSERT_TRUE(plat::ScriptLoadText(script, error)) << error;
    int fired = 0;
    // The bound of 2000 ends the test if the script does not finish; i > 10 gives it at least
    // eleven calls of NextEvent.
    for (int i = 0; i < 2000 && !(plat::ScriptDone() && i > 10); ++i) {
      const Event e = NextEvent();
      if (e.Class == TimerEvent && e.TimerId == 7) ++fired;
    }
    for (int i = 0; i < 10; ++i)
      fired += NextEvent().Class == TimerEvent;  // nothing more falls due
    // Five seconds are about 91 ticks and the interval is 18, so the fifth expiry comes at tick
    // 90.
    EXPECT_EQ(fired, 5) << script;
  }
}

// 10 ms is 0.18 tick and rounds to 0, which must count as due on the next tick instead of counting
// below zero.
TEST_F(InputTest, ZeroTicksExpireAtEveryTick) {
  ASSERT_EQ(CreateTimer(3, Periodic, 10), 0);
  for (int i = 0; i < 3; ++i) {
    Deliver(1);
    EXPECT_EQ(NextEvent().Class, TimerEvent);
    EXPECT_EQ(NextEvent().Class, NoEvent);
  }
}

// 200 ms is 3.64 ticks, rounded to 4, so both timers expire in the same tick.
TEST_F(InputTest, TwoTimersInOneTickComeLowerSlotFirst) {
  ASSERT_EQ(CreateTimer(10, Periodic, 200), 0);
  ASSERT_EQ(CreateTimer(11, OneShot, 200), 1);
  Deliver(4);
  Event e = NextEvent();
  EXPECT_EQ(e.Class, TimerEvent);
  EXPECT_EQ(e.TimerSlot, 0);
  EXPECT_EQ(e.TimerId, 10);
  e = NextEvent();
  EXPECT_EQ(e.Class, TimerEvent);
  EXPECT_EQ(e.TimerSlot, 1);
  EXPECT_EQ(e.TimerId, 11);
  EXPECT_EQ(NextEvent().Class, NoEvent);
}

TEST_F(InputTest, KillTimerNeedsTheRightId) {
  ASSERT_EQ(CreateTimer(7, Periodic, 50), 0);
  KillTimer(8, 0);
  KillTimer(7, 17);  // outside the table, inside the byte: nothing
  KillTimer(7, 255);
  Deliver(1);
  EXPECT_EQ(NextEvent().Class, TimerEvent);
  // Makes the timer expire again, so that the kill below meets an event nobody has taken.
  Deliver(1);
  KillTimer(7, 0);  // also drops the pending event
  EXPECT_EQ(Timers.Slots[0].Mode, TimerFree);
  EXPECT_EQ(NextEvent().Class, NoEvent);
  Deliver(5);
  EXPECT_EQ(NextEvent().Class, NoEvent);
}

// The checks run in child processes because the call ends the program with code 201.
TEST_F(InputTest, KillTimerOutsideTheByteRangeIsARangeCheckError) {
  EXPECT_EXIT(KillTimer(0, 256), ::testing::ExitedWithCode(201), "");
  EXPECT_EXIT(KillTimer(0, -1), ::testing::ExitedWithCode(201), "");
}

// The count is a 16-bit word that wraps below zero: ten ticks give 65536 - 10 = 65526.
TEST_F(InputTest, TickCountCountsDownFromZero) {
  EXPECT_EQ(TickCount(), 0);
  Deliver(10);
  EXPECT_EQ(TickCount(), 65526);
  EXPECT_EQ(NextEvent().Time, 65526);
}

int gPrevTickCalls;
void PrevTick(plat::Regs&) { ++gPrevTickCalls; }

TEST_F(InputTest, HookChainsToThePreviousRoutineAndIsRemoved) {
  // The fixture's hook has to go first, so that the next install finds PrevTick in the vector and
  // saves it.
  RemoveTimerHook();
  const plat::FarToken prev = plat::RegisterFar(PrevTick);
  plat::SetIntVec(plat::kIntTimerTick, prev);
  gPrevTickCalls = 0;
  InstallTimerHook();
  EXPECT_EQ(Timers.PrevVector, prev);
  EXPECT_EQ(plat::GetIntVec(plat::kIntTimerTick), plat::RegisterFar(TimerTick));
  Deliver(3);
  EXPECT_EQ(gPrevTickCalls, 3);
  EXPECT_EQ(TickCount(), 65533);

  // Saving the vector again here would make the hook its own predecessor, and the chain would
  // never end.
  InstallTimerHook();  // a second install changes nothing
  EXPECT_EQ(TickCount(), 65533);
  EXPECT_EQ(Timers.PrevVector, prev);

  RemoveTimerHook();
  EXPECT_FALSE(Timers.HookInstalled);
  EXPECT_EQ(plat::GetIntVec(plat::kIntTimerTick), prev);
  Deliver(2);
  EXPECT_EQ(gPrevTickCalls, 5);
  EXPECT_EQ(TickCount(), 65533);  // no longer counted
}

// After one tick slot 0 is running with an event waiting, and slot 1 is already free but has one
// too, so clearing must reset Fired as well as Mode.
TEST_F(InputTest, ClearTimersEmptiesEverySlot) {
  ASSERT_EQ(CreateTimer(1, Periodic, 50), 0);
  ASSERT_EQ(CreateTimer(2, OneShot, 50), 1);
  Deliver(1);
  ClearTimers();
  for (const TimerSlotRec& t : Timers.Slots) {
    EXPECT_EQ(t.Mode, TimerFree);
    EXPECT_FALSE(t.Fired);
  }
  EXPECT_EQ(NextEvent().Class, NoEvent);
}

// The idle wait's question: ticks until an expiry that wakes the program.
TEST_F(InputTest, SleepyTimersWakeOnlyWithALeaseOrAHeldButton) {
  ASSERT_EQ(CreateTimer(0, Periodic, 400), 0);  // 7 ticks
  ASSERT_EQ(CreateTimer(1, Periodic, 50), 1);   // every tick
  EXPECT_EQ(TicksToNextWake(), 1u);             // new timers wake
  SetTimerSleepy(0, true);
  SetTimerSleepy(1, true);
  EXPECT_EQ(TicksToNextWake(), 0xFFFFFFFFu);
  Deliver(2);
  LeaseTimerWake(0);
  EXPECT_EQ(TicksToNextWake(), 5u);  // the blink has work: its countdown
  Deliver(5);                        // the expiry gives the lease back
  EXPECT_EQ(NextEvent().Class, TimerEvent);
  EXPECT_EQ(NextEvent().Class, TimerEvent);  // sleepy timers still fire
  EXPECT_EQ(TicksToNextWake(), 0xFFFFFFFFu);
  Mouse.PrevButtons = 1;  // a held button may repeat
  EXPECT_EQ(TicksToNextWake(), 1u);
  Mouse.PrevButtons = 0;
  ASSERT_EQ(CreateTimer(7, OneShot, 1000), 2);  // another timer is not sleepy
  EXPECT_EQ(TicksToNextWake(), 18u);
  KillTimer(7, 2);
  ASSERT_EQ(CreateTimer(8, OneShot, 200), 2);  // a new timer in a sleepy slot wakes
  EXPECT_EQ(TicksToNextWake(), 4u);
}

}  // namespace
}  // namespace inputtest
