// The framebuffer engine through the real HEADLESS drivers: every drawing
// operation checked pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/machine/intr.h"
#include "tests/drivers/driver_fixture.h"
#include "video/vdi.h"

using namespace ombrix;

using drvtest::Driver;
using drvtest::PatternAt;

namespace {

// Two screens equal, or the first pixel that differs.
testing::AssertionResult Same(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  for (size_t i = 0; i < want.size(); ++i)
    if (got[i] != want[i])
      return testing::AssertionFailure() << "pixel " << i % 640 << "," << i / 640 << " is "
                                         << int(got[i]) << ", not " << int(want[i]);
  return testing::AssertionSuccess();
}

class DrawTest : public ::testing::Test {
 protected:
  Driver d{"HEADLESS.VDI"};
  void SetUp() override { ASSERT_TRUE(d.Ok()); }
  // Pixels of the screen that differ from `before`, as a bounding box and a count.
  struct Diff {
    int count = 0, x1 = 9999, y1 = 9999, x2 = -1, y2 = -1;
  };
  Diff Changed(const std::vector<uint8_t>& before) {
    Diff r;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (d.Px(x, y) != before[y * 640 + x]) {
          ++r.count;
          r.x1 = std::min(r.x1, x), r.y1 = std::min(r.y1, y);
          r.x2 = std::max(r.x2, x), r.y2 = std::max(r.y2, y);
        }
    return r;
  }
};

TEST_F(DrawTest, DisplayParameters) {
  EXPECT_EQ(VdiMaxX(), 639);
  EXPECT_EQ(VdiMaxY(), 479);
  EXPECT_EQ(VdiMaxColor(), 15);
  EXPECT_EQ(VdiCharWidth(), 8);
  EXPECT_EQ(VdiCharHeight(), 16);
  EXPECT_EQ(VdiCaps() & vdi::kCapsCopyRect, vdi::kCapsCopyRect);
  EXPECT_EQ(VdiViewMaxX(), 639);
  EXPECT_EQ(VdiViewMaxY(), 479);
}

// Numbers without a row of the operation table (or with the module's own
// kSnapshot) are not the engine's: -1, nothing drawn.
TEST_F(DrawTest, FunctionsOutsideTheTableAnswerMinusOne) {
  d.Fill(3);
  const std::vector<uint8_t> before = d.Screen();
  for (uint16_t fn : {0x00, 0x06, 0x1C, 0x43, 0x7E, 0x86, 0xFE, 0x100, 0xFFFF})
    EXPECT_EQ(d.Call(fn, {1, 2, 3, 4, 5}), -1) << fn;
  EXPECT_TRUE(Same(d.Screen(), before));
}

TEST_F(DrawTest, ViewportIsSetInScreenCoordinatesAndResetsThePosition) {
  d.Img().State().curX = 5;
  d.Img().State().curY = 7;
  VdiSetViewport(100, 50, 199, 149);
  EXPECT_EQ(d.Img().State().curX, 0);
  EXPECT_EQ(d.Img().State().curY, 0);
  int16_t w[4] = {};
  VdiGetViewport(w);
  EXPECT_EQ(w[0], 100);
  EXPECT_EQ(w[1], 50);
  EXPECT_EQ(w[2], 199);
  EXPECT_EQ(w[3], 149);
  EXPECT_EQ(VdiViewMaxX(), 99);
  EXPECT_EQ(VdiViewMaxY(), 99);
}

// Bars relative to the viewport, cut at each edge, never outside it.
TEST_F(DrawTest, BarsAreRelativeAndClippedAtEveryEdge) {
  struct Case {
    int16_t x1, y1, x2, y2;  // relative to the viewport (100, 50)-(199, 149)
    int sx1, sy1, sx2, sy2;  // expected screen rectangle, or sx2 < sx1 for none
  } cases[] = {
      {0, 0, 99, 99, 100, 50, 199, 149},          // corners inside
      {10, 20, 30, 40, 110, 70, 130, 90},         // inside
      {-20, 10, 5, 12, 100, 60, 105, 62},         // left edge
      {90, 10, 150, 12, 190, 60, 199, 62},        // right edge
      {10, -30, 12, 3, 110, 50, 112, 53},         // top edge
      {10, 95, 12, 400, 110, 145, 112, 149},      // bottom edge
      {-500, -500, 500, 500, 100, 50, 199, 149},  // all four
      {-50, 10, -1, 20, 0, 0, -1, -1},            // wholly left
      {100, 10, 120, 20, 0, 0, -1, -1},           // wholly right
      {20, 10, 10, 20, 0, 0, -1, -1},             // empty (x2 < x1)
  };
  for (const Case& c : cases) {
    VdiSetViewport(0, 0, 639, 479);
    VdiClear(1);
    VdiSetViewport(100, 50, 199, 149);
    const std::vector<uint8_t> before = d.Screen();
    VdiBar(c.x1, c.y1, c.x2, c.y2, 14);
    const Diff r = Changed(before);
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    if (c.sx2 < c.sx1) {
      EXPECT_EQ(r.count, 0);
      continue;
    }
    EXPECT_EQ(r.count, (c.sx2 - c.sx1 + 1) * (c.sy2 - c.sy1 + 1));
    EXPECT_EQ(r.x1, c.sx1);
    EXPECT_EQ(r.y1, c.sy1);
    EXPECT_EQ(r.x2, c.sx2);
    EXPECT_EQ(r.y2, c.sy2);
    EXPECT_EQ(d.Px(c.sx1, c.sy1), 14);
  }
}

// A viewport reaching beyond the screen: drawing stops at the screen's edge.
TEST_F(DrawTest, NothingIsWrittenOutsideTheScreen) {
  VdiClear(0);
  VdiSetViewport(600, 440, 900, 700);
  VdiBar(-5, -5, 400, 400, 9);
  VdiLine(0, 0, 300, 300, 9);
  VdiText(30, 30, "WWWWWWWWWW", 9, 1);
  const uint8_t ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  VdiBitmap(35, 35, 64, 1, 0, 9, ones);
  VdiInvertBar(0, 0, 300, 300);
  VdiSetViewport(0, 0, 639, 479);
  int inside = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      if (x >= 600 && y >= 440) {
        ++inside;
        continue;
      }
      ASSERT_EQ(d.Px(x, y), 0) << x << "," << y;  // no row wrapped into the next
    }
  EXPECT_EQ(inside, 40 * 40);
  EXPECT_EQ(d.Px(639, 479), 9 ^ 15);  // drawn, then inverted
}

