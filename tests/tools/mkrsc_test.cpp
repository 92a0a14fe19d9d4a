// mkrsc: the source reader with its hot-key rules and refusals, the .rsc
// writer and reader, round trips in both directions, the loader on mkrsc's
// output, and the program itself.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "menus/resource.h"
#include "tests/menus/menu_files.h"
#include "tests/support/toolkit_fixture.h"
#include "tools/rscsource.h"

namespace {

using mkrsc::Record;
using namespace menutest;

// Uses EXPECT because the ASSERT macros need a function that returns void. After a failed parse
// the caller still gets whatever is in out, so a caller that indexes the result relies on its
// source being valid.
std::vector<Record> Parse(const std::string& text) {
  std::vector<Record> out;
  std::string error;
  EXPECT_TRUE(mkrsc::ParseSource(text, "src.txt", out, error)) << error;
  return out;
}

// Canonical source (as PrintSource writes it) with every kind of statement.
const char kSource[] =
    "title \"&Datei\"\n"
    "  entry \"&Neu\" 100\n"
    "  entry \"\xC3\xB6&ffnen...\" 101 checked\n"
    "  separator\n"
    "  entry \"&Drucken\" 102 disabled\n"
    "  entry \"Be&enden\" 65535 key=X separator disabled checked bits=0x01\n"
    "title \"Extras\"\n"
    "  entry \"&\xC3\xA4ndern \\\"A\\\\B\\\"\" 0 key=none\n"
    "  entry \"ohne\" 7 key=\xC3\x96\n"
    "  entry \"roh\\x01\\x7F\" 8 key=0x61 bits=0x3C\n"
    "title \"&Ziel\" key=Q\n";

// The expected records read as state byte, hot key, command, label. "Be&enden" joins all its
// states: separator 0x02, disabled 0x40, checked 0x80 and bits 0x01 make 0xC3, and key=X replaces
// the E after its mark. key=none leaves 0 although the label has a mark, and key=0x61 keeps the
// lower-case byte as given.
TEST(MkrscSource, ReadsTitlesEntriesStatesAndHotKeys) {
  const std::vector<Record> r = Parse(kSource);
  const std::vector<Record> expected = {
      {0x01, 'D', 0, "&Datei"},
      {0x00, 'N', 100, "&Neu"},
      {0x80, 'F', 101, "\x94&ffnen..."},
      {0x02, 0, 0, ""},
      {0x40, 'D', 102, "&Drucken"},
      {0xC3, 'X', 65535, "Be&enden"},
      {0x01, 0, 0, "Extras"},
      {0x00, 0, 0, "&\x84ndern \"A\\B\""},
      {0x00, 0x99, 7, "ohne"},
      {0x3C, 0x61, 8, "roh\x01\x7F"},
      {0x01, 'Q', 0, "&Ziel"},
  };
  // Compares the whole list, so a missing, extra or reordered record fails as well as a wrong
  // field.
  EXPECT_EQ(r, expected);
}

// The first mark decides ("ab&c&d" gives C), and a mark at the end of the label gives no key.
// Letters go to upper case within code page 437, so the ö byte 0x94 becomes 0x99, while ß stays
// 0xE1. key=ä is raised the same way to 0x8E, but a key written as a number, 0x84, is taken
// unchanged.
TEST(MkrscSource, HotKeysFromTheMark) {
  struct {
    const char* line;  // after a title line
    uint8_t key;
  } cases[] = {
      {"entry \"&\xC3\xB6l\" 1", 0x99},
      {"entry \"x&1\" 1", '1'},
      {"entry \"ab&c&d\" 1", 'C'},
      {"entry \"kein\" 1", 0},
      {"entry \"ende&\" 1", 0},
      {"entry \"&\xC3\x9F\" 1", 0xE1},
      {"entry \"&a\" 1 key=\xC3\xA4", 0x8E},
      {"entry \"&a\" 1 key=0x84", 0x84},
  };
  // Every entry needs a title before it, or the reader refuses it, so the record under test is the
  // second one.
  for (const auto& c : cases) {
    const std::vector<Record> r = Parse(std::string("title \"T\"\n") + c.line + "\n");
    // Stops here on a wrong count, since the next line indexes r[1].
    ASSERT_EQ(r.size(), 2u) << c.line;
    EXPECT_EQ(r[1].hotKey, c.key) << c.line;
  }
  EXPECT_EQ(Parse("title \"&datei\"\n")[0].hotKey, 'D');
  EXPECT_EQ(Parse("title \"Datei\" key=d\n")[0].hotKey, 'D');
  EXPECT_EQ(Parse("title \"Datei\"\n")[0].hotKey, 0);
  // The explicit key takes the place of the mark, so the digit after the & does no harm here;
  // without key= a digit there is refused, as the next test shows.
  EXPECT_EQ(Parse("title \"&1\" key=E\n")[0].hotKey, 'E');
}

// Blank and comment lines count towards the reported line, while a source without a title is
// reported with no line at all. bits=0x01 alone is refused on an entry because that state byte is
// the one a title has; next to other state bits it is allowed, as in kSource. Repeated words are
// recognised whatever their case: KEY= after key=, Checked after checked.
TEST(MkrscSource, RefusesWithFileLineAndReason) {
  const std::string nineteen(19, 'x');
  struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"title \"T\"\nentry \"" + nineteen + "y\" 1\n",
       "src.txt:2: label of 20 characters (at most 19)"},
      {"title \"&1=Hilfe\"\n", "src.txt:1: title hot key '1' (after the &) is not a letter A to Z"},
      {"title \"&\xC3\xA4\"\n", "src.txt:1: title hot key '\xC3\xA4' (after the &)"},
      {"title \"T\" key=\xC3\xB6\n", "src.txt:1: title hot key '\xC3\xB6' is not a letter A to Z"},
      {"title \"T\" key=0x61\n", "src.txt:1: title hot key 'a' is not a letter A to Z"},
      {"title \"T\"\n\n  entry \"a\" 65536\n", "src.txt:3: command code 65536 outside 16 bits"},
      {"title \"T\"\nentry \"a\" -1\n", "src.txt:2: command code -1 outside 16 bits"},
      {"title \"T\"\nentry \"a\" 0x10000\n", "src.txt:2: command code 0x10000 outside 16 bits"},
      {"# Kopf\nentry \"a\" 1\ntitle \"T\"\n", "src.txt:2: entry before any title"},
      {"separator\n", "src.txt:1: entry before any title"},
      {"menu \"T\"\n", "src.txt:1: cannot read this line: unknown statement 'menu'"},
      {"title T\n", "src.txt:1: label in quotes expected"},
      {"title \"T\nentry", "src.txt:1: label without its closing quote"},
      {"title \"T\"x\n", "src.txt:1: text right after the closing quote"},
      {"title \"T\"\nentry \"a\"\n", "src.txt:2: command code expected"},
      {"title \"T\"\nentry \"a\" zehn\n",
       "src.txt:2: command code expected after the label, not 'zehn'"},
      {"title \"T\"\nentry \"a\" 1 fett\n", "src.txt:2: cannot read this line: unexpected 'fett'"},
      {"title \"T\" checked\n", "src.txt:1: cannot read this line: unexpected 'checked'"},
      {"title \"T\"\nseparator 5\n", "src.txt:2: cannot read this line: unexpected '5'"},
      {"title \"T\"\nentry \"a\\q\" 1\n", "src.txt:2: unknown escape"},
      {"title \"\xFF\"\n", "src.txt:1: not UTF-8"},
      {"title \"\xE2\x82\xAC\"\n", "src.txt:1: character U+20AC has no code page 437 byte"},
      {"title \"T\"\nentry \"a\" 1 key=ab\n", "src.txt:2: key=ab: one character, 0xNN or none"},
      {"title \"T\"\nentry \"a\" 1 bits=0x40\n", "src.txt:2: bits=0x40: only the bits"},
      {"title \"T\"\nentry \"a\" 1 bits=0x01\n", "src.txt:2: an entry with only bits=0x01"},
      {"", "src.txt: no title (the toolkit loads no menu without one)"},
      {"\xEF\xBB\xBF# nur ein Kommentar\n\n   \n", "src.txt: no title"},
      {"title \"T\" key=B key=C\n", "src.txt:1: 'key=' given twice on this line"},
      {"title \"T\"\nentry \"a\" 1 key=none KEY=x\n", "src.txt:2: 'key=' given twice"},
      {"title \"T\"\nentry \"a\" 1 bits=0x04 bits=0x08\n", "src.txt:2: 'bits=' given twice"},
      {"title \"T\"\nentry \"a\" 1 checked disabled Checked\n", "src.txt:2: 'checked' given twice"},
  };
  for (const auto& c : cases) {
    std::vector<Record> out;
    std::string error;
    EXPECT_FALSE(mkrsc::ParseSource(c.text, "src.txt", out, error)) << c.text;
    // Only the start of the message is compared, so a case may leave out the end of a long reason;
    // a message shorter than the expected text still fails.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
  }
  // Nineteen characters are fine, however many UTF-8 bytes they take.
  std::string umlauts;
  // Nineteen times ü is 38 bytes of UTF-8 but 19 bytes once converted to code page 437; the limit
  // applies to the converted label.
  for (int i = 0; i < 19; ++i) umlauts += "\xC3\xBC";
  EXPECT_EQ(Parse("title \"" + umlauts + "\"\n")[0].label.size(), 19u);
  EXPECT_EQ(Parse("title \"T\"\nentry \"a\" 0xFFFF\n")[1].command, 65535);
}

