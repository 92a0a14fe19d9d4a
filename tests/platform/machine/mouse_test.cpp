// The mouse driver: reset, the exchange of the user routine, the routine's
// arguments, raw counters that wrap, merged motions and button changes that
// are never lost.
#include <string>
#include <vector>

#include "tests/platform/devices_fixture.h"

namespace devtest {
namespace {

// Never expected to run: it gives the exchange test a second token to tell apart from Routine's.
void Other(plat::Regs&) {}

class MouseTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    gCalls.clear();
    // The reset has to come before the install, because a reset forgets the routine and its mask.
    ASSERT_EQ(Mouse(0).ax, 0xFFFF);
    Mouse(0x14, 0x00FF, plat::RegisterFar(Routine));
  }
};

TEST(MouseDriver, ResetReportsTheMouseSetting) {
  ResetPlatform("1");
  plat::Regs r = Mouse(0);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 2);
  ResetPlatform("0");
  EXPECT_EQ(Mouse(0).ax, 0);
  ResetPlatform();
}

TEST(MouseDriver, ExchangeReturnsThePreviousRoutineAndMask) {
  ResetPlatform();
  const plat::FarToken a = plat::RegisterFar(Routine), b = plat::RegisterFar(Other);
  plat::Regs r = Mouse(0x14, 0x00FF, a);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(plat::MakeToken(r.es, r.dx), 0u);
  r = Mouse(0x14, 0x0003, b);
  EXPECT_EQ(r.cx, 0x00FF);
  EXPECT_EQ(plat::MakeToken(r.es, r.dx), a);
  r = Mouse(0x14, 0, a);
  EXPECT_EQ(r.cx, 0x0003);
  EXPECT_EQ(plat::MakeToken(r.es, r.dx), b);
  // A reset forgets the routine.
  Mouse(0);
  // Installing mask 0 and token 0 serves as a query here, since the exchange hands back whatever
  // was set before.
  r = Mouse(0x14, 0, 0);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(plat::MakeToken(r.es, r.dx), 0u);
}

TEST_F(MouseTest, RoutineGetsConditionsButtonsAndRawCounters) {
  plat::PostMouseMotion(5, -3);
  plat::InterruptPoint();
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].ax, 1);
  EXPECT_EQ(gCalls[0].bx, 0);
  EXPECT_EQ(gCalls[0].si, 5);
  // -3 as an unsigned 16-bit counter: 65536 - 3 = 0xFFFD.
  EXPECT_EQ(gCalls[0].di, 0xFFFD);

  // Each row is a change from the state the row before left, so the order matters. Going from 3 to
  // 7 presses only bit 2 and gives 32; from 7 to 6 releases only bit 0 and gives 4. From 0 to 5
  // two buttons go down in one post, which makes one call with both conditions, 2 | 32.
  const struct {
    uint8_t buttons;
    uint16_t conditions;
  } steps[] = {{1, 2}, {3, 8}, {7, 32}, {6, 4}, {4, 16}, {0, 64}, {5, 2 | 32}, {0, 4 | 64}};
  for (const auto& s : steps) {
    gCalls.clear();
    plat::PostMouseButtons(s.buttons);
    plat::InterruptPoint();
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].ax, s.conditions) << int(s.buttons);
    EXPECT_EQ(gCalls[0].bx, s.buttons);
    EXPECT_EQ(gCalls[0].si, 5);  // buttons leave the counters alone
  }
  // The same state again is no change: no call.
  gCalls.clear();
  plat::PostMouseButtons(0);
  plat::InterruptPoint();
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(MouseTest, CountersWrapAround) {
  uint16_t expect = 0;
  for (int i = 0; i < 5; ++i) {
    plat::PostMouseMotion(30000, -30000);
    // Delivering inside the loop keeps the five motions from merging into a single call.
    plat::InterruptPoint();
    expect = static_cast<uint16_t>(expect + 30000);
  }
  ASSERT_EQ(gCalls.size(), 5u);
  EXPECT_EQ(gCalls.back().si, expect);  // 150000 mod 65536
  EXPECT_EQ(gCalls.back().si, 150000 % 65536);
  EXPECT_EQ(gCalls.back().di, static_cast<uint16_t>(-150000));
  // The difference read as signed survives the wrap.
  EXPECT_EQ(static_cast<int16_t>(gCalls[4].si - gCalls[3].si), 30000);
}

TEST_F(MouseTest, MotionsMergeButButtonChangesStaySeparate) {
  plat::PostMouseMotion(1, 0);
  plat::PostMouseMotion(2, 1);
  plat::PostMouseButtons(1);
  plat::PostMouseButtons(0);
  plat::PostMouseMotion(3, 0);
  plat::PostMouseMotion(0, 4);
  plat::InterruptPoint();
  // The four calls are the merged motion 1+2, the press, the release and the merged motion 3+0.
  // Counters run on across calls, so the last one shows 3+3 = 6 and 1+4 = 5.
  ASSERT_EQ(gCalls.size(), 4u);
  EXPECT_EQ(gCalls[0].ax, 1);
  EXPECT_EQ(gCalls[0].si, 3);
  EXPECT_EQ(gCalls[0].di, 1);
  EXPECT_EQ(gCalls[1].ax, 2);
  EXPECT_EQ(gCalls[1].bx, 1);
  EXPECT_EQ(gCalls[2].ax, 4);
  EXPECT_EQ(gCalls[2].bx, 0);
  EXPECT_EQ(gCalls[3].ax, 1);
  EXPECT_EQ(gCalls[3].si, 6);
  EXPECT_EQ(gCalls[3].di, 5);
}

TEST_F(MouseTest, CallMaskFiltersConditionsButCountersStillMove) {
  Mouse(0x14, 0x0002, plat::RegisterFar(Routine));  // left down only
  plat::PostMouseMotion(7, 7);
  plat::PostMouseButtons(1);
  plat::PostMouseButtons(0);
  plat::InterruptPoint();
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].ax, 2);
  // The motion made no call of its own, yet its 7 is already in the counter when the press is
  // reported.
  EXPECT_EQ(gCalls[0].si, 7);
}

TEST(MouseDriver, WithoutAMouseHostChangesGoNowhere) {
  ResetPlatform("0");
  // This test runs without the fixture, so calls recorded by an earlier test could still be in the
  // list.
  gCalls.clear();
  Mouse(0x14, 0x00FF, plat::RegisterFar(Routine));
  plat::PostMouseMotion(3, 3);
  plat::PostMouseButtons(1);
  plat::InterruptPoint();
  EXPECT_TRUE(gCalls.empty());
  ResetPlatform();
}

}  // namespace
}  // namespace devtest