TEST_F(DrawTest, ClearFillsTheWholeScreenWhateverTheViewport) {
  VdiSetViewport(10, 10, 20, 20);
  VdiClear(3);
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 3) ASSERT_EQ(d.Px(x, y), 3);
  VdiClear(0x12);  // colour numbers wrap at the colour count
  EXPECT_EQ(d.Px(639, 479), 2);
}

TEST_F(DrawTest, TextPlacesGlyphsTopLeftAndKeepsTheCellBackground) {
  VdiClear(2);
  VdiSetViewport(100, 50, 639, 479);
  VdiText(10, 20, "Ag", 14, 0);
  for (int ci = 0; ci < 2; ++ci) {
    const uint8_t* g = drvtest::StandardGlyph(ci ? 'g' : 'A');
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 8; ++c) {
        const bool set = g[r] & (0x80 >> c);
        ASSERT_EQ(d.Px(110 + ci * 8 + c, 70 + r), set ? 14 : 2) << ci << " " << r << "," << c;
      }
  }
  // Nothing beyond the two cells.
  for (int r = 0; r < 16; ++r) EXPECT_EQ(d.Px(126, 70 + r), 2);
}

TEST_F(DrawTest, AttributeOneUnderlinesTheHotKeyCharacter) {
  VdiClear(0);
  VdiText(0, 0, "D", 15, 0);
  VdiText(8, 0, "D", 15, 1);
  const uint8_t* g = drvtest::StandardGlyph('D');
  int underlineRows = 0;
  for (int r = 0; r < 16; ++r) {
    bool full = true, same = true;
    for (int c = 0; c < 8; ++c) {
      full = full && d.Px(8 + c, r) == 15;
      same = same && d.Px(8 + c, r) == d.Px(c, r);
      ASSERT_EQ(d.Px(c, r), (g[r] & (0x80 >> c)) ? 15 : 0);
    }
    if (!same) {
      EXPECT_TRUE(full) << "row " << r;
      ++underlineRows;
      EXPECT_EQ(r, 15);  // the cell's last row
    }
  }
  EXPECT_EQ(underlineRows, 1);
}

