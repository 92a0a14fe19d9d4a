// Reading PSF console fonts and building the code page 437 font image.
//
// PSF1: 4-byte header (0x36 0x04, mode, glyph height), 256 or 512 glyphs of
// width 8, then a table of 16-bit code points per glyph, 0xFFFE opening a
// combining sequence and 0xFFFF closing the glyph's entry. PSF2: 32-byte
// header, glyphs of any width, the table in UTF-8 with 0xFE and 0xFF in the
// same roles. Sequences are skipped: a cell shows one code point.
#include "tools/psffont.h"

#include <zlib.h>

#include <cstring>

#include "abi/cp437.h"
#include "abi/le.h"
#include "abi/vdi_abi.h"

namespace mkfnt {
namespace {

void AddCode(ConsoleFont& font, char32_t cp, uint32_t glyph, bool primary) {
  const auto [it, added] = font.map.try_emplace(cp, ConsoleFont::Claim{glyph, primary});
  if (!added && primary && !it->second.primary) it->second = {glyph, true};
}

bool ParsePsf1(const uint8_t* data, size_t size, ConsoleFont& font, std::string& error) {
  const uint8_t mode = data[2];
  font.width = 8;
  font.height = data[3];
  font.count = (mode & 0x01) ? 512 : 256;
  if (!(mode & 0x02)) return error = "the font has no Unicode table", false;
  const size_t glyphBytes = size_t{font.count} * font.height;
  if (font.height == 0 || 4 + glyphBytes > size) return error = "truncated glyph data", false;
  font.rows.assign(data + 4, data + 4 + glyphBytes);
  size_t pos = 4 + glyphBytes;
  for (uint32_t g = 0; g < font.count; ++g) {
    bool inSequence = false, first = true;
    for (;;) {
      if (pos + 2 > size) return error = "truncated Unicode table", false;
      const uint16_t v = le::Get16(data + pos);
      pos += 2;
      if (v == 0xFFFF) break;
      if (v == 0xFFFE) {
        inSequence = true;
      } else if (!inSequence) {
        AddCode(font, v, g, first);
        first = false;
      }
    }
  }
  return true;
}

// One UTF-8 character at data[pos]; false at a malformed byte.
bool DecodeUtf8(const uint8_t* data, size_t end, size_t& pos, char32_t& cp) {
  const uint8_t b = data[pos];
  int extra = b < 0x80             ? 0
              : (b & 0xE0) == 0xC0 ? 1
              : (b & 0xF0) == 0xE0 ? 2
              : (b & 0xF8) == 0xF0 ? 3
                                   : -1;
  if (extra < 0 || pos + extra >= end) return false;
  cp = extra == 0 ? b : (b & (0x3F >> extra));
  for (int i = 1; i <= extra; ++i) {
    if ((data[pos + i] & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (data[pos + i] & 0x3F);
  }
  pos += extra + 1;
  return true;
}

bool ParsePsf2(const uint8_t* data, size_t size, ConsoleFont& font, std::string& error) {
  if (size < 32) return error = "truncated header", false;
  const uint32_t headerSize = le::Get32(data + 8), flags = le::Get32(data + 12),
                 count = le::Get32(data + 16);
  const uint32_t charSize = le::Get32(data + 20), height = le::Get32(data + 24),
                 width = le::Get32(data + 28);
  if (!(flags & 0x01)) return error = "the font has no Unicode table", false;
  if (width < 1 || width > 8 || height < 1 || height > 32)
    return error = "glyphs must be 1 to 8 pixels wide and 1 to 32 high", false;
  if (charSize != height || count == 0 || count > 65536 || headerSize < 32)
    return error = "inconsistent header", false;
  const size_t glyphBytes = size_t{count} * charSize;
  if (headerSize > size || glyphBytes > size - headerSize)
    return error = "truncated glyph data", false;
  font.width = static_cast<uint8_t>(width);
  font.height = static_cast<uint8_t>(height);
  font.count = count;
  font.rows.assign(data + headerSize, data + headerSize + glyphBytes);
  size_t pos = headerSize + glyphBytes;
  for (uint32_t g = 0; g < count; ++g) {
    bool inSequence = false, first = true;
    for (;;) {
      if (pos >= size) return error = "truncated Unicode table", false;
      if (data[pos] == 0xFF) {
        ++pos;
        break;
      }
      if (data[pos] == 0xFE) {
        inSequence = true;
        ++pos;
        continue;
      }
      char32_t cp = 0;
      if (!DecodeUtf8(data, size, pos, cp)) return error = "bad UTF-8 in the Unicode table", false;
      if (!inSequence) {
        AddCode(font, cp, g, first);
        first = false;
      }
    }
  }
  return true;
}

// Control-range symbols and the house, designed on a 16-row cell and scaled
// to the font's cell; only used for cells the console font lacks.
struct Design {
  uint8_t cell;
  uint8_t rows[16];
};
constexpr Design kDesigns[] = {
    {0x01, {0, 0, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD, 0x99, 0x81, 0x81, 0x7E, 0, 0, 0, 0}},
    {0x02, {0, 0, 0x7E, 0xFF, 0xDB, 0xFF, 0xFF, 0xC3, 0xE7, 0xFF, 0xFF, 0x7E, 0, 0, 0, 0}},
    {0x03, {0, 0, 0, 0, 0x6C, 0xFE, 0xFE, 0xFE, 0xFE, 0x7C, 0x38, 0x10, 0, 0, 0, 0}},
    {0x04, {0, 0, 0, 0, 0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0, 0, 0, 0, 0}},
    {0x05, {0, 0, 0, 0x18, 0x3C, 0x3C, 0xE7, 0xE7, 0xE7, 0x18, 0x18, 0x3C, 0, 0, 0, 0}},
    {0x06, {0, 0, 0, 0x18, 0x3C, 0x7E, 0xFF, 0xFF, 0x7E, 0x18, 0x18, 0x3C, 0, 0, 0, 0}},
    {0x07, {0, 0, 0, 0, 0, 0, 0x18, 0x3C, 0x3C, 0x18, 0, 0, 0, 0, 0, 0}},
    {0x08,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE7, 0xC3, 0xC3, 0xE7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF}},
    {0x09, {0, 0, 0, 0, 0, 0x3C, 0x66, 0x42, 0x42, 0x66, 0x3C, 0, 0, 0, 0, 0}},
    {0x0A,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC3, 0x99, 0xBD, 0xBD, 0x99, 0xC3, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF}},
    {0x0B, {0, 0, 0x1E, 0x0E, 0x1A, 0x32, 0x78, 0xCC, 0xCC, 0xCC, 0xCC, 0x78, 0, 0, 0, 0}},
    {0x0C, {0, 0, 0x3C, 0x66, 0x66, 0x66, 0x66, 0x3C, 0x18, 0x7E, 0x18, 0x18, 0, 0, 0, 0}},
    {0x0D, {0, 0, 0x3F, 0x33, 0x3F, 0x30, 0x30, 0x30, 0x30, 0x70, 0xF0, 0xE0, 0, 0, 0, 0}},
    {0x0E, {0, 0, 0x7F, 0x63, 0x7F, 0x63, 0x63, 0x63, 0x63, 0x67, 0xE7, 0xE6, 0xC0, 0, 0, 0}},
    {0x0F, {0, 0, 0, 0x18, 0x18, 0xDB, 0x3C, 0xE7, 0x3C, 0xDB, 0x18, 0x18, 0, 0, 0, 0}},
    {0x10, {0, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFE, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0, 0, 0, 0}},
    {0x11, {0, 0x02, 0x06, 0x0E, 0x1E, 0x3E, 0xFE, 0x3E, 0x1E, 0x0E, 0x06, 0x02, 0, 0, 0, 0}},
    {0x12, {0, 0, 0x18, 0x3C, 0x7E, 0x18, 0x18, 0x18, 0x7E, 0x3C, 0x18, 0, 0, 0, 0, 0}},
    {0x13, {0, 0, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0, 0x66, 0x66, 0, 0, 0, 0}},
    {0x16, {0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFE, 0xFE, 0xFE, 0, 0, 0, 0}},
    {0x17, {0, 0, 0x18, 0x3C, 0x7E, 0x18, 0x18, 0x18, 0x7E, 0x3C, 0x18, 0x7E, 0, 0, 0, 0}},
    {0x18, {0, 0, 0x18, 0x3C, 0x7E, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0, 0, 0, 0}},
    {0x19, {0, 0, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x7E, 0x3C, 0x18, 0, 0, 0, 0}},
    {0x1A, {0, 0, 0, 0, 0, 0x18, 0x0C, 0xFE, 0x0C, 0x18, 0, 0, 0, 0, 0, 0}},
    {0x1B, {0, 0, 0, 0, 0, 0x30, 0x60, 0xFE, 0x60, 0x30, 0, 0, 0, 0, 0, 0}},
    {0x1C, {0, 0, 0, 0, 0, 0, 0xC0, 0xC0, 0xC0, 0xFE, 0, 0, 0, 0, 0, 0}},
    {0x1D, {0, 0, 0, 0, 0, 0x24, 0x66, 0xFF, 0x66, 0x24, 0, 0, 0, 0, 0, 0}},
    {0x1E, {0, 0, 0, 0, 0x10, 0x38, 0x38, 0x7C, 0x7C, 0xFE, 0xFE, 0, 0, 0, 0, 0}},
    {0x1F, {0, 0, 0, 0, 0xFE, 0xFE, 0x7C, 0x7C, 0x38, 0x38, 0x10, 0, 0, 0, 0, 0}},
    {0x7F, {0, 0, 0, 0, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xC6, 0xFE, 0, 0, 0, 0, 0}},
    {0xFE, {0, 0, 0, 0, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0x7C, 0, 0, 0, 0, 0}},
};

// Box lines of 0xB3..0xDA: two bits an arm (0 none, 1 single, 2 double),
// up << 6 | down << 4 | left << 2 | right.
constexpr uint8_t Arms(int u, int d, int l, int r) { return uint8_t(u << 6 | d << 4 | l << 2 | r); }
constexpr uint8_t kBoxArms[0xDA - 0xB3 + 1] = {
    Arms(1, 1, 0, 0), Arms(1, 1, 1, 0), Arms(1, 1, 2, 0), Arms(2, 2, 1, 0), Arms(0, 2, 1, 0),  // B3
    Arms(0, 1, 2, 0), Arms(2, 2, 2, 0), Arms(2, 2, 0, 0), Arms(0, 2, 2, 0), Arms(2, 0, 2, 0),  // B8
    Arms(2, 0, 1, 0), Arms(1, 0, 2, 0), Arms(0, 1, 1, 0), Arms(1, 0, 0, 1), Arms(1, 0, 1, 1),  // BD
    Arms(0, 1, 1, 1), Arms(1, 1, 0, 1), Arms(0, 0, 1, 1), Arms(1, 1, 1, 1), Arms(1, 1, 0, 2),  // C2
    Arms(2, 2, 0, 1), Arms(2, 0, 0, 2), Arms(0, 2, 0, 2), Arms(2, 0, 2, 2), Arms(0, 2, 2, 2),  // C7
    Arms(2, 2, 0, 2), Arms(0, 0, 2, 2), Arms(2, 2, 2, 2), Arms(1, 0, 2, 2), Arms(2, 0, 1, 1),  // CC
    Arms(0, 1, 2, 2), Arms(0, 2, 1, 1), Arms(2, 0, 0, 1), Arms(1, 0, 0, 2), Arms(0, 1, 0, 2),  // D1
    Arms(0, 2, 0, 1), Arms(2, 2, 1, 1), Arms(1, 1, 2, 2), Arms(1, 0, 1, 0), Arms(0, 1, 0, 1),  // D6
};

void SetPixel(uint8_t* rows, int width, int height, int x, int y) {
  if (x >= 0 && x < width && y >= 0 && y < height) rows[y] |= uint8_t(0x80 >> x);
}

// Where one line of an arm ends at the centre: at the near line of a
// crossing arm, else beyond the far line of the one crossing arm (an outer
// corner), else across the centre band [c0, c1]. o is the line's side (-1,
// 0 single, +1); sideA/otherA the crossing arms on that side and the other.
// fromLow: the arm comes from the left or top edge (its end is returned),
// otherwise from the right or bottom (its start is returned).
int ArmLimit(int c0, int c1, int o, int sideA, int otherA, bool fromLow) {
  const int t = c1 - c0 + 1;
  const int nearA = o < 0 ? sideA : o > 0 ? otherA : (sideA && otherA ? sideA : 0);
  const int farA = o < 0 ? otherA : o > 0 ? sideA : (sideA ? sideA : otherA);
  if (fromLow) {
    if (nearA) return nearA == 2 ? c0 - 1 : c1;
    return farA == 2 ? c1 + t : c1;
  }
  if (nearA) return nearA == 2 ? c1 + 1 : c0;
  return farA == 2 ? c0 - t : c0;
}

// The band of pixels of line i of an arm: the centre band for a single line,
// for a double one the bands of the same thickness either side of it.
void LineBand(int c0, int c1, int kind, int i, int& a, int& b) {
  const int t = c1 - c0 + 1;
  a = kind != 2 ? c0 : i == 0 ? c0 - t : c1 + 1;
  b = kind != 2 ? c1 : i == 0 ? c0 - 1 : c1 + t;
}

void Fill(uint8_t* rows, int width, int height, int x0, int x1, int y0, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) SetPixel(rows, width, height, x, y);
}

void DrawBox(uint8_t arms, int width, int height, const BoxMetrics& m, uint8_t* rows) {
  const int up = arms >> 6 & 3, down = arms >> 4 & 3, left = arms >> 2 & 3, right = arms & 3;
  for (int i = 0; i < 2; ++i) {
    int a = 0, b = 0;
    if (left && (i == 0 || left == 2)) {
      const int o = left == 2 ? (i ? 1 : -1) : 0;
      LineBand(m.hy0, m.hy1, left, i, a, b);
      Fill(rows, width, height, 0, ArmLimit(m.vx0, m.vx1, o, up, down, true), a, b);
    }
    if (right && (i == 0 || right == 2)) {
      const int o = right == 2 ? (i ? 1 : -1) : 0;
      LineBand(m.hy0, m.hy1, right, i, a, b);
      Fill(rows, width, height, ArmLimit(m.vx0, m.vx1, o, up, down, false), width - 1, a, b);
    }
    if (up && (i == 0 || up == 2)) {
      const int o = up == 2 ? (i ? 1 : -1) : 0;
      LineBand(m.vx0, m.vx1, up, i, a, b);
      Fill(rows, width, height, a, b, 0, ArmLimit(m.hy0, m.hy1, o, left, right, true));
    }
    if (down && (i == 0 || down == 2)) {
      const int o = down == 2 ? (i ? 1 : -1) : 0;
      LineBand(m.vx0, m.vx1, down, i, a, b);
      Fill(rows, width, height, a, b, ArmLimit(m.hy0, m.hy1, o, left, right, false), height - 1);
    }
  }
}

// The run of set bits of a row as columns [x0, x1]; false unless exactly one run.
bool BitRun(uint8_t bits, int width, int& x0, int& x1) {
  x0 = -1;
  for (int x = 0; x < width; ++x) {
    const bool on = bits & (0x80 >> x);
    if (on && x0 < 0)
      x0 = x1 = x;
    else if (on && x == x1 + 1)
      x1 = x;
    else if (on)
      return false;
  }
  return x0 >= 0;
}

}  // namespace