// A source of one title and n - 1 entries, and titles of the given label lengths.
std::string Records(int n) {
  // n counts the title too: Records(28) is one title with 27 entries. Each record takes one line,
  // so record and line numbers agree.
  std::string text = "title \"T\"\n";
  for (int i = 1; i < n; ++i) text += "entry \"e\" 1\n";
  return text;
}
std::string Titles(const std::vector<int>& lengths) {
  std::string text;
  for (int l : lengths) text += "title \"" + std::string(l, 'x') + "\"\n";
  return text;
}
// Warnings do not fail the parse: Parse expects success on the same text before MenuWarnings looks
// at the records.
std::vector<std::string> Warnings(const std::string& text) {
  return mkrsc::MenuWarnings(Parse(text));
}

TEST(MkrscSource, RefusesMoreRecordsThanTheHeapLoads) {
  EXPECT_EQ(Parse(Records(9966)).size(), 9966u);
  std::vector<Record> out;
  std::string error;
  EXPECT_FALSE(mkrsc::ParseSource(Records(100000), "src.txt", out, error));
  EXPECT_EQ(error,
            "src.txt:9967: more than 9966 titles and entries: the toolkit's heap of 450000 bytes "
            "holds no more beside a driver and a font");
}

TEST(MkrscSource, WarnsWhereTheMenuDoesNotFitTheStandardDisplay) {
  EXPECT_TRUE(Warnings(Records(28)).empty());  // 27 entries
  // Only the title that is too long is named; the second title, with its single entry, adds no
  // warning.
  EXPECT_EQ(Warnings(Records(29) + "title \"Z\"\nentry \"z\" 2\n"),
            std::vector<std::string>{"title \"T\" has 28 entries; a pull-down shows at most 27 "
                                     "on a 480-line screen with 16-pixel cells"});
  // A title takes its label plus two columns: 4 * 15 + 4 * 2 = 68, just the room left beside the
  // help title.
  EXPECT_TRUE(Warnings(Titles({15, 15, 15, 15})).empty());  // 68 columns
  const std::string helpWord =
      " columns of the bar; beside the help title an 80-column bar has room for 68 (the help "
      "title is drawn after them, away from where it is hit)";
  EXPECT_EQ(Warnings(Titles({15, 15, 15, 16})),
            std::vector<std::string>{"the titles take 69" + helpWord});
  // 70 letters and 5 * 2 columns make 80: the titles still fit the bar but run into the help
  // title. One letter more gives 81, and then the warning about the right edge stands alone,
  // without the one about the help title.
  EXPECT_EQ(Warnings(Titles({15, 15, 15, 15, 10})),
            std::vector<std::string>{"the titles take 80" + helpWord});
  EXPECT_EQ(Warnings(Titles({15, 15, 15, 15, 11})),
            std::vector<std::string>{"the titles take 81 columns of the bar; an 80-column bar "
                                     "cuts off what passes its right edge"});
  // Hot-key marks take no column.
  EXPECT_TRUE(
      Warnings("title \"&a&b" + std::string(13, 'x') + "\"\n" + Titles({15, 15, 15})).empty());
}

