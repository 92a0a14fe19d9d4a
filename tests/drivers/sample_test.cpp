// A sample picture of every drawing operation, written as a PNG for a person
// to look at: to the file named by OMBRIX_SAMPLE_PNG, else to a temporary
// file that is checked and removed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/session/script.h"
#include "tests/drivers/driver_fixture.h"
#include "video/vdi.h"

using namespace ombrix;

namespace {

// Cell (col, row) of a 4 x 3 grid of 160 x 160 panels, each with a caption.
void Panel(int col, int row, const char* caption) {
  // The panel's top left corner on the screen: cell (3, 2) starts at (480, 320) and ends at (639,
  // 479), so the grid fills the screen exactly.
  const int16_t x = static_cast<int16_t>(col * 160), y = static_cast<int16_t>(row * 160);
  // The previous panel left its own viewport set, which would shift and clip this panel's
  // background and caption.
  VdiSetViewport(0, 0, 639, 479);
  VdiBar(x, y, static_cast<int16_t>(x + 159), static_cast<int16_t>(y + 159), 7);
  // The pattern also outlasts a panel; without this the border could come out dashed.
  VdiSetLinePattern(0xFF);
  VdiLine(x, y, static_cast<int16_t>(x + 159), y, 8);
  VdiLine(x, y, x, static_cast<int16_t>(y + 159), 8);
  VdiText(static_cast<int16_t>(x + 4), static_cast<int16_t>(y + 2), caption, 0, 0);
  // The panel's drawing area below the caption is the viewport.
  VdiSetViewport(static_cast<int16_t>(x + 8), static_cast<int16_t>(y + 24),
                 static_cast<int16_t>(x + 151), static_cast<int16_t>(y + 151));
}

// The panels share one driver and its drawing state. Panel() resets the viewport and the line
// pattern but not the drawing mode, so a panel that switches to mode 1 has to return to 0 before
// the next one. Coordinates after a Panel() call count from its drawing area, which is 144 by 128
// pixels.
TEST(Sample, EveryOperation) {
  drvtest::Driver d("HEADLESS.VDI");
  ASSERT_TRUE(d.Ok());
  VdiClear(0);

  Panel(0, 0, "VdiBar");
  for (int c = 0; c < 16; ++c)
    VdiBar(static_cast<int16_t>((c % 4) * 36), static_cast<int16_t>((c / 4) * 32),
           static_cast<int16_t>((c % 4) * 36 + 33), static_cast<int16_t>((c / 4) * 32 + 29),
           static_cast<uint8_t>(c));
  VdiBar(-20, 110, 200, 140, 12);  // clipped at the left and right and bottom

  Panel(1, 0, "VdiText");
  VdiBar(0, 0, 143, 127, 15);
  VdiText(4, 4, "Datei  Hilfe", 1, 0);
  VdiText(4, 24, "D", 4, 1);  // hot key, underlined
  VdiText(12, 24, "atei", 1, 0);
  VdiText(4, 44, "\x84\x94\x81\x8E\x99\x9A\xE1 \xB0\xB1\xB2\xDB", 0, 0);
  VdiText(4, 64, "\xC9\xCD\xCD\xBB \x10\x11\x1E\x1F", 2, 0);
  VdiText(-4, 100, "clipped text!", 5, 0);

  Panel(2, 0, "VdiLine");
  VdiSetLinePattern(0xFF);
  // A fan from the top left corner to the right edge, ending at y = 0, 18, up to 126, so the
  // slopes run from flat to nearly diagonal; the colours 9 to 12 come round twice.
  for (int i = 0; i < 8; ++i)
    VdiLine(0, 0, static_cast<int16_t>(143), static_cast<int16_t>(i * 18),
            static_cast<uint8_t>(9 + (i & 3)));
  VdiSetLinePattern(0xCC);
  VdiLine(0, 120, 143, 120, 0);
  VdiLine(140, 0, 140, 127, 0);
  VdiSetLinePattern(0xFF);
  VdiSetMode(1);
  VdiLine(0, 127, 143, 60, 15);
  VdiSetMode(0);

  Panel(3, 0, "VdiInvertBar");
  // Sixteen stripes of 9 pixels fill the 144 columns exactly, so the inversions below cross nearly
  // all the colours.
  for (int c = 0; c < 16; ++c)
    VdiBar(static_cast<int16_t>(c * 9), 0, static_cast<int16_t>(c * 9 + 8), 127,
           static_cast<uint8_t>(c));
  VdiInvertBar(10, 20, 133, 60);
  VdiInvertBar(20, 80, 123, 110);
  VdiInvertBar(20, 80, 123, 110);  // twice: restored

  Panel(0, 1, "VdiBitmap");
  const uint8_t warn[16 * 2] = {0x01, 0x80, 0x03, 0xC0, 0x03, 0xC0, 0x06, 0x60, 0x06, 0x60, 0x0D,
                                0xB0, 0x0D, 0xB0, 0x19, 0x98, 0x19, 0x98, 0x31, 0x8C, 0x30, 0x0C,
                                0x61, 0x86, 0x61, 0x86, 0xC0, 0x03, 0xFF, 0xFF, 0xFF, 0xFF};
  // Four copies step down to the right, at (8, 8), (42, 28), (76, 48) and (110, 68), in colours 0,
  // 4, 8 and 12.
  for (int i = 0; i < 4; ++i)
    VdiBitmap(static_cast<int16_t>(8 + i * 34), static_cast<int16_t>(8 + i * 20), 16, 16, 0,
              static_cast<uint8_t>(i ? 4 * i : 0), warn);
  // Starts 6 pixels left of the viewport, so only the bitmap's last 10 columns show.
  VdiBitmap(-6, 100, 16, 16, 0, 1, warn);

  Panel(1, 1, "Get/PutImage");
  for (int i = 0; i < 6; ++i)
    VdiBar(static_cast<int16_t>(i * 8), static_cast<int16_t>(i * 8), 63, 63,
           static_cast<uint8_t>(9 + i));
  VdiText(4, 24, "Bild", 0, 0);
  {
    // The corners are inclusive, so this is a 64 by 64 picture; the buffer is sized for the same
    // corners that VdiGetImage reads.
    std::vector<uint8_t> img(VdiImageSize(0, 0, 63, 63));
    VdiGetImage(0, 0, 63, 63, img.data());
    VdiPutImage(72, 60, img.data(), 0);
  }

  Panel(2, 1, "VdiCopyRect");
  for (int i = 0; i < 12; ++i)
    VdiText(0, static_cast<int16_t>(i * 10), "Zeile", static_cast<uint8_t>(1 + i), 0);
  VdiCopyRect(0, 0, 60, 8, 40, 100);   // overlapping copy to the right and down
  VdiCopyRect(60, 8, 56, 4, 40, 100);  // and back a little up and left

  Panel(3, 1, "Viewport");
  VdiBar(-100, -100, 500, 500, 14);  // exactly the viewport
  // Viewports are given in screen coordinates, not relative to the current one. This one lies
  // inside the panel and is 61 by 41 pixels, which is all the oversized bar can fill.
  VdiSetViewport(520, 220, 580, 260);
  VdiBar(0, 0, 999, 999, 1);
  VdiText(2, 2, "clip", 15, 0);

  Panel(0, 2, "Pointer");
  VdiBar(0, 0, 143, 127, 3);
  // The pointer's place is in screen coordinates too: (40, 370) is (32, 26) in this panel's
  // viewport, inside the bar drawn next.
  VdiCursorInit(40, 370);
  VdiBar(10, 10, 60, 60, 12);  // drawn under the shown pointer, which stays on top

  Panel(1, 2, "4-bit images");
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      VdiBar(static_cast<int16_t>(x * 8), static_cast<int16_t>(y * 7),
             static_cast<int16_t>(x * 8 + 7), static_cast<int16_t>(y * 7 + 6),
             static_cast<uint8_t>(x ^ y));
  {
    std::vector<uint8_t> img(VdiImageSize(3, 3, 60, 60));
    VdiGetImage(3, 3, 60, 60, img.data());
    VdiPutImage(70, 60, img.data(), 0);  // odd start, odd width
  }

  Panel(2, 2, "XOR mode");
  VdiSetMode(1);
  // Over the background 7 this bar shows as 7 ^ 5 = 2 and the next as 7 ^ 10 = 13; where they
  // cross, 7 ^ 5 ^ 10 gives 8.
  VdiBar(10, 10, 90, 90, 5);
  VdiBar(50, 50, 130, 120, 10);
  VdiText(20, 100, "XOR", 15, 0);
  VdiSetMode(0);

  Panel(3, 2, "Frames");
  // Set after Panel(), which puts the pattern back to solid; 0xCC is 11001100, two pixels on and
  // two off.
  VdiSetLinePattern(0xCC);
  VdiLine(5, 5, 135, 5, 1);
  VdiLine(5, 5, 5, 115, 1);
  VdiLine(135, 5, 135, 115, 1);
  VdiLine(5, 115, 135, 115, 1);
  VdiSetLinePattern(0xFF);
  VdiLine(15, 15, 125, 15, 4);
  VdiLine(15, 15, 15, 105, 4);
  VdiLine(125, 15, 125, 105, 4);
  VdiLine(15, 105, 125, 105, 4);
  VdiSetViewport(0, 0, 639, 479);

  const char* want = std::getenv("OMBRIX_SAMPLE_PNG");
  // Declared out here so that the directory outlives the checks below; it stays empty when the
  // caller named a file.
  std::optional<testsupport::TempDir> dir;
  if (!want) dir.emplace();
  const std::string file = want ? std::string(want) : *dir / "sample.png";
  ASSERT_TRUE(plat::TakeSnapshot(file.c_str()));
  std::FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  uint8_t sig[8] = {};
  EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
  std::fclose(f);
  // The eight bytes are the fixed PNG signature; the size check after it catches a file that has
  // little more than that.
  EXPECT_EQ(std::memcmp(sig, "\x89PNG\r\n\x1a\n", 8), 0);
  EXPECT_GT(std::filesystem::file_size(file), 2000u);
}

}  // namespace
