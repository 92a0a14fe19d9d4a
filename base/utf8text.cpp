// The conversion of an application's UTF-8 texts to code page 437, through
// the system's one table (abi/cp437.h).
#include "base/utf8text.h"

namespace ombrix {

std::string ToCp437(Utf8Text text, std::size_t& substituted) {
  std::string out;
  out.reserve(text.utf8().size());
  substituted =
      cp437::ConvertUtf8(text.utf8(), [&out](uint8_t b) { out.push_back(static_cast<char>(b)); });
  return out;
}

std::string ToCp437(Utf8Text text) {
  std::size_t substituted = 0;
  return ToCp437(text, substituted);
}

}  // namespace ombrix
