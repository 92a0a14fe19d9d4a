// Code page 437 <-> Unicode and console output.
//
// The table gives every byte its CP437 glyph (0x01-0x1F and 0x7F are the
// smileys, arrows and the house). Text conversion (Cp437ToUtf8) keeps bytes
// 0x00-0x7F as ASCII, so line ends and tabs in a report stay control
// characters; only 0x80-0xFF become national letters, box drawing and symbols.
#include "platform/dos/console.h"

#include <cstdio>

#include "abi/cp437.h"

namespace plat {
namespace {

// One table for the whole system; drivers and tools share it.
constexpr const char16_t (&kGlyphs)[256] = cp437::kToUnicode;

// Other code points that are commonly meant by a CP437 glyph.
struct Alias {
  char16_t cp;
  uint8_t ch;
};
constexpr Alias kAliases[] = {
    {0x03B2, 0xE1},  // Greek beta for the sharp s glyph
    {0x2126, 0xEA},  // Ohm sign
    {0x03BC, 0xE6},  // Greek mu
    {0x2205, 0xED},  // empty set
    {0x03D5, 0xED},  // phi symbol
    {0x2208, 0xEE},  // element of
    {0x2211, 0xE4},  // n-ary sum
    {0x220F, 0xE3},  // n-ary product
};

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

bool DecodeUtf8(std::string_view s, std::size_t& i, char32_t& cp) {
  auto b = static_cast<unsigned char>(s[i]);
  int extra;
  char32_t min;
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
    auto c = static_cast<unsigned char>(s[i + k]);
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
  i += extra + 1;
  return true;
}

char32_t Cp437ToUnicode(uint8_t ch) { return kGlyphs[ch]; }

bool UnicodeToCp437(char32_t cp, uint8_t& out) {
  if (cp < 0x80) {
    out = static_cast<uint8_t>(cp);
    return true;
  }
  for (int i = 0; i < 256; ++i) {
    if (kGlyphs[i] == cp && (i < 0x20 || i >= 0x7F)) {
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

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (char c : cp437) {
    auto b = static_cast<uint8_t>(c);
    AppendUtf8(out, b < 0x80 ? char32_t(b) : char32_t(kGlyphs[b]));
  }
  return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp;
    uint8_t ch;
    if (DecodeUtf8(utf8, i, cp) && UnicodeToCp437(cp, ch)) out.push_back(static_cast<char>(ch));
  }
  return out;
}

void ConsoleWrite(std::string_view cp437) {
  std::string s = Cp437ToUtf8(cp437);
  std::fwrite(s.data(), 1, s.size(), stdout);
}

void ConsoleWriteLn(std::string_view cp437) {
  ConsoleWrite(cp437);
  std::fputc('\n', stdout);
  // Reports come right before the end or a crash; keep them out of the buffer.
  std::fflush(stdout);
}

}  // namespace plat
