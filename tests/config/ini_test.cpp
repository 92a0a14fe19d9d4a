// The INI reader on real files in a temporary folder: line rules, number
// tokens, the national upper case, the error register, the program folder.
#include "config/ini.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/dos/files.h"
#include "platform/runtime/env.h"
#include "tests/support/test_support.h"

using namespace ombrix;

namespace {

// Gives each test its own temporary folder as the program folder and KTEST as the application
// name, so lookups go to KTEST.INI there. No INI file exists until the test writes one.
class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramDirForTests(dir.path() + "/");
    SetAppName("KTEST");
    // The error register is global and a successful lookup does not clear it, so a code left by an
    // earlier test would show up here.
    KernelError = 0;
  }
  void Write(const std::string& text) { testsupport::WriteFile(dir / "KTEST.INI", text); }
  testsupport::TempDir dir;
};

// One lookup in one file text. A failed lookup expects an empty value and a code that tells how
// far it came: 6 when the block was not found, 5 when the block was found but the keyword was
// missing or had no value.
struct LineCase {
  const char* what;
  std::string ini;
  const char* block;
  const char* keyword;
  bool found;
  std::string value;
  uint16_t code;  // KernelError after the lookup (0 when found)
};

// Must stand before the table below: both are built at start-up in the order of their definitions,
// and the table copies this string.
const std::string kLong(300, 'x');

// Comments go before a line is judged, so "[a;b]" shrinks to "[a" and is no header. A line keeps
// 255 characters: "k=" takes two of them and leaves 253 for the value, and the rest of the line is
// dropped, not taken for a new line. Some literals are split in two because a hex escape would
// otherwise swallow a following letter such as b or e.
const LineCase kLineCases[] = {
    {"plain", "[paths]\nVDIDir=C:\\VDI\\\n", "paths", "VDIDir", true, "C:\\VDI\\", 0},
    {"blank before equals", "[a]\nkey = 5\n", "a", "key", false, "", 5},
    {"blank in value", "[a]\nkey=two words\n", "a", "key", true, "two", 0},
    {"tab in value", "[a]\nkey=two\twords\n", "a", "key", true, "two", 0},
    {"semicolon ends value", "[a]\nkey=abc;def\n", "a", "key", true, "abc", 0},
    {"semicolon at value start", "[a]\nkey=;abc\n", "a", "key", false, "", 5},
    {"first keyword wins though empty", "[a]\nkey=\nkey=x\n", "a", "key", false, "", 5},
    {"first keyword wins", "[a]\nkey=1\nkey=2\n", "a", "key", true, "1", 0},
    {"second block of a name not searched", "[a]\nx=1\n[a]\ny=2\n", "a", "y", false, "", 5},
    {"first block of a name searched", "[a]\nx=1\n[a]\nx=2\n", "a", "x", true, "1", 0},
    {"header with comment", "[a] ; note\nk=v\n", "a", "k", true, "v", 0},
    {"header with glued comment", "[a];note\nk=v\n", "a", "k", true, "v", 0},
    {"header with trailing text", "[a] junk here\nk=v\n", "a", "k", true, "v", 0},
    {"any case, value kept", "[PaThS]\nvdidir=MiXeD\n", "paths", "VDIDIR", true, "MiXeD", 0},
    {"national letters",
     "[gr\x81n]\nschl\x81ssel=\x84"
     "b\n",
     "GR\x9AN", "SCHL\x9ASSEL", true,
     "\x84"
     "b",
     0},
    {"eszett is not raised",
     "[stra\xE1"
     "e]\nk=v\n",
     "STRA\xE1"
     "E",
     "k", true, "v", 0},
    {"keyword above first header", "k=v\n[a]\n", "a", "k", false, "", 5},
    {"no such block", "[a]\nk=v\n", "b", "k", false, "", 6},
    {"only a keyword above headers", "k=v\n", "a", "k", false, "", 6},
    {"leading blanks and tabs", "  \t[a]\n\t  k=\t v \n", "a", "k", true, "v", 0},
    {"search ends at next header", "[a]\n[b]\nk=v\n", "a", "k", false, "", 5},
    {"empty header ends block", "[a]\n[]\nk=v\n", "a", "k", false, "", 5},
    {"lone bracket is no header", "[a]\n[\nk=v\n", "a", "k", true, "v", 0},
    {"last line without end", "[a]\nk=v", "a", "k", true, "v", 0},
    {"CR LF lines", "[a]\r\nk=v\r\n", "a", "k", true, "v", 0},
    {"only blanks after equals", "[a]\nk=   \n", "a", "k", false, "", 5},
    {"empty keyword line skipped", "[a]\n=v\nk=w\n", "a", "k", true, "w", 0},
    {"text without equals skipped", "[a]\nk v\nk=w\n", "a", "k", true, "w", 0},
    {"equals inside value", "[a]\nk=v=w\n", "a", "k", true, "v=w", 0},
    {"value starting with equals", "[a]\nk==v\n", "a", "k", true, "=v", 0},
    {"commented header ignored", ";[a]\nk=1\n[a]\nk=2\n", "a", "k", true, "2", 0},
    {"comment removed before header test", "[a;b]\nk=v\n", "a;b", "k", false, "", 6},
    {"blank inside block name", "[a b]\nk=v\n", "a b", "k", false, "", 6},
    {"keyword is a prefix", "[a]\nkeys=1\nkey=2\n", "a", "key", true, "2", 0},
    {"long line cut to 255", "[a]\nk=" + kLong + "\n", "a", "k", true, std::string(253, 'x'), 0},
    {"line after a long line", "[a]\nz=" + kLong + "k=bad\nk=good\n", "a", "k", true, "good", 0},
    {"empty file", "", "a", "k", false, "", 6},
    {"UTF-8 byte-order mark before the first block", "\xEF\xBB\xBF[a]\nk=v\n", "a", "k", true, "v",
     0},
    {"byte-order mark only at the file's start", "[b]\n\xEF\xBB\xBF[a]\nk=v\n", "a", "k", false, "",
     6},
};