bool ParsePsf(const uint8_t* data, size_t size, ConsoleFont& font, std::string& error) {
  font = ConsoleFont{};
  if (size >= 4 && data[0] == 0x36 && data[1] == 0x04) return ParsePsf1(data, size, font, error);
  if (size >= 4 && le::Get32(data) == 0x864AB572) return ParsePsf2(data, size, font, error);
  error = "not a PSF console font";
  return false;
}

bool ReadPsfFile(const std::string& path, ConsoleFont& font, std::string& error) {
  gzFile f = gzopen(path.c_str(), "rb");  // reads plain files unchanged
  if (!f) return error = "cannot open " + path, false;
  std::vector<uint8_t> bytes;
  uint8_t buf[16384];
  int n = 0;
  while ((n = gzread(f, buf, sizeof buf)) > 0) {
    bytes.insert(bytes.end(), buf, buf + n);
    if (bytes.size() > (64u << 20)) break;  // no console font is that big
  }
  const bool failed = n < 0 || bytes.size() > (64u << 20);
  gzclose(f);
  if (failed) return error = "cannot read " + path, false;
  return ParsePsf(bytes.data(), bytes.size(), font, error);
}

const uint8_t* FindGlyph(const ConsoleFont& font, char32_t cp, bool* primary) {
  const auto it = font.map.find(cp);
  if (it == font.map.end() || it->second.glyph >= font.count) return nullptr;
  if (primary) *primary = it->second.primary;
  return font.rows.data() + size_t{it->second.glyph} * font.height;
}