TEST_F(DrawTest, UnderlineInExclusiveOrModeInvertsEachPixelOnce) {
  VdiClear(0);
  VdiSetMode(1);
  VdiText(0, 0, "g", 5, 1);
  VdiSetMode(0);
  const uint8_t* g = drvtest::StandardGlyph('g');
  for (int c = 0; c < 8; ++c) EXPECT_EQ(d.Px(c, 15), 5) << c;
  for (int c = 0; c < 8; ++c) EXPECT_EQ(d.Px(c, 13), (g[13] & (0x80 >> c)) ? 5 : 0) << c;
}

TEST_F(DrawTest, TextIsClippedToTheViewport) {
  VdiClear(0);
  VdiSetViewport(100, 100, 119, 107);          // 20 x 8 pixels: two and a half cells, half a row
  VdiText(-4, -4, "\xDB\xDB\xDB\xDB", 15, 1);  // full blocks
  VdiSetViewport(0, 0, 639, 479);
  int count = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (d.Px(x, y)) {
        ++count;
        ASSERT_TRUE(x >= 100 && x <= 119 && y >= 100 && y <= 107) << x << "," << y;
      }
  EXPECT_EQ(count, 20 * 8);
}

TEST_F(DrawTest, LoadedFontReplacesTheBuiltInOneAndSetsTheCell) {
  // An 8x8 font whose glyph n has only row n % 8 set, all eight pixels.
  std::vector<uint8_t> font(16 + 256 * 8, 0);
  font[0] = 8, font[1] = 8, font[2] = 0, font[3] = 1;  // count 256
  for (int c = 0; c < 256; ++c) font[16 + c * 8 + c % 8] = 0xFF;
  d.Img().State().fontImage = font.data();
  VdiInit();
  EXPECT_EQ(VdiCharWidth(), 8);
  EXPECT_EQ(VdiCharHeight(), 8);
  VdiClear(0);
  VdiText(0, 0, "\x03", 5, 0);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(d.Px(4, r), r == 3 ? 5 : 0) << r;
  d.Img().State().fontImage = nullptr;
  VdiInit();
  EXPECT_EQ(VdiCharHeight(), 16);
}

TEST_F(DrawTest, BitmapSetsOnlyTheSetBitsHighBitLeft) {
  VdiClear(1);
  VdiSetViewport(200, 100, 639, 479);
  // 10 pixels wide: two bytes a row.
  const uint8_t bits[] = {0x80, 0x40, 0x01, 0xC0, 0xAA, 0x80};
  VdiBitmap(5, 6, 10, 3, 0, 12, bits);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 16; ++c) {
      const bool set = c < 10 && (bits[r * 2 + c / 8] & (0x80 >> (c % 8)));
      ASSERT_EQ(d.Px(205 + c, 106 + r), set ? 12 : 1) << r << "," << c;
    }
  // Clipped on the left: the bits keep their places.
  VdiBitmap(-1, 20, 10, 1, 0, 12, bits + 4);  // 0xAA 0x80: pixels 0, 2, 4, 6, 8
  EXPECT_EQ(d.Px(199, 120), 1);
  EXPECT_EQ(d.Px(200, 120), 1);   // pixel 1
  EXPECT_EQ(d.Px(201, 120), 12);  // pixel 2
}

