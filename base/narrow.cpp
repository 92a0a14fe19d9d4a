// The failed narrowing's report: the value on standard error, then the
// run-time error at the narrowing site.
#include "base/narrow.h"

#include <cstdio>

#include "platform/runtime/exitchain.h"

namespace ombrix {

[[gnu::noinline]] void NarrowFailed(long long value) {
  std::fprintf(stderr, "I16: %lld is outside -32768 .. 32767\n", value);
  std::fflush(stderr);
  plat::RunErrorAt(plat::kRunErrRangeCheck, __builtin_return_address(0));
}

}  // namespace ombrix
