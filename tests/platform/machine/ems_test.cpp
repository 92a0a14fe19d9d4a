// The EMS driver: detection by the device name, the status codes of 41h to
// 45h, and page contents that survive any sequence of mappings, unmappings
// and releases, both with the pool in a memory file (one page shown in two
// frame pages is one memory) and with the fallback of plain copies.
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/machine/devices.h"
#include "tests/platform/devices_fixture.h"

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

class EmsTest : public ::testing::TestWithParam<bool> {  // param: the fallback
 protected:
  void SetUp() override {
    plat::dev::EmsForceNoSharingForTests(GetParam());
    ResetPlatform("1", "16");
    ASSERT_EQ(plat::dev::EmsSharesPages(), !GetParam());
  }
  void TearDown() override {
    plat::dev::EmsForceNoSharingForTests(false);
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

// How many of this process's descriptors are the pool's memory file.
int PoolFiles() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
    if (!ec && target.find("ombrix-ems") != std::string::npos) ++n;
  }
  return n;
}

// A program that never allocates pays nothing for the pool: its memory
// file is made by the first allocation, which the counts did not need.
TEST(EmsDriver, PoolIsMadeAtTheFirstAllocation) {
  ResetPlatform();
  ASSERT_TRUE(Detected());
  EXPECT_EQ(Ems(0x42).bx, 128);
  EXPECT_EQ(PoolFiles(), 0);
  const plat::Regs r = Ems(0x43, 4);
  ASSERT_EQ(r.ah(), 0);
  EXPECT_EQ(PoolFiles(), 1);
  EXPECT_EQ(Ems(0x42).bx, 124);
  EXPECT_EQ(Ems(0x45, 0, r.dx).ah(), 0);
  ResetPlatform();
  EXPECT_EQ(PoolFiles(), 0);  // the reset gives it back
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
      {0x47, 0, 0, 1, 0x84},  {0x48, 0, 0, 1, 0x84},  // no saving and restoring of mappings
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
  const bool sharing = plat::dev::EmsSharesPages();
  const uint16_t handles[2] = {Ems(0x43, 6).dx, Ems(0x43, 5).dx};
  const int pages[2] = {6, 5};
  // Reference copy of every logical page.
  std::vector<std::vector<uint8_t>> model[2];
  for (int h = 0; h < 2; ++h) model[h].assign(pages[h], std::vector<uint8_t>(kPage, 0));
  int shownH[4] = {-1, -1, -1, -1}, shownL[4] = {-1, -1, -1, -1};
  std::mt19937 rng(42);
  uint8_t* frame = Frame();
  // First fill each page once, then random maps, unmaps, checks and writes.
  for (int step = 0; step < 3000; ++step) {
    const int phys = static_cast<int>(rng() % 4);
    const int h = static_cast<int>(rng() % 2);
    if (step >= 11 && rng() % 8 == 0) {
      ASSERT_EQ(Ems(0x44, 0xFFFF, handles[h], static_cast<uint8_t>(phys)).ah(), 0);
      shownH[phys] = shownL[phys] = -1;
      continue;
    }
    const int l = step < 11 ? (step < 6 ? step : step - 6) : static_cast<int>(rng() % pages[h]);
    const int hh = step < 11 ? (step < 6 ? 0 : 1) : h;
    bool elsewhere = false;  // the fallback keeps separate copies in two frame pages
    for (int q = 0; q < 4; ++q) elsewhere |= q != phys && shownH[q] == hh && shownL[q] == l;
    if (elsewhere && !sharing) continue;
    ASSERT_EQ(Ems(0x44, static_cast<uint16_t>(l), handles[hh], static_cast<uint8_t>(phys)).ah(), 0);
    shownH[phys] = hh;
    shownL[phys] = l;
    uint8_t* p = frame + phys * kPage;
    ASSERT_EQ(std::memcmp(p, model[hh][l].data(), kPage), 0) << "step " << step;
    const size_t at = rng() % (kPage - 64);
    for (int i = 0; i < 64; ++i) p[at + i] = model[hh][l][at + i] = static_cast<uint8_t>(rng());
    // Every frame page showing the page shows the write.
    for (int q = 0; q < 4; ++q) {
      if (shownH[q] != hh || shownL[q] != l) continue;
      ASSERT_EQ(std::memcmp(frame + q * kPage, model[hh][l].data(), kPage), 0)
          << "step " << step << " frame page " << q;
    }
  }
  // The whole contents once more, page by page.
  for (int h = 0; h < 2; ++h)
    for (int l = 0; l < pages[h]; ++l) {
      ASSERT_EQ(Ems(0x44, static_cast<uint16_t>(l), handles[h], 0).ah(), 0);
      EXPECT_EQ(std::memcmp(frame, model[h][l].data(), kPage), 0) << h << "/" << l;
    }
}

// Scripted sequences of mappings, each on a fresh driver. A handle slot names
// one of two handles allocated in the sequence.
enum class Op { Alloc, Free, Map, Unmap, Fill, Expect };
struct Step {
  Op op;
  int phys;  // Map, Unmap, Fill, Expect: the frame page
  int slot;  // Alloc, Free, Map, Unmap: the handle
  int arg;   // Alloc: pages; Map: logical page; Fill, Expect: the byte
};
struct Script {
  const char* name;
  bool needsSharing;  // a page shown in two frame pages at once, written through both
  std::vector<Step> steps;
};