TEST_F(IniTest, LineRules) {
  for (const LineCase& c : kLineCases) {
    Write(c.ini);
    KernelError = 0;
    // A value the lookup must overwrite even when it fails: the table expects an empty string
    // then, never the old text.
    std::string value = "stale";
    EXPECT_EQ(IniGetString(c.block, c.keyword, value), c.found) << c.what;
    EXPECT_EQ(value, c.value) << c.what;
    EXPECT_EQ(KernelError, c.code) << c.what;
  }
}

struct NumberCase {
  const char* token;
  bool ok;
  int32_t value;
};

// The sign comes before the "$", and the limits are those of a signed 32-bit number. The magnitude
// 2147483648, or $80000000, is therefore accepted only with a minus. The lowest value is written
// as -2147483647 - 1 because the literal 2147483648 does not fit an int.
const NumberCase kNumberCases[] = {
    {"$FF", true, 255},
    {"$ff", true, 255},
    {"-3", true, -3},
    {"+7", true, 7},
    {"0", true, 0},
    {"00012", true, 12},
    {"2147483647", true, 2147483647},
    {"-2147483648", true, -2147483647 - 1},
    {"2147483648", false, 0},
    {"-2147483649", false, 0},
    {"99999999999999999999", false, 0},
    {"$7FFFFFFF", true, 2147483647},
    {"-$80000000", true, -2147483647 - 1},
    {"$80000000", false, 0},
    {"$FFFFFFFF", false, 0},
    {"-$10", true, -16},
    {"12ab", false, 0},
    {"$G", false, 0},
    {"$", false, 0},
    {"-", false, 0},
    {"+", false, 0},
    {"", false, 0},
    {"0x10", false, 0},
    {"1.5", false, 0},
    {"--1", false, 0},
    {"$-1", false, 0},
};

