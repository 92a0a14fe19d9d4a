// Helpers of the host layer's tests beyond the shared ones: whether a path
// exists, children that must not return, and dropping root in a child.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/test_support.h"

namespace coretest {

inline bool HostExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Runs fn in a forked child with standard output caught; a child whose fn
// returns ends with 250, which no test expects.
template <typename Fn>
testsupport::ChildResult RunInChild(Fn&& fn) {
  return testsupport::RunChild(fn, {.returnStatus = 250});
}

// In a child process: as root, become "nobody" so that permission checks
// apply. False when that is not possible.
inline bool DropRootForTest() {
  if (geteuid() != 0) return true;
  return setgid(65534) == 0 && setuid(65534) == 0;
}

}  // namespace coretest
