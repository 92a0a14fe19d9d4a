// Fuzz target: mkrsc's source reader, with its printer and the .rsc writer
// and reader behind it. What the reader accepts must come back unchanged
// through the file and through the printed source; the input read as an .rsc
// file must never crash the reader or the printer.
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/rscsource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<mkrsc::Record> records, again;
  std::string error;
  if (mkrsc::ParseSource(text, "fuzz.txt", records, error)) {
    if (!mkrsc::ReadRsc(mkrsc::WriteRsc(records), again, error) || again != records) std::abort();
    if (!mkrsc::ParseSource(mkrsc::PrintSource(records), "printed", again, error) ||
        again != records)
      std::abort();
  } else if (error.rfind("fuzz.txt:", 0) != 0) {
    std::abort();  // every refusal names the file and the line
  }
  if (mkrsc::ReadRsc(text, records, error)) mkrsc::PrintSource(records);
  return 0;
}