BoxMetrics DefaultBoxMetrics(uint8_t width, uint8_t height) {
  const int cx = (width - 1) / 2, cy = (height - 1) / 2;
  return {cx, cx, cy, cy};
}

BoxMetrics BoxMetricsOf(const ConsoleFont& font) {
  BoxMetrics m = DefaultBoxMetrics(font.width, font.height);
  bool pv = false, ph = false;
  const uint8_t* vertical = FindGlyph(font, 0x2502, &pv);
  const uint8_t* horizontal = FindGlyph(font, 0x2500, &ph);
  if (!vertical || !horizontal || !pv || !ph) return m;
  int vx0 = 0, vx1 = 0, hy0 = -1, hy1 = -1;
  for (int y = 0; y < font.height; ++y)
    if (vertical[y] != vertical[0]) return m;  // not a plain line
  if (!BitRun(vertical[0], font.width, vx0, vx1)) return m;
  const uint8_t full = static_cast<uint8_t>(0xFF00 >> font.width);
  for (int y = 0; y < font.height; ++y) {
    if ((horizontal[y] & full) == full) {
      if (hy0 < 0)
        hy0 = y;
      else if (y != hy1 + 1)
        return m;
      hy1 = y;
    } else if (horizontal[y] & full) {
      return m;
    }
  }
  const int tv = vx1 - vx0 + 1, th = hy1 - hy0 + 1;
  // Double lines must fit beside the single one.
  if (hy0 < 0 || vx0 - tv < 0 || vx1 + tv >= font.width || hy0 - th < 0 || hy1 + th >= font.height)
    return m;
  return {vx0, vx1, hy0, hy1};
}