TEST(IniNumber, Tokens) {
  for (const NumberCase& c : kNumberCases) {
    // A refused token must set the result to 0, so the start value is one that no case expects.
    int32_t value = 42;
    EXPECT_EQ(IniParseNumber(c.token, value), c.ok) << c.token;
    EXPECT_EQ(value, c.value) << c.token;
  }
}

TEST_F(IniTest, NumberLookups) {
  // D shows that the comment is cut off before the number is parsed: "256;x" gives 256. C has a
  // value that is no number, and it is reported with code 5 just like the empty E and the absent
  // F.
  Write("[colors]\nA=$FF\nB=-3\nC=12ab\nD=256;x\nE=\n");
  const struct {
    const char* key;
    bool found;
    int32_t value;
    uint16_t code;
  } cases[] = {{"A", true, 255, 0}, {"b", true, -3, 0}, {"C", false, 0, 5},
               {"D", true, 256, 0}, {"E", false, 0, 5}, {"F", false, 0, 5}};
  for (const auto& c : cases) {
    KernelError = 0;
    int32_t value = 99;
    EXPECT_EQ(IniGetNumber("COLORS", c.key, value), c.found) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
    EXPECT_EQ(KernelError, c.code) << c.key;
  }
  KernelError = 0;
  int32_t value = 99;
  EXPECT_FALSE(IniGetNumber("memory", "A", value));
  EXPECT_EQ(value, 0);
  EXPECT_EQ(KernelError, 6);
}

