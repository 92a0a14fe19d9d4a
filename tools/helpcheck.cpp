// helpcheck: checks an application's help files against what its windows
// show and what its menu and dialogs ask for.
//
// The files are told apart by their names: ONLINE.HLP (any letter case) is
// the context help, shown for a menu entry (F1 in a pull-down: the topic of
// its label without "&") and for a dialog (F1: its SetHelpTopic); any other
// .HLP is a keyword file, whose topics the keyword dialog lists; a .mnu is
// the menu source (a .rsc the compiled menu); anything else is a program
// source searched for SetHelpTopic("...") and OnlineHelp("..."), which ask
// ONLINE.HLP for a topic too. It names, one line each,
//   - lines the window cuts (more than 60 characters) and words it cuts
//     (longer than the window's row), topics longer than the window,
//   - topics of ONLINE.HLP that no menu entry, dialog or OnlineHelp reaches,
//   - menu entries, dialogs and OnlineHelp calls whose topic ONLINE.HLP lacks,
//   - keyword topics the keyword dialog lists but cannot show.
// Exit code: 0 when all fits, 1 with findings, 2 when a file cannot be read.
// Help files are code page 437; one that is valid UTF-8 is read as UTF-8.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "help/help.h"
#include "platform/dos/console.h"
#include "tools/rscsource.h"

namespace {

using namespace std::string_literals;

struct Topic {
  std::string name;  // code page 437
  int line = 0;      // of its "[" line
  std::vector<std::string> text;
  int firstTextLine = 0;
};

struct HelpFileRead {
  std::string path;
  bool online = false;
  std::vector<Topic> topics;
};

struct Asked {  // a topic a menu entry or a dialog shows
  std::string topic;
  std::string where;  // "app.mnu: entry "&Name..."" or "main.cpp:25: dialog"
};

int findings = 0;

void Finding(const std::string& text) {
  std::printf("%s\n", plat::Cp437ToUtf8(text).c_str());
  ++findings;
}

void Usage(FILE* out) {
  std::fputs(
      "Usage: helpcheck FILE...\n"
      "       helpcheck --help\n"
      "\n"
      "Checks an application's help files: ONLINE.HLP (the context help, any\n"
      "letter case), its keyword file (any other .HLP), with its menu source\n"
      "(.mnu, or the compiled .rsc) and its program sources (searched for\n"
      "SetHelpTopic(\"...\") and OnlineHelp(\"...\")). Names lines and topics\n"
      "the topic windows cut (60 characters a line; ONLINE.HLP's window 38\n"
      "columns, a longer line wrapped, and 11 rows; the keyword topic window 60\n"
      "columns and 15 rows), topics of ONLINE.HLP that no menu entry, dialog or\n"
      "OnlineHelp call reaches, menu entries, dialogs and OnlineHelp calls whose\n"
      "topic ONLINE.HLP lacks, and keyword topics the keyword dialog lists but\n"
      "cannot show. Exit code 0: all fits; 1: findings;\n"
      "2: a file cannot be read.\n"
      "\n"
      "Example: helpcheck ONLINE.HLP APP.HLP app.mnu main.cpp\n",
      out);
}

bool ReadWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && Upper(s.substr(s.size() - tail.size())) == tail;
}

bool IsUtf8WithLetters(std::string_view text) {
  bool any = false;
  for (std::size_t i = 0; i < text.size();) {
    const bool high = static_cast<unsigned char>(text[i]) >= 0x80;
    char32_t cp;
    if (!plat::DecodeUtf8(text, i, cp)) return false;
    any = any || high;
  }
  return any;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

// Reads the topics as the reader does: a line that begins with "[" starts
// one; what a window could never show is named here already.
HelpFileRead ReadHelp(const std::string& path, const std::string& bytes) {
  HelpFileRead h;
  h.path = path;
  h.online = Upper(BaseName(path)) == "ONLINE.HLP";
  const std::string text = IsUtf8WithLetters(bytes) ? plat::Utf8ToCp437(bytes) : bytes;
  const std::vector<std::string> lines = SplitLines(text);
  Topic* current = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int no = static_cast<int>(i + 1);
    const std::string at = path + ":" + std::to_string(no) + ": ";
    if (!line.empty() && line[0] == '[') {
      h.topics.push_back(Topic{});
      current = &h.topics.back();
      current->line = no;
      current->firstTextLine = no + 1;
      if (line.size() < 2 || line.back() != ']') {
        Finding(at + "\"" + line +
                "\" is no topic line \"[name]\" (something after the \"]\"): no topic of that "
                "name is ever found" +
                (h.online ? "" : ", though the keyword dialog lists it"));
        current->name.clear();
        continue;
      }
      current->name = line.substr(1, line.size() - 2);
      if (!h.online && current->name.size() > ombrix::kHelpNameMax)
        Finding(at + "topic [" + current->name + "]: " + std::to_string(current->name.size()) +
                " characters; the keyword dialog lists it cut to " +
                std::to_string(ombrix::kHelpNameMax) + " and cannot show it");
      continue;
    }
    if (current == nullptr) continue;  // before the first topic: never shown
    if (line.size() > ombrix::kHelpShownMax)
      Finding(at + std::to_string(line.size()) + " characters; a topic window shows " +
              std::to_string(ombrix::kHelpShownMax) + " of a line, the rest is cut");
    current->text.push_back(line.substr(0, ombrix::kHelpShownMax));
  }
  return h;
}

