// Code page 437 and Unicode, one table and one converter for the whole
// system: the platform's console conversion, the font builder (which maps a
// Unicode console font onto the 256 cells), the drivers (which turn typed
// UTF-8 into keystrokes), the toolkit's UTF-8 texts (base/utf8text.h) and
// the build's conversion of UTF-8 help and INI files (mktext).
// Header-only and constexpr, so a driver module pays only for what it uses
// and a text literal can be checked while it is compiled.
#pragma once
#include <cstddef>
#include <cstdint>

namespace cp437 {

// The Unicode code point of each code page 437 byte; 0x00 stays U+0000 (an
// empty cell), the control range has its symbols (smileys, suits, arrows).
inline constexpr char16_t kToUnicode[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Other code points commonly meant by a code page 437 glyph.
struct Alias {
  char16_t cp;
  uint8_t ch;
};
inline constexpr Alias kAliases[] = {
    {0x03B2, 0xE1},  // Greek beta for the sharp s glyph
    {0x2126, 0xEA},  // Ohm sign
    {0x03BC, 0xE6},  // Greek mu
    {0x2205, 0xED},  // empty set
    {0x03D5, 0xED},  // phi symbol
    {0x2208, 0xEE},  // element of
    {0x2211, 0xE4},  // n-ary sum
    {0x220F, 0xE3},  // n-ary product
};

// The byte of a character in a text: ASCII as itself (line ends and tabs stay
// control characters), every other glyph of the table (0x01-0x1F and 0x7F as
// smileys, arrows and the house) and the look-alikes; false if it has none.
constexpr bool TextByte(char32_t cp, uint8_t& out) {
  if (cp < 0x80) {
    out = static_cast<uint8_t>(cp);
    return true;
  }
  if (cp > 0xFFFF) return false;
  for (int i = 1; i < 256; ++i) {
    if (kToUnicode[i] == cp && (i < 0x20 || i >= 0x7F)) {
      out = static_cast<uint8_t>(i);
      return true;
    }
  }
  for (const Alias& a : kAliases) {
    if (a.cp == cp) {
      out = a.ch;
      return true;
    }
  }
  return false;
}

// The code page 437 byte for a typed Unicode character; false if it has none.
// Control characters and the glyphs of the control range are not typeable,
// so only U+0020 and up map to bytes 0x20 and up (look-alikes included).
constexpr bool FromUnicode(char32_t cp, uint8_t& out) {
  if (cp < 0x20 || cp == 0x7F) return false;
  uint8_t b = 0;
  if (!TextByte(cp, b) || (b < 0x20 && cp >= 0x80)) return false;
  out = b;
  return true;
}

// Decodes the UTF-8 character at s[i] and moves i past it; false (i moved
// past one byte) for a malformed, cut, overlong or surrogate sequence. Works
// on char and char8_t strings alike (anything with size() and operator[]).
template <class Str>
constexpr bool DecodeUtf8(const Str& s, std::size_t& i, char32_t& cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  int extra = 0;
  char32_t min = 0;
  if (b < 0x80) {
    cp = b;
    ++i;
    return true;
  } else if ((b & 0xE0) == 0xC0) {
    extra = 1, cp = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2, cp = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3, cp = b & 0x07, min = 0x10000;
  } else {
    ++i;
    return false;
  }
  if (i + extra >= s.size()) {
    ++i;
    return false;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += static_cast<std::size_t>(extra) + 1;
  return true;
}

// Appends the UTF-8 bytes of a code point to out (anything with
// push_back(char): std::string, std::vector<char>).
template <class Out>
constexpr void AppendUtf8(Out& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// What a text conversion puts in place of a character that code page 437
// lacks (and of each byte of malformed UTF-8): the black square, so the gap
// shows on the screen instead of vanishing.
inline constexpr uint8_t kSubstitute = 0xFE;

// Converts UTF-8 text to code page 437, calling put(byte) for each byte of
// the result; a character without a byte gives kSubstitute and is counted.
// Returns how many were substituted (0: the text converted exactly).
template <class Str, class Put>
constexpr std::size_t ConvertUtf8(const Str& s, Put&& put) {
  std::size_t substituted = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t cp = 0;
    uint8_t b = 0;
    if (DecodeUtf8(s, i, cp) && TextByte(cp, b)) {
      put(b);
    } else {
      put(kSubstitute);
      ++substituted;
    }
  }
  return substituted;
}

}  // namespace cp437
