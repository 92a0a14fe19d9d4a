// The broken rule's report: its words on standard error, then the run-time
// error at the caller's address.
#include "base/expect.h"

#include <cstdio>

#include "platform/runtime/exitchain.h"

namespace ombrix {

[[gnu::noinline]] void ExpectFailed(const char* rule) {
  std::fprintf(stderr, "%s\n", rule);
  std::fflush(stderr);
  plat::RunErrorAt(plat::kRunErrRangeCheck, __builtin_return_address(0));
}

}  // namespace ombrix
