// What a web build's C library lacks that the host layer links against.
#ifdef __EMSCRIPTEN__
#include <cerrno>

extern "C" {
// The exit chain's fault addresses count from the program image's start; a
// web program's code has no address in memory, so the offsets count from 0.
char __executable_start = 0;

// No memory files in a web page: the driver binding writes its module to
// the worker's file system instead, and EMS uses its copying pool.
int memfd_create(const char*, unsigned) {
  errno = ENOSYS;
  return -1;
}
}
#endif
