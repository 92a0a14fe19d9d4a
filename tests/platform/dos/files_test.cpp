// Files: DOS path resolution, reading and writing, records, text lines and
// the failures a caller must be able to test.
#include "platform/dos/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/dos/dospath.h"
#include "tests/platform/core_support.h"

using namespace plat;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string Backslashes(std::string s) {
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// Reads a whole file through the layer; "<error N>" on failure.
std::string ReadAll(const std::string& dosPath) {
  // At most 4096 bytes come back, which is plenty for the short files of these tests. The handle
  // is closed before the result of the read is looked at, so a failed read leaves nothing open.
  File f;
  DosError e = FileOpen(dosPath, OpenMode::Read, f);
  if (e != kDosOk) return "<error " + std::to_string(e) + ">";
  std::string s(4096, '\0');
  uint32_t got = 0;
  e = FileRead(f, s.data(), static_cast<uint32_t>(s.size()), got);
  FileClose(f);
  if (e != kDosOk) return "<error " + std::to_string(e) + ">";
  s.resize(got);
  return s;
}

// Each test gets its own fresh tree. "both.txt" and "BOTH.TXT" differ in case alone, so the
// temporary folder must lie on a file system that tells them apart.
class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(mkdir((dir / "Data").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "Data/Sub").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(dir / "Data/Sub/Notes.txt", "notes"));
    ASSERT_TRUE(WriteFile(dir / "both.txt", "lower"));
    ASSERT_TRUE(WriteFile(dir / "BOTH.TXT", "upper"));
    ASSERT_TRUE(WriteFile(dir / "Long File Name.text", "long"));
    ASSERT_TRUE(WriteFile(dir / "plain", "plain"));
  }
  TempDir dir;
};

// Drive letters are accepted but choose nothing: "C:" and "d:" lead to the same tree. The alias of
// "Long File Name.text" comes from dropping the blanks, keeping six letters, adding "~1" and
// cutting the extension to three: LONGFI~1.TEX. A missing extension is not supplied, so "BOTH"
// finds neither of the two files.
TEST_F(PathTest, ResolvesSeparatorsDriveCaseAndAliases) {
  const std::string root = dir.path();
  struct Case {
    std::string dos;
    std::string content;
  } cases[] = {
      {root + "/Data/Sub/Notes.txt", "notes"},
      {Backslashes(root) + "\\DATA\\SUB\\NOTES.TXT", "notes"},
      {"C:" + Backslashes(root) + "\\data\\sub\\notes.TXT", "notes"},
      {"d:" + root + "//data\\\\Sub/\\notes.txt", "notes"},
      {root + "/both.txt", "lower"},  // exact names win over folded ones
      {root + "/BOTH.TXT", "upper"},
      {root + "/Both.Txt", "upper"},  // folded: the name that holds the plain 8.3 name
      {root + "/LONGFI~1.TEX", "long"},
      {root + "/longfi~1.tex", "long"},
      {root + "/long file name.TEXT", "long"},
      {root + "/Data/../Data/SUB/./Notes.txt", "notes"},
      {root + "/PLAIN.", "plain"},  // "NAME." is the name without an extension
      {root + "/BOTH", "<error 2>"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.dos), c.content) << c.dos;
}

TEST_F(PathTest, RelativePathsFollowTheCurrentDirectory) {
  std::string old = CurrentDir();
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  EXPECT_EQ(ReadAll("DATA\\SUB\\NOTES.TXT"), "notes");
  EXPECT_EQ(ReadAll("C:data/sub/notes.txt"), "notes");
  // A relative DOS path stays relative, but each part takes the spelling found on the host. A bare
  // drive means the current directory.
  EXPECT_EQ(HostPath("data\\sub\\NOTES.TXT"), "Data/Sub/Notes.txt");
  EXPECT_EQ(HostPath("C:"), ".");
  // The current directory belongs to the whole process, so later tests would otherwise start
  // inside this test's folder.
  ASSERT_EQ(chdir(old.c_str()), 0);
}

TEST_F(PathTest, MissingPartsKeepTheirSpelling) {
  // Parts that exist take the host's spelling, so DATA becomes Data; from the first missing part
  // on, the caller's spelling stays. A new file therefore gets the name it was asked for, in the
  // existing folder.
  EXPECT_EQ(HostPath(dir.path() + "\\DATA\\Missing\\X.TXT"), dir.path() + "/Data/Missing/X.TXT");
  EXPECT_EQ(HostPath(dir.path() + "\\DATA\\SUB\\NEW.TXT"), dir.path() + "/Data/Sub/NEW.TXT");
  EXPECT_EQ(HostPath(""), "");
}

