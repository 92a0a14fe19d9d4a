// The INI reader, the program directory and the application name. Failing lookups leave their code
// in the kernel's error register (base/errors.h). What the file holds is read once and kept; a
// lookup checks the file's stamp (without opening it) and reads it again when it changed
// (ini.cpp). A file that cannot be read to its end is code 1, as a missing one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "config/upcase.h"
#include "platform/dos/files.h"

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

// While one lives, the lookups see one version of the file: the first checks
// (and reads) it, the later ones answer from that reading, even if the file
// is saved or replaced meanwhile. Series nest; the outermost one counts.
// OpenMainApplication holds one, so a start reads one version.
struct IniSeries {
  IniSeries();
  ~IniSeries();
  IniSeries(const IniSeries&) = delete;
  IniSeries& operator=(const IniSeries&) = delete;
};

// Tests: point ProgramDir somewhere else (a temporary folder).
void SetProgramDirForTests(std::string dir);
// Tests: called with every stamp the reader takes of the file at hostPath
// (opened: of the file just opened for a reading; else by its path only), to
// change it as a file system with coarse times would give it. nullptr: none.
using IniStampFeed = void (*)(const std::string& hostPath, bool opened, plat::FileStamp& stamp);
void SetIniStampFeedForTests(IniStampFeed feed);

}  // namespace ombrix