TEST_F(DrawTest, LinesFollowThePatternFromBitSeven) {
  struct Case {
    uint16_t pattern;
    const char* expect;  // pixels 0..15 of a horizontal line
  } cases[] = {{0xFF, "################"}, {0xCC, "##..##..##..##.."}, {0x81, "#......##......#"}};
  for (const Case& c : cases) {
    VdiClear(0);
    VdiSetLinePattern(c.pattern);
    VdiLine(10, 5, 25, 5, 7);
    std::string got;
    for (int x = 10; x <= 25; ++x) got += d.Px(x, 5) == 7 ? '#' : '.';
    EXPECT_EQ(got, c.expect);
    EXPECT_EQ(d.Px(9, 5), 0);
    EXPECT_EQ(d.Px(26, 5), 0);
  }
  VdiSetLinePattern(0xFF);
}

TEST_F(DrawTest, LinesIncludeBothEndsInAnyDirection) {
  struct Case {
    int16_t x1, y1, x2, y2;
    int pixels;
  } cases[] = {{5, 5, 5, 5, 1},    {5, 5, 5, 20, 16},  {20, 9, 5, 9, 16},
               {0, 0, 10, 10, 11}, {10, 0, 0, 30, 31}, {30, 2, 0, 12, 31}};
  VdiSetViewport(50, 60, 639, 479);
  for (const Case& c : cases) {
    VdiClear(0);
    VdiLine(c.x1, c.y1, c.x2, c.y2, 11);
    int n = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) n += d.Px(x, y) == 11;
    EXPECT_EQ(n, c.pixels);
    EXPECT_EQ(d.Px(50 + c.x1, 60 + c.y1), 11);
    EXPECT_EQ(d.Px(50 + c.x2, 60 + c.y2), 11);
  }
}

TEST_F(DrawTest, ExclusiveOrModeDrawnTwiceRestores) {
  d.Fill(3);
  const std::vector<uint8_t> before = d.Screen();
  VdiSetMode(1);
  EXPECT_EQ(VdiGetMode(), 1);
  VdiLine(0, 0, 300, 200, 9);
  VdiBar(10, 10, 50, 50, 6);
  VdiText(100, 100, "Xor", 5, 1);
  EXPECT_EQ(d.Px(20, 20), PatternAt(3, 20, 20) ^ 6);
  VdiLine(0, 0, 300, 200, 9);
  VdiBar(10, 10, 50, 50, 6);
  VdiText(100, 100, "Xor", 5, 1);
  EXPECT_TRUE(Same(d.Screen(), before));
  VdiSetMode(0);
  VdiBar(10, 10, 50, 50, 6);
  EXPECT_EQ(d.Px(20, 20), 6);
}

TEST_F(DrawTest, InvertBarTwiceRestores) {
  d.Fill(1);
  const std::vector<uint8_t> before = d.Screen();
  VdiSetViewport(30, 40, 300, 200);
  VdiInvertBar(-10, 5, 100, 60);
  EXPECT_EQ(d.Px(30, 45), PatternAt(1, 30, 45) ^ 15);
  EXPECT_EQ(d.Px(130, 100), PatternAt(1, 130, 100) ^ 15);
  EXPECT_EQ(d.Px(29, 45), PatternAt(1, 29, 45));
  EXPECT_EQ(d.Px(131, 100), PatternAt(1, 131, 100));
  VdiInvertBar(-10, 5, 100, 60);
  EXPECT_TRUE(Same(d.Screen(), before));
}

// ---- images -------------------------------------------------------------------