// A folder's listing is kept for names looked up without regard to case; a
// file that comes, goes or is renamed later is still seen, also when the
// folder's modification time is set back.
TEST_F(PathTest, FoldedLookupsFollowAFolderThatChanges) {
  dos::SetListingTrustForTests(0);  // every listing kept, however new its folder
  const std::string sub = dir / "Data/Sub";
  const std::string dos = Backslashes(sub) + "\\";
  // This first look-up makes the layer read the folder; without it there would be no kept listing
  // for the steps below to put to the test.
  EXPECT_EQ(HostPath(dos + "NOTES.TXT"), sub + "/Notes.txt");
  EXPECT_EQ(HostPath(dos + "notes.TXT"), sub + "/Notes.txt");  // from the kept listing
  ASSERT_TRUE(WriteFile(sub + "/Later.txt", "later"));
  EXPECT_EQ(ReadAll(dos + "LATER.TXT"), "later");
  // The rename moves the folder's modification time, and utimensat puts the old one back. A check
  // of that time alone would take the kept listing as current.
  struct stat before {};
  ASSERT_EQ(stat(sub.c_str(), &before), 0);
  ASSERT_EQ(rename((sub + "/Notes.txt").c_str(), (sub + "/Renamed.txt").c_str()), 0);
  const struct timespec same[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, sub.c_str(), same, 0), 0);
  // This is the telling look-up: a stale listing holds no such name and would end in "<error 2>".
  EXPECT_EQ(ReadAll(dos + "RENAMED.TXT"), "notes");
  EXPECT_EQ(ReadAll(dos + "NOTES.TXT"), "<error 2>");
  // The setting is not part of the fixture, so it is changed here for the tests that run later in
  // this process.
  dos::SetListingTrustForTests(2'000'000'000);
}

