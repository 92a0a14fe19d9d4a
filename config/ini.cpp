// The INI reader of ProgramDir + AppName + ".INI". What a lookup can find
// (the first block of each name with the first line of each keyword in it) is
// kept from the last reading of the file, and read again whenever the file's
// stamp (its identity, size and times, see files.h) differs or was not
// settled, so an edit, replacement, deletion or rename of the file is seen,
// and a series of lookups reads an unchanged file once and opens it no more:
// the stamp of an unchanged file is taken from the host path it was read
// from. (A new file of the same name in another letter case beside it is not
// looked for while that path holds.) Lines are code page 437, cut to 255
// characters. A file that cannot be read to its end (a read error, a line
// longer than any text line) counts as a missing one, named by its path.
//
// While a series is open (IniSeries), the first lookup checks the file as
// above and every later one answers from that reading: the lookups of one
// start see one version of the file, even if it is saved meanwhile.
#include "config/ini.h"

#include <unordered_map>

#include "platform/dos/files.h"
#include "platform/runtime/env.h"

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

enum class LineRead { Line, End, Failed };

LineRead ReadLine(plat::TextFile& t, std::string& line) {
  bool got = false;
  if (plat::TextReadLine(t, line, kMaxLine, got) != plat::kDosOk) return LineRead::Failed;
  return got ? LineRead::Line : LineRead::End;
}

// Unreadable is reported as NoFile is, but names the file where it was found.
enum class Lookup { Found, NoFile, Unreadable, NoBlock, NoKeyword };

// A block as the last reading found it: its keyword lines, kept as read
// until the first lookup in the block indexes them (a block nobody asks for
// costs no more than its bytes), then each upper-cased keyword to its value
// token (empty when the line has none), the first line of each keyword only.
struct Block {
  std::string lines;  // after comment removal, one "\n" after each (no line holds one)
  bool indexed = false;
  std::unordered_map<std::string, std::string> keys;
};

// What the last reading of the file found: upper-cased header token to its
// block, the first block of each name only.
struct IniCache {
  bool valid = false;
  std::string path;
  std::string hostPath;  // where path led at the last opening
  plat::FileStamp stamp;
  std::unordered_map<std::string, Block> blocks;
  // The open series: its depth, and once its first lookup checked the file,
  // the path it checked and what it found (Found, NoFile or Unreadable).
  int series = 0;
  bool seriesChecked = false;
  std::string seriesPath;
  Lookup seriesFile = Lookup::NoFile;
  IniStampFeed feed = nullptr;
};
IniCache Cache;

bool TakeStamp(plat::File& f, const std::string& host, plat::FileStamp& stamp) {
  if (plat::FileGetStamp(f, stamp) != plat::kDosOk) return false;
  if (Cache.feed) Cache.feed(host, true, stamp);
  return true;
}

bool TakeHostStamp(const std::string& host, plat::FileStamp& stamp) {
  if (plat::HostFileStamp(host, stamp) != plat::kDosOk) return false;
  if (Cache.feed) Cache.feed(host, false, stamp);
  return true;
}

// Reads the whole open file into Cache.blocks, by the same rules a scan from
// the first line applies: a block runs from its header to the next header.
// False when the file could not be read to its end.
bool ReadBlocks(plat::TextFile& t) {
  Cache.blocks.clear();
  Block* current = nullptr;  // nullptr above the first header and in a repeated block
  std::string line;
  for (bool first = true;; first = false) {
    const LineRead r = ReadLine(t, line);
    if (r == LineRead::Failed) {
      Cache.blocks.clear();
      return false;
    }
    if (r == LineRead::End) return true;
    // A UTF-8 byte-order mark (from a host editor) is no part of the first line.
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    std::string_view s = PrepareLine(line);
    std::string_view token = FirstToken(s);
    if (IsHeader(token)) {
      auto [it, fresh] = Cache.blocks.try_emplace(UpCased(token));
      current = fresh ? &it->second : nullptr;
    } else if (current) {
      current->lines.append(s).push_back('\n');
    }
  }
}