TEST_F(DrawTest, ImageHeaderAndFourBitsAPixel) {
  d.Fill(0);
  VdiSetViewport(10, 20, 639, 479);
  uint8_t buf[4 + 3 * 3] = {};
  VdiGetImage(1, 2, 5, 4, buf);  // 5 x 3 pixels: 3 bytes a row
  EXPECT_EQ(buf[0] | buf[1] << 8, 4);
  EXPECT_EQ(buf[2] | buf[3] << 8, 2);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c) {
      const uint8_t b = buf[4 + r * 3 + c / 2];
      const uint8_t v = (c & 1) ? b & 15 : b >> 4;
      EXPECT_EQ(v, c < 5 ? PatternAt(0, 11 + c, 22 + r) : 0) << r << "," << c;
    }
  EXPECT_EQ(VdiImageSize(1, 2, 5, 4), 4 + 9);
  EXPECT_EQ(VdiImageSize(0, 0, 639, 0), 4 + 320);
}

TEST_F(DrawTest, ImageRoundTripsByteForByte) {
  struct Case {
    int16_t x1, y1, x2, y2;  // odd and even starts and widths
  } cases[] = {
      {0, 0, 639, 479}, {3, 7, 39, 29}, {4, 7, 40, 8}, {101, 33, 101, 90}, {600, 400, 639, 479}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    d.Fill(c.x1);
    const std::vector<uint8_t> before = d.Screen();
    const int32_t size = VdiImageSize(c.x1, c.y1, c.x2, c.y2);
    std::vector<uint8_t> img(size + 64, 0xEE), again(size + 64, 0xEE);
    VdiGetImage(c.x1, c.y1, c.x2, c.y2, img.data());
    // GetImage writes exactly the header and the rows.
    const int rows = c.y2 - c.y1 + 1, bpr = (c.x2 - c.x1 + 2) / 2;
    EXPECT_EQ(img[4 + rows * bpr], 0xEE);
    VdiClear(0);
    VdiPutImage(c.x1, c.y1, img.data(), 0);
    std::vector<uint8_t> want(640 * 480, 0);
    for (int y = c.y1; y <= c.y2; ++y)
      for (int x = c.x1; x <= c.x2; ++x) want[y * 640 + x] = before[y * 640 + x];
    EXPECT_TRUE(Same(d.Screen(), want));
    VdiGetImage(c.x1, c.y1, c.x2, c.y2, again.data());
    EXPECT_EQ(img, again);
  }
}

TEST_F(DrawTest, ImageRoundTripAcrossAViewportChange) {
  d.Fill(5);
  const std::vector<uint8_t> before = d.Screen();
  VdiSetViewport(0, 25, 639, 479);  // the desktop
  std::vector<uint8_t> img(VdiImageSize(11, 20, 210, 120));
  VdiGetImage(11, 20, 210, 120, img.data());
  VdiSetViewport(0, 0, 639, 479);
  VdiClear(7);
  VdiSetViewport(5, 5, 400, 300);
  VdiPutImage(6, 40, img.data(), 0);  // the same screen place: (11, 45)
  VdiSetViewport(0, 0, 639, 479);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool in = x >= 11 && x <= 210 && y >= 45 && y <= 145;
      ASSERT_EQ(d.Px(x, y), in ? before[y * 640 + x] : 7) << x << "," << y;
    }
  std::vector<uint8_t> again(img.size());
  VdiGetImage(11, 45, 210, 145, again.data());
  EXPECT_EQ(img, again);
}

// An image goes back whole wherever it lies on the screen: the viewport
// places it but does not cut it; the screen's edges do.
TEST_F(DrawTest, PutImageIsClippedByTheScreenAlone) {
  d.Fill(2);
  std::vector<uint8_t> img(VdiImageSize(0, 0, 49, 49));
  VdiGetImage(0, 0, 49, 49, img.data());
  const struct {
    int16_t v[4];  // the viewport
    int16_t x, y;  // where the image goes, relative to it
  } cases[] = {
      {{20, 20, 39, 39}, -15, -15},       // reaches out of the viewport on every side
      {{0, 25, 639, 479}, 10, -20},       // above the desktop, as a saved window does
      {{0, 0, 639, 479}, -10, -20},       // cut at the screen's top-left
      {{600, 450, 639, 479}, 10, 10},     // cut at the screen's bottom-right
      {{300, 300, 299, 299}, -100, -50},  // an empty viewport
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v[0] << "," << c.v[1] << " + " << c.x << "," << c.y);
    VdiSetViewport(0, 0, 639, 479);
    VdiClear(0);
    VdiSetViewport(c.v[0], c.v[1], c.v[2], c.v[3]);
    VdiPutImage(c.x, c.y, img.data(), 0);
    const int ox = c.v[0] + c.x, oy = c.v[1] + c.y;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool in = x >= ox && x < ox + 50 && y >= oy && y < oy + 50;
        ASSERT_EQ(d.Px(x, y), in ? PatternAt(2, x - ox, y - oy) : 0) << x << "," << y;
      }
  }
  VdiSetViewport(0, 0, 639, 479);
}

