// The INI reader, the program directory and the application name. Failing lookups leave their code
// in the kernel's error register (base/errors.h). Every lookup opens and closes the file; what it
// holds is read once for a series of lookups and again as soon as the file changes (ini.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "config/upcase.h"

namespace ombrix {

extern std::string ProgramDir;  // the program file's host directory as found, trailing separator
extern std::string AppName;     // at most 12 characters

void InitProgramDir();
// The directory part of a program path as InitProgramDir stores it.
std::string ProgramDirFromPath(std::string_view programPath);
void GetProgramDir(std::string& out);
void SetAppName(std::string_view name);  // cut to 12 characters

// The INI file every lookup reads: ProgramDir + AppName + ".INI".
std::string IniFileName();

bool IniGetString(std::string_view block, std::string_view keyword, std::string& value);
bool IniGetNumber(std::string_view block, std::string_view keyword, int32_t& value);

// Reads a number token as the INI reader does: optional sign, then decimal
// digits or "$" and hex digits, within the signed 32-bit range.
bool IniParseNumber(std::string_view token, int32_t& value);

// Tests: point ProgramDir somewhere else (a temporary folder).
void SetProgramDirForTests(std::string dir);

}  // namespace ombrix
