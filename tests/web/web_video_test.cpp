// The web driver's frame side on the host: the shared block the page finds
// is kept when the screen is opened again, and a frame is written only when
// the page has taken the one before (it may still be copying it).
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "abi/vdi_abi.h"
#include "abi/web_shared.h"
#include "drivers/web/web_driver.h"
#include "tests/support/test_support.h"

extern "C" int32_t ombrix_vdi_entry(uint8_t* image, uint16_t function, const intptr_t* args);

namespace {

// The program's side of the block: what the driver handed over.
webvdi::Shared* gAttached = nullptr;
int gAttachCalls = 0;
void (*gPollHook)(void*, uint32_t) = nullptr;

const vdi::HostServices kServices = {
    1,
    nullptr,
    [](void (*hook)(void*, uint32_t), void*) { gPollHook = hook; },
    [](uint16_t, uint8_t) { return true; },
    [](uint8_t) {},
    [](uint8_t) {},
    [](int16_t, int16_t) {},
    [](uint8_t) {},
    [] {},
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

class WebFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    gAttached = nullptr;
    gAttachCalls = 0;
    gPollHook = nullptr;
    webvdi::g = nullptr;  // the entry makes the driver's record
    image.assign(0x1000, 0);
    auto* d = reinterpret_cast<vdi::Descriptor*>(image.data());
    d->maxX = 639;
    d->maxY = 479;
    d->maxColor = 15;
    d->charWidth = 8;
    d->charHeight = 16;
    Call(vdi::kHostAttach, {reinterpret_cast<intptr_t>(&kServices)});
  }
  void TearDown() override {
    Call(vdi::kDone);
    std::free(webvdi::g);
    webvdi::g = nullptr;
  }
  int32_t Call(uint16_t fn, std::initializer_list<intptr_t> args = {}) {
    return ombrix_vdi_entry(image.data(), fn, std::data(args));
  }
  std::vector<uint8_t> image;
};

// In a child: the block made here holds its frame's address as a 32-bit
// word, which a 64-bit host cannot free again.
TEST_F(WebFrames, AScreenOpenedAgainKeepsTheBlockThePageFound) {
  const testsupport::ChildResult r = testsupport::RunChild([&] {
    Call(vdi::kInit);
    webvdi::Shared* first = gAttached;
    if (gAttachCalls != 1 || first == nullptr || webvdi::g->shared != first ||
        first->magic != webvdi::kMagic)
      _exit(1);
    Call(vdi::kDone);
    Call(vdi::kInit);
    _exit(webvdi::g->shared != first ? 2 : gAttachCalls != 1 ? 3 : 0);
  });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0) << "1: not made, 2: another block, 3: handed over again";
}

TEST_F(WebFrames, AFrameIsWrittenOnlyOnceThePageTookTheLastOne) {
#ifdef MAP_32BIT
  // The frame's address is a 32-bit word of the block, as in WebAssembly's memory.
  const size_t frameBytes = 640 * 480 * 4;
  void* frame = mmap(nullptr, frameBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (frame == MAP_FAILED) GTEST_SKIP() << "no memory below 2 GB";
  webvdi::Shared kept{};
  kept.width = 640;
  kept.height = 480;
  kept.frame = static_cast<int32_t>(reinterpret_cast<uintptr_t>(frame));
  kept.magic = webvdi::kMagic;
  gAttached = &kept;  // made by an earlier screen
  Call(vdi::kInit);
  ASSERT_EQ(webvdi::g->shared, &kept);
  ASSERT_NE(gPollHook, nullptr);
  const auto* px = static_cast<const uint32_t*>(frame);
  gPollHook(nullptr, 0);
  ASSERT_EQ(kept.frameSeq, 1);  // the first frame: black
  const uint32_t black = px[0];
  Call(vdi::kBar, {0, 0, 9, 9, 15});
  gPollHook(nullptr, 0);
  EXPECT_EQ(kept.frameSeq, 1) << "the page has not taken the first frame";
  EXPECT_EQ(px[0], black);
  kept.takenSeq = 1;  // the page took it
  gPollHook(nullptr, 0);
  EXPECT_EQ(kept.frameSeq, 2);
  EXPECT_NE(px[0], black);
  Call(vdi::kDone);
  munmap(frame, frameBytes);
#else
  GTEST_SKIP() << "no memory below 2 GB";
#endif
}

}  // namespace

extern "C" {
void ombrix_web_attach(webvdi::Shared* shared) {
  gAttached = shared;
  ++gAttachCalls;
}
webvdi::Shared* ombrix_web_shared() { return gAttached; }
}
