// Fuzz target: the input-script reader. The input is the script text; it is
// parsed whole, as at start, and line by line, as the checker does. Commands
// are not carried out: `break` would end the process.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/session/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const bool whole = plat::ScriptLoadText(text, error);
  bool lines = true;
  for (std::string_view rest = text; !rest.empty();) {
    const size_t end = rest.find('\n');
    lines &= plat::ScriptCheckLine(rest.substr(0, end), error);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  }
  // Both readings agree (a leading byte-order mark only counts for the whole file).
  if (whole != lines && text.substr(0, 3) != "\xEF\xBB\xBF") __builtin_trap();
  return 0;
}
