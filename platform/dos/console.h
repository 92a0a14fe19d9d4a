// Console output and code page 437. The toolkit writes code page 437; the
// host terminal shows UTF-8.
//
// Cp437ToUnicode gives every byte its CP437 glyph, 0x01-0x1F and 0x7F
// included (smileys, arrows, the house). Text conversion (Cp437ToUtf8 and so
// ConsoleWrite) keeps 0x00-0x7F as ASCII so that line ends and tabs stay
// control characters; 0x80-0xFF become the national letters, box drawing and
// symbols. The reverse accepts the glyphs, ASCII and a few look-alikes (Greek
// beta for the sharp s, the Ohm sign, ...).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

void ConsoleWrite(std::string_view cp437);    // to standard output, converted to UTF-8
void ConsoleWriteLn(std::string_view cp437);  // ... followed by a line end; flushes

std::string Cp437ToUtf8(std::string_view cp437);
char32_t Cp437ToUnicode(uint8_t ch);  // all 256 code points map
// The code page 437 byte for a Unicode code point; false if it has none.
bool UnicodeToCp437(char32_t cp, uint8_t& out);
// Decodes the UTF-8 character at s[i] and moves i past it; false (i moved
// past one byte) for a malformed, overlong or surrogate sequence.
bool DecodeUtf8(std::string_view s, std::size_t& i, char32_t& cp);
// UTF-8 to code page 437; malformed UTF-8 and characters without a CP437 byte are dropped.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace plat
