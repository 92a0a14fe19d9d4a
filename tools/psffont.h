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
  std::vector<uint8_t> rows;                   // count * height bytes
  std::unordered_map<char32_t, uint32_t> map;  // code point -> first glyph that shows it
};

// Parses PSF1 or PSF2 bytes; false with a message for what it cannot use
// (no Unicode table, wider than 8 or taller than 32 pixels, short data).
bool ParsePsf(const uint8_t* data, size_t size, ConsoleFont& font, std::string& error);
// Reads and parses a file; gzip-compressed files are decompressed on the way.
bool ReadPsfFile(const std::string& path, ConsoleFont& font, std::string& error);
// The glyph's rows for a code point, nullptr if the font has none.
const uint8_t* FindGlyph(const ConsoleFont& font, char32_t cp);

// The font image: vdi::FontHeader, then 256 glyphs of `height` bytes.
struct Cp437Font {
  std::vector<uint8_t> image;
  std::bitset<256> drawn;  // cells drawn by the tool rather than taken from the font
};
Cp437Font BuildCp437Font(const ConsoleFont& font);

// Draws the glyph of a code page 437 cell into rows[0..height-1] when the
// tool knows its shape (blocks, shades, box lines, control-range symbols);
// otherwise draws a hollow box and returns false.
bool DrawGlyph(uint8_t cell, uint8_t width, uint8_t height, uint8_t* rows);

// The .FNT file: 256-byte header (a readable note, the magic words, version
// 1), then the font image.
std::vector<uint8_t> BuildFntFile(const std::vector<uint8_t>& image, const std::string& note);

}  // namespace mkfnt
