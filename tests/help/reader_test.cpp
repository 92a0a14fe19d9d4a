// The help file reader on real files in a temporary program directory:
// selecting files, finding topics, the rows a topic window shows, the topic
// names the keyword list gets, and that no path leaves a file open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/ini.h"
#include "help/help.h"
#include "tests/support/test_support.h"

using namespace ombrix;

namespace {

class HelpReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramDirForTests(dir.path() + "/");
    Help.CurrentHelpFile.Clear();
    baseFds = testsupport::OpenDescriptors();
  }
  void TearDown() override {
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(testsupport::OpenDescriptors(), baseFds) << "a help file was left open";
  }
  void Write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(testsupport::WriteFile(dir / name, text));
  }
  // Selects HELP.HLP with this text.
  void Use(const std::string& text) {
    Write("HELP.HLP", text);
    ASSERT_TRUE(SelectHelpFile("HELP"));
  }
  // The rows a topic window writes: every ReadHelpLine up to and with the one at the end.
  std::vector<std::string> Rows(const std::string& topic) {
    std::vector<std::string> rows;
    if (!FindHelpTopic(topic)) return rows;
    EXPECT_TRUE(Help.HelpFile.file.IsOpen());
    HelpShownLine line;
    bool atEnd = false;
    do {
      ReadHelpLine(line, atEnd);
      rows.emplace_back(line.view());
    } while (!atEnd && rows.size() < 1000);
    EXPECT_FALSE(Help.HelpFile.file.IsOpen());
    return rows;
  }
  std::vector<std::string> Topics() {
    std::vector<std::string> names;
    HelpListEntry name;
    bool done = false;
    FirstHelpTopic(name, done);
    while (!done && names.size() < 1000) {
      names.emplace_back(name.view());
      NextHelpTopic(name, done);
    }
    EXPECT_TRUE(name.empty());
    EXPECT_FALSE(Help.HelpFile.file.IsOpen());
    return names;
  }
  bool IsOpen() const { return Help.HelpFile.file.IsOpen(); }

  testsupport::TempDir dir;
  int baseFds = 0;
};

TEST_F(HelpReaderTest, SelectHelpFileSetsTheNameOnlyWhenTheFileOpens) {
  Write("ONLINE.HLP", "[A]\r\n");
  EXPECT_TRUE(SelectHelpFile("online"));  // found without regard to case
  EXPECT_EQ(Help.CurrentHelpFile, "online");
  EXPECT_FALSE(IsOpen());

  EXPECT_FALSE(SelectHelpFile("missing"));
  EXPECT_TRUE(Help.CurrentHelpFile.empty());

  ASSERT_EQ(::mkdir((dir / "FOLDER.HLP").c_str(), 0755), 0);
  EXPECT_FALSE(SelectHelpFile("FOLDER"));
  EXPECT_TRUE(Help.CurrentHelpFile.empty());

  const std::string longName(31, 'N');
  Write(longName + ".HLP", "");
  EXPECT_TRUE(SelectHelpFile(longName + "XYZ"));  // cut to 31 before ".HLP" is added
  EXPECT_EQ(Help.CurrentHelpFile, longName);
}

// A FIFO or a device in a help file's place is no help file, as a missing
// one, found at once.
TEST_F(HelpReaderTest, AFifoOrADeviceIsNoHelpFile) {
  for (const auto& kind : testsupport::kSpecialFiles) {
    ASSERT_TRUE(testsupport::MakeSpecialFile(dir / "ONLINE.HLP", kind));
    const testsupport::ChildResult r = testsupport::RunChildWithin(
        5, [] { std::printf("%d %d", SelectHelpFile("ONLINE"), Help.HelpFile.file.IsOpen()); });
    EXPECT_TRUE(r.exited) << kind.what << ": did not end (signal " << r.code << ")";
    EXPECT_EQ(r.out, "0 0") << kind.what;
  }
}

TEST_F(HelpReaderTest, NothingIsFoundWithoutACurrentFile) {
  EXPECT_FALSE(SelectHelpFile("missing"));
  EXPECT_FALSE(FindHelpTopic("A"));
  EXPECT_TRUE(Topics().empty());
}

