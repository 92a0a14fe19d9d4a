// The national upper-case rule of code page 437: a-z and the German
// umlauts become their capitals, every other byte stays. Keys, hot keys and
// keyboard settings are compared after it.
#pragma once
#include <cstdint>
#include <string>

namespace ombrix {

uint8_t NationalUpCase(uint8_t ch);
void NationalUpCaseStr(std::string& s);

}  // namespace ombrix