// Folded look-ups take the kept listings of several folders: once no folder
// can be listed any more (no descriptor left), names in the folders listed
// before are still found, and only there.
TEST_F(PathTest, FoldedLookupsTakeTheKeptListingsOfSeveralFolders) {
  for (const char* sub : {"A", "B", "C"}) {
    ASSERT_EQ(mkdir((dir / sub).c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(dir / (std::string(sub) + "/Notes.txt"), sub));
  }
  // The lowered descriptor limit would hinder the rest of the suite, so it is set in a child. Exit
  // codes 1 to 4 tell which look-up went wrong, and 77 stands for a limit that could not be set.
  auto r = coretest::RunInChild([&] {
    dos::SetListingTrustForTests(0);  // every listing kept, however new its folder
    if (HostPath(dir.path() + "\\A\\notes.txt") != dir / "A/Notes.txt" ||
        HostPath(dir.path() + "\\B\\notes.txt") != dir / "B/Notes.txt")
      _exit(1);
    // dup returns the lowest free descriptor. If 0 to 2 are taken it gives 3, and a limit of 3
    // then permits just 0 to 2, all in use.
    const int next = dup(0);  // descriptors up to here are in use: no folder can be opened
    struct rlimit lim {};
    if (next < 0 || close(next) != 0 || getrlimit(RLIMIT_NOFILE, &lim) != 0) _exit(77);
    lim.rlim_cur = static_cast<rlim_t>(next);
    if (setrlimit(RLIMIT_NOFILE, &lim) != 0) _exit(77);
    // Folder C was not looked at before the limit, so its name keeps the caller's spelling; this
    // also shows that the limit works.
    if (HostPath(dir.path() + "\\C\\notes.txt") != dir / "C/notes.txt") _exit(2);  // unlisted
    // Spelled differently from the first look-ups, so the answer has to come from a folded search
    // of the listing, not from a remembered path.
    if (HostPath(dir.path() + "\\A\\NOTES.txt") != dir / "A/Notes.txt") _exit(3);
    if (HostPath(dir.path() + "\\B\\Notes.TXT") != dir / "B/Notes.txt") _exit(4);
    _exit(0);
  });
  if (r.exited && r.code == 77) GTEST_SKIP() << "setrlimit refused";
  EXPECT_EQ(r.code, 0);
}

TEST_F(PathTest, FailuresAreDosCodes) {
  File f;
  // A missing last part is "file not found". A missing folder before it, or a plain file used as a
  // folder like both.txt here, is "path not found".
  EXPECT_EQ(FileOpen(dir / "nothere.txt", OpenMode::Read, f), kDosFileNotFound);
  EXPECT_EQ(FileOpen(dir / "NoDir/x.txt", OpenMode::Read, f), kDosPathNotFound);
  EXPECT_EQ(FileOpen(dir / "both.txt/x", OpenMode::Read, f), kDosPathNotFound);
  EXPECT_EQ(FileOpen(dir / "DATA", OpenMode::Read, f), kDosAccessDenied);
  EXPECT_EQ(FileCreate(dir / "DATA", f), kDosAccessDenied);
  EXPECT_EQ(FileCreate(dir / "NoDir/new.txt", f), kDosPathNotFound);
  // Wildcards are refused in folder parts as well: "da?a" does not stand for the existing Data.
  // The second check makes sure that no file with the literal wildcard name was left behind.
  for (const char* wild : {"WILD*.TXT", "Q?.TXT", "*", "da?a/new.txt"}) {
    EXPECT_EQ(FileCreate(dir / wild, f), kDosPathNotFound) << wild;
    EXPECT_FALSE(coretest::HostExists(dir / wild)) << wild;
  }
  EXPECT_EQ(FileOpen("", OpenMode::Read, f), kDosPathNotFound);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(FileDelete(dir / "nothere.txt"), kDosFileNotFound);
  EXPECT_EQ(FileDelete(dir / "NoDir/x.txt"), kDosPathNotFound);
  EXPECT_EQ(FileDelete(dir / "Data"), kDosAccessDenied);
  // FileExists answers for files alone, so the existing folder Data counts as absent.
  EXPECT_FALSE(FileExists(dir / "nothere.txt"));
  EXPECT_FALSE(FileExists(dir / "Data"));
  EXPECT_TRUE(FileExists(dir / "data/sub/NOTES.TXT"));

  uint32_t n;
  char buf[4];
  // None of the calls above opened f, so it still serves as a closed handle here. An open that
  // succeeded by mistake would upset these checks too.
  EXPECT_EQ(FileRead(f, buf, 4, n), kDosInvalidHandle);
  EXPECT_EQ(FileWrite(f, buf, 4, n), kDosInvalidHandle);
  EXPECT_EQ(FileLength(f, n), kDosInvalidHandle);
  EXPECT_EQ(FileClose(f), kDosInvalidHandle);
}

TEST(Files, CreateWriteSeekReadDelete) {
  TempDir dir;
  File f;
  ASSERT_EQ(FileCreate(dir / "out.bin", f), kDosOk);
  uint32_t n = 0;
  ASSERT_EQ(FileWrite(f, "hello world", 11, n), kDosOk);
  EXPECT_EQ(n, 11u);
  uint32_t len = 0, pos = 0;
  EXPECT_EQ(FileLength(f, len), kDosOk);
  EXPECT_EQ(len, 11u);
  EXPECT_EQ(FilePos(f, pos), kDosOk);
  // Asking for the length has not moved the position, which is still behind the 11 bytes written.
  EXPECT_EQ(pos, 11u);
  // Offset 6 is the "w", so 5 of the 11 bytes remain. The zeroed buffer supplies the end of the
  // string for the comparison, since FileRead adds none.
  ASSERT_EQ(FileSeek(f, 6), kDosOk);
  char buf[16] = {};
  EXPECT_EQ(FileRead(f, buf, 16, n), kDosOk);
  EXPECT_EQ(n, 5u);  // short at the end of the file
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(FileClose(f), kDosOk);
  // The first close marks f as closed, so a second one is reported instead of reaching a
  // descriptor that may meanwhile belong to another file.
  EXPECT_EQ(FileClose(f), kDosInvalidHandle);

  // Opening for writing does not truncate; a read-only handle refuses writes.
  ASSERT_EQ(FileOpen(dir / "OUT.BIN", OpenMode::Write, f), kDosOk);
  // A newly opened file starts at position 0, so the single byte replaces the "h" and the rest
  // stays.
  EXPECT_EQ(FileWrite(f, "J", 1, n), kDosOk);
  EXPECT_EQ(FileRead(f, buf, 1, n), kDosAccessDenied);
  FileClose(f);
  EXPECT_EQ(ReadFile(dir / "out.bin"), "Jello world");
  ASSERT_EQ(FileOpen(dir / "out.bin", OpenMode::Read, f), kDosOk);
  EXPECT_EQ(FileWrite(f, "x", 1, n), kDosAccessDenied);
  FileClose(f);
  ASSERT_EQ(FileOpen(dir / "out.bin", OpenMode::ReadWrite, f), kDosOk);
  // Position 11 is the current length; writing there makes the file grow by one byte.
  EXPECT_EQ(FileSeek(f, 11), kDosOk);
  EXPECT_EQ(FileWrite(f, "!", 1, n), kDosOk);
  FileClose(f);
  EXPECT_EQ(ReadFile(dir / "out.bin"), "Jello world!");

  // Create truncates an existing file.
  ASSERT_EQ(FileCreate(dir / "Out.Bin", f), kDosOk);
  EXPECT_EQ(FileLength(f, len), kDosOk);
  EXPECT_EQ(len, 0u);
  FileClose(f);

  EXPECT_EQ(FileDelete(dir / "OUT.BIN"), kDosOk);
  EXPECT_FALSE(coretest::HostExists(dir / "out.bin"));
  EXPECT_EQ(FileOpen(dir / "out.bin", OpenMode::Read, f), kDosFileNotFound);
}

class RecordTest : public ::testing::TestWithParam<uint16_t> {};

TEST_P(RecordTest, WholeRecordsAndAShortLastOne) {
  const uint16_t size = GetParam();
  TempDir dir;
  std::vector<uint8_t> data(3 * size + 10);
  // The term i / size keeps the records apart. With 256-byte records i * 7 alone repeats in each
  // record, since 7 * 256 is 0 in a byte, and reading the wrong record would go unnoticed. With
  // the term, record 1 starts with 1 and record 0 with 0.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / size);
  File f;
  ASSERT_EQ(FileCreate(dir / "rec.dat", f, size), kDosOk);
  ASSERT_EQ(RecordWrite(f, data.data(), 3), kDosOk);
  uint32_t n;
  // FileWrite counts bytes whatever the record size, which is how the incomplete fourth record
  // gets into the file.
  ASSERT_EQ(FileWrite(f, data.data() + 3 * size, 10, n), kDosOk);
  FileClose(f);

  ASSERT_EQ(FileOpen(dir / "REC.DAT", OpenMode::Read, f, size), kDosOk);
  std::vector<uint8_t> buf(5 * size, 0xEE);
  uint16_t records = 0;
  uint32_t bytes = 0;
  // Five records are asked for and three and a part exist. For size 32 that makes 106 bytes:
  // records is rounded down to 3, and the 10 left over show up in bytes alone.
  ASSERT_EQ(RecordRead(f, buf.data(), 5, records, bytes), kDosOk);
  EXPECT_EQ(records, 3);
  EXPECT_EQ(bytes, 3u * size + 10);
  EXPECT_EQ(bytes % size, 10u);
  EXPECT_EQ(0, std::memcmp(buf.data(), data.data(), data.size()));
  // The end of the file is no error: the call succeeds with both counts 0, so a reading loop must
  // test the counts.
  EXPECT_EQ(RecordRead(f, buf.data(), 1, records, bytes), kDosOk);
  EXPECT_EQ(records, 0);
  EXPECT_EQ(bytes, 0u);

  // Records are numbered from 0, so this goes to byte 32 or 256, and reading one record ends at
  // twice the size.
  ASSERT_EQ(RecordSeek(f, 1), kDosOk);
  ASSERT_EQ(RecordRead(f, buf.data(), 1, records, bytes), kDosOk);
  EXPECT_EQ(records, 1);
  EXPECT_EQ(0, std::memcmp(buf.data(), data.data() + size, size));
  uint32_t pos;
  EXPECT_EQ(FilePos(f, pos), kDosOk);
  EXPECT_EQ(pos, 2u * size);
  FileClose(f);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RecordTest, ::testing::Values(32, 256));

// Collects the lines until TextReadLine reports no more. A fault ends the loop just as the end of
// the file does, so the callers compare the whole list. At the end the line must come back empty,
// not holding the last text.
std::vector<std::string> Lines(const std::string& path, std::size_t maxLen) {
  std::vector<std::string> out;
  TextFile t;
  if (TextOpen(path, t) != kDosOk) return {"<open failed>"};
  std::string line;
  bool got = true;
  while (TextReadLine(t, line, maxLen, got) == kDosOk && got) out.push_back(line);
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(TextClose(t), kDosOk);
  return out;
}

TEST(TextFiles, DosAndHostLineEnds) {
  TempDir dir;
  using V = std::vector<std::string>;
  // maxLen limits what is returned, not what is read: "abcdefgh" with 5 gives "abcde", and the
  // next line is "xy", not "fgh". An empty file has no lines, but a lone line end makes one empty
  // line.
  struct Case {
    std::string content;
    std::size_t maxLen;
    V lines;
  } cases[] = {
      {"one\r\ntwo\r\n", 255, V{"one", "two"}},
      {"one\ntwo\n", 255, V{"one", "two"}},
      {"one\r\n\r\nthree", 255, V{"one", "", "three"}},  // last line without an end
      {"a\rb\r\r\nc", 255, V{"a\rb\r", "c"}},            // only a CR before LF ends a line
      {"abcdefgh\r\nxy\nabcde\r\n", 5, V{"abcde", "xy", "abcde"}},
      {"abcd\r\n", 4, V{"abcd"}},
      {"", 255, V{}},
      {"\n", 255, V{""}},
      {"text\r\n\x1A", 255, V{"text"}},  // Ctrl+Z ends a DOS text
      {"x\x1Ahidden\r\n", 255, V{"x"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFile(dir / "t.txt", c.content));
    EXPECT_EQ(Lines(dir / "T.TXT", c.maxLen), c.lines) << testing::PrintToString(c.content);
  }
}

TEST(TextFiles, LongLinesAcrossTheBuffer) {
  TempDir dir;
  // 1500 characters are well above the 255 kept below. The running alphabet shows whether the
  // beginning was kept and not some later piece.
  std::string longLine(1500, 'x');
  for (std::size_t i = 0; i < longLine.size(); ++i) longLine[i] = static_cast<char>('a' + i % 26);
  std::string content = longLine + "\r\nnext\r\n" + std::string(511, 'y') + "\r\n" + "z";
  ASSERT_TRUE(WriteFile(dir / "long.txt", content));
  auto lines = Lines(dir / "long.txt", 255);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], longLine.substr(0, 255));
  // The 1245 characters beyond the limit are skipped, so the second line starts behind the line
  // end.
  EXPECT_EQ(lines[1], "next");
  EXPECT_EQ(lines[2], std::string(255, 'y'));
  EXPECT_EQ(lines[3], "z");
  EXPECT_EQ(Lines(dir / "long.txt", 2000)[2],
            std::string(511, 'y'));  // CR split from LF by a refill
}

