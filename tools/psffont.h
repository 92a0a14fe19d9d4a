// The font builder's conversion: reads a Linux console font (PSF1 or PSF2,
// plain or gzip-compressed) with its Unicode table and builds the 256-glyph
// code page 437 font image that the drivers draw with, and the .FNT file
// around it. Glyphs the console font lacks are drawn here. Kept apart from
// mkfnt's main so that the tests compile the same code.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace mkfnt {

// A console font as read: glyph rows one byte each (fonts of at most 8
// pixels width), the most significant bit leftmost.
struct ConsoleFont {
  uint8_t width = 0, height = 0;
  uint32_t count = 0;
  std::vector<uint8_t> rows;  // count * height bytes
  // Code point -> glyph. A glyph's first code point is what it was drawn for;
  // the ones after it are stand-ins (a double box line shown by the single
  // one, a triangle by an arrow), so a glyph drawn for the code point wins.
  struct Claim {
    uint32_t glyph;
    bool primary;
  };
  std::unordered_map<char32_t, Claim> map;
};

// Parses PSF1 or PSF2 bytes; false with a message for what it cannot use
// (no Unicode table, wider than 8 or taller than 32 pixels, short data).
bool ParsePsf(const uint8_t* data, size_t size, ConsoleFont& font, std::string& error);
// Reads and parses a file; gzip-compressed files are decompressed on the way.
bool ReadPsfFile(const std::string& path, ConsoleFont& font, std::string& error);
// The glyph's rows for a code point, nullptr if the font has none; primary
// tells whether the glyph was drawn for it rather than standing in.
const uint8_t* FindGlyph(const ConsoleFont& font, char32_t cp, bool* primary = nullptr);

// The font image: vdi::FontHeader, then 256 glyphs of `height` bytes.
struct Cp437Font {
  std::vector<uint8_t> image;
  std::bitset<256> drawn;  // cells drawn by the tool rather than taken from the font
  // (those the font lacks, and those it only shows by a stand-in when the tool
  // knows the real shape)
};
Cp437Font BuildCp437Font(const ConsoleFont& font);

// Where drawn box lines lie: the single vertical line covers columns
// vx0..vx1, the single horizontal one rows hy0..hy1; double lines are two
// lines of the same thickness either side of them.
struct BoxMetrics {
  int vx0, vx1, hy0, hy1;
};
BoxMetrics DefaultBoxMetrics(uint8_t width, uint8_t height);  // one pixel, at the centre
// Taken from the font's own single lines (U+2500, U+2502) when it has plain ones.
BoxMetrics BoxMetricsOf(const ConsoleFont& font);

// Draws the glyph of a code page 437 cell into rows[0..height-1] when the
// tool knows its shape (blocks, shades, box lines, control-range symbols);
// otherwise draws a hollow box and returns false.
bool DrawGlyph(uint8_t cell, uint8_t width, uint8_t height, uint8_t* rows,
               const BoxMetrics* metrics = nullptr);

// The .FNT file: 256-byte header (a readable note, the magic words, version
// 1), then the font image.
std::vector<uint8_t> BuildFntFile(const std::vector<uint8_t>& image, const std::string& note);

}  // namespace mkfnt
