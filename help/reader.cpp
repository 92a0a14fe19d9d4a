// The help file reader: selecting a help file, finding a topic and reading
// its lines, and enumerating the topic names for the keyword list.
//
// All reading goes through Help.HelpFile, and every path that opens it either
// closes it before returning or hands it on to the next call of the same
// reader (ReadHelpLine after FindHelpTopic, NextHelpTopic after
// FirstHelpTopic), which closes it at the end. Opening always closes a file a
// reader was left in the middle of. A file that cannot be read (a read error,
// a line longer than any text line) is help that is missing from there on: a
// topic not found, a topic or a list that ends there; the program goes on.
#include <string>

#include "config/ini.h"
#include "help/help.h"

namespace ombrix {

HelpState Help;

namespace {

using HelpLine = BoundedString<kHelpLineMax>;

// The line the platform reads into; its room is made once, so reading a line
// never allocates.
std::string& LineBuffer() {
  static std::string line = [] {
    std::string s;
    s.reserve(kHelpLineMax);
    return s;
  }();
  return line;
}

bool OpenHelpFile(std::string_view name) {
  CloseHelpFile();
  std::string path = ProgramDir;
  path.append(name).append(".HLP");
  return plat::TextOpen(path, Help.HelpFile) == plat::kDosOk;
}

enum class ReadResult : uint8_t { Line, End, Error };

// Reads the next line of HelpFile, cut to maxLen (the rest of it skipped).
ReadResult ReadLine(std::size_t maxLen, std::string_view& line) {
  std::string& buf = LineBuffer();
  bool got = false;
  if (plat::TextReadLine(Help.HelpFile, buf, maxLen, got) != plat::kDosOk) return ReadResult::Error;
  line = buf;
  return got ? ReadResult::Line : ReadResult::End;
}

// Reads on to the next topic line; its name (after "[", at most 31
// characters, without a closing "]") goes to name. False at the end of the
// file or at a read error; HelpFile is closed then.
bool ScanToTopic(HelpListEntry& name) {
  std::string_view line;
  for (;;) {
    ReadResult r = ReadLine(kHelpLineMax, line);
    if (r != ReadResult::Line) break;
    if (!line.empty() && line[0] == '[') {
      std::string_view cut = line.substr(1, kHelpNameMax);
      if (!cut.empty() && cut.back() == ']') cut.remove_suffix(1);
      name = cut;
      return true;
    }
  }
  CloseHelpFile();
  return false;
}

}  // namespace

void CloseHelpFile() {
  if (Help.HelpFile.file.IsOpen()) plat::TextClose(Help.HelpFile);
}

bool SelectHelpFile(std::string_view name) {
  HelpName base = name;
  if (!OpenHelpFile(base)) {
    Help.CurrentHelpFile.Clear();
    return false;
  }
  CloseHelpFile();
  Help.CurrentHelpFile = base;
  return true;
}

bool FindHelpTopic(std::string_view topic) {
  HelpLine wanted = "[";
  wanted.Append(topic);
  wanted.Append("]");
  if (!OpenHelpFile(Help.CurrentHelpFile)) return false;
  std::string_view line;
  for (;;) {
    ReadResult r = ReadLine(kHelpLineMax, line);
    if (r != ReadResult::Line) break;
    if (line == wanted.view()) return true;
  }
  CloseHelpFile();
  return false;
}

void ReadHelpLine(HelpShownLine& line, bool& atEnd) {
  atEnd = false;
  line = " ";
  std::string_view text;
  // A read error ends the topic as the end of the file does.
  ReadResult r = Help.HelpFile.file.IsOpen() ? ReadLine(kHelpShownMax, text) : ReadResult::End;
  if (r == ReadResult::Line) {
    if (text.empty() || text[0] != '[') {
      line = text;
      return;
    }
    line.Clear();  // the next topic begins
  }
  atEnd = true;
  CloseHelpFile();
}

std::string_view NextHelpRow(std::string_view& rest, std::size_t width) {
  if (width == 0 || rest.size() <= width) {
    const std::string_view row = rest;
    rest = {};
    return row;
  }
  std::size_t cut = rest.substr(0, width + 1).find_last_of(' ');
  std::size_t end = cut;
  while (end != std::string_view::npos && end > 0 && rest[end - 1] == ' ') --end;
  if (cut == std::string_view::npos || end == 0) {
    cut = end = width;  // one word longer than the row
  }
  const std::string_view row = rest.substr(0, end);
  rest.remove_prefix(cut);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return row;
}

void FirstHelpTopic(HelpListEntry& name, bool& done) {
  name.Clear();
  done = true;
  if (!OpenHelpFile(Help.CurrentHelpFile)) return;
  done = !ScanToTopic(name);
}

void NextHelpTopic(HelpListEntry& name, bool& done) {
  name.Clear();
  done = true;
  if (!Help.HelpFile.file.IsOpen()) return;
  done = !ScanToTopic(name);
}

}  // namespace ombrix
