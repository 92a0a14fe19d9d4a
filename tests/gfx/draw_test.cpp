// Drawing primitives against a recording driver entry: the clipping table,
// the calls each primitive makes, and where the drawing bracket goes.
#include "gfx/draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gfx/loader.h"
#include "input/mouse.h"
#include "video/vdi.h"

using namespace ombrix;

namespace {

// One driver call as RecordingEntry saw it. Equality takes in the number, the arguments and the
// text, so a test can compare the whole log with a list of expected calls, order included.
struct Call {
  uint16_t fn;
  std::vector<intptr_t> args;
  std::string text;
  bool operator==(const Call& o) const { return fn == o.fn && args == o.args && text == o.text; }
};

// GoogleTest prints calls through this when a comparison fails. Only the function number is
// hexadecimal; the stream goes back to decimal for the coordinates.
std::ostream& operator<<(std::ostream& os, const Call& c) {
  os << "fn 0x" << std::hex << c.fn << std::dec << " (";
  for (intptr_t a : c.args) os << a << " ";
  return os << c.text << ")";
}

// The driver entry is a plain function without access to the fixture, so the log and the pretended
// viewport are global. SetUp resets both. The viewport holds left, top, right and bottom, with the
// last two inclusive.
struct Recorder {
  std::vector<Call> calls;
  int16_t viewport[4] = {0, 0, 639, 479};
} R;

int32_t RecordingEntry(uint8_t*, uint16_t fn, const intptr_t* args) {
  // The arguments as the operation table lists them; a string by its text
  // (its address lies in the caller's stack).
  const vdi::Operation* op = vdi::Find(fn);
  // A function number that the operation table does not list is recorded without arguments.
  Call c{fn, std::vector<intptr_t>(args, args + (op ? op->argc : 0)), ""};
  if (fn == vdi::kText) {
    // The string is length-prefixed: byte 0 is the count and the characters follow, so "Hallo"
    // starts with a 5.
    const auto* s = reinterpret_cast<const uint8_t*>(args[2]);
    c.text.assign(reinterpret_cast<const char*>(s + 1), s[0]);
    c.args[2] = 0;
  }
  // Queries are logged like drawing calls, which is why the expected lists below contain them.
  R.calls.push_back(c);
  switch (fn) {
    // The answer is the largest coordinate relative to the viewport, not its width: 0 to 639 gives
    // 639.
    case vdi::kViewMaxX:
      return R.viewport[2] - R.viewport[0];
    case vdi::kViewMaxY:
      return R.viewport[3] - R.viewport[1];
    case vdi::kGetViewport:
      std::memcpy(reinterpret_cast<int16_t*>(args[0]), R.viewport, 8);
      break;
    case vdi::kSetViewport:
      for (int i = 0; i < 4; i++) R.viewport[i] = static_cast<int16_t>(args[i]);
      break;
    default:
      break;
  }
  return 0;
}

Call C(uint16_t fn, std::vector<intptr_t> args = {}, std::string text = "") {
  return Call{fn, std::move(args), std::move(text)};
}
const Call kMaxXQuery = C(vdi::kViewMaxX), kMaxYQuery = C(vdi::kViewMaxY);

class DrawTest : public ::testing::Test {
 protected:
  // R is reset after the entry is installed, so each test starts with an empty log whatever the
  // installation called.
  void SetUp() override {
    std::memset(image, 0, sizeof image);
    SetVideoDriverEntry(RecordingEntry, image);
    R = Recorder{};
    // The pointer visible at (100, 50), so the bracket shows as cursor calls.
    Mouse.HideCount = 0;
    Mouse.MouseX = Mouse.DrawnX = 100;
    Mouse.MouseY = Mouse.DrawnY = 50;
    CharWidth = 8;
    CharHeight = 16;
  }
  // The image is a member of the fixture and goes away with it, so the driver entry must not stay
  // installed beyond the test.
  void TearDown() override {
    Mouse.HideCount = 1;
    SetStandbyVideoDriver();
  }
  // The driver's state as the toolkit sees it, laid over the image at its fixed offset; writing
  // here sets up a drawing position for a test to see reset.
  vdi::DriverState& State() {
    return *reinterpret_cast<vdi::DriverState*>(image + vdi::kDriverStateOffset);
  }
  alignas(16) uint8_t image[0x100];
};

// The line's ends, whether anything is drawn, and the clipped ends. The last four are not looked
// at when drawn is false.
struct ClipCase {
  int16_t x1, y1, x2, y2;
  bool drawn;
  int16_t cx1, cy1, cx2, cy2;
};

// The viewport is 0 to 639 by 0 to 479, and cut coordinates lose their fraction: from (-100, 0) to
// (700, 479) the line meets x = 0 at y = 100 * 479 / 800 = 59.875, kept as 59. The line from (-10,
// 5) to (5, -10) has no end pair beyond one common edge, yet it is dropped because it passes the
// corner: at x = 0 it is already at y = -5. The last row has differences of 65535, more than 16
// bits with a sign can hold.
const ClipCase kClipCases[] = {
    {10, 10, 600, 400, true, 10, 10, 600, 400},
    {-20, 5, -1, 300, false, 0, 0, 0, 0},
    {-10, 5, 10, 5, true, 0, 5, 10, 5},
    {-1, 0, 2, 1, true, 0, 0, 2, 1},
    {-100, 0, 700, 479, true, 0, 59, 639, 442},
    {-10, 100, 100, -10, true, 0, 90, 90, 0},
    {-10, 5, 5, -10, false, 0, 0, 0, 0},
    {320, 240, 320, 240, true, 320, 240, 320, 240},
    {0, 0, 639, 479, true, 0, 0, 639, 479},
    {700, 10, 800, 20, false, 0, 0, 0, 0},
    {10, 500, 20, 600, false, 0, 0, 0, 0},
    {10, -5, 20, -1, false, 0, 0, 0, 0},
    {100, 100, 100, 900, true, 100, 100, 100, 479},
    {100, -900, 100, 100, true, 100, 0, 100, 100},
    {600, 10, 700, 10, true, 600, 10, 639, 10},
    {-32768, -32768, 32767, 32767, true, 0, 0, 479, 479},
};

TEST_F(DrawTest, ClipTable) {
  for (const ClipCase& c : kClipCases) {
    R.calls.clear();
    DrawLine(c.x1, c.y1, c.x2, c.y2, 9);
    // A dropped line still asks for both limits; just the line call is absent.
    std::vector<Call> want = {kMaxXQuery, kMaxYQuery};
    if (c.drawn) want.push_back(C(vdi::kLine, {c.cx1, c.cy1, c.cx2, c.cy2, 9}));
    EXPECT_EQ(R.calls, want) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

// Lines of every kind against small viewports: clipping ends, the kept ends
// lie inside, lines inside stay unchanged, lines beyond one edge are dropped.
TEST_F(DrawTest, ClipProperties) {
  // The fixed seed makes each run use the same lines, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed](int lo, int hi) {
    seed = seed * 1103515245u + 12345u;
    return lo + static_cast<int>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
  };
  for (int i = 0; i < 200000; i++) {
    // These are the largest coordinates, not sizes, so 0 stands for a viewport one pixel wide or
    // high.
    const int16_t w = static_cast<int16_t>(next(0, 40)), h = static_cast<int16_t>(next(0, 40));
    R.viewport[2] = w;
    R.viewport[3] = h;
    // Odd rounds stay near the viewport, where many lines cross its edges; even rounds use nearly
    // the full 16-bit range to strain the arithmetic.
    const int range = i % 2 ? 60 : 32767;
    int16_t p[4];
    for (int16_t& v : p) v = static_cast<int16_t>(next(-range, range));
    int16_t q[4] = {p[0], p[1], p[2], p[3]};
    // ClipLine changes the ends in place, so it gets a copy and p keeps the originals for the
    // checks.
    const bool accepted = ClipLine(q[0], q[1], q[2], q[3]);
    auto inside = [&](int16_t x, int16_t y) { return x >= 0 && x <= w && y >= 0 && y <= h; };
    if (inside(p[0], p[1]) && inside(p[2], p[3])) {
      ASSERT_TRUE(accepted);
      ASSERT_TRUE(std::equal(p, p + 4, q));
    }
    if ((p[0] < 0 && p[2] < 0) || (p[1] > h && p[3] > h)) {
      ASSERT_FALSE(accepted);
    }
    if (accepted) {
      ASSERT_TRUE(inside(q[0], q[1]) && inside(q[2], q[3]))
          << p[0] << "," << p[1] << " " << p[2] << "," << p[3] << " in " << w << "x" << h;
    }
  }
  R.calls.clear();
}

TEST_F(DrawTest, SetViewportResetsPosition) {
  State().curX = 5;
  State().curY = 7;
  SetViewport(10, 20, 300, 200);
  EXPECT_EQ(R.calls, std::vector<Call>{C(vdi::kSetViewport, {10, 20, 300, 200})});
  EXPECT_EQ(State().curX, 0);
  EXPECT_EQ(State().curY, 0);
}

// The bar is given relative to the viewport: with the top at 25 its last row is 479 - 25 = 454,
// and it still starts at 0, 0.
TEST_F(DrawTest, ClearViewportFillsRelativeRectangle) {
  R.viewport[1] = 25;
  ColorScheme[ScrnBkGnd] = 3;
  State().curX = State().curY = 9;
  ClearViewport();
  ASSERT_EQ(R.calls.size(), 2u);
  EXPECT_EQ(R.calls[0].fn, vdi::kGetViewport);
  EXPECT_EQ(R.calls[1], C(vdi::kBar, {0, 0, 639, 454, 3}));
  EXPECT_EQ(State().curX, 0);
  EXPECT_EQ(State().curY, 0);
}

// One bracket surrounds all four edges, drawn top, left, right, bottom. Each edge is clipped by
// itself and so asks for the limits anew.
TEST_F(DrawTest, DrawFrameEdgesInOrderInsideBracket) {
  DrawFrame(10, 20, 30, 40, 4);
  const std::vector<Call> want = {
      C(vdi::kCursorHide, {100, 50}),
      kMaxXQuery,
      kMaxYQuery,
      C(vdi::kLine, {10, 20, 30, 20, 4}),
      kMaxXQuery,
      kMaxYQuery,
      C(vdi::kLine, {10, 20, 10, 40, 4}),
      kMaxXQuery,
      kMaxYQuery,
      C(vdi::kLine, {30, 20, 30, 40, 4}),
      kMaxXQuery,
      kMaxYQuery,
      C(vdi::kLine, {10, 40, 30, 40, 4}),
      C(vdi::kCursorShow, {100, 50}),
  };
  EXPECT_EQ(R.calls, want);
}

// The sides at x = -5 and x = 700 lie wholly outside and leave just their queries; the top and
// bottom edges are cut to 0 to 639.
TEST_F(DrawTest, DrawFrameClipsItsEdges) {
  DrawFrame(-5, 10, 700, 20, 1);
  const std::vector<Call> want = {
      C(vdi::kCursorHide, {100, 50}),
      kMaxXQuery,
      kMaxYQuery,
      C(vdi::kLine, {0, 10, 639, 10, 1}),
      kMaxXQuery,
      kMaxYQuery,
      kMaxXQuery,
      kMaxYQuery,
      kMaxXQuery,
      kMaxYQuery,
      C(vdi::kLine, {0, 20, 639, 20, 1}),
      C(vdi::kCursorShow, {100, 50}),
  };
  EXPECT_EQ(R.calls, want);
}

// The side bands run from row 21 to 39, between the top and bottom bands. Inverting a corner twice
// would restore it.
TEST_F(DrawTest, InvertFrameThicknessOne) {
  InvertFrame(10, 20, 30, 40, 1);
  const std::vector<Call> want = {
      C(vdi::kCursorHide, {100, 50}),       C(vdi::kInvertBar, {10, 20, 30, 20}),
      C(vdi::kInvertBar, {10, 40, 30, 40}), C(vdi::kInvertBar, {10, 21, 10, 39}),
      C(vdi::kInvertBar, {30, 21, 30, 39}), C(vdi::kCursorShow, {100, 50}),
  };
  EXPECT_EQ(R.calls, want);
}

// Every pixel of the outline is covered exactly once, for several thicknesses.
TEST_F(DrawTest, InvertFrameBandsCoverOutlineOnce) {
  const int x1 = 5, y1 = 7, x2 = 40, y2 = 30;
  for (int w = 1; w <= 6; w++) {
    R.calls.clear();
    InvertFrame(x1, y1, x2, y2, static_cast<uint8_t>(w));
    std::vector<int> count((x2 + 1) * (y2 + 1), 0);
    for (const Call& c : R.calls) {
      if (c.fn != vdi::kInvertBar) continue;
      for (intptr_t y = c.args[1]; y <= c.args[3]; y++)
        for (intptr_t x = c.args[0]; x <= c.args[2]; x++) count[y * (x2 + 1) + x]++;
    }
    for (int y = y1; y <= y2; y++)
      for (int x = x1; x <= x2; x++) {
        // A pixel belongs to the outline when it is less than w pixels in from some edge: for w =
        // 2 the columns 5, 6, 39 and 40 count over the full height.
        const bool outline = x < x1 + w || x > x2 - w || y < y1 + w || y > y2 - w;
        ASSERT_EQ(count[y * (x2 + 1) + x], outline ? 1 : 0) << "w " << w << " at " << x << "," << y;
      }
  }
}

// With rows 20 and 21 the side bands would run from 21 to 20, so they are left out. Thickness 0
// makes no calls, not even the bracket's.
TEST_F(DrawTest, InvertFrameThinnerThanBandsSkipsEmptyBands) {
  InvertFrame(10, 20, 30, 21, 1);  // two rows: only the top and bottom bands
  const std::vector<Call> want = {
      C(vdi::kCursorHide, {100, 50}),
      C(vdi::kInvertBar, {10, 20, 30, 20}),
      C(vdi::kInvertBar, {10, 21, 30, 21}),
      C(vdi::kCursorShow, {100, 50}),
  };
  EXPECT_EQ(R.calls, want);
  R.calls.clear();
  InvertFrame(10, 20, 30, 40, 0);
  EXPECT_TRUE(R.calls.empty());
}

// No cursor calls surround the bitmap, so hiding the pointer is left to the caller. The bits reach
// the driver by their own address, uncopied.
TEST_F(DrawTest, DrawBitmapPassesArgumentsWithoutBracket) {
  static const uint8_t bits[] = {0x80, 0x40};
  DrawBitmap(3, 4, 8, 2, 0, 22, bits);
  EXPECT_EQ(R.calls, std::vector<Call>{
                         C(vdi::kBitmap, {3, 4, 8, 2, 0, 22, reinterpret_cast<intptr_t>(bits)})});
}

// Column 3 and row 2 with 8 x 16 cells give x = 3 * 8 + 8 = 32 and y = 2 * 16 + 2 = 34.
TEST_F(DrawTest, WriteAtOnTheCharacterGrid) {
  WriteAt("Hallo", 3, 2, 14);
  const std::vector<Call> want = {
      C(vdi::kCursorHide, {100, 50}),
      C(vdi::kText, {3 * 8 + 8, 2 * 16 + 2, 0, 14, 0}, "Hallo"),
      C(vdi::kCursorShow, {100, 50}),
  };
  EXPECT_EQ(R.calls, want);
}

// With the pointer already hidden, the inner brackets reach the driver with no cursor call; the
// outer ShowMouse is the one that brings it back. The log is cleared after HideMouse because that
// call records its own hide.
TEST_F(DrawTest, BracketNestsInsideAnOuterOne) {
  HideMouse();
  R.calls.clear();
  WriteAt("x", 0, 0, 1);
  DrawFrame(0, 0, 1, 1, 1);
  for (const Call& c : R.calls) EXPECT_NE(c.fn, vdi::kCursorHide) << c;
  for (const Call& c : R.calls) EXPECT_NE(c.fn, vdi::kCursorShow) << c;
  ShowMouse();
  EXPECT_EQ(R.calls.back().fn, vdi::kCursorShow);
}

// The drawing call ends the process, so EXPECT_EXIT runs it in a child and checks for exit code
// 50.
TEST(DrawStandby, NoDriverStopsWith50) {
  SetStandbyVideoDriver();
  EXPECT_EXIT(DrawLine(0, 0, 1, 1, 1), ::testing::ExitedWithCode(50), "");
}

}  // namespace