TEST(TextFiles, MissingFileAndClosedFile) {
  TempDir dir;
  TextFile t;
  EXPECT_EQ(TextOpen(dir / "none.txt", t), kDosFileNotFound);
  // Both results start with wrong values, to show that a failing call resets them instead of
  // leaving old text for the caller.
  std::string line = "stale";
  bool got = true;
  EXPECT_EQ(TextReadLine(t, line, 255, got), kDosInvalidHandle);
  EXPECT_FALSE(got);
  EXPECT_TRUE(line.empty());
}

// Only regular files open, in every mode, and none waits: a FIFO (also behind
// a link) is refused at once, a device as well, with the code of a directory.
// In a child, so an open that waits ends by the alarm instead of the suite.
TEST(SpecialFiles, OnlyRegularFilesOpenAndNothingWaits) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
  std::filesystem::create_symlink(dir / "pipe", dir / "topipe");
  std::filesystem::create_symlink("/dev/zero", dir / "zero");
  std::filesystem::create_symlink("/dev/null", dir / "null");
  for (const char* name : {"pipe", "topipe", "zero", "null"}) {
    const std::string path = dir / name;
    const testsupport::ChildResult r = testsupport::RunChildWithin(5, [&] {
      // Counted inside the child, as the baseline for its own descriptors.
      const int before = testsupport::OpenDescriptors();
      File f;
      TextFile t;
      std::printf("%u %u %u %u %u %d %d", FileOpen(path, OpenMode::Read, f),
                  FileOpen(path, OpenMode::Write, f), FileOpen(path, OpenMode::ReadWrite, f),
                  FileCreate(path, f), TextOpen(path, t), f.IsOpen() || t.file.IsOpen(),
                  testsupport::OpenDescriptors() - before);
    });
    // A child ended by the alarm has not exited, and its code is then the signal number.
    EXPECT_TRUE(r.exited) << name << ": waited (signal " << r.code << ")";
    EXPECT_EQ(r.out, "5 5 5 5 5 0 0") << name;
    EXPECT_FALSE(FileExists(path)) << name;
  }
  // Creating a file over the pipe must not have replaced it with a regular one.
  struct stat st;
  ASSERT_EQ(stat((dir / "pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));  // left as it was
}

// A line is read up to kTextLineCap bytes, its end included; a longer one is
// no text and reads as a fault, so no file holds a reader in one line.
TEST(TextFiles, ALineLongerThanTheCapIsAReadFault) {
  TempDir dir;
  // With its line end this line is exactly kTextLineCap bytes long, the longest that still reads.
  const std::string longest(kTextLineCap - 1, 'x');
  ASSERT_TRUE(WriteFile(dir / "cap.txt", longest + "\nnext\n"));
  EXPECT_EQ(Lines(dir / "cap.txt", 255), (std::vector<std::string>{std::string(255, 'x'), "next"}));
  // The carriage return counts as well: kTextLineCap - 1 characters plus CR and LF are one byte
  // too many, although the text itself is no longer than the one accepted above.
  for (const std::string& tooLong :
       {longest + "x", longest + "x\n", longest + "\r\n", std::string(3 * kTextLineCap, 'y')}) {
    ASSERT_TRUE(WriteFile(dir / "over.txt", "first\n" + tooLong + "\nlast\n"));
    TextFile t;
    ASSERT_EQ(TextOpen(dir / "over.txt", t), kDosOk);
    std::string line;
    bool got = false;
    // The overlong line does no harm until it is reached; the line before it reads normally.
    EXPECT_EQ(TextReadLine(t, line, 255, got), kDosOk);
    EXPECT_EQ(line, "first");
    // Returning at most 255 characters does not help, as the cap applies to the bytes read. The
    // file stays open after the fault and must still be closed.
    EXPECT_EQ(TextReadLine(t, line, 255, got), kDosReadFault) << tooLong.size();
    EXPECT_EQ(TextClose(t), kDosOk);
  }
}

// Permission checks: as root they would pass, so the child becomes "nobody".
TEST(Permissions, UnreadableFileAndUnwritableDirectory) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "secret.txt", "x"));
  ASSERT_EQ(mkdir((dir / "locked").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(dir / "locked/keep.txt", "k"));
  // 65534 is the id the child changes to. Owning the folder and the files, it is judged by the
  // owner bits, so the modes set below decide and not a foreign owner.
  if (geteuid() == 0) {
    for (const char* p : {"", "/secret.txt", "/locked", "/locked/keep.txt"})
      ASSERT_EQ(chown((dir.path() + p).c_str(), 65534, 65534), 0);
  }
  chmod((dir / "secret.txt").c_str(), 0);
  // Without write permission on the folder, entries can be neither added nor removed, but the
  // existing keep.txt can still be opened for writing.
  chmod((dir / "locked").c_str(), 0555);
  auto r = coretest::RunInChild([&] {
    if (!coretest::DropRootForTest()) _exit(77);
    File f;
    // Each failed check sets its own bit, so code 5 means that checks 0 and 2 failed. The five
    // bits reach 31 at most and cannot be mistaken for the 77 that skips the test.
    int bad = 0;
    bad |= (FileOpen(dir / "SECRET.TXT", OpenMode::Read, f) != kDosAccessDenied) << 0;
    // A file that cannot be read counts as absent, though the host can see it.
    bad |= FileExists(dir / "secret.txt") << 1;
    bad |= (FileCreate(dir / "LOCKED/new.txt", f) != kDosAccessDenied) << 2;
    bad |= (FileDelete(dir / "locked/KEEP.TXT") != kDosAccessDenied) << 3;
    bad |= (FileOpen(dir / "locked/keep.txt", OpenMode::Write, f) != kDosOk) << 4;
    FileClose(f);
    _exit(bad);
  });
  if (r.exited && r.code == 77) GTEST_SKIP() << "cannot drop root privileges";
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0) << "bit mask of failed checks";
}