// Builds the expected result for each of the 256 byte values: a to z drop by 32 ('a' 97 becomes
// 'A' 65), the listed pairs map to their partner, and the remaining bytes, 0xE1 among them, stay
// as they are.
TEST(NationalUpCase, EveryCharacter) {
  const uint8_t pairs[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                              {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
  for (int ch = 0; ch < 256; ch++) {
    uint8_t want = static_cast<uint8_t>(ch);
    if (ch >= 'a' && ch <= 'z') want = static_cast<uint8_t>(ch - 32);
    for (const auto& p : pairs)
      if (p[0] == ch) want = p[1];
    EXPECT_EQ(NationalUpCase(static_cast<uint8_t>(ch)), want) << "character " << ch;
  }
  std::string s =
      "gr\x81\xE1"
      "e a\x94Z\x87";
  NationalUpCaseStr(s);
  EXPECT_EQ(s,
            "GR\x9A\xE1"
            "E A\x99Z\x80");
}

// The register holds one code, not a queue: two lookups fail, yet the first take returns 1 and the
// second already 0.
TEST_F(IniTest, NoFileGivesCodeOneAndTakeClearsIt) {
  std::string s = "x";
  int32_t n = 5;
  EXPECT_FALSE(IniGetString("a", "k", s));
  EXPECT_EQ(s, "");
  EXPECT_FALSE(IniGetNumber("a", "k", n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(TakeKernelError(), 1);
  EXPECT_EQ(TakeKernelError(), 0);
}

// The register is sticky. The first lookup fails with 5, the second succeeds without touching it,
// and the take still finds the 5. A caller that needs the result of one lookup must clear the
// register before it.
TEST_F(IniTest, SuccessLeavesEarlierCode) {
  Write("[a]\nk=v\n");
  std::string s;
  EXPECT_FALSE(IniGetString("a", "missing", s));
  EXPECT_TRUE(IniGetString("a", "k", s));
  EXPECT_EQ(s, "v");
  EXPECT_EQ(TakeKernelError(), 5);
}

TEST_F(IniTest, FileIsReadAgainAtEveryLookup) {
  std::string s;
  Write("[a]\nk=one\n");
  EXPECT_TRUE(IniGetString("a", "k", s));
  EXPECT_EQ(s, "one");
  Write("[a]\nk=two\n");
  EXPECT_TRUE(IniGetString("a", "k", s));
  EXPECT_EQ(s, "two");
}

// Bytes the process has read through read calls so far (/proc/self/io), or
// -1 where the system does not count them.
long long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  // The file consists of pairs of a name and a number. If it cannot be opened the loop never runs,
  // which also ends in -1.
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// Sets the file's modification time to one fixed moment in the past and lets
// the change of its status settle: changes from here on are seen by the
// times alone, so what was read may be kept.
void MakeOld(const std::string& path) {
  const timespec t[2] = {{1577836800, 0}, {1577836800, 0}};  // 2020-01-01
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
  // Waits 20 ms longer than the settle time, because setting the modification time is itself a
  // change of the file's status.
  std::this_thread::sleep_for(std::chrono::nanoseconds(plat::kStampSettleCtimeNs + 20000000));
}

// A series of lookups reads an unchanged file once, whatever its size.
TEST_F(IniTest, ASeriesOfLookupsReadsAnUnchangedFileOnce) {
  if (BytesRead() < 0) GTEST_SKIP() << "no /proc/self/io";
  std::string text = "[a]\n";
  for (int i = 0; i < 20000; i++) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  text += "[b]\nlast=end\n";
  Write(text);
  // Without this the file would be too fresh for its reading to be kept, and the byte count below
  // would say nothing.
  MakeOld(dir / "KTEST.INI");
  std::string s;
  const long long before = BytesRead();
  for (int i = 0; i < 40; i++) {
    // Steps of 400 spread the keywords over the big block, up to k15600 of the 20000. With the
    // last block and a missing one, the loop makes 120 lookups.
    EXPECT_TRUE(IniGetString("a", "k" + std::to_string(i * 400), s));
    EXPECT_EQ(s, std::to_string(i * 400));
    EXPECT_TRUE(IniGetString("B", "LAST", s));
    EXPECT_FALSE(IniGetString("c", "k", s));
  }
  const long long read = BytesRead() - before;
  // The lower bound proves that the file really went through counted read calls, so the upper
  // bound means something. The room up to twice the size also absorbs the small reads of the
  // counter file itself.
  EXPECT_GE(read, static_cast<long long>(text.size()));
  EXPECT_LT(read, 2 * static_cast<long long>(text.size())) << "the file was read more than once";
}

// Whatever changes the file, the next lookup sees it: new bytes of the same
// size (also with the old time put back), another size, another file under
// the name, no file, and another name.
TEST_F(IniTest, AChangedFileIsReadAgain) {
  const std::string path = dir / "KTEST.INI";
  std::string s;
  // Looks up twice for each change: the first call must notice the new file, and the second must
  // give the same answer from what was kept.
  const auto expect = [&](const char* what, const char* value) {
    EXPECT_TRUE(IniGetString("a", "k", s)) << what;
    EXPECT_EQ(s, value) << what;
    EXPECT_TRUE(IniGetString("a", "k", s)) << what;  // the kept reading
    EXPECT_EQ(s, value) << what;
  };
  Write("[a]\nk=one\n");
  MakeOld(path);
  expect("first reading", "one");
  // "six" is as long as "one", and MakeOld gives both files the same modification time. Neither
  // size nor that time can reveal the change, which leaves the time of the status change.
  Write("[a]\nk=six\n");
  MakeOld(path);
  expect("same size, the old time put back", "six");
  Write("[a]\nk=two\n");
  expect("same size, a new time", "two");
  Write("[a]\nk=seven\n");
  MakeOld(path);
  expect("another size", "seven");
  testsupport::WriteFile(dir / "other", "[a]\nk=eight\n");
  // The time is set before the rename, so the new file has the size and modification time of the
  // old one, "eight" being as long as "seven".
  MakeOld(dir / "other");
  std::filesystem::rename(dir / "other", path);
  expect("another file under the name, of the same size and time", "eight");
  // A kept reading must not outlive its file: the lookup has to fail with code 1. Taking the code
  // also empties the register.
  std::filesystem::remove(path);
  EXPECT_FALSE(IniGetString("a", "k", s));
  EXPECT_EQ(TakeKernelError(), 1);
  Write("[a]\nk=back\n");
  MakeOld(path);
  expect("a new file", "back");
  testsupport::WriteFile(dir / "OTHER.INI", "[a]\nk=other\n");
  MakeOld(dir / "OTHER.INI");
  // KTEST.INI is still there and unchanged, so the kept reading must belong to the file's name and
  // not just be the latest one.
  SetAppName("OTHER");
  expect("another name", "other");
}

TEST_F(IniTest, FileClosedOnEveryPath) {
  Write("[a]\nk=v\nn=x\n");
  // The 50 rounds make 200 lookups over four different ways out. A descriptor left open on one of
  // them would raise the count by 50.
  const int before = testsupport::OpenDescriptors();
  std::string s;
  int32_t n = 0;
  for (int i = 0; i < 50; i++) {
    IniGetString("a", "k", s);   // found
    IniGetString("a", "zz", s);  // keyword missing
    IniGetString("b", "k", s);   // block missing
    IniGetNumber("a", "n", n);   // not a number
  }
  EXPECT_EQ(testsupport::OpenDescriptors(), before);
}

TEST_F(IniTest, AppNameCutTo12) {
  SetAppName("ABCDEFGHIJKLMNOP");
  EXPECT_EQ(AppName, "ABCDEFGHIJKL");
  testsupport::WriteFile(dir / "ABCDEFGHIJKL.INI", "[a]\nk=v\n");
  std::string s;
  EXPECT_TRUE(IniGetString("a", "k", s));
}

// A FIFO or a device in the INI file's place is no INI file (code 1, as a
// missing one), found at once: the open waits for no writer, and no read
// runs on in endless bytes.
TEST_F(IniTest, AFifoOrADeviceIsNoIniFile) {
  for (const auto& kind : testsupport::kSpecialFiles) {
    ASSERT_TRUE(testsupport::MakeSpecialFile(dir / "KTEST.INI", kind));
    // The lookup runs in a child with a limit of five seconds, so an open that blocks or a read
    // that never ends fails this test and does not hang the whole run.
    const testsupport::ChildResult r = testsupport::RunChildWithin(5, [] {
      std::string s;
      // Kept in its own statement because the order in which arguments are evaluated is not fixed,
      // and the lookup must be over before its code is taken.
      const bool found = IniGetString("a", "k", s);
      std::printf("%d %u", found, TakeKernelError());
    });
    EXPECT_TRUE(r.exited) << kind.what << ": did not end (signal " << r.code << ")";
    EXPECT_EQ(r.out, "0 1") << kind.what;
  }
}

// A file that opens but cannot be read to its end (the process's own memory,
// whose first page is never mapped; a line longer than any text line) is
// code 1, as a missing file, named by its path; the program goes on and a
// readable file is read again.
TEST_F(IniTest, AFileThatCannotBeReadIsCodeOneNamingTheFile) {
  const std::string path = dir / "KTEST.INI";
  const std::string longLine = "[a]\nk=v\n" + std::string(70000, 'x') + "\n[b]\nk=w\n";
  for (const bool proc : {true, false}) {
    std::filesystem::remove(path);
    if (proc)
      std::filesystem::create_symlink("/proc/self/mem", path);
    else
      Write(longLine);
    const testsupport::ChildResult r = testsupport::RunChildWithin(5, [&] {
      std::string s;
      const bool found = IniGetString("a", "k", s);
      const unsigned code = TakeKernelError();
      std::printf("%d %u %s|", found, code, std::string(ErrorPath(1)).c_str());
      std::filesystem::remove(path);
      Write("[a]\nk=fine\n");
      std::printf("%d %s", IniGetString("a", "k", s), s.c_str());
    });
    EXPECT_TRUE(r.exited && r.code == 0) << proc << ": " << r.code;
    EXPECT_EQ(r.out, "0 1 " + path + "|1 fine") << proc;
  }
}

// Stamps fed as a test wants them (IniStampFeed), and what the reader makes of them.
struct Fed {
  int opened = 0, byPath = 0;
  bool settled = true;
};
Fed Feed;
// A file system with coarse times: every stamp of the file carries the same
// times, so a change of the same size shows in no field of it.
void CoarseTimes(const std::string&, bool opened, plat::FileStamp& stamp) {
  ++(opened ? Feed.opened : Feed.byPath);
  stamp.modifiedNs = stamp.changedNs = 1577836800000000000;
  stamp.settled = Feed.settled;
}

// An unchanged file is opened once for a series of lookups, later ones look at
// its stamp by path only. Same-size changes within a coarse time step are read
// again as long as the stamp was not settled; a settled one is trusted.
TEST_F(IniTest, StampsOfCoarseTimesAndTheOneOpeningOfAnUnchangedFile) {
  SetIniStampFeedForTests(CoarseTimes);
  std::string s;
  Feed = {};
  Write("[a]\nk=one\n");
  for (int i = 0; i < 5; i++) EXPECT_TRUE(IniGetString("a", "k", s));
  EXPECT_EQ(Feed.opened, 1);
  EXPECT_EQ(Feed.byPath, 4);
  struct Case {
    bool settled;
    const char* read;       // another size: read again, its stamp kept
    const char* rewritten;  // the same size, the same times
    const char* seen;
  };
  const Case cases[] = {{false, "aa", "bb", "bb"}, {true, "ccc", "ddd", "ccc"}};
  for (const Case& c : cases) {
    Feed.settled = c.settled;
    Write(std::string("[a]\nk=") + c.read + "\n");
    EXPECT_TRUE(IniGetString("a", "k", s));
    EXPECT_EQ(s, c.read);
    Write(std::string("[a]\nk=") + c.rewritten + "\n");
    EXPECT_TRUE(IniGetString("a", "k", s));
    EXPECT_EQ(s, c.seen) << "settled " << c.settled;
  }
  SetIniStampFeedForTests(nullptr);
}

// A missing file is named where it was looked for, not where the last file was found.
TEST_F(IniTest, AMissingFileIsReportedUnderItsOwnName) {
  Write("[a]\nk=v\n");
  std::string s;
  EXPECT_TRUE(IniGetString("a", "k", s));
  testsupport::TempDir other;
  SetProgramDirForTests(other.path() + "/");
  EXPECT_FALSE(IniGetString("a", "k", s));
  EXPECT_EQ(TakeKernelError(), 1);
  EXPECT_EQ(ErrorPath(1), other / "KTEST.INI");
}

// In a series every lookup answers from the version its first one read, even
// after the file was replaced (by a rename, as editors save) or removed.
TEST_F(IniTest, ASeriesSeesOneVersionOfTheFile) {
  const std::string path = dir / "KTEST.INI";
  std::string s;
  Write("[a]\nk=one\n[b]\nk=uno\n");
  EXPECT_TRUE(IniGetString("a", "k", s));  // read before: the series checks it again
  testsupport::WriteFile(dir / "new", "[a]\nk=two\n[b]\nk=due\n");
  std::filesystem::rename(dir / "new", path);
  {
    const IniSeries series;
    EXPECT_TRUE(IniGetString("a", "k", s));
    EXPECT_EQ(s, "two");
    testsupport::WriteFile(dir / "new", "[a]\nk=three\n[b]\nk=tre\n");
    std::filesystem::rename(dir / "new", path);
    EXPECT_TRUE(IniGetString("b", "k", s));
    EXPECT_EQ(s, "due");
    {
      const IniSeries inner;
      std::filesystem::remove(path);
      EXPECT_TRUE(IniGetString("a", "k", s));
      EXPECT_EQ(s, "two");
    }
    EXPECT_TRUE(IniGetString("a", "k", s));
    EXPECT_EQ(s, "two");
  }
  EXPECT_FALSE(IniGetString("a", "k", s));  // after the series: the file as it is
  EXPECT_EQ(TakeKernelError(), 1);
  {
    const IniSeries series;  // missing at the first lookup: missing for the whole series
    EXPECT_FALSE(IniGetString("a", "k", s));
    Write("[a]\nk=four\n");
    EXPECT_FALSE(IniGetString("a", "k", s));
  }
  EXPECT_TRUE(IniGetString("a", "k", s));
  EXPECT_EQ(s, "four");
}

// The folder is what stands up to and including the last slash or backslash, and a bare name gives
// an empty folder. Long paths are not cut, and letter case and UTF-8 bytes stay as they are.
TEST(ProgramDir, HostPathKeptExactly) {
  const struct {
    std::string path, dir;
  } cases[] = {
      {"/tmp/" + std::string(120, 'd') + "/prog", "/tmp/" + std::string(120, 'd') + "/"},
      {"/opt/gr\xC3\xBCn/a\xC3\xA4/demo", "/opt/gr\xC3\xBCn/a\xC3\xA4/"},
      {"/Opt/Demo/doc1", "/Opt/Demo/"},
      {"C:\\APPS\\DEMO.EXE", "C:\\APPS\\"},
      {"demo", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramDirFromPath(c.path), c.dir) << c.path;
}

TEST(ProgramDir, FilesComeFromTheProgramsFolderNotItsUpperCaseTwin) {
  testsupport::TempDir dir;
  // Parents come before their subfolders, since create_directory makes one level only.
  for (const char* sub : {"opt", "opt/demo", "OPT", "OPT/DEMO"})
    std::filesystem::create_directory(dir / sub);
  testsupport::WriteFile(dir / "opt/demo/doc1.INI", "[a]\nk=ours\n");
  testsupport::WriteFile(dir / "OPT/DEMO/doc1.INI", "[a]\nk=twin\n");
  ProgramDir = ProgramDirFromPath(dir / "opt/demo/doc1");
  SetAppName("doc1");
  std::string s;
  EXPECT_TRUE(IniGetString("a", "k", s));
  EXPECT_EQ(s, "ours");
}

TEST(ProgramDir, IniFoundInLowerCaseFolderWithUtf8Name) {
  testsupport::TempDir dir;
  const std::string sub = dir /
                          "gr\xC3\xBCne stra\xC3\x9F"
                          "e";
  std::filesystem::create_directory(sub);
  // The extension is in lower case here, while the test above has "doc1.INI" for the same
  // application name, so the lookup must accept both spellings.
  testsupport::WriteFile(sub + "/doc1.ini", "[paths]\nswapdir=here\n");
  ProgramDir = ProgramDirFromPath(sub + "/doc1");
  SetAppName("doc1");
  std::string s;
  EXPECT_TRUE(IniGetString("PATHS", "SwapDir", s));
  EXPECT_EQ(s, "here");
}

TEST(ProgramDir, InitUsesTheProgramFolder) {
  InitProgramDir();
  const std::string exe = plat::ProgramPath();
  // The + 1 keeps the slash at the end, the form in which ProgramDir is held.
  const std::string dir = exe.substr(0, exe.rfind('/') + 1);
  EXPECT_EQ(ProgramDir, dir);
  std::string got;
  GetProgramDir(got);
  EXPECT_EQ(got, dir);
  // An INI beside the program (lower-case folder and name) is found.
  const std::string name = "kini" + std::to_string(getpid() % 100000000);
  testsupport::WriteFile(dir + name + ".ini", "[a]\nk=beside\n");
  // The name keeps 12 characters at most: "kini" and up to eight digits of the process number just
  // fit, so it is not cut and still matches the file.
  SetAppName(name);
  std::string s;
  EXPECT_TRUE(IniGetString("a", "k", s));
  EXPECT_EQ(s, "beside");
  // This file lies in the program's real folder, which no TempDir clears away. The checks above
  // are EXPECTs, so a failed one still gets here.
  std::filesystem::remove(dir + name + ".ini");
}

}  // namespace
