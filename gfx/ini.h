// The INI reader, the program directory, the application name, the kernel's
// error register and the national upper-case conversion. The reader keeps no
// state: every lookup opens, scans and closes the file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ombrix {

extern std::string ProgramDir;  // the program file's host directory as found, trailing separator
extern std::string AppName;     // at most 12 characters
extern uint16_t KernelError;    // 0 at start-up; set by failing lookups and loaders

void InitProgramDir();
// The directory part of a program path as InitProgramDir stores it.
std::string ProgramDirFromPath(std::string_view programPath);
void GetProgramDir(std::string& out);
void SetAppName(std::string_view name);  // cut to 12 characters
uint16_t TakeKernelError();              // returns KernelError and clears it

uint8_t NationalUpCase(uint8_t ch);
void NationalUpCaseStr(std::string& s);

bool IniGetString(std::string_view block, std::string_view keyword, std::string& value);
bool IniGetNumber(std::string_view block, std::string_view keyword, int32_t& value);

// Reads a number token as the INI reader does: optional sign, then decimal
// digits or "$" and hex digits, within the signed 32-bit range.
bool IniParseNumber(std::string_view token, int32_t& value);

// Tests: point ProgramDir somewhere else (a temporary folder).
void SetProgramDirForTests(std::string dir);

}  // namespace ombrix