// The size stays consistent with the window stack's arithmetic around 64 KB.
TEST_F(DrawTest, ImageSizeAroundThe64KBoundary) {
  struct Case {
    int16_t rows;  // of 8 pixels, 4 bytes each
    int32_t size;
  } cases[] = {{1, 8},
               {16382, 65528 + 4},  // total 65532: one started block
               {16383, 65532 + 8},  // 65532 + 4 would reach 65536: a second block starts
               {16384, 65536 + 8},
               {32767, 131068 + 12}};
  for (const Case& c : cases) {
    const int32_t size = VdiImageSize(0, 0, 7, static_cast<int16_t>(c.rows - 1));
    EXPECT_EQ(size, c.size) << c.rows;
    EXPECT_EQ(size - ((size / 65536) + 1) * 4, c.rows * 4) << c.rows;
  }
  // Every data size up to three blocks gives its data back by that rule.
  for (int16_t rows = 16000; rows < 16400; ++rows)
    for (int16_t w : {1, 2, 7, 8}) {
      const int32_t size =
          VdiImageSize(0, 0, static_cast<int16_t>(w - 1), static_cast<int16_t>(rows - 1));
      ASSERT_EQ(size - ((size / 65536) + 1) * 4, rows * ((w + 1) / 2)) << rows << " " << w;
    }
  // A full screen: 320 bytes a row, so strips of 204, 204 and 72 rows.
  const int32_t size = VdiImageSize(0, 0, 639, 479);
  const int32_t data = size - ((size / 65536) + 1) * 4;
  const int32_t bpr = data / 480 + (data % 480 ? 1 : 0);
  EXPECT_EQ(bpr, 320);
  EXPECT_EQ(65512 / bpr, 204);
}

// ---- copies ---------------------------------------------------------------------

TEST_F(DrawTest, CopyRectHandlesOverlapInAllFourDirections) {
  struct Case {
    int16_t dx, dy;
  } cases[] = {{3, 0}, {-3, 0}, {0, 3}, {0, -3}, {5, 7}, {-7, -5}, {60, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    d.Fill(4);
    const std::vector<uint8_t> before = d.Screen();
    VdiSetViewport(100, 100, 400, 400);
    VdiCopyRect(20, 30, static_cast<int16_t>(20 + c.dx), static_cast<int16_t>(30 + c.dy), 50, 40);
    VdiSetViewport(0, 0, 639, 479);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const int tx = x - 120 - c.dx, ty = y - 130 - c.dy;
        const bool in = tx >= 0 && tx < 50 && ty >= 0 && ty < 40;
        const uint8_t want = in ? before[(130 + ty) * 640 + 120 + tx] : before[y * 640 + x];
        ASSERT_EQ(d.Px(x, y), want) << x << "," << y;
      }
  }
}

TEST_F(DrawTest, CopyRectIsClippedAtTargetAndSource) {
  d.Fill(6);
  const std::vector<uint8_t> before = d.Screen();
  VdiSetViewport(0, 0, 99, 99);
  VdiCopyRect(0, 0, 80, 90, 40, 40);    // target cut at the viewport's right and bottom
  VdiCopyRect(630, 470, 0, 0, 40, 40);  // source cut at the screen's edge
  VdiSetViewport(0, 0, 639, 479);
  EXPECT_EQ(d.Px(80, 90), before[0]);
  EXPECT_EQ(d.Px(99, 99), before[9 * 640 + 19]);
  EXPECT_EQ(d.Px(100, 99), before[99 * 640 + 100]);
  EXPECT_EQ(d.Px(9, 9), before[479 * 640 + 639]);
  EXPECT_EQ(d.Px(10, 9), before[9 * 640 + 10]);  // no source beyond the screen
}