// The comparison is of text, so kSource has to stay in the exact spelling and order of words that
// PrintSource writes; an equivalent but differently written source would fail here and in the
// --print test below.
TEST(MkrscSource, SourceRoundTripsThroughTheFile) {
  const std::string bytes = mkrsc::WriteRsc(Parse(kSource));
  std::vector<Record> back;
  std::string error;
  ASSERT_TRUE(mkrsc::ReadRsc(bytes, back, error)) << error;
  EXPECT_EQ(mkrsc::PrintSource(back), kSource);
}

TEST(MkrscSource, WritesTheFileFormat) {
  const std::string bytes =
      mkrsc::WriteRsc(Parse("title \"&Datei\"\nentry \"&Neu\" 0x1234 checked\n"));
  // A header of 32 bytes and two records of 32 bytes each; the magic fills the last four bytes of
  // the header.
  ASSERT_EQ(bytes.size(), 96u);
  EXPECT_EQ(bytes.substr(28, 4), kGoodMagic);
  Rec entry = Entry("&Neu", 0x1234, 0x80, 'N');
  EXPECT_EQ(bytes.substr(32), Bytes(Title("&Datei", 'D')) + Bytes(entry));
}

// "&klein" with the hot key 'k' checks that PrintSource spells out a key that the mark would not
// give back, since the mark alone yields 'K'. "Rest" has a key but no mark, so its key has to be
// written out too.
TEST(MkrscSource, FileRoundTripsThroughTheSource) {
  // Meaningless bits, junk links, a long length byte and entries before the first title.
  Rec junk = Entry("Rest", 9, 0x81, 'R');
  junk.tail = "\x01\x02\x03\x04\x05\x06\x07\x08";
  Rec longLabel = Title("0123456789ABCDEFGHI", 'L');
  // The length byte claims far more than the 19 characters a label can hold; the label read must
  // still be short enough for the source reader to accept.
  longLabel.lengthByte = 200;
  const std::string file =
      File(Header(), Entry("vorher", 5), Title("&Datei", 'D'), Entry("&Neu", 1, 0x03, 'N'), junk,
           Entry("&klein", 2, 0x40, 'k'), longLabel, Entry("", 0, 0x02));
  std::vector<Record> original, again;
  std::string error;
  ASSERT_TRUE(mkrsc::ReadRsc(file, original, error)) << error;
  const std::string source = mkrsc::PrintSource(original);
  EXPECT_EQ(source.substr(0, source.find('\n')),
            "# dropped by the loader, before the first title:  entry \"vorher\" 5");
  std::vector<Record> parsed = Parse(source);
  // The dropped entry is printed as a comment, which the source reader skips, so it has to leave
  // the expected list before the comparison.
  original.erase(original.begin());  // the loader drops it, so does the source
  EXPECT_EQ(parsed, original);
  ASSERT_TRUE(mkrsc::ReadRsc(mkrsc::WriteRsc(parsed), again, error)) << error;
  EXPECT_EQ(again, original);
}