Step Alloc(int slot, int pages) { return {Op::Alloc, 0, slot, pages}; }
Step Free(int slot) { return {Op::Free, 0, slot, 0}; }
Step Map(int phys, int slot, int logical) { return {Op::Map, phys, slot, logical}; }
Step Unmap(int phys, int slot) { return {Op::Unmap, phys, slot, 0}; }
Step Fill(int phys, int byte) { return {Op::Fill, phys, 0, byte}; }
Step Expect(int phys, int byte) { return {Op::Expect, phys, 0, byte}; }

const Script kScripts[] = {
    {"second frame page starts from the first one's bytes",
     false,
     {Alloc(0, 2), Map(0, 0, 0), Fill(0, 0x11), Map(2, 0, 0), Expect(2, 0x11)}},
    {"writes through either of two frame pages show in both",
     true,
     {Alloc(0, 2), Map(0, 0, 0), Fill(0, 0x11), Map(2, 0, 0), Expect(2, 0x11), Fill(2, 0x22),
      Expect(0, 0x22), Map(3, 0, 0), Expect(3, 0x22), Fill(0, 0x33), Expect(2, 0x33),
      Expect(3, 0x33),
      // One of them moves on: the others keep showing the page.
      Map(2, 0, 1), Expect(2, 0x00), Fill(3, 0x44), Expect(0, 0x44), Map(0, 0, 1), Expect(0, 0x00),
      Map(3, 0, 1), Map(1, 0, 0), Expect(1, 0x44)}},
    {"a page that moves from a shared frame page to a copy keeps its bytes",
     true,
     {Alloc(0, 2), Map(0, 0, 0), Map(1, 0, 0), Fill(1, 0x55), Map(1, 0, 1), Fill(1, 0x66),
      Map(0, 0, 1), Expect(0, 0x66), Map(2, 0, 0), Expect(2, 0x55)}},
    {"unmapping writes the frame page back",
     false,
     {Alloc(0, 1), Map(0, 0, 0), Fill(0, 0x44), Unmap(0, 0), Expect(0, 0x00), Map(3, 0, 0),
      Expect(3, 0x44), Fill(3, 0x45), Unmap(3, 0), Map(3, 0, 0), Expect(3, 0x45)}},
    {"remapping one frame page back and forth keeps both pages",
     false,
     {Alloc(0, 2), Map(1, 0, 0), Fill(1, 0x55), Map(1, 0, 1), Fill(1, 0x66), Map(1, 0, 0),
      Expect(1, 0x55), Map(2, 0, 1), Expect(2, 0x66)}},
    {"a second handle's page in the same frame page",
     false,
     {Alloc(0, 1), Alloc(1, 1), Map(0, 0, 0), Fill(0, 0x10), Map(0, 1, 0), Fill(0, 0x20),
      Map(0, 0, 0), Expect(0, 0x10), Map(1, 1, 0), Expect(1, 0x20)}},
    {"the next owner of released pages keeps what it writes into an old copy",
     false,
     {Alloc(0, 1), Map(0, 0, 0), Fill(0, 0x77), Free(0), Alloc(1, 2), Map(0, 1, 0), Fill(0, 0x88),
      Map(0, 1, 1), Fill(0, 0x99), Map(2, 1, 0), Expect(2, 0x88), Map(3, 1, 1), Expect(3, 0x99)}},
    {"released pages shown twice, then by their next owner in one frame page",
     true,
     {Alloc(0, 1), Map(0, 0, 0), Map(1, 0, 0), Fill(1, 0x12), Free(0), Alloc(1, 1), Map(2, 1, 0),
      Fill(2, 0x34), Map(3, 1, 0), Expect(3, 0x34), Map(2, 1, 0), Map(0, 1, 0), Expect(0, 0x34)}},
};

TEST_P(EmsTest, ScriptedMappings) {
  for (const Script& script : kScripts) {
    SCOPED_TRACE(script.name);
    if (script.needsSharing && !plat::dev::EmsSharesPages()) continue;
    ResetPlatform("1", "16");
    uint8_t* frame = Frame();
    uint16_t handles[2] = {0, 0};
    for (size_t i = 0; i < script.steps.size(); ++i) {
      const Step& s = script.steps[i];
      uint8_t* page = frame + s.phys * kPage;
      switch (s.op) {
        case Op::Alloc: {
          const plat::Regs r = Ems(0x43, static_cast<uint16_t>(s.arg));
          ASSERT_EQ(r.ah(), 0) << "step " << i;
          handles[s.slot] = r.dx;
          break;
        }
        case Op::Free:
          ASSERT_EQ(Ems(0x45, 0, handles[s.slot]).ah(), 0) << "step " << i;
          break;
        case Op::Map:
        case Op::Unmap: {
          const uint16_t logical = s.op == Op::Map ? static_cast<uint16_t>(s.arg) : 0xFFFF;
          ASSERT_EQ(Ems(0x44, logical, handles[s.slot], static_cast<uint8_t>(s.phys)).ah(), 0)
              << "step " << i;
          break;
        }
        case Op::Fill:
          std::memset(page, s.arg, kPage);
          break;
        case Op::Expect: {
          uint32_t wrong = 0;
          for (uint32_t b = 0; b < kPage; ++b) wrong += page[b] != s.arg;
          ASSERT_EQ(wrong, 0u) << "step " << i << ": frame page " << s.phys << " first byte "
                               << int(page[0]);
          break;
        }
      }
    }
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
  plat::dev::EmsForceNoSharingForTests(false);
  ResetPlatform("1", "8");
  if (!plat::dev::EmsSharesPages()) GTEST_SKIP() << "this host cannot remap the frame";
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
                           return i.param ? "PlainCopies" : "SharedPool";
                         });

}  // namespace
}  // namespace devtest