// The rows a topic takes in its window, its empty rows at the end left out;
// a word longer than a row is named.
void CheckTopicRows(const HelpFileRead& h, const Topic& t) {
  const size_t columns = h.online ? ombrix::kOnlineTopicColumns : ombrix::kKeywordTopicColumns;
  const size_t rows = h.online ? ombrix::kOnlineTopicRows : ombrix::kKeywordTopicRows;
  size_t used = 0, lastFilled = 0;
  for (size_t i = 0; i < t.text.size(); ++i) {
    std::string_view rest = t.text[i];
    do {
      // Cut inside a word: no blank within the row and the one after it,
      // but for blanks at its start (NextHelpRow's rule).
      const size_t blank = rest.size() > columns ? rest.substr(0, columns + 1).find_last_of(' ')
                                                 : std::string_view::npos;
      const bool split = rest.size() > columns &&
                         (blank == std::string_view::npos ||
                          rest.substr(0, blank).find_first_not_of(' ') == std::string_view::npos);
      const std::string_view row = ombrix::NextHelpRow(rest, columns);
      if (split)
        Finding(h.path + ":" + std::to_string(t.firstTextLine + static_cast<int>(i)) +
                ": a word longer than the window's " + std::to_string(columns) +
                " columns is split");
      ++used;
      if (row.find_first_not_of(' ') != std::string_view::npos) lastFilled = used;
    } while (!rest.empty());
  }
  if (lastFilled > rows)
    Finding(h.path + ":" + std::to_string(t.line) + ": topic [" + t.name + "]: " +
            std::to_string(lastFilled) + " rows" + (h.online ? " (long lines wrapped)" : "") +
            ", the window shows " + std::to_string(rows));
}

// The topics the menu's entries show: F1 in a pull-down asks for the label
// of the first entry with the highlighted entry's command, without "&".
bool ReadMenu(const std::string& path, const std::string& bytes, std::vector<Asked>& asked,
              std::string& stem) {
  std::vector<mkrsc::Record> records;
  std::string error;
  const bool ok = EndsWith(path, ".RSC") ? mkrsc::ReadRsc(bytes, records, error)
                                         : mkrsc::ParseSource(bytes, path, records, error);
  if (!ok) {
    std::fprintf(stderr, "helpcheck: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  stem = BaseName(path);
  stem.erase(std::min(stem.find_last_of('.'), stem.size()));
  std::map<uint16_t, std::string> first;
  for (const mkrsc::Record& r : records) {
    if (r.flags == ombrix::kMenuTitleFlags || (r.flags & ombrix::kMenuSeparator) != 0) continue;
    first.emplace(r.command, r.label);
    std::string topic = first[r.command];
    std::erase(topic, '&');
    asked.push_back({topic, path + ": entry \"" + r.label + "\""});
  }
  return true;
}

// One C++ string literal at s[i] (i past it afterwards), its escapes
// decoded; u8 literals converted to code page 437. False when none stands there.
bool ReadLiteral(const std::string& s, size_t& i, std::string& out) {
  bool utf8 = false;
  if (s.compare(i, 3, "u8\"") == 0) {
    utf8 = true;
    i += 2;
  }
  if (i >= s.size() || s[i] != '"') return false;
  ++i;
  out.clear();
  while (i < s.size() && s[i] != '"' && s[i] != '\n') {
    char c = s[i++];
    if (c == '\\' && i < s.size()) {
      c = s[i++];
      if (c >= '0' && c <= '7') {
        int v = c - '0';
        for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k)
          v = v * 8 + (s[i++] - '0');
        c = static_cast<char>(v);
      } else if (c == 'x') {
        int v = 0;
        for (; i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])); ++i)
          v = v * 16 + (std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0'
                                                                       : (s[i] | 0x20) - 'a' + 10);
        c = static_cast<char>(v);
      } else if (c == 'n') {
        c = '\n';
      } else if (c == 't') {
        c = '\t';
      }
    }
    out.push_back(c);
  }
  if (i >= s.size() || s[i] != '"') return false;
  ++i;
  if (utf8) out = plat::Utf8ToCp437(out);
  return true;
}

