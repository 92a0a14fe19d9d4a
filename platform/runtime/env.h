// Program path, environment variables and the host layer's OMBRIX_ settings.
//
// A setting that is set but not understood is never ignored in silence: a
// line on stderr names the variable and what it accepts, and the default is
// used. An OMBRIX_ variable that no part of the host layer reads is reported
// too (a misspelt name would otherwise look like a setting that did nothing).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

namespace plat {

std::string ProgramPath();             // full host path of the running program
std::string GetEnv(const char* name);  // empty when not set
// A whole decimal number from lo to hi; unset or empty gives fallback, any
// other value is reported (what: its meaning, e.g. "bytes") and gives fallback.
int64_t SettingInt(const char* name, int64_t lo, int64_t hi, int64_t fallback, const char* what);
// One of a few words, in any case: its index; unset or empty gives fallback,
// any other value is reported and gives fallback.
int SettingWord(const char* name, std::initializer_list<const char*> words, int fallback);
// Reports every OMBRIX_ variable of the environment that is not one of these.
void ReportUnknownSettings(std::initializer_list<const char*> known);

}  // namespace plat
