// The framebuffer engine's changed area, on an engine of this test's own
// (linked in, not loaded) with the image of HEADLESS.VDI: every pixel an
// operation writes lies in the boxes TakeChanges hands out, and a small
// drawing gives a small area, so a window shows only what was drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "abi/vdi_abi.h"
#include "drivers/framebuffer.h"
#include "tests/drivers/driver_fixture.h"

namespace {

fb::Engine TestEngine;  // in .bss, as the driver modules keep theirs

class EngineChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ =
        std::make_unique<drvtest::Image>(testsupport::ReadBytes(drvtest::kBin + "/HEADLESS.VDI"));
    std::memset(&TestEngine, 0, sizeof TestEngine);
    Call(vdi::kInit);
    Fill();
  }
  int32_t Call(uint16_t fn, std::initializer_list<intptr_t> args = {}) {
    return fb::Call(TestEngine, image_->bytes, fn, std::data(args));
  }
  // Every pixel a pattern colour, then an empty changed area.
  void Fill() {
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        fb::Pixels(TestEngine)[y * fb::kPitch + x] = drvtest::PatternAt(3, x, y);
    fb::Box ignored[fb::kChangeBoxes];
    fb::TakeChanges(TestEngine, ignored);
  }
  std::vector<uint8_t> Screen() {
    std::vector<uint8_t> s(480 * 640);
    for (int y = 0; y < 480; ++y)
      std::memcpy(&s[y * 640], fb::Pixels(TestEngine) + y * fb::kPitch, 640);
    return s;
  }
  // Runs op and checks that the boxes cover every pixel it changed; the
  // number of pixels the boxes cover (overlaps counted twice).
  long Covered(const std::function<void()>& op, const char* what) {
    const std::vector<uint8_t> before = Screen();
    op();
    const std::vector<uint8_t> after = Screen();
    fb::Box boxes[fb::kChangeBoxes];
    const int n = fb::TakeChanges(TestEngine, boxes);
    EXPECT_LE(n, fb::kChangeBoxes) << what;
    long area = 0;
    for (int i = 0; i < n; ++i) {
      const fb::Box& b = boxes[i];
      EXPECT_TRUE(b.x1 >= 0 && b.y1 >= 0 && b.x2 < 640 && b.y2 < 480 && b.x1 <= b.x2 &&
                  b.y1 <= b.y2)
          << what << ": box " << i;
      area += long{b.x2 - b.x1 + 1} * (b.y2 - b.y1 + 1);
    }
    int missed = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        if (before[y * 640 + x] == after[y * 640 + x]) continue;
        bool in = false;
        for (int i = 0; i < n && !in; ++i)
          in = x >= boxes[i].x1 && x <= boxes[i].x2 && y >= boxes[i].y1 && y <= boxes[i].y2;
        if (!in) ++missed;
      }
    EXPECT_EQ(missed, 0) << what << ": changed pixels outside the boxes";
    return area;
  }

  std::unique_ptr<drvtest::Image> image_;
};

const uint8_t kText[] = {5, 'H', 'a', 'l', 'l', 'o'};
const uint8_t kOne[] = {1, 'W'};
const uint8_t kBits[4] = {0xF0, 0x0F, 0xAA, 0x55};

