// The INI reader. Every lookup opens ProgramDir + AppName + ".INI", scans it
// from the first line and closes it again; nothing is cached, so the file may
// change between lookups. Lines are code page 437, cut to 255 characters.
#include "config/ini.h"

#include "platform/env.h"
#include "platform/exitchain.h"
#include "platform/files.h"

namespace ombrix {

std::string ProgramDir;
std::string AppName;

namespace {

constexpr std::size_t kMaxLine = 255;
constexpr std::size_t kMaxAppName = 12;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Removes the comment, then the leading blanks: every rule looks at what is left.
std::string_view PrepareLine(std::string_view line) {
  std::size_t semi = line.find(';');
  if (semi != std::string_view::npos) line = line.substr(0, semi);
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) i++;
  return line.substr(i);
}

std::string_view FirstToken(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && !IsBlank(s[i])) i++;
  return s.substr(0, i);
}

bool IsHeader(std::string_view token) {
  return token.size() >= 2 && token.front() == '[' && token.back() == ']';
}

std::string UpCased(std::string_view s) {
  std::string r(s);
  NationalUpCaseStr(r);
  return r;
}

// A keyword line has its keyword stopped by "=" (not by a blank or the end).
bool SplitKeywordLine(std::string_view s, std::string_view& keyword, std::string_view& value) {
  std::size_t i = 0;
  while (i < s.size() && !IsBlank(s[i]) && s[i] != '=') i++;
  if (i == s.size() || s[i] != '=') return false;
  keyword = s.substr(0, i);
  std::string_view rest = s.substr(i + 1);
  std::size_t j = 0;
  while (j < rest.size() && IsBlank(rest[j])) j++;
  value = FirstToken(rest.substr(j));
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A read error after the file was opened is a run-time error (the file is closed first).
bool ReadLine(plat::TextFile& t, std::string& line) {
  bool got = false;
  if (plat::TextReadLine(t, line, kMaxLine, got) != plat::kDosOk) {
    plat::TextClose(t);
    plat::RunError(plat::kRunErrDiskRead);
  }
  return got;
}

enum class Lookup { Found, NoFile, NoBlock, NoKeyword };

// The shared scan of both lookups; token is the value token when found.
Lookup FindValue(std::string_view block, std::string_view keyword, std::string& token) {
  plat::TextFile t;
  if (plat::TextOpen(IniFileName(), t) != plat::kDosOk) return Lookup::NoFile;
  const std::string target = UpCased("[" + std::string(block) + "]");
  const std::string wanted = UpCased(keyword);
  std::string line;
  bool blockFound = false;
  for (bool first = true; !blockFound && ReadLine(t, line); first = false) {
    // A UTF-8 byte-order mark (from a host editor) is no part of the first line.
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    blockFound = UpCased(FirstToken(PrepareLine(line))) == target;
  }
  Lookup result = blockFound ? Lookup::NoKeyword : Lookup::NoBlock;
  while (blockFound && ReadLine(t, line)) {
    std::string_view s = PrepareLine(line);
    if (IsHeader(FirstToken(s))) break;
    std::string_view key, value;
    if (!SplitKeywordLine(s, key, value) || UpCased(key) != wanted) continue;
    // The first matching keyword ends the search, even with an empty value.
    if (!value.empty()) {
      token.assign(value);
      result = Lookup::Found;
    }
    break;
  }
  plat::TextClose(t);
  return result;
}

bool Report(Lookup r) {
  switch (r) {
    case Lookup::Found:
      return true;
    case Lookup::NoFile:
      SetKernelError(1);
      break;
    case Lookup::NoBlock:
      SetKernelError(6);
      break;
    case Lookup::NoKeyword:
      SetKernelError(5);
      break;
  }
  SetErrorPath(static_cast<ErrorCode>(KernelError), IniFileName());
  return false;
}

}  // namespace

std::string IniFileName() { return ProgramDir + AppName + ".INI"; }

// The host path is kept exactly as the system reports it: raised to upper
// case it could name another folder (/OPT/DEMO beside /opt/demo), since the
// file layer prefers an exact spelling. Case is folded only where names are
// compared.
std::string ProgramDirFromPath(std::string_view programPath) {
  std::size_t cut = programPath.size();
  while (cut > 0 && !IsSeparator(programPath[cut - 1])) cut--;
  return std::string(programPath.substr(0, cut));
}

void InitProgramDir() { ProgramDir = ProgramDirFromPath(plat::ProgramPath()); }

void GetProgramDir(std::string& out) { out = ProgramDir; }

void SetAppName(std::string_view name) { AppName.assign(name.substr(0, kMaxAppName)); }

void SetProgramDirForTests(std::string dir) { ProgramDir = std::move(dir); }

// The host layer's DOS upper case: names compare there as they do here.
bool IniParseNumber(std::string_view token, int32_t& value) {
  value = 0;
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  int base = 10;
  if (i < token.size() && token[i] == '$') {
    base = 16;
    i++;
  }
  if (i == token.size()) return false;
  // The magnitude is built in 64 bits and checked against the signed 32-bit range.
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t magnitude = 0;
  for (; i < token.size(); i++) {
    int d = base == 16 ? HexDigit(token[i])
                       : (token[i] >= '0' && token[i] <= '9' ? token[i] - '0' : -1);
    if (d < 0) return false;
    magnitude = magnitude * base + d;
    if (magnitude > limit) return false;
  }
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

bool IniGetString(std::string_view block, std::string_view keyword, std::string& value) {
  value.clear();
  std::string token;
  Lookup r = FindValue(block, keyword, token);
  if (r == Lookup::Found) value = token;
  return Report(r);
}

bool IniGetNumber(std::string_view block, std::string_view keyword, int32_t& value) {
  value = 0;
  std::string token;
  Lookup r = FindValue(block, keyword, token);
  if (r == Lookup::Found && !IniParseNumber(token, value)) r = Lookup::NoKeyword;
  return Report(r);
}

}  // namespace ombrix
