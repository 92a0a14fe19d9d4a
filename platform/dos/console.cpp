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

// One table and one converter for the whole system; drivers, tools and the
// toolkit share them.
constexpr const char16_t (&kGlyphs)[256] = cp437::kToUnicode;

}  // namespace

bool DecodeUtf8(std::string_view s, std::size_t& i, char32_t& cp) {
  return cp437::DecodeUtf8(s, i, cp);
}

char32_t Cp437ToUnicode(uint8_t ch) { return kGlyphs[ch]; }

bool UnicodeToCp437(char32_t cp, uint8_t& out) { return cp437::TextByte(cp, out); }

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (char c : cp437) {
    auto b = static_cast<uint8_t>(c);
    cp437::AppendUtf8(out, b < 0x80 ? char32_t(b) : char32_t(kGlyphs[b]));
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
