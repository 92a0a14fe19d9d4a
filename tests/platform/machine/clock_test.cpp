// The timer tick: exact counts on the virtual clock, the 1Ch chain, the real
// clock's catch-up limit (with an injected time source) and user breaks.
#include <string>

#include "platform/runtime/exitchain.h"
#include "tests/platform/devices_fixture.h"

namespace devtest {
namespace {

using ClockTest = DeviceTest;

std::string gOrder;
plat::FarToken gPrevA, gPrevB;
void TickA(plat::Regs& r) {
  gOrder += 'A';
  plat::CallFar(gPrevA, r);
}
void TickB(plat::Regs& r) {
  gOrder += 'B';
  plat::CallFar(gPrevB, r);
}
int gCount = 0;
void Count(plat::Regs&) { ++gCount; }

TEST_F(ClockTest, VirtualTicksAreExact) {
  plat::SetIntVec(plat::kIntTimerTick, plat::RegisterFar(Count));
  gCount = 0;
  plat::InterruptPoint();
  EXPECT_EQ(gCount, 0);
  plat::ClockAdvance(5);
  plat::InterruptPoint();
  EXPECT_EQ(gCount, 5);
  plat::InterruptPoint();
  EXPECT_EQ(gCount, 5);
  plat::ClockAdvanceMs(1000);  // 18.2 ticks: 18 now, the fraction kept
  plat::InterruptPoint();
  EXPECT_EQ(gCount, 23);
  for (int i = 0; i < 40; ++i) plat::ClockAdvanceMs(100);  // 5000 ms in all: 91 ticks
  plat::InterruptPoint();
  EXPECT_EQ(gCount, 5 + 91);
  EXPECT_EQ(plat::TicksElapsed(), 96u);
  // No catch-up limit on the virtual clock.
  plat::ClockAdvanceMs(60000);
  plat::InterruptPoint();
  EXPECT_EQ(gCount, 5 + 1183);  // 65000 ms in all
}

TEST_F(ClockTest, RoutinesChainToThePreviousOne) {
  const plat::FarToken bios = plat::GetIntVec(plat::kIntTimerTick);
  ASSERT_NE(plat::FarProcOf(bios), nullptr);  // the "BIOS" routine: safe to chain to
  gOrder.clear();
  gPrevA = bios;
  plat::SetIntVec(plat::kIntTimerTick, plat::RegisterFar(TickA));
  gPrevB = plat::GetIntVec(plat::kIntTimerTick);
  plat::SetIntVec(plat::kIntTimerTick, plat::RegisterFar(TickB));
  plat::ClockAdvance(2);
  plat::InterruptPoint();
  EXPECT_EQ(gOrder, "BABA");
  plat::SetIntVec(plat::kIntTimerTick, gPrevB);  // B removed: A alone
  plat::ClockAdvance(1);
  plat::InterruptPoint();
  EXPECT_EQ(gOrder, "BABAA");
}

TEST_F(ClockTest, TokensAreStable) {
  const plat::FarToken a = plat::RegisterFar(TickA);
  EXPECT_EQ(plat::RegisterFar(TickA), a);
  EXPECT_NE(plat::RegisterFar(TickB), a);
  EXPECT_EQ(plat::FarProcOf(a), &TickA);
  EXPECT_EQ(plat::FarProcOf(0), nullptr);
  EXPECT_EQ(plat::FarProcOf(plat::MakeToken(0x1234, 0x5678)), nullptr);
  plat::CallFar(plat::MakeToken(0x1234, 0x5678));  // unknown: does nothing
  plat::PlatformResetForTests();
  EXPECT_EQ(plat::FarProcOf(a), &TickA);  // kept across a reset
}

uint64_t gFakeNs = 0;
uint64_t FakeNow() { return gFakeNs; }
// Nanoseconds at which tick n falls due.
uint64_t TickNs(uint64_t n) { return (n * 65536ull * 1000000000ull + 1193181) / 1193182; }

TEST_F(ClockTest, RealClockCatchesUpAtMostOneSecond) {
  plat::SetIntVec(plat::kIntTimerTick, plat::RegisterFar(Count));
  gCount = 0;
  gFakeNs = 5'000'000'000;
  plat::SetTimeSourceForTests(FakeNow);
  plat::SetClockKind(plat::ClockKind::Real);
  const uint64_t start = gFakeNs;
  gFakeNs = start + TickNs(1) - 1;
  plat::InterruptPoint();
  EXPECT_EQ(gCount, 0);
  gFakeNs = start + TickNs(1);
  plat::InterruptPoint();
  EXPECT_EQ(gCount, 1);
  gFakeNs = start + TickNs(4);
  plat::InterruptPoint();
  EXPECT_EQ(gCount, 4);
  // A pause of a minute: one second of ticks, not 1092.
  gFakeNs = start + TickNs(4) + 60'000'000'000ull;
  plat::InterruptPoint();
  EXPECT_EQ(gCount, 4 + static_cast<int>(plat::kMaxCatchUpTicks));
  EXPECT_EQ(plat::kMaxCatchUpTicks, 18u);
  // Afterwards the ticks come at their pace again, from the resumed time.
  const uint64_t resumedTick = (gFakeNs - start) * 1193182 / (65536ull * 1000000000ull);
  gFakeNs = start + TickNs(resumedTick + 2);
  plat::InterruptPoint();
  EXPECT_EQ(gCount, 4 + 18 + 2);
  EXPECT_EQ(plat::TicksElapsed(), 24u);
  plat::SetClockKind(plat::ClockKind::Virtual);
  plat::SetTimeSourceForTests(nullptr);
}

uint32_t gWorkIn = 0;
uint32_t WorkIn() { return gWorkIn; }

// An idle sleep up to the tick routine's next work: when it ends, every tick
// of it is delivered, beyond the catch-up limit; lateness after it still is cut.
TEST_F(ClockTest, TicksOfAPlannedIdleSleepAreAllDelivered) {
  plat::SetIntVec(plat::kIntTimerTick, plat::RegisterFar(Count));
  gCount = 0;
  gFakeNs = 7'000'000'000;
  plat::SetTimeSourceForTests(FakeNow);
  plat::SetClockKind(plat::ClockKind::Real);
  const uint64_t start = gFakeNs;
  plat::SetTickWork(WorkIn);
  gWorkIn = 15;      // the routine's next work is 15 ticks away
  plat::WakeIdle();  // pending input: the wait returns at once, the plan stands
  plat::IdleWait();
  gFakeNs = start + TickNs(30);  // woken 15 ticks late: 15 owed and 15 of the limit
  plat::InterruptPoint();
  EXPECT_EQ(gCount, 30);
  // Without a plan a long gap is cut to the limit, as before.
  gFakeNs = start + TickNs(30 + 100);
  plat::InterruptPoint();
  EXPECT_EQ(gCount, 30 + static_cast<int>(plat::kMaxCatchUpTicks));
  // No work at all: the sleep is planned for one second at most (19 ticks),
  // so 100 ticks later 19 are owed and 18 more are the limit.
  const uint64_t at = start + TickNs(30 + 100);
  gFakeNs = at;
  gWorkIn = 0xFFFFFFFF;
  plat::WakeIdle();
  plat::IdleWait();
  gFakeNs = at + TickNs(100);
  plat::InterruptPoint();
  EXPECT_EQ(gCount, 30 + 18 + 19 + 18);
  plat::SetTickWork(nullptr);
  plat::SetClockKind(plat::ClockKind::Virtual);
  plat::SetTimeSourceForTests(nullptr);
}

int gNested = 0;
void TickThatAsksTheKeyboard(plat::Regs&) {
  ++gNested;
  plat::Regs r;
  r.set_ah(0x02);
  plat::Intr(plat::kIntKeyboard, r);  // no nested delivery from here
}

TEST_F(ClockTest, NoNestedDeliveryFromAnInterruptRoutine) {
  plat::SetIntVec(plat::kIntTimerTick, plat::RegisterFar(TickThatAsksTheKeyboard));
  gNested = 0;
  plat::ClockAdvance(3);
  plat::InterruptPoint();
  EXPECT_EQ(gNested, 3);
}

TEST_F(ClockTest, IdleWaitNeverWaitsOnTheVirtualClock) {
  // Were it to wait, this would take minutes; it must return at once.
  for (int i = 0; i < 100000; ++i) plat::IdleWait();
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(Kbd(0x01).zf);
  EXPECT_EQ(plat::GetClockKind(), plat::ClockKind::Virtual);
}

TEST(UserBreakDeathTest, EndsTheProgramWith255AtTheNextInterruptPoint) {
  EXPECT_EXIT(
      {
        ResetPlatform();
        plat::PostUserBreak();
        plat::InterruptPoint();
        std::_Exit(3);  // not reached
      },
      testing::ExitedWithCode(255), "");
}

}  // namespace
}  // namespace devtest