TEST_F(HelpReaderTest, FindHelpTopicMatchesTheWholeLineExactly) {
  Use("[Intro] text before the first topic\r\n[Datei]\r\nd\r\n[Trail] \r\nt\r\n"
      " [Lead]\r\n[lower]\r\n[Zwei Worte]\r\nz\r\n[]\r\ne\r\n");
  struct Case {
    const char* topic;
    bool found;
  } cases[] = {
      {"Datei", true},  {"datei", false},     {"Trail", false}, {"Trail] ", false}, {"Lead", false},
      {"Intro", false}, {"Zwei Worte", true}, {"", true},       {"Fehlt", false},   {"Date", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindHelpTopic(c.topic), c.found) << c.topic;
    EXPECT_EQ(IsOpen(), c.found) << c.topic;
    CloseHelpFile();
  }
}

TEST_F(HelpReaderTest, TopicRowsEndWithAnEmptyRowAtTheNextTopicOrABlankAtTheEnd) {
  const std::string wide(70, 'w');
  Use("before\r\n[Mitte]\r\neins\r\n\r\nzwei\r\n[Zweites]\r\n" + wide +
      "\r\nLF only\nCR\rinside\r\n[Letztes]\r\nx\r\ny\r\n");
  struct Case {
    const char* topic;
    std::vector<std::string> rows;
  } cases[] = {
      {"Mitte", {"eins", "", "zwei", ""}},  // an empty line inside the topic is a row
      {"Zweites", {wide.substr(0, 60), "LF only", "CR\rinside", ""}},
      {"Letztes", {"x", "y", " "}},  // the last topic: all its lines and one blank row
  };
  for (const Case& c : cases) EXPECT_EQ(Rows(c.topic), c.rows) << c.topic;
}

TEST_F(HelpReaderTest, TheLastLineOfAFileNeedsNoLineEnd) {
  Use("[A]\r\nerste\r\nletzte");
  EXPECT_EQ(Rows("A"), (std::vector<std::string>{"erste", "letzte", " "}));
  Use("[A]");
  EXPECT_EQ(Rows("A"), (std::vector<std::string>{" "}));
  Use("[A]\r\n[B]");
  EXPECT_EQ(Rows("A"), (std::vector<std::string>{""}));
  EXPECT_EQ(Rows("B"), (std::vector<std::string>{" "}));
}

TEST_F(HelpReaderTest, LongLinesAreCutWhereTheyAreSearchedAndShown) {
  // A topic line is compared by its first 255 characters; a long text line
  // shows its first 60 and the rest of it is never taken for a topic line.
  const std::string name(253, 'n');
  Use("[" + name + "]tail beyond 255\r\n" + std::string(100, 'a') + "[B]\r\n[B]\r\n");
  EXPECT_EQ(Rows(name), (std::vector<std::string>{std::string(60, 'a'), ""}));
  EXPECT_EQ(Rows("B"), (std::vector<std::string>{" "}));
}

TEST_F(HelpReaderTest, ReadHelpLineWithoutAnOpenFileIsAtTheEnd) {
  HelpShownLine line = "x";
  bool atEnd = false;
  ReadHelpLine(line, atEnd);
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(line, " ");
}

TEST_F(HelpReaderTest, TopicNamesAreListedAfterTheBracketCutTo31) {
  const std::string name35 = "Ein Thema mit fuenfunddreissig Zei";  // 34 + "c" below
  ASSERT_EQ((name35 + "c").size(), 35u);
  Use("text\r\n[Beispiel]\r\nb\r\n[Trail] \r\n  [Indented]\r\n[" + name35 +
      "c]\r\n[Offen\r\n[]\r\n[" + std::string(29, 'x') + "]]\r\n[" + std::string(300, 'y') +
      "\r\n");
  EXPECT_EQ(Topics(), (std::vector<std::string>{
                          "Beispiel",
                          "Trail] ",  // kept with the bracket and the space
                          name35.substr(0, 31),
                          "Offen",
                          "",
                          std::string(29, 'x') + "]",  // only the one last "]" goes
                          std::string(31, 'y'),
                      }));
  // A listed name cut to 31 does not find its topic.
  EXPECT_FALSE(FindHelpTopic(name35.substr(0, 31)));
  EXPECT_FALSE(FindHelpTopic("Trail] "));
}

TEST_F(HelpReaderTest, FilesWithoutTopicsListNothing) {
  for (const std::string& text : {std::string(), std::string("no topics\r\n at all"),
                                  std::string("\x1A[A]\r\n"), std::string(5000, '\0')}) {
    Use(text);
    EXPECT_TRUE(Topics().empty());
    EXPECT_FALSE(FindHelpTopic("A"));
    EXPECT_FALSE(IsOpen());
  }
}

