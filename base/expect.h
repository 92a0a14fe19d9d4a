// Rules a caller must keep, checked in every build as the fixed tables check
// their indexes: OMBRIX_EXPECT(cond, "the rule in words"). A broken rule
// writes its words on standard error and ends the program with run-time error
// 201 (a failed check) at the code address of the broken call, through the
// exit chain, whose procedures run and report as for any run-time error.
#pragma once

namespace ombrix {

// Out of line, so the fault address it reports is the checking function's.
[[noreturn]] void ExpectFailed(const char* rule);

}  // namespace ombrix

#define OMBRIX_EXPECT(cond, rule)   \
  do {                              \
    if (!(cond)) [[unlikely]]       \
      ::ombrix::ExpectFailed(rule); \
  } while (false)