// ---- the pointer ----------------------------------------------------------------

constexpr const char* kArrowTop[3] = {"X..........", "XX.........", "X#X........"};

TEST_F(DrawTest, PointerIsDrawnAtItsHotSpotAndSavesWhatLiesUnder) {
  d.Fill(7);
  const std::vector<uint8_t> before = d.Screen();
  VdiCursorInit(100, 200);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 11; ++c) {
      const char k = kArrowTop[r][c];
      const uint8_t want = k == 'X' ? 0 : k == '#' ? 15 : PatternAt(7, 100 + c, 200 + r);
      EXPECT_EQ(d.Px(100 + c, 200 + r), want) << r << "," << c;
    }
  VdiCursorHide(100, 200);
  EXPECT_TRUE(Same(d.Screen(), before));
  VdiCursorShow(300, 20);
  VdiCursorHide(300, 20);
  VdiCursorHide(300, 20);  // a second hide changes nothing
  EXPECT_TRUE(Same(d.Screen(), before));
  // At the screen's corner the image is cut, and comes off cleanly.
  VdiCursorShow(635, 475);
  EXPECT_EQ(d.Px(635, 475), 0);
  VdiCursorDone(635, 475);
  EXPECT_TRUE(Same(d.Screen(), before));
}

// The whole arrow: 'X' outline (black), '#' fill (white), '.' what lies under it.
constexpr const char* kArrow[19] = {
    "X..........", "XX.........", "X#X........", "X##X.......", "X###X......",
    "X####X.....", "X#####X....", "X######X...", "X#######X..", "X########X.",
    "X#####XXXXX", "X##X##X....", "X#X.X##X...", "XX..X##X...", "X....X##X..",
    ".....X##X..", "......X##X.", "......X##X.", ".......XX..",
};

// At every edge of the screen the pointer is cut there and its save-under
// gives back exactly what it covered, the first and last column and row too.
TEST_F(DrawTest, PointerAtTheScreensEdgesIsCutAndComesOffCleanly) {
  const struct {
    int16_t x, y;
  } cases[] = {{0, 100}, {-1, 100},  {-10, 100}, {100, 0},   {100, -1},  {100, -18}, {0, 0},
               {-5, -7}, {629, 200}, {635, 300}, {639, 479}, {300, 461}, {300, 475}, {-10, 470}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    d.Fill(c.x + c.y);
    const std::vector<uint8_t> before = d.Screen();
    VdiCursorShow(c.x, c.y);
    std::vector<uint8_t> want = before;
    for (int r = 0; r < 19; ++r)
      for (int k = 0; k < 11; ++k) {
        const int x = c.x + k, y = c.y + r;
        if (x < 0 || x > 639 || y < 0 || y > 479 || kArrow[r][k] == '.') continue;
        want[y * 640 + x] = kArrow[r][k] == 'X' ? 0 : 15;
      }
    EXPECT_TRUE(Same(d.Screen(), want));
    VdiCursorHide(c.x, c.y);
    EXPECT_TRUE(Same(d.Screen(), before));
  }
}

TEST_F(DrawTest, DrawingUnderTheShownPointerLeavesNoTrail) {
  VdiClear(1);
  VdiCursorInit(50, 50);
  VdiBar(40, 40, 80, 80, 4);   // no toolkit bracket: the engine lifts the pointer itself
  EXPECT_EQ(d.Px(50, 50), 0);  // the pointer is on top again
  EXPECT_EQ(d.Px(51, 52), 15);
  std::vector<uint8_t> img(VdiImageSize(40, 40, 80, 80));
  VdiGetImage(40, 40, 80, 80, img.data());
  EXPECT_EQ(img[4], 0x44);  // the saved image shows the bar, not the pointer
  VdiCursorHide(50, 50);
  for (int y = 40; y <= 80; ++y)
    for (int x = 40; x <= 80; ++x) ASSERT_EQ(d.Px(x, y), 4) << x << "," << y;
}

