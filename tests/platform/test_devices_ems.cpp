// The EMS driver: detection by the device name, the status codes of 41h to
// 45h, and page contents that survive any sequence of mappings, both with
// the remapped memory file and with the copying fallback.
#include <cstring>
#include <random>
#include <vector>

#include "platform/devices.h"
#include "test_devices_fixture.h"

namespace devtest {
namespace {

constexpr uint32_t kPage = 16384;

plat::Regs Ems(uint8_t ah, uint16_t bx = 0, uint16_t dx = 0, uint8_t al = 0) {
  plat::Regs r;
  r.set_ah(ah);
  r.set_al(al);
  r.bx = bx;
  r.dx = dx;
  plat::Intr(plat::kIntEms, r);
  return r;
}

bool Detected() {
  const uint8_t* name = plat::SegPtr(plat::TokenSeg(plat::GetIntVec(plat::kIntEms)), 10);
  return name != nullptr && std::memcmp(name, "EMMXXXX0", 8) == 0;
}

uint8_t* Frame() { return plat::SegPtr(Ems(0x41).bx, 0); }

class EmsTest : public ::testing::TestWithParam<bool> {  // param: copying fallback
 protected:
  void SetUp() override {
    plat::dev::EmsForceCopyingForTests(GetParam());
    ResetPlatform("1", "16");
    ASSERT_EQ(plat::dev::EmsCopying(), GetParam());
  }
  void TearDown() override {
    plat::dev::EmsForceCopyingForTests(false);
    ResetPlatform();
  }
};

TEST(EmsDriver, DetectedByNameUnlessSwitchedOff) {
  ResetPlatform();
  EXPECT_TRUE(Detected());
  EXPECT_EQ(Ems(0x42).dx, 128);  // the default: 2 MB
  ResetPlatform("1", "0");
  EXPECT_FALSE(Detected());
  ResetPlatform();
}

TEST_P(EmsTest, StatusCodes) {
  plat::Regs r = Ems(0x41);
  EXPECT_EQ(r.ah(), 0);
  EXPECT_NE(plat::SegPtr(r.bx, 0), nullptr);
  EXPECT_NE(plat::SegPtr(r.bx, 0xFFFF), nullptr);  // 64 KB of frame
  r = Ems(0x42);
  EXPECT_EQ(r.ah(), 0);
  EXPECT_EQ(r.bx, 16);
  EXPECT_EQ(r.dx, 16);

  const struct {
    uint8_t ah, al;
    uint16_t bx, dx;
    uint8_t status;
  } cases[] = {
      {0x43, 0, 17, 0, 0x87},                         // more pages than exist
      {0x43, 0, 0, 0, 0x89},                          // no pages
      {0x44, 0, 0, 99, 0x83},                         // unknown handle
      {0x45, 0, 0, 99, 0x83}, {0x45, 0, 0, 0, 0x83},  // the system's handle is not ours to free
      {0x99, 0, 0, 0, 0x84},                          // unknown function
  };
  for (const auto& c : cases) EXPECT_EQ(Ems(c.ah, c.bx, c.dx, c.al).ah(), c.status) << int(c.ah);

  r = Ems(0x43, 10);
  ASSERT_EQ(r.ah(), 0);
  const uint16_t h = r.dx;
  EXPECT_EQ(Ems(0x42).bx, 6);
  EXPECT_EQ(Ems(0x43, 7).ah(), 0x88);  // not enough free pages
  EXPECT_EQ(Ems(0x44, 0, h, 0).ah(), 0);
  EXPECT_EQ(Ems(0x44, 9, h, 3).ah(), 0);
  EXPECT_EQ(Ems(0x44, 10, h, 0).ah(), 0x8A);  // logical page out of range
  EXPECT_EQ(Ems(0x44, 0, h, 4).ah(), 0x8B);   // invalid physical page
  r = Ems(0x43, 6);
  ASSERT_EQ(r.ah(), 0);
  EXPECT_NE(r.dx, h);
  EXPECT_EQ(Ems(0x42).bx, 0);
  EXPECT_EQ(Ems(0x45, 0, h).ah(), 0);
  EXPECT_EQ(Ems(0x45, 0, h).ah(), 0x83);  // released already
  EXPECT_EQ(Ems(0x44, 0, h, 0).ah(), 0x83);
  EXPECT_EQ(Ems(0x42).bx, 10);
}

TEST_P(EmsTest, ContentsSurviveAnySequenceOfMappings) {
  const uint16_t handles[2] = {Ems(0x43, 6).dx, Ems(0x43, 5).dx};
  const int pages[2] = {6, 5};
  // Reference copy of every logical page.
  std::vector<std::vector<uint8_t>> model[2];
  for (int h = 0; h < 2; ++h) model[h].assign(pages[h], std::vector<uint8_t>(kPage, 0));
  int shownH[4] = {-1, -1, -1, -1}, shownL[4] = {-1, -1, -1, -1};
  std::mt19937 rng(42);
  uint8_t* frame = Frame();
  // First fill each page once, then random maps, checks and writes.
  for (int step = 0; step < 3000; ++step) {
    const int phys = static_cast<int>(rng() % 4);
    const int h = static_cast<int>(rng() % 2);
    const int l = step < 11 ? (step < 6 ? step : step - 6) : static_cast<int>(rng() % pages[h]);
    const int hh = step < 11 ? (step < 6 ? 0 : 1) : h;
    bool elsewhere = false;  // the copying fallback keeps a page in one frame page at a time
    for (int q = 0; q < 4; ++q) elsewhere |= q != phys && shownH[q] == hh && shownL[q] == l;
    if (elsewhere) continue;
    ASSERT_EQ(Ems(0x44, static_cast<uint16_t>(l), handles[hh], static_cast<uint8_t>(phys)).ah(), 0);
    shownH[phys] = hh;
    shownL[phys] = l;
    uint8_t* p = frame + phys * kPage;
    ASSERT_EQ(std::memcmp(p, model[hh][l].data(), kPage), 0) << "step " << step;
    const size_t at = rng() % (kPage - 64);
    for (int i = 0; i < 64; ++i) p[at + i] = model[hh][l][at + i] = static_cast<uint8_t>(rng());
  }
  // The whole contents once more, page by page.
  for (int h = 0; h < 2; ++h)
    for (int l = 0; l < pages[h]; ++l) {
      ASSERT_EQ(Ems(0x44, static_cast<uint16_t>(l), handles[h], 0).ah(), 0);
      EXPECT_EQ(std::memcmp(frame, model[h][l].data(), kPage), 0) << h << "/" << l;
    }
}

TEST_P(EmsTest, ReleasedPagesDoNotOverwriteTheirNextOwner) {
  uint8_t* frame = Frame();
  const uint16_t a = Ems(0x43, 16).dx;
  ASSERT_EQ(Ems(0x44, 0, a, 0).ah(), 0);
  std::memset(frame, 0xAA, kPage);  // A's page 0 in frame page 0
  ASSERT_EQ(Ems(0x45, 0, a).ah(), 0);
  const uint16_t b = Ems(0x43, 16).dx;  // takes the same pages
  ASSERT_EQ(Ems(0x44, 0, b, 1).ah(), 0);
  std::memset(frame + kPage, 0x55, kPage);
  ASSERT_EQ(Ems(0x44, 1, b, 1).ah(), 0);
  ASSERT_EQ(Ems(0x44, 2, b, 0).ah(), 0);  // frame page 0 changes: nothing of A's may come back
  ASSERT_EQ(Ems(0x44, 0, b, 3).ah(), 0);
  for (uint32_t i = 0; i < kPage; ++i) ASSERT_EQ(frame[3 * kPage + i], 0x55) << i;
}

TEST(EmsDriver, OnePageInTwoFramePagesIsShared) {
  plat::dev::EmsForceCopyingForTests(false);
  ResetPlatform("1", "8");
  if (plat::dev::EmsCopying()) GTEST_SKIP() << "this host cannot remap the frame";
  uint8_t* frame = Frame();
  const uint16_t h = Ems(0x43, 1).dx;
  ASSERT_EQ(Ems(0x44, 0, h, 0).ah(), 0);
  ASSERT_EQ(Ems(0x44, 0, h, 2).ah(), 0);
  frame[100] = 0x42;
  EXPECT_EQ(frame[2 * kPage + 100], 0x42);
  ResetPlatform();
}

INSTANTIATE_TEST_SUITE_P(Modes, EmsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? "Copying" : "Remapping";
                         });

}  // namespace
}  // namespace devtest