TEST(MkrscSource, ReadRscRefusesWhatTheLoaderCannotTake) {
  struct {
    std::string bytes;
    std::string error;
  } cases[] = {
      {Header().substr(0, 31), "shorter than the 32-byte header"},
      {File(Header(std::string("\x65\x19\x05\x16", 4)), Title("T", 'T')), "not a menu resource"},
      {File(Header(), Title("T", 'T')) + "abc", "a trailing fragment of 3 bytes"},
  };
  for (const auto& c : cases) {
    std::vector<Record> out;
    std::string error;
    EXPECT_FALSE(mkrsc::ReadRsc(c.bytes, out, error));
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
  }
}

// Builds on the toolkit fixture because the loader needs its heap and kernel; the fixture also
// makes the temporary folder both the working and the program folder, so a TKTEST.rsc written
// there is the one LoadMenuResource finds.
class MkrscProgram : public tktest::ToolkitTest {
 protected:
  // Runs mkrsc with the arguments; output and standard error together.
  int Run(const std::string& args, std::string& output) {
    output.clear();
    // The command goes through the shell, which splits args at blanks; file names in it must not
    // contain any.
    FILE* p = popen((std::string(OMBRIX_MKRSC) + " " + args + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    // The pipe is read to its end before this, so the child can finish writing. A child ended by a
    // signal gives -1, which no exit code can equal.
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(MkrscProgram, CompilesAFileTheLoaderReads) {
  ASSERT_TRUE(testsupport::WriteFile(dir / "menu.txt", kSource));
  std::string out;
  ASSERT_EQ(Run(dir / "menu.txt" + " " + dir / "TKTEST.rsc", out), 0) << out;
  // The program must write the same bytes as the library call, so the tests of WriteRsc above hold
  // for its files too.
  EXPECT_EQ(testsupport::ReadFile(dir / "TKTEST.rsc"), mkrsc::WriteRsc(Parse(kSource)));
  const ombrix::MenuRecord* root = ombrix::LoadMenuResource("TKTEST");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Label(), "&Datei");
  EXPECT_EQ(root->FirstEntry()->NextEntry()->Label(), "\x94&ffnen...");
  EXPECT_TRUE(root->FirstEntry()->NextEntry()->IsChecked());
  EXPECT_EQ(root->NextTitleRecord()->NextTitleRecord()->HotKey, 'Q');
  EXPECT_EQ(Run("--print " + dir / "TKTEST.rsc", out), 0);
  EXPECT_EQ(out, kSource);
}

TEST_F(MkrscProgram, TheLargestMenuItTakesLoads) {
  ASSERT_TRUE(testsupport::WriteFile(dir / "big.txt", Records(9966)));
  std::string out;
  ASSERT_EQ(Run(dir / "big.txt" + " " + dir / "TKTEST.rsc", out), 0) << out;
  // The warning is the whole output and the exit code stays 0: a menu too long for the screen is
  // still written.
  EXPECT_EQ(out, "mkrsc: " + dir / "big.txt" +
                     ": warning: title \"T\" has 9965 entries; a pull-down shows at most 27 on a "
                     "480-line screen with 16-pixel cells\n");
  const ombrix::MenuRecord* root = ombrix::LoadMenuResource("TKTEST");
  ASSERT_NE(root, nullptr);
  int n = 0;
  // Walks the links the loader set up; 9966 records less the title leave 9965 entries.
  for (const ombrix::MenuRecord* e = root->FirstEntry(); e != nullptr; e = e->NextEntry()) ++n;
  EXPECT_EQ(n, 9965);
}

TEST_F(MkrscProgram, NoTitleIsRefusedAndNothingWritten) {
  ASSERT_TRUE(testsupport::WriteFile(dir / "empty.txt", "# leer\n"));
  std::string out;
  EXPECT_EQ(Run(dir / "empty.txt" + " " + dir / "empty.rsc", out), 1);
  EXPECT_EQ(out,
            "mkrsc: " + dir / "empty.txt" + ": no title (the toolkit loads no menu without one)\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.rsc"));
}

// Exit code 1 stands for input that is refused, 2 for a wrong command line (no arguments or an
// unknown option), and 0 for --help.
TEST_F(MkrscProgram, RefusalsHelpAndBadArguments) {
  ASSERT_TRUE(testsupport::WriteFile(dir / "bad.txt",
                                     "title \"T\"\n  entry \"a\" 1\n  entry \"b\" 70000\n"));
  std::string out;
  EXPECT_EQ(Run(dir / "bad.txt" + " " + dir / "bad.rsc", out), 1);
  EXPECT_EQ(out,
            "mkrsc: " + dir / "bad.txt" + ":3: command code 70000 outside 16 bits (0 to 65535)\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.rsc"));  // nothing written on a refusal
  EXPECT_EQ(Run("--print " + dir / "bad.txt", out), 1);
  EXPECT_NE(out.find("not a menu resource file"), std::string::npos) << out;
  EXPECT_EQ(Run("--help", out), 0);
  EXPECT_NE(out.find("Example:"), std::string::npos);
  EXPECT_NE(out.find("entry \"LABEL\" COMMAND"), std::string::npos);
  EXPECT_EQ(Run("", out), 2);
  EXPECT_EQ(Run("--frobnicate x", out), 2);
}

}  // namespace