// The toolkit's bracket through the two slots: HideMouse before, ShowMouse after.
std::string BracketLog;
void HideProc(plat::Regs&) {
  BracketLog += "H";
  VdiCursorHide(0, 0);
}
void ShowProc(plat::Regs&) {
  BracketLog += "S";
  VdiCursorShow(10, 10);
}
void PutSlot(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

TEST_F(DrawTest, DrawingIsBracketedWithTheImageSlots) {
  VdiClear(2);
  PutSlot(d.Img().bytes + vdi::kHideMouseSlot, plat::RegisterFar(HideProc));
  PutSlot(d.Img().bytes + vdi::kShowMouseSlot, plat::RegisterFar(ShowProc));
  VdiCursorInit(10, 10);
  BracketLog.clear();
  VdiBar(0, 0, 30, 30, 3);
  VdiText(0, 0, "x", 1, 0);
  VdiLine(0, 0, 30, 30, 5);
  VdiInvertBar(0, 0, 5, 5);
  uint8_t bits[1] = {0xFF};
  VdiBitmap(0, 0, 8, 1, 0, 1, bits);
  std::vector<uint8_t> img(VdiImageSize(0, 0, 30, 30));
  VdiGetImage(0, 0, 30, 30, img.data());
  VdiPutImage(0, 0, img.data(), 0);
  VdiCopyRect(0, 0, 1, 1, 5, 5);
  VdiMaxX();
  VdiSetViewport(0, 0, 639, 479);
  EXPECT_EQ(BracketLog, "HSHSHSHSHSHSHSHS");
  EXPECT_EQ(d.Px(10, 10), 0);              // the pointer was put back on top
  EXPECT_EQ(img[4 + 20 * 16 + 10], 0x53);  // diagonal and bar, not the pointer's outline
  VdiClear(2);
  EXPECT_EQ(BracketLog, "HSHSHSHSHSHSHSHSHS");
  PutSlot(d.Img().bytes + vdi::kHideMouseSlot, 0);
  PutSlot(d.Img().bytes + vdi::kShowMouseSlot, 0);
}

// ---- the other HEADLESS variants ---------------------------------------------------

TEST(HeadlessVariants, FourColours) {
  Driver d("HEADL4.VDI");
  ASSERT_TRUE(d.Ok());
  EXPECT_EQ(VdiMaxColor(), 3);
  VdiClear(0);
  VdiBar(0, 0, 9, 9, 15);  // colour numbers stay within the four
  EXPECT_EQ(d.Px(5, 5), 3);
  VdiBar(0, 0, 4, 4, 1);
  VdiInvertBar(0, 0, 9, 0);
  EXPECT_EQ(d.Px(0, 0), 2);
  EXPECT_EQ(d.Px(9, 0), 0);
  VdiInvertBar(0, 0, 9, 0);
  EXPECT_EQ(d.Px(0, 0), 1);
  VdiCursorInit(20, 20);
  EXPECT_EQ(d.Px(21, 22), 3);  // the pointer's fill is white, the largest colour
}

TEST(HeadlessVariants, NoCopyRect) {
  Driver d("HEADLNC.VDI");
  ASSERT_TRUE(d.Ok());
  EXPECT_EQ(VdiCaps() & vdi::kCapsCopyRect, 0);
  EXPECT_EQ(VdiMaxColor(), 15);
  d.Fill(1);
  const std::vector<uint8_t> before = d.Screen();
  VdiCopyRect(0, 0, 10, 10, 20, 20);
  EXPECT_TRUE(Same(d.Screen(), before));
}

}  // namespace