// Each operation that writes pixels, also cut by a viewport and the screen's
// edges, in both drawing modes; with the area it may cover at most.
TEST_F(EngineChanges, EveryWrittenPixelLiesInTheBoxes) {
  std::vector<uint8_t> img(static_cast<size_t>(Call(vdi::kImageSize, {0, 0, 99, 49})));
  struct Case {
    const char* what;
    std::function<void()> op;
    long most;  // pixels the boxes may cover
  } cases[] = {
      {"bar",
       [&] {
         Call(vdi::kBar, {10, 20, 109, 39, 4});
       },
       100 * 20},
      {"bar across the screen's edge",
       [&] {
         Call(vdi::kBar, {600, 470, 700, 500, 2});
       },
       40 * 10},
      {"xor bar",
       [&] {
         Call(vdi::kSetMode, {1});
         Call(vdi::kBar, {5, 5, 14, 14, 9});
         Call(vdi::kSetMode, {0});
       },
       100},
      {"invert",
       [&] {
         Call(vdi::kInvertBar, {300, 200, 319, 215});
       },
       20 * 16},
      {"text",
       [&] {
         Call(vdi::kText, {40, 60, reinterpret_cast<intptr_t>(kText), 15, 1});
       },
       5 * 8 * 16},
      {"one character",
       [&] {
         Call(vdi::kText, {8, 16, reinterpret_cast<intptr_t>(kOne), 1, 0});
       },
       8 * 16},
      {"text off the screen's right edge",
       [&] {
         Call(vdi::kText, {620, 0, reinterpret_cast<intptr_t>(kText), 14, 0});
       },
       20 * 16},
      {"horizontal line",
       [&] {
         Call(vdi::kLine, {0, 100, 639, 100, 12});
       },
       640},
      {"vertical line up",
       [&] {
         Call(vdi::kLine, {50, 300, 50, 10, 12});
       },
       291},
      {"diagonal line",
       [&] {
         Call(vdi::kLine, {200, 200, 150, 260, 3});
       },
       51 * 61},
      {"dotted line",
       [&] {
         Call(vdi::kSetLinePattern, {0xAA});
         Call(vdi::kLine, {0, 5, 99, 5, 7});
         Call(vdi::kSetLinePattern, {0xFF});
       },
       100},
      {"bitmap",
       [&] {
         Call(vdi::kBitmap, {400, 400, 8, 4, 1, 6, reinterpret_cast<intptr_t>(kBits)});
       },
       32},
      {"image read and put elsewhere",
       [&] {
         Call(vdi::kGetImage, {0, 0, 99, 49, reinterpret_cast<intptr_t>(img.data())});
         Call(vdi::kPutImage, {201, 101, reinterpret_cast<intptr_t>(img.data()), 0});
       },
       100 * 50},
      {"image put in xor mode across the edge",
       [&] {
         Call(vdi::kGetImage, {0, 0, 99, 49, reinterpret_cast<intptr_t>(img.data())});
         Call(vdi::kPutImage, {590, 450, reinterpret_cast<intptr_t>(img.data()), 1});
       },
       50 * 30},
      {"copy",
       [&] {
         Call(vdi::kCopyRect, {0, 0, 33, 17, 64, 32});
       },
       64 * 32},
      {"copy to a lower row",
       [&] {
         Call(vdi::kCopyRect, {100, 100, 100, 110, 30, 30});
       },
       900},
      {"in a viewport",
       [&] {
         Call(vdi::kSetViewport, {100, 100, 199, 149});
         Call(vdi::kBar, {-20, -20, 500, 500, 5});
         Call(vdi::kText, {90, 40, reinterpret_cast<intptr_t>(kText), 15, 0});
         Call(vdi::kLine, {-10, 10, 300, 10, 1});
         Call(vdi::kSetViewport, {0, 0, 639, 479});
       },
       100 * 50 + 2 * 4096},
      {"pointer shown",
       [&] {
         Call(vdi::kCursorShow, {320, 240});
       },
       11 * 19},
      {"pointer moved",
       [&] {
         Call(vdi::kCursorShow, {330, 245});
       },
       2 * 11 * 19 + 4096},
      {"drawing under the pointer",
       [&] {
         Call(vdi::kBar, {325, 240, 340, 250, 1});
       },
       16 * 11 + 2 * 11 * 19 + 4096},
      {"pointer hidden",
       [&] {
         Call(vdi::kCursorHide, {0, 0});
       },
       11 * 19},
      {"pointer at the corner",
       [&] {
         Call(vdi::kCursorShow, {635, 470});
       },
       5 * 10},
      {"clear", [&] { Call(vdi::kClear, {3}); }, 640 * 480},
  };
  for (const Case& c : cases) EXPECT_LE(Covered(c.op, c.what), c.most) << c.what;
}

// More separate drawings than boxes: the area merges them and still covers all.
TEST_F(EngineChanges, ScatteredDrawingsMergeIntoTheBoxes) {
  const long area = Covered(
      [&] {
        for (int i = 0; i < 40; ++i)
          Call(vdi::kBar,
               {static_cast<intptr_t>((i * 97) % 600), static_cast<intptr_t>((i * 53) % 440),
                static_cast<intptr_t>((i * 97) % 600 + 3),
                static_cast<intptr_t>((i * 53) % 440 + 3), static_cast<intptr_t>(i & 15)});
      },
      "40 small bars");
  EXPECT_LE(area, 640L * 480);
  // Nothing drawn since: an empty area.
  fb::Box boxes[fb::kChangeBoxes];
  EXPECT_EQ(fb::TakeChanges(TestEngine, boxes), 0);
}

// Drawing that writes nothing (cut away by the viewport) adds nothing.
TEST_F(EngineChanges, NothingWrittenNothingChanged) {
  Call(vdi::kSetViewport, {100, 100, 199, 149});
  Call(vdi::kBar, {200, 200, 300, 300, 4});
  Call(vdi::kText, {0, 100, reinterpret_cast<intptr_t>(kText), 15, 0});
  Call(vdi::kLine, {-50, -5, 300, -5, 1});
  fb::Box boxes[fb::kChangeBoxes];
  EXPECT_EQ(fb::TakeChanges(TestEngine, boxes), 0);
}

}  // namespace
