// Program path, environment variables and the host layer's OMBRIX_ settings.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

std::string ProgramPath();             // full host path of the running program
std::string GetEnv(const char* name);  // empty when not set
// An integer setting from the environment; fallback when unset or malformed.
int64_t SettingInt(const char* name, int64_t fallback);

}  // namespace plat