bool DrawGlyph(uint8_t cell, uint8_t width, uint8_t height, uint8_t* rows,
               const BoxMetrics* metrics) {
  const int w = width, h = height;
  std::memset(rows, 0, h);
  bool known = true;
  if (cell == 0x00 || cell == 0x20 || cell == 0xFF) {
    // empty cells
  } else if (cell >= 0xB0 && cell <= 0xB2) {  // light, medium and dark shade
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool light = x % 4 == (y % 2) * 2;
        const bool on = cell == 0xB0 ? light : cell == 0xB1 ? (x + y) % 2 == 0 : !light;
        if (on) SetPixel(rows, w, h, x, y);
      }
  } else if (cell >= 0xB3 && cell <= 0xDA) {
    const BoxMetrics m = metrics ? *metrics : DefaultBoxMetrics(width, height);
    DrawBox(kBoxArms[cell - 0xB3], w, h, m, rows);
  } else if (cell >= 0xDB && cell <= 0xDF) {  // full block and the four half blocks
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool on = cell == 0xDB   ? true
                        : cell == 0xDC ? y >= h / 2
                        : cell == 0xDD ? x < (w + 1) / 2
                        : cell == 0xDE ? x >= (w + 1) / 2
                                       : y < h / 2;
        if (on) SetPixel(rows, w, h, x, y);
      }
  } else {
    const Design* design = nullptr;
    for (const Design& d : kDesigns)
      if (d.cell == cell) design = &d;
    known = design != nullptr;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        bool on;
        if (design) {
          on = design->rows[y * 16 / h] & (0x80 >> (x * 8 / w));
        } else {  // a hollow box makes a missing glyph visible
          const int top = h / 8, bottom = h - 1 - h / 8;
          on = y >= top && y <= bottom && (y == top || y == bottom || x == 0 || x == w - 2) &&
               x <= w - 2;
        }
        if (on) SetPixel(rows, w, h, x, y);
      }
  }
  return known;
}

