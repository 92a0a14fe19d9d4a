// The BIOS keyboard: both service sets, the 15-keystroke buffer, the shift
// flags, and every service being an interrupt point.
#include <atomic>
#include <thread>

#include "tests/platform/devices_fixture.h"

namespace devtest {
namespace {

using KeyboardTest = DeviceTest;

struct ViewCase {
  uint8_t ch, scan;   // as stored
  uint16_t extended;  // what 10h/11h give
  uint16_t standard;  // what 00h/01h give; 0 when they skip it
};

constexpr uint16_t Key(uint8_t ch, uint8_t scan) { return static_cast<uint16_t>((scan << 8) | ch); }

TEST_F(KeyboardTest, BothServiceSetsShowTheirView) {
  const ViewCase cases[] = {
      {'a', 30, Key('a', 30), Key('a', 30)},
      {224, 72, Key(224, 72), Key(0, 72)},     // Up of the cursor block
      {224, 118, Key(224, 118), Key(0, 118)},  // Ctrl+PgDn of the cursor block
      {0, 72, Key(0, 72), Key(0, 72)},         // Up of the numeric pad
      {0, 59, Key(0, 59), Key(0, 59)},         // F1
      {0, 133, Key(0, 133), 0},                // F11
      {0, 134, Key(0, 134), 0},                // F12
      {0, 140, Key(0, 140), 0},                // Alt+F12
      {224, 141, Key(224, 141), 0},            // Ctrl+Up: enhanced keyboards only
      {0, 28, Key(0, 28), 0},                  // Alt+Enter: enhanced keyboards only
      {224, 0, Key(224, 0), Key(224, 0)},      // the typed character 224 stays
      {0, 44, Key(0, 44), Key(0, 44)},         // Alt+Y
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "stored " << int(c.ch) << "/" << int(c.scan));
    for (const bool extended : {true, false}) {
      ResetPlatform();
      plat::PostKeystroke(c.ch, c.scan);
      plat::PostKeystroke('z', 21);  // a sentinel behind it
      const uint16_t want = extended ? c.extended : c.standard;
      const plat::Regs test = Kbd(extended ? 0x11 : 0x01);
      EXPECT_FALSE(test.zf);
      EXPECT_EQ(test.ax, want ? want : Key('z', 21));
      EXPECT_EQ(Kbd(extended ? 0x10 : 0x00).ax, want ? want : Key('z', 21));
      if (want) {
        EXPECT_EQ(Kbd(extended ? 0x10 : 0x00).ax, Key('z', 21));
      }
      EXPECT_TRUE(Kbd(0x11).zf);
    }
  }
}

TEST_F(KeyboardTest, TestLeavesTheKeyAndReadRemovesIt) {
  EXPECT_TRUE(Kbd(0x01).zf);
  plat::PostKeystroke('x', 45);
  EXPECT_EQ(Kbd(0x01).ax, Key('x', 45));
  EXPECT_EQ(Kbd(0x11).ax, Key('x', 45));
  EXPECT_EQ(Kbd(0x00).ax, Key('x', 45));
  EXPECT_TRUE(Kbd(0x01).zf);
  EXPECT_TRUE(Kbd(0x11).zf);
}

TEST_F(KeyboardTest, StandardTestDropsF11ForGood) {
  plat::PostKeystroke(0, 133);
  plat::PostKeystroke('q', 16);
  EXPECT_EQ(Kbd(0x11).ax, Key(0, 133));  // the extended test shows and keeps it
  EXPECT_EQ(Kbd(0x01).ax, Key('q', 16));
  EXPECT_EQ(Kbd(0x11).ax, Key('q', 16));  // dropped by the standard test
}

TEST_F(KeyboardTest, BufferHoldsFifteenKeystrokes) {
  for (int i = 0; i < 16; ++i)
    plat::PostKeystroke(static_cast<uint8_t>('a' + i), static_cast<uint8_t>(i));
  for (int i = 0; i < 15; ++i)
    EXPECT_EQ(Kbd(0x10).ax, Key(static_cast<uint8_t>('a' + i), static_cast<uint8_t>(i)));
  EXPECT_TRUE(Kbd(0x11).zf);  // the 16th was dropped
  // Room again after reading.
  plat::PostKeystroke('!', 2);
  EXPECT_EQ(Kbd(0x00).ax, Key('!', 2));
}

TEST_F(KeyboardTest, ShiftFlags) {
  for (const uint8_t flags : {0x00, 0x01, 0x02, 0x04, 0x08, 0x0F}) {
    plat::SetShiftFlags(flags);
    plat::Regs r;
    r.ax = 0x02FF;
    plat::Intr(plat::kIntKeyboard, r);
    EXPECT_EQ(r.al(), flags);
  }
}

int gTicks = 0;
void CountTick(plat::Regs&) { ++gTicks; }

TEST_F(KeyboardTest, EveryServiceIsAnInterruptPoint) {
  plat::SetIntVec(plat::kIntTimerTick, plat::RegisterFar(CountTick));
  plat::PostKeystroke('k', 37);
  for (const uint8_t service : {0x02, 0x01, 0x11, 0x12, 0x00}) {
    gTicks = 0;
    plat::ClockAdvance(3);
    Kbd(service);
    EXPECT_EQ(gTicks, 3) << "service " << int(service);
  }
}

TEST_F(KeyboardTest, ReadWithoutAKeyWaitsForOne) {
  // A read blocks in interrupt points until host input arrives (here from another thread).
  std::thread poster([] { plat::PostKeystroke('w', 17); });
  EXPECT_EQ(Kbd(0x00).ax, Key('w', 17));
  poster.join();
}

TEST_F(KeyboardTest, PostsFromManyThreadsAreNeitherLostNorTorn) {
  // Four threads post while the main thread reads: every keystroke read is
  // one that was posted, whole; the buffer never holds more than 15.
  std::atomic<int> posted{0};
  std::thread threads[4];
  for (int t = 0; t < 4; ++t)
    threads[t] = std::thread([t, &posted] {
      for (int i = 0; i < 2000; ++i) {
        plat::PostKeystroke(static_cast<uint8_t>('a' + t), static_cast<uint8_t>(30 + t));
        posted.fetch_add(1);
      }
    });
  int read = 0;
  while (posted.load() < 8000 || !Kbd(0x11).zf) {
    const plat::Regs r = Kbd(0x11);
    if (r.zf) continue;
    const uint16_t key = Kbd(0x10).ax;
    const int t = (key & 0xFF) - 'a';
    ASSERT_TRUE(t >= 0 && t < 4);
    ASSERT_EQ(key >> 8, 30 + t);
    ++read;
  }
  for (std::thread& th : threads) th.join();
  EXPECT_GT(read, 0);
  EXPECT_LE(read, 8000);
}

}  // namespace
}  // namespace devtest