// The calls of a source that ask ONLINE.HLP for a topic, a dialog's
// SetHelpTopic and OnlineHelp; comments and other literals skipped.
void ReadSource(const std::string& path, const std::string& s, std::vector<Asked>& asked) {
  struct Call {
    std::string name, asker;
  };
  static const Call kCalls[] = {{"SetHelpTopic", "dialog"}, {"OnlineHelp", "OnlineHelp"}};
  int line = 1;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    const Call* call = nullptr;
    if (i == 0 || !(std::isalnum(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '_'))
      for (const Call& k : kCalls)
        if (s.compare(i, k.name.size(), k.name) == 0) call = &k;
    if (c == '\n') {
      ++line;
      ++i;
    } else if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (s.compare(i, 2, "/*") == 0) {
      const size_t end = s.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? s.size() : end + 2;
      line += static_cast<int>(std::count(s.begin() + static_cast<std::ptrdiff_t>(i),
                                          s.begin() + static_cast<std::ptrdiff_t>(stop), '\n'));
      i = stop;
    } else if (c == '"' || c == '\'') {
      for (++i; i < s.size() && s[i] != c && s[i] != '\n'; ++i)
        if (s[i] == '\\') ++i;
      ++i;
    } else if (call != nullptr) {
      i += call->name.size();
      size_t j = i;
      while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
      if (j >= s.size() || s[j] != '(') continue;  // a declaration or a mention
      ++j;
      while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
      std::string topic;
      const std::string where = path + ":" + std::to_string(line) + ": " + call->asker;
      if (ReadLiteral(s, j, topic)) {
        asked.push_back({topic, where});
        i = j;
      } else {
        std::printf("%s:%d: %s without a string literal: not checked\n", path.c_str(), line,
                    call->name.c_str());
      }
    } else {
      ++i;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    Usage(stdout);
    return 0;
  }
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  std::vector<HelpFileRead> help;
  std::vector<Asked> asked;
  std::string menuStem;
  bool menuGiven = false, sourcesGiven = false;
  for (int a = 1; a < argc; ++a) {
    const std::string path = argv[a];
    std::string bytes;
    if (!ReadWhole(path, bytes)) {
      std::fprintf(stderr, "helpcheck: cannot read %s\n", path.c_str());
      return 2;
    }
    if (EndsWith(path, ".HLP")) {
      help.push_back(ReadHelp(path, bytes));
    } else if (EndsWith(path, ".MNU") || EndsWith(path, ".RSC")) {
      if (!ReadMenu(path, bytes, asked, menuStem)) return 2;
      menuGiven = true;
    } else {
      ReadSource(path, bytes, asked);
      sourcesGiven = true;
    }
  }
  const HelpFileRead* online = nullptr;
  for (const HelpFileRead& h : help) {
    for (const Topic& t : h.topics) CheckTopicRows(h, t);
    if (h.online) online = &h;
    // The keyword dialog reads AppName.HLP: the first 12 characters of the
    // name the menu file carries.
    if (!h.online && menuGiven) {
      const std::string stem = BaseName(h.path).substr(0, BaseName(h.path).size() - 4);
      if (Upper(stem) != Upper(menuStem.substr(0, 12)))
        Finding(h.path + ": the keyword dialog reads " + menuStem.substr(0, 12) +
                ".HLP (the program's name, as its menu " + menuStem + " has it)");
    }
  }
  if (online != nullptr && (menuGiven || sourcesGiven)) {
    for (const Topic& t : online->topics) {
      if (t.name.empty()) continue;
      const bool reached = std::any_of(asked.begin(), asked.end(),
                                       [&](const Asked& q) { return q.topic == t.name; });
      if (!reached)
        Finding(online->path + ":" + std::to_string(t.line) + ": topic [" + t.name +
                "]: no menu entry, dialog or OnlineHelp call shows it");
    }
    for (const Asked& q : asked) {
      const bool found = std::any_of(online->topics.begin(), online->topics.end(),
                                     [&](const Topic& t) { return t.name == q.topic; });
      if (!found) Finding(q.where + ": its topic [" + q.topic + "] is not in " + online->path);
    }
  } else if (online == nullptr && !asked.empty()) {
    std::printf("no ONLINE.HLP given: the topics of menu entries and dialogs are not checked\n");
  }
  return findings == 0 ? 0 : 1;
}