Cp437Font BuildCp437Font(const ConsoleFont& font) {
  Cp437Font out;
  vdi::FontHeader header{};
  header.width = font.width;
  header.height = font.height;
  header.count = 256;
  out.image.resize(sizeof header + 256 * size_t{font.height});
  std::memcpy(out.image.data(), &header, sizeof header);
  const uint8_t mask = static_cast<uint8_t>(0xFF00 >> font.width);
  const BoxMetrics box = BoxMetricsOf(font);  // drawn box lines meet the font's own
  for (int cell = 0; cell < 256; ++cell) {
    uint8_t* rows = out.image.data() + sizeof header + size_t(cell) * font.height;
    const char16_t cp = cp437::kToUnicode[cell];
    bool primary = false;
    const uint8_t* glyph = cp != 0 ? FindGlyph(font, cp, &primary) : nullptr;
    // A stand-in glyph is taken only where the tool has no shape of its own.
    uint8_t own[32];
    if (glyph && !primary &&
        DrawGlyph(static_cast<uint8_t>(cell), font.width, font.height, own, &box))
      glyph = nullptr;
    if (glyph) {
      for (int y = 0; y < font.height; ++y) rows[y] = glyph[y] & mask;
    } else {
      DrawGlyph(static_cast<uint8_t>(cell), font.width, font.height, rows, &box);
      out.drawn.set(cell);
    }
  }
  return out;
}

std::vector<uint8_t> BuildFntFile(const std::vector<uint8_t>& image, const std::string& note) {
  std::vector<uint8_t> file(vdi::kFileHeaderSize + image.size(), 0);
  std::memcpy(file.data(), note.data(), std::min<size_t>(note.size(), vdi::kMagicOffset - 1));
  auto put16 = [&](size_t at, uint16_t v) {
    file[at] = static_cast<uint8_t>(v);
    file[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  put16(vdi::kMagicOffset, vdi::kFntMagic1);
  put16(vdi::kMagicOffset + 2, vdi::kFntMagic2);
  put16(vdi::kMagicOffset + 4, vdi::kFntVersion);
  if (!image.empty()) std::memcpy(file.data() + vdi::kFileHeaderSize, image.data(), image.size());
  return file;
}

}  // namespace mkfnt
