// The font builder: PSF parsing, the code page 437 mapping, drawn cells and
// the .FNT file that the build made from the console font.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "abi/vdi_abi.h"
#include "tests/support/test_support.h"
#include "tools/psffont.h"

namespace {

// A PSF1 font of 256 glyphs, glyph g filled with the byte g, and a Unicode
// table given per glyph (each entry closed with 0xFFFF by this helper).
std::vector<uint8_t> MakePsf1(uint8_t height, const std::vector<std::vector<uint16_t>>& table) {
  std::vector<uint8_t> d = {0x36, 0x04, 0x02, height};
  for (int g = 0; g < 256; ++g) d.insert(d.end(), height, static_cast<uint8_t>(g));
  for (int g = 0; g < 256; ++g) {
    if (g < static_cast<int>(table.size()))
      for (uint16_t v : table[g]) d.insert(d.end(), {uint8_t(v), uint8_t(v >> 8)});
    d.insert(d.end(), {0xFF, 0xFF});
  }
  return d;
}

void Put32(std::vector<uint8_t>& d, uint32_t v) {
  for (int i = 0; i < 4; ++i) d.push_back(uint8_t(v >> (8 * i)));
}

// A PSF2 font; the table entries are raw UTF-8 bytes, 0xFF closes each.
std::vector<uint8_t> MakePsf2(uint8_t width, uint8_t height, uint32_t count,
                              const std::vector<std::vector<uint8_t>>& table) {
  std::vector<uint8_t> d;
  for (uint32_t v :
       {0x864AB572u, 0u, 32u, 1u, count, uint32_t(height), uint32_t(height), uint32_t(width)})
    Put32(d, v);
  for (uint32_t g = 0; g < count; ++g) d.insert(d.end(), height, static_cast<uint8_t>(0xF0 | g));
  for (uint32_t g = 0; g < count; ++g) {
    if (g < table.size()) d.insert(d.end(), table[g].begin(), table[g].end());
    d.push_back(0xFF);
  }
  return d;
}

const uint8_t* Cell(const std::vector<uint8_t>& image, int cell) {
  const auto* h = reinterpret_cast<const vdi::FontHeader*>(image.data());
  return image.data() + sizeof(vdi::FontHeader) + size_t(cell) * h->height;
}

int Bits(const uint8_t* rows, int height) {
  int n = 0;
  for (int y = 0; y < height; ++y) n += __builtin_popcount(rows[y]);
  return n;
}

bool Pixel(const uint8_t* rows, int x, int y) { return rows[y] & (0x80 >> x); }

TEST(Mkfnt, Psf1MapsThroughTheUnicodeTable) {
  std::vector<std::vector<uint16_t>> table(256);
  table[5] = {0x0041};                  // 'A'
  table[7] = {0xFFFE, 0x0041, 0x0308};  // only a sequence: must not claim 'A'
  table[9] = {0x00C4, 0x00E4};          // two code points on one glyph
  table[10] = {0x00E4};                 // drawn for U+00E4: beats the stand-in before it
  table[11] = {0x2591};                 // the font's own light shade
  table[12] = {0x250C, 0x2554};         // a single corner standing in for the double one
  table[13] = {0x2191, 0x25B2};         // an arrow standing in for the triangle
  table[14] = {0x2500, 0x2550};         // a stand-in for the double line ...
  table[15] = {0x2550};                 // ... loses to the glyph drawn for it
  const std::vector<uint8_t> psf = MakePsf1(16, table);
  mkfnt::ConsoleFont font;
  std::string error;
  ASSERT_TRUE(mkfnt::ParsePsf(psf.data(), psf.size(), font, error)) << error;
  EXPECT_EQ(font.width, 8);
  EXPECT_EQ(font.height, 16);

  const mkfnt::Cp437Font built = mkfnt::BuildCp437Font(font);
  ASSERT_EQ(built.image.size(), 16u + 256 * 16);
  const auto* header = reinterpret_cast<const vdi::FontHeader*>(built.image.data());
  EXPECT_EQ(header->width, 8);
  EXPECT_EQ(header->height, 16);
  EXPECT_EQ(header->count, 256);
  struct Case {
    int cell;
    uint8_t glyphByte;
  } cases[] = {{0x41, 5},  {0x8E, 9},  {0x84, 10}, {0xB0, 11},  // A, Ä, ä, ░
               {0xDA, 12}, {0x18, 13}, {0xC4, 14}, {0xCD, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_FALSE(built.drawn[c.cell]);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(Cell(built.image, c.cell)[y], c.glyphByte);
  }
  // Everything else is drawn: shades and blocks get their shapes.
  EXPECT_EQ(built.drawn.count(), 256u - 8);
  // Stand-ins for shapes the tool knows are replaced by its drawing.
  uint8_t own[16];
  for (int cell : {0xC9, 0x1E}) {
    EXPECT_TRUE(built.drawn[cell]) << cell;
    ASSERT_TRUE(mkfnt::DrawGlyph(static_cast<uint8_t>(cell), 8, 16, own));
    EXPECT_EQ(std::memcmp(Cell(built.image, cell), own, 16), 0) << cell;
  }
  EXPECT_EQ(Bits(Cell(built.image, 0xB1), 16), 64);   // medium shade: half the pixels
  EXPECT_EQ(Bits(Cell(built.image, 0xB2), 16), 96);   // dark shade: three quarters
  EXPECT_EQ(Bits(Cell(built.image, 0xDB), 16), 128);  // full block
  EXPECT_EQ(Cell(built.image, 0xDC)[15], 0xFF);       // lower half block
  EXPECT_EQ(Cell(built.image, 0xDC)[7], 0x00);
  EXPECT_EQ(Cell(built.image, 0xDD)[3], 0xF0);       // left half block
  EXPECT_EQ(Cell(built.image, 0xDE)[3], 0x0F);       // right half block
  EXPECT_EQ(Bits(Cell(built.image, 0x20), 16), 0);   // space stays empty
  EXPECT_GT(Bits(Cell(built.image, 0x01), 16), 10);  // a drawn smiley
}

TEST(Mkfnt, DrawnBoxLinesJoin) {
  uint8_t rows[16];
  // Double corner: outer line from (2,6), inner from (4,8), the gap between empty.
  mkfnt::DrawGlyph(0xC9, 8, 16, rows);
  EXPECT_TRUE(Pixel(rows, 2, 6) && Pixel(rows, 7, 6) && Pixel(rows, 2, 15));
  EXPECT_TRUE(Pixel(rows, 4, 8) && Pixel(rows, 7, 8) && Pixel(rows, 4, 15));
  EXPECT_FALSE(Pixel(rows, 3, 7) || Pixel(rows, 3, 8) || Pixel(rows, 1, 6) || Pixel(rows, 2, 5));
  // Double cross: four inner corners, nothing in the middle.
  mkfnt::DrawGlyph(0xCE, 8, 16, rows);
  EXPECT_TRUE(Pixel(rows, 0, 6) && Pixel(rows, 2, 6) && Pixel(rows, 4, 6) && Pixel(rows, 7, 6));
  EXPECT_FALSE(Pixel(rows, 3, 6) || Pixel(rows, 3, 7) || Pixel(rows, 3, 8));
  EXPECT_TRUE(Pixel(rows, 2, 0) && Pixel(rows, 2, 6) && Pixel(rows, 2, 8) && Pixel(rows, 2, 15));
  EXPECT_FALSE(Pixel(rows, 2, 7));
  // Single line through: a whole column.
  mkfnt::DrawGlyph(0xB3, 8, 16, rows);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(rows[y], 0x10);
}

TEST(Mkfnt, Psf2UsesUtf8AndNarrowCells) {
  std::vector<std::vector<uint8_t>> table(4);
  table[1] = {'A'};
  table[2] = {0xC3, 0xA4, 0xFE, 'a', 0xCC, 0x88};  // U+00E4, then a sequence
  table[3] = {0xE2, 0x96, 0x91};                   // U+2591
  const std::vector<uint8_t> psf = MakePsf2(6, 12, 4, table);
  mkfnt::ConsoleFont font;
  std::string error;
  ASSERT_TRUE(mkfnt::ParsePsf(psf.data(), psf.size(), font, error)) << error;
  EXPECT_EQ(font.map.count(U'a'), 0u);
  const mkfnt::Cp437Font built = mkfnt::BuildCp437Font(font);
  EXPECT_EQ(built.image[0], 6);
  EXPECT_EQ(built.image[1], 12);
  EXPECT_EQ(Cell(built.image, 0x41)[0], 0xF0);  // 0xF1 cut to the 6 pixels of the cell
  EXPECT_EQ(Cell(built.image, 0x84)[11], 0xF0);
  EXPECT_FALSE(built.drawn[0xB0]);
  EXPECT_TRUE(built.drawn[0xB1]);
  for (int cell = 0; cell < 256; ++cell)
    for (int y = 0; y < 12; ++y) ASSERT_EQ(Cell(built.image, cell)[y] & 0x03, 0) << cell;
}

TEST(Mkfnt, RejectsWhatItCannotUse) {
  std::vector<uint8_t> noTable = MakePsf1(16, {});
  noTable[2] = 0;  // mode without a Unicode table
  const std::vector<uint8_t> whole = MakePsf1(16, {{0x41}});
  std::vector<uint8_t> truncated(whole.begin(), whole.end() - 3);  // the table cut short
  std::vector<uint8_t> wide = MakePsf2(9, 16, 2, {});
  std::vector<uint8_t> badUtf8 = MakePsf2(8, 8, 1, {{0xC3, 0x28}});
  std::vector<uint8_t> junk = {'h', 'e', 'l', 'l', 'o'};
  for (const auto* bytes : {&noTable, &truncated, &wide, &badUtf8, &junk}) {
    mkfnt::ConsoleFont font;
    std::string error;
    EXPECT_FALSE(mkfnt::ParsePsf(bytes->data(), bytes->size(), font, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(Mkfnt, ReadsGzipAndPlainFilesAlike) {
  testsupport::TempDir dir;
  std::vector<std::vector<uint16_t>> table(256);
  table[65] = {0x41};
  const std::vector<uint8_t> psf = MakePsf1(14, table);
  const std::string plain = dir / "f.psf", packed = dir / "f.psf.gz";
  std::ofstream(plain, std::ios::binary)
      .write(reinterpret_cast<const char*>(psf.data()), psf.size());
  gzFile gz = gzopen(packed.c_str(), "wb");
  ASSERT_TRUE(gz);
  gzwrite(gz, psf.data(), static_cast<unsigned>(psf.size()));
  gzclose(gz);
  mkfnt::ConsoleFont a, b;
  std::string error;
  ASSERT_TRUE(mkfnt::ReadPsfFile(plain, a, error)) << error;
  ASSERT_TRUE(mkfnt::ReadPsfFile(packed, b, error)) << error;
  EXPECT_EQ(a.rows, b.rows);
  EXPECT_EQ(b.height, 14);
  ASSERT_NE(mkfnt::FindGlyph(b, U'A'), nullptr);
  EXPECT_EQ(mkfnt::FindGlyph(b, U'A')[0], 65);
  EXPECT_FALSE(mkfnt::ReadPsfFile(dir / "missing.psf", a, error));
}

// The file the build made with mkfnt from the configured console font.
TEST(Mkfnt, StandardFontFromTheConsoleFont) {
  const std::vector<uint8_t> fnt =
      testsupport::ReadBytes(std::string(OMBRIX_BIN_DIR) + "/STANDARD.FNT");
  ASSERT_EQ(fnt.size(), 256u + 16 + 256 * 16);
  auto word = [&](size_t at) { return fnt[at] | (fnt[at + 1] << 8); };
  EXPECT_EQ(word(0xE0), vdi::kFntMagic1);
  EXPECT_EQ(word(0xE2), vdi::kFntMagic2);
  EXPECT_EQ(word(0xE4), vdi::kFntVersion);
  const std::vector<uint8_t> image(fnt.begin() + 256, fnt.end());
  EXPECT_EQ(image[0], 8);
  EXPECT_EQ(image[1], 16);
  EXPECT_EQ(image[2] | (image[3] << 8), 256);

  mkfnt::ConsoleFont source;
  std::string error;
  ASSERT_TRUE(mkfnt::ReadPsfFile(OMBRIX_CONSOLE_FONT, source, error)) << error;
  struct Case {
    int cell;
    char32_t cp;
  } cases[] = {
      {0x41, U'A'}, {0x84, U'\u00E4'}, {0x94, U'\u00F6'}, {0xE1, U'\u00DF'}, {0xDA, U'\u250C'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    const uint8_t* want = mkfnt::FindGlyph(source, c.cp);
    ASSERT_NE(want, nullptr);
    EXPECT_EQ(std::memcmp(Cell(image, c.cell), want, 16), 0);
  }
  EXPECT_GT(Bits(Cell(image, 0x41), 16), 10);
  // Uni2-VGA16 shows the double box lines by the single ones: mkfnt draws them.
  bool primary = true;
  ASSERT_NE(mkfnt::FindGlyph(source, U'\u2554', &primary), nullptr);
  EXPECT_FALSE(primary);
  // ... as pairs of the font's own single lines (columns 3-4, row 7) either side of them.
  const mkfnt::BoxMetrics box = mkfnt::BoxMetricsOf(source);
  EXPECT_EQ(box.vx0, 3);
  EXPECT_EQ(box.vx1, 4);
  EXPECT_EQ(box.hy0, 7);
  EXPECT_EQ(box.hy1, 7);
  uint8_t own[16];
  mkfnt::DrawGlyph(0xC9, 8, 16, own, &box);
  EXPECT_EQ(std::memcmp(Cell(image, 0xC9), own, 16), 0);
  EXPECT_EQ(Cell(image, 0xBA)[0], 0x66);  // ║ beside the font's │ (0x18)
  EXPECT_EQ(Cell(image, 0xCE)[7], 0x00);  // ╬ leaves the centre row empty
  // Uni2-VGA16 has no dark shade: the tool's drawing fills three quarters of the cell.
  if (const uint8_t* dark = mkfnt::FindGlyph(source, U'\u2593'))
    EXPECT_EQ(std::memcmp(Cell(image, 0xB2), dark, 16), 0);
  else
    EXPECT_EQ(Bits(Cell(image, 0xB2), 16), 96);
  const std::string text =
      testsupport::ReadFile(std::string(OMBRIX_BIN_DIR) + "/STANDARD.FNT.LICENSE");
  EXPECT_NE(text.find("Bolkhovityanov"), std::string::npos);
}

}  // namespace
