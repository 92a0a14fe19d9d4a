// Fuzz target: the help file reader. The input is the help file; its topics
// are listed as the keyword dialog lists them, and each listed topic (and one
// named by the input's first line) is looked up and read as a topic window
// reads it. The reader must keep its limits and leave no file open.
#include <cstdint>
#include <string_view>

#include "fuzz_common.h"
#include "help/help.h"

namespace {

constexpr int kMaxTopicsRead = 64;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Reads a found topic to its end as a topic window does.
void ReadTopic(std::size_t inputSize) {
  HelpShownLine line;
  bool atEnd = false;
  std::size_t rows = 0;
  do {
    ReadHelpLine(line, atEnd);
    Check(line.size() <= kHelpShownMax);
    Check(!atEnd || line == "" || line == " ");
    Check(atEnd || line.empty() || line[0] != '[');
    rows++;
    Check(rows <= inputSize + 1);  // one line a row at most, plus the blank at the end
  } while (!atEnd);
  Check(!Help.HelpFile.file.IsOpen());
}

void Show(std::string_view topic, std::size_t inputSize) {
  if (FindHelpTopic(topic)) {
    Check(Help.HelpFile.file.IsOpen());
    ReadTopic(inputSize);
  }
  Check(!Help.HelpFile.file.IsOpen());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::MakeDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Write("FUZZ.HLP", data, size);
  Check(SelectHelpFile("FUZZ"));
  Check(!Help.HelpFile.file.IsOpen());

  // The keyword list; names are kept in the corpus's small bounds.
  HelpListEntry names[kMaxTopicsRead];
  int count = 0;
  HelpListEntry name;
  bool done = false;
  FirstHelpTopic(name, done);
  while (!done) {
    Check(name.size() <= kHelpNameMax);
    if (count < kMaxTopicsRead) names[count++] = name;
    NextHelpTopic(name, done);
  }
  Check(name.empty());
  Check(!Help.HelpFile.file.IsOpen());

  for (int i = 0; i < count; i++) Show(names[i], size);

  // A topic named by the first line's text after "[", as far as a "]".
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t close = text.find(']');
  if (!text.empty() && text[0] == '[' && close != std::string_view::npos)
    Show(text.substr(1, close - 1), size);

  // A reader left in the middle is closed by the next one.
  if (count > 0 && FindHelpTopic(names[0])) {
    FirstHelpTopic(name, done);
    CloseHelpFile();
  }
  Check(!Help.HelpFile.file.IsOpen());
  return 0;
}