void IndexBlock(Block& b) {
  std::string_view rest = b.lines;
  for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;
       rest.remove_prefix(end + 1)) {
    std::string_view key, value;
    if (SplitKeywordLine(rest.substr(0, end), key, value)) b.keys.try_emplace(UpCased(key), value);
  }
  b.lines = std::string();
  b.indexed = true;
}

// The kept file's unchanged state: its host file (as the last reading resolved
// it) still has the stamp of that reading, which was settled. The stamp names
// the file itself (device and inode), so a renamed or replaced file is read
// again, and no open is needed for a series of lookups.
bool CacheStillValid(const std::string& path) {
  if (!Cache.valid || !Cache.stamp.settled || Cache.path != path || Cache.hostPath.empty())
    return false;
  plat::FileStamp now;
  return TakeHostStamp(Cache.hostPath, now) && Cache.stamp.SameState(now);
}

// Brings the kept reading up to the file at path: Found (Cache.blocks hold
// it), NoFile or Unreadable (Cache.hostPath names the file then).
Lookup Refresh(const std::string& path) {
  if (CacheStillValid(path)) return Lookup::Found;
  const std::string host = plat::HostPath(path);
  plat::TextFile t;
  if (plat::TextOpen(path, t) != plat::kDosOk) {
    Cache.valid = false;
    return Lookup::NoFile;
  }
  plat::FileStamp stamp;
  const bool stamped = TakeStamp(t.file, host, stamp);
  Lookup r = Lookup::Found;
  if (!(stamped && Cache.valid && Cache.stamp.settled && Cache.path == path &&
        Cache.stamp.SameState(stamp))) {
    Cache.valid = false;
    if (ReadBlocks(t)) {
      Cache.valid = stamped;
      Cache.path = path;
      Cache.stamp = stamp;
    } else {
      r = Lookup::Unreadable;
    }
  }
  Cache.hostPath = host;
  plat::TextClose(t);
  return r;
}

// The shared look-up of both operations; token is the value token when found.
Lookup FindValue(std::string_view block, std::string_view keyword, std::string& token) {
  const std::string path = IniFileName();
  Lookup file;
  if (Cache.series > 0 && Cache.seriesChecked && Cache.seriesPath == path) {
    file = Cache.seriesFile;
  } else {
    file = Refresh(path);
    if (Cache.series > 0) {
      Cache.seriesChecked = true;
      Cache.seriesPath = path;
      Cache.seriesFile = file;
    }
  }
  if (file != Lookup::Found) return file;
  // A header token that matches is always "[" ... "]": the target's form.
  const auto b = Cache.blocks.find(UpCased("[" + std::string(block) + "]"));
  if (b == Cache.blocks.end()) return Lookup::NoBlock;
  if (!b->second.indexed) IndexBlock(b->second);
  const auto k = b->second.keys.find(UpCased(keyword));
  // The first matching keyword ends the search, even with an empty value.
  if (k == b->second.keys.end() || k->second.empty()) return Lookup::NoKeyword;
  token = k->second;
  return Lookup::Found;
}

bool Report(Lookup r) {
  switch (r) {
    case Lookup::Found:
      return true;
    case Lookup::NoFile:
    case Lookup::Unreadable:
      SetKernelError(1);
      break;
    case Lookup::NoBlock:
      SetKernelError(6);
      break;
    case Lookup::NoKeyword:
      SetKernelError(5);
      break;
  }
  // A file that was found is where its reading resolved it (checked by its
  // stamp in this lookup, or in the series' first); a missing one is
  // resolved as far as it goes.
  const auto code = static_cast<ErrorCode>(KernelError);
  if (r != Lookup::NoFile && !Cache.hostPath.empty())
    SetErrorHostPath(code, Cache.hostPath);
  else
    SetErrorPath(code, IniFileName());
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

IniSeries::IniSeries() {
  if (Cache.series++ == 0) Cache.seriesChecked = false;
}
IniSeries::~IniSeries() { --Cache.series; }

void SetIniStampFeedForTests(IniStampFeed feed) { Cache.feed = feed; }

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
