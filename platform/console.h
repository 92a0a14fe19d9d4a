// Console output and code page 437. The toolkit writes code page 437; the
// host terminal shows UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

void ConsoleWrite(std::string_view cp437);     // to standard output, converted to UTF-8
void ConsoleWriteLn(std::string_view cp437);   // ... followed by a line end

std::string Cp437ToUtf8(std::string_view cp437);
char32_t Cp437ToUnicode(uint8_t ch);           // all 256 code points map
// The code page 437 byte for a Unicode code point; false if it has none.
bool UnicodeToCp437(char32_t cp, uint8_t& out);
// UTF-8 to code page 437; characters without a code point are dropped.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace plat
