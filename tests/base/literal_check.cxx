// Compiled by the tests, not linked: a u8 literal with a character that code
// page 437 lacks must stop the compiler at the literal (BAD defined); the same
// file without it must compile, so the failure comes from the literal alone.
#include "base/utf8text.h"

int main() {
  ombrix::Utf8Text fine = u8"Grüße";
#ifdef BAD
  ombrix::Utf8Text euro = u8"Preis: 5 €";
#endif
  return static_cast<int>(fine.utf8().size());
}