TEST_F(HelpReaderTest, ANewReadClosesAReaderLeftHalfway) {
  Use("[A]\r\na\r\n[B]\r\nb\r\n");
  ASSERT_TRUE(FindHelpTopic("A"));
  const int withOne = testsupport::OpenDescriptors();
  ASSERT_TRUE(FindHelpTopic("B"));
  EXPECT_EQ(testsupport::OpenDescriptors(), withOne);
  HelpListEntry name;
  bool done = true;
  FirstHelpTopic(name, done);
  EXPECT_FALSE(done);
  EXPECT_EQ(testsupport::OpenDescriptors(), withOne);
  EXPECT_TRUE(SelectHelpFile("HELP"));
  EXPECT_FALSE(IsOpen());
}

// A file long enough that the reader must go back to the disk after the first topic.
std::string TwoTopicsFarApart() {
  std::string text = "[A]\r\n";
  for (int i = 0; i < 200; i++) text += "filler line\r\n";
  return text + "[B]\r\n";
}

TEST_F(HelpReaderTest, AReadErrorEndsTheTopicList) {
  Use(TwoTopicsFarApart());
  HelpListEntry name;
  bool done = true;
  FirstHelpTopic(name, done);
  ASSERT_FALSE(done);
  ::close(Help.HelpFile.file.fd);  // the next read fails
  NextHelpTopic(name, done);
  EXPECT_TRUE(done);
  EXPECT_TRUE(name.empty());
  EXPECT_FALSE(IsOpen());
}

// Help that cannot be read is help that is missing from there on: a line
// longer than any text line, or a failed read, ends the search, the topic and
// the list there; the program goes on (in a child, so that a stop shows).
TEST_F(HelpReaderTest, HelpThatCannotBeReadIsMissingFromThereOn) {
  Use("[A]\r\nfirst\r\n" + std::string(70000, 'x') + "\r\nnever\r\n[B]\r\nb\r\n");
  auto child = testsupport::RunChild([&] {
    std::string out;
    for (const std::string& row : Rows("A")) out += row + "|";
    out += FindHelpTopic("B") ? "B found;" : "B missing;";
    for (const std::string& name : Topics()) out += name + "|";
    Use(TwoTopicsFarApart());
    if (FindHelpTopic("A")) {
      ::close(Help.HelpFile.file.fd);  // the next read of the disk fails
      HelpShownLine line;
      bool atEnd = false;
      int rows = 0;
      while (!atEnd && rows < 300) {
        ReadHelpLine(line, atEnd);
        ++rows;
      }
      out +=
          ";" + std::string(line.view()) + "|" + std::to_string(atEnd) + std::to_string(IsOpen());
    }
    std::printf("%s", out.c_str());
    std::fflush(stdout);
    std::_Exit(0);
  });
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.code, 0);
  EXPECT_EQ(child.out, "first| |B missing;A|; |10") << child.out;
}

TEST(StripHotkeyMarks, RemovesEveryAmpersand) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"&Datei", "Datei"}, {"&F&1=Hilfe", "F1=Hilfe"},
               {"&&", ""},          {"", ""},
               {"Ende &", "Ende "}, {"ohne", "ohne"}};
  for (const Case& c : cases) {
    BoundedString<64> s = c.in;
    StripHotkeyMarks(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

}  // namespace

namespace {

// A shown line in rows of the window's columns: at the last blank within
// them (the blanks there dropped), else cut at the width.
TEST(HelpRows, NextHelpRowWrapsAtTheLastBlank) {
  const struct {
    const char* line;
    std::size_t width;
    std::vector<std::string> rows;
  } cases[] = {
      {"", 5, {""}},
      {"abc", 5, {"abc"}},
      {"abcde", 5, {"abcde"}},
      {"ab cd ef", 5, {"ab cd", "ef"}},
      {"abcde fg", 5, {"abcde", "fg"}},
      {"ab   cdefg", 5, {"ab", "cdefg"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"   abcdefg", 5, {"   ab", "cdefg"}},
      {"a b c", 0, {"a b c"}},
  };
  for (const auto& c : cases) {
    std::string_view rest = c.line;
    std::vector<std::string> rows;
    do rows.emplace_back(ombrix::NextHelpRow(rest, c.width));
    while (!rest.empty() && rows.size() < 10);
    EXPECT_EQ(rows, c.rows) << "\"" << c.line << "\" in " << c.width;
  }
}

}  // namespace