// A file-size limit makes writes fail like a full disk, without SIGXFSZ.
TEST(FullDisk, FileSizeLimit) {
  TempDir dir;
  auto r = coretest::RunInChild([&] {
    // Soft and hard limit are both 1000 bytes. An ordinary user cannot raise the hard one again,
    // so this has to stay in the child.
    struct rlimit lim {
      1000, 1000
    };
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(77);
    File f;
    if (FileCreate(dir / "big.dat", f) != kDosOk) _exit(1);
    std::vector<char> data(4096, 'q');
    uint32_t n = 0;
    // The first 1000 bytes still fit and are written; n reports them along with the error, so a
    // caller can tell a partial write from none.
    if (FileWrite(f, data.data(), 4096, n) != kDosDiskFull) _exit(2);
    if (n != 1000) _exit(3);
    // The file already stands at the limit, so here not even the first byte can be written.
    if (RecordWrite(f, data.data(), 1) != kDosDiskFull) _exit(4);
    FileClose(f);
    _exit(0);
  });
  if (r.exited && r.code == 77) GTEST_SKIP() << "setrlimit refused";
  // Had SIGXFSZ kept its default action, it would have killed the child instead of letting the
  // write fail.
  EXPECT_TRUE(r.exited) << "killed by signal " << r.code;
  EXPECT_EQ(r.code, 0);
}

