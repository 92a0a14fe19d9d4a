// Program path, environment variables and integer settings.
#include "platform/env.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace plat {

std::string ProgramPath() {
  // readlink does not say whether it truncated, so grow until the answer fits.
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    // A full buffer may hold a cut path, so only a shorter answer counts; a path of exactly 256
    // bytes takes a second round with 512.
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), n);
    if (buf.size() >= 65536) return {};
    buf.resize(buf.size() * 2);
  }
}

std::string GetEnv(const char* name) {
  const char* v = name ? std::getenv(name) : nullptr;
  return v ? std::string(v) : std::string();
}

int64_t SettingInt(const char* name, int64_t fallback) {
  const char* v = name ? std::getenv(name) : nullptr;
  if (!v || !*v) return fallback;
  // Decimal only: a leading zero must not turn the value octal.
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(v, &end, 10);
  if (errno != 0 || end == v) return fallback;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return fallback;
  return static_cast<int64_t>(n);
}

}  // namespace plat
