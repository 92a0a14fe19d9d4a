// The upper-case rule is the platform's file-name rule (one table of the
// national letters for both).
#include "config/upcase.h"

#include "platform/dos/files.h"

namespace ombrix {

uint8_t NationalUpCase(uint8_t ch) { return plat::DosUpCase(ch); }

void NationalUpCaseStr(std::string& s) {
  for (char& c : s) c = static_cast<char>(NationalUpCase(static_cast<uint8_t>(c)));
}

}  // namespace ombrix