// A small tmpfs really runs full, when this machine lets us mount one.
TEST(FullDisk, SmallTmpfs) {
  TempDir dir;
  if (mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "mount not permitted here";
  // Declared after dir and so destroyed before it: the file system is unmounted before the folder
  // is cleared, also when an ASSERT leaves the test early.
  struct Unmount {
    std::string path;
    ~Unmount() { umount(path.c_str()); }
  } unmount{dir.path()};
  int64_t free0 = DiskFree(dir.path());
  EXPECT_GT(free0, 0);
  EXPECT_LE(free0, 64 * 1024);
  File f;
  ASSERT_EQ(FileCreate(dir / "fill.dat", f), kDosOk);
  std::vector<char> chunk(16 * 1024, 'f');
  uint32_t n = 0;
  ASSERT_EQ(FileWrite(f, chunk.data(), static_cast<uint32_t>(chunk.size()), n), kDosOk);
  // The figures match exactly because the chunk fills whole pages, four of them at 4 KiB each.
  EXPECT_EQ(DiskFree(dir.path()), free0 - 16 * 1024);
  DosError e = kDosOk;
  // Eight more chunks are 128 KiB, twice the size of the file system, so the error has to come
  // first; the count merely keeps the loop finite if it does not.
  for (int i = 0; i < 8 && e == kDosOk; ++i)
    e = FileWrite(f, chunk.data(), static_cast<uint32_t>(chunk.size()), n);
  EXPECT_EQ(e, kDosDiskFull);
  EXPECT_EQ(DiskFree(dir.path()), 0);
  // The host frees the blocks of a deleted file once no descriptor holds it, so the close must
  // precede the check of the free space.
  FileClose(f);
  EXPECT_EQ(FileDelete(dir / "FILL.DAT"), kDosOk);
  EXPECT_EQ(DiskFree(dir.path()), free0);
}

TEST(Directories, CurrentDirAndFreeSpace) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "Work").c_str(), 0755), 0);
  std::string old = CurrentDir();
  ASSERT_EQ(chdir((dir / "Work").c_str()), 0);
  // The temporary path may lead through links while CurrentDir gives the resolved path, so the
  // expected value is resolved too. realpath allocates it, hence the free.
  char* real = realpath((dir / "Work").c_str(), nullptr);
  EXPECT_EQ(CurrentDir(), real);
  std::free(real);
  EXPECT_GT(DiskFree(), 0);
  EXPECT_GT(DiskFree("C:\\"), 0);
  ASSERT_EQ(chdir(old.c_str()), 0);
  EXPECT_GT(DiskFree(dir.path() + "\\WORK"), 0);
  // Failure is -1, not 0, because 0 is the proper answer for a full disk.
  EXPECT_EQ(DiskFree(dir / "no/such/dir"), -1);
}

}  // namespace
