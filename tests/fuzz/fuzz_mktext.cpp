// Fuzz target: mktext's conversion of UTF-8 text files. It accepts exactly
// when it names no problem; every problem lies on a line and column of the
// input; what it writes has CR LF line ends and comes back unchanged through
// UTF-8 and a second conversion.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/console.h"
#include "tools/textconv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string out, again;
  std::vector<mktext::Problem> problems;
  const bool ok = mktext::ConvertText(text, out, problems);
  if (ok != problems.empty()) std::abort();
  for (const mktext::Problem& p : problems)
    if (p.line < 1 || p.column < 1 || static_cast<size_t>(p.line) > size + 1) std::abort();
  if (!ok) return 0;
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] == '\n' && (i == 0 || out[i - 1] != '\r')) std::abort();
  if (!mktext::ConvertText(plat::Cp437ToUtf8(out), again, problems) || again != out) std::abort();
  return 0;
}
