// Program path, environment variables and the checked OMBRIX_ settings.
#include "platform/runtime/env.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace plat {
namespace {

bool SameWord(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
    const char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
    if (x != y) return false;
  }
  // The loop ends with the shorter word, so this rejects a mere prefix: "re" against "real" leaves
  // the terminator against 'a'.
  return *a == *b;
}

}  // namespace

std::string ProgramPath() {
  // readlink does not say whether it truncated, so grow until the answer fits.
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    // A full buffer counts as truncated: at 256 bytes a length of 255 is accepted, while 256 is
    // read again with 512. readlink writes no terminator, hence the explicit length.
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), n);
    // A path that fills even 65536 bytes gives an empty string, as a failed readlink does.
    if (buf.size() >= 65536) return {};
    buf.resize(buf.size() * 2);
  }
}

std::string GetEnv(const char* name) {
  const char* v = name ? std::getenv(name) : nullptr;
  return v ? std::string(v) : std::string();
}

int64_t SettingInt(const char* name, int64_t lo, int64_t hi, int64_t fallback, const char* what) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  // Decimal only: a leading zero must not turn the value octal.
  char* end = nullptr;
  // strtoll signals overflow through errno and never clears it, so an older error would refuse a
  // good number.
  errno = 0;
  const long long n = std::strtoll(v, &end, 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  // "64 " passes since trailing blanks were skipped, "64k" stops at the k, and text without digits
  // leaves end at v.
  if (errno == 0 && end != v && *end == '\0' && n >= lo && n <= hi) return n;
  std::fprintf(stderr,
               "ombrix: %s=%s is not accepted: a whole number from %lld to %lld (%s); using %lld\n",
               name, v, static_cast<long long>(lo), static_cast<long long>(hi), what,
               static_cast<long long>(fallback));
  return fallback;
}

// fallback must be a valid index into words, because the message for a refused value prints that
// word.
int SettingWord(const char* name, std::initializer_list<const char*> words, int fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  int i = 0;
  for (const char* w : words) {
    if (SameWord(v, w)) return i;
    ++i;
  }
  std::string list;
  for (const char* w : words) list += std::string(list.empty() ? "" : " or ") + w;
  std::fprintf(stderr, "ombrix: %s=%s is not accepted: %s; using %s\n", name, v, list.c_str(),
               words.begin()[fallback]);
  return fallback;
}

void ReportUnknownSettings(std::initializer_list<const char*> known) {
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, "OMBRIX_", 7) != 0) continue;
    const char* eq = std::strchr(*e, '=');
    // OMBRIX_EMS=64 is looked up as OMBRIX_EMS; an entry without '=' counts whole as the name.
    const std::string name(*e, eq ? static_cast<std::size_t>(eq - *e) : std::strlen(*e));
    bool found = false;
    for (const char* k : known) found = found || name == k;
    if (found) continue;
    std::string list;
    for (const char* k : known) list += std::string(list.empty() ? "" : ", ") + k;
    std::fprintf(stderr, "ombrix: %s is no setting of this program (they are %s); ignored\n",
                 name.c_str(), list.c_str());
  }
}

}  // namespace plat
