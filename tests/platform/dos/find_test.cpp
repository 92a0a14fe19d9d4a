// Find first / find next: attribute masks, wildcards, DOS names and aliases.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <vector>

#include "platform/dos/files.h"
#include "tests/platform/core_support.h"

using namespace plat;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

struct Found {
  std::string name;
  uint8_t attr;
  uint32_t size;
  uint32_t time;
};

std::vector<Found> FindAll(const std::string& pattern, uint8_t mask, DosError* first = nullptr) {
  std::vector<Found> out;
  SearchRec rec;
  DosError e = FindFirst(pattern, mask, rec);
  if (first) *first = e;
  while (e == kDosOk) {
    out.push_back({rec.name, rec.Attr(), rec.Size(), rec.Time()});
    e = FindNext(rec);
  }
  if (first && *first != kDosOk) return out;
  EXPECT_EQ(e, kDosNoMoreFiles);
  EXPECT_EQ(FindNext(rec), kDosNoMoreFiles);  // stays at the end
  return out;
}

std::vector<std::string> Names(const std::vector<Found>& v) {
  std::vector<std::string> n;
  for (const Found& f : v) n.push_back(f.name);
  return n;
}

class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteFile(dir / "alpha.txt", "alpha"));
    ASSERT_TRUE(WriteFile(dir / ".hidden", "h"));
    ASSERT_TRUE(WriteFile(dir / "ro.dat", "r"));
    ASSERT_TRUE(WriteFile(dir / "noext", ""));
    ASSERT_TRUE(WriteFile(dir / "Long Name File.html", "file"));
    ASSERT_TRUE(WriteFile(dir / "Long Name Other.html", "other"));
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir / "ro.dat").c_str(), 0444), 0);
  }
  std::string P(const std::string& pattern) { return dir.path() + "\\" + pattern; }
  TempDir dir;
};

using V = std::vector<std::string>;

TEST_F(FindTest, AttributeMaskSelectsEntries) {
  const V normal{"ALPHA.TXT", "LONGNA~1.HTM", "LONGNA~2.HTM", "NOEXT", "RO.DAT"};
  struct Case {
    uint8_t mask;
    V names;
  } cases[] = {
      {0, normal},
      {kAttrReadOnly | kAttrArchive, normal},
      {kAttrSystem, normal},
      {37, normal},  // read-only, system, archive: the example's file list
      {39, V{"ALPHA.TXT", "HIDDEN~1", "LONGNA~1.HTM", "LONGNA~2.HTM", "NOEXT", "RO.DAT"}},
      {kAttrDirectory,
       V{".", "..", "ALPHA.TXT", "LONGNA~1.HTM", "LONGNA~2.HTM", "NOEXT", "RO.DAT", "SUB"}},
      {kAttrAnyFile, V{".", "..", "ALPHA.TXT", "HIDDEN~1", "LONGNA~1.HTM", "LONGNA~2.HTM", "NOEXT",
                       "RO.DAT", "SUB"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(FindAll(P("*.*"), c.mask)), c.names) << int{c.mask};

  DosError e;
  EXPECT_TRUE(FindAll(P("*.*"), kAttrVolumeId, &e).empty());  // there is no volume label
  EXPECT_EQ(e, kDosNoMoreFiles);
}

TEST_F(FindTest, AttributesSizeAndTime) {
  // 2001-02-03 04:05:06 local time.
  struct tm tm {};
  tm.tm_year = 101, tm.tm_mon = 1, tm.tm_mday = 3, tm.tm_hour = 4, tm.tm_min = 5, tm.tm_sec = 6;
  tm.tm_isdst = -1;
  struct timeval tv[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
  ASSERT_EQ(utimes((dir / "alpha.txt").c_str(), tv), 0);

  std::map<std::string, Found> all;
  for (const Found& f : FindAll(P("*.*"), kAttrAnyFile)) all[f.name] = f;
  EXPECT_EQ(all["ALPHA.TXT"].attr, kAttrArchive);
  EXPECT_EQ(all["ALPHA.TXT"].size, 5u);
  EXPECT_EQ(all["ALPHA.TXT"].time, (21u << 9 | 2u << 5 | 3u) << 16 | (4u << 11 | 5u << 5 | 3u));
  EXPECT_EQ(all["HIDDEN~1"].attr, kAttrArchive | kAttrHidden);
  EXPECT_EQ(all["SUB"].attr, kAttrDirectory);
  EXPECT_EQ(all["."].attr, kAttrDirectory);
  EXPECT_EQ(all[".."].attr & kAttrHidden, 0);
  EXPECT_EQ(all["LONGNA~2.HTM"].size, 5u);
  // Root may write anything, so only a normal user sees the file read-only.
  if (geteuid() != 0) {
    EXPECT_EQ(all["RO.DAT"].attr, kAttrArchive | kAttrReadOnly);
  }

  auto r = coretest::RunInChild([&] {
    // Only alpha.txt belongs to the user the child runs as.
    if (geteuid() == 0 && (chown(dir.path().c_str(), 65534, 65534) != 0 ||
                           chown((dir / "alpha.txt").c_str(), 65534, 65534) != 0))
      _exit(77);
    if (!coretest::DropRootForTest()) _exit(77);
    SearchRec rec;
    if (FindFirst(P("RO.DAT"), 0, rec) != kDosOk) _exit(1);
    if (rec.Attr() != (kAttrArchive | kAttrReadOnly)) _exit(2);
    if (FindFirst(P("ALPHA.TXT"), 0, rec) != kDosOk || rec.Attr() != kAttrArchive) _exit(3);
    _exit(0);
  });
  if (r.code != 77) {
    EXPECT_EQ(r.code, 0);
  }
}

// On a volume mounted read-only every file is read-only, whoever the user
// (root included) and whatever its mode.
TEST_F(FindTest, FilesOnAReadOnlyVolumeAreReadOnly) {
  auto r = coretest::RunInChild([&] {
    // A read-only view of the folder in a mount namespace of the child's own.
    if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(dir.path().c_str(), dir.path().c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, dir.path().c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      _exit(77);
    SearchRec rec;
    if (FindFirst(P("ALPHA.TXT"), 0, rec) != kDosOk) _exit(1);
    _exit(rec.Attr() == (kAttrArchive | kAttrReadOnly) ? 0 : 2);
  });
  if (r.code == 77) GTEST_SKIP() << "no read-only mount here";
  EXPECT_EQ(r.code, 0);
  SearchRec rec;  // the folder itself is writable
  ASSERT_EQ(FindFirst(P("ALPHA.TXT"), 0, rec), kDosOk);
  EXPECT_EQ(rec.Attr(), kAttrArchive);
}

TEST_F(FindTest, DosWildcards) {
  struct Case {
    std::string pattern;
    V names;
  } cases[] = {
      {"*.TXT", V{"ALPHA.TXT"}},
      {"*.txt", V{"ALPHA.TXT"}},
      {"A????.*", V{"ALPHA.TXT"}},
      {"?????", V{"NOEXT"}},
      {"*", V{"NOEXT"}},  // "*" is "????????" with an empty extension
      {"*.", V{"NOEXT"}},
      {"LONGNA~?.HTM", V{"LONGNA~1.HTM", "LONGNA~2.HTM"}},
      {"R*.D*", V{"RO.DAT"}},
      {"alpha.txt", V{"ALPHA.TXT"}},
      {"Long Name Other.html", V{"LONGNA~2.HTM"}},  // a literal host name finds its alias
  };
  for (const Case& c : cases) EXPECT_EQ(Names(FindAll(P(c.pattern), 0)), c.names) << c.pattern;

  DosError e;
  EXPECT_TRUE(FindAll(P("nomatch.*"), kAttrAnyFile, &e).empty());
  EXPECT_EQ(e, kDosNoMoreFiles);
  EXPECT_TRUE(FindAll(dir.path() + "\\NODIR\\*.*", kAttrAnyFile, &e).empty());
  EXPECT_EQ(e, kDosPathNotFound);
}

TEST_F(FindTest, RelativePatternAndRootHasNoDotEntries) {
  std::string old = CurrentDir();
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  EXPECT_EQ(Names(FindAll("*.TXT", 0)), V{"ALPHA.TXT"});
  EXPECT_EQ(Names(FindAll("C:*.TXT", 0)), V{"ALPHA.TXT"});
  ASSERT_EQ(chdir(old.c_str()), 0);
  for (const Found& f : FindAll("C:\\*.*", kAttrDirectory)) EXPECT_NE(f.name[0], '.') << f.name;
}

// Entries the listing names as links (or not at all) are taken for what they
// lead to; what DOS has no name for (a dangling link, a pipe) is left out.
TEST_F(FindTest, LinksCountAsWhatTheyLeadToAndPipesAreLeftOut) {
  ASSERT_EQ(symlink("alpha.txt", (dir / "tofile").c_str()), 0);
  ASSERT_EQ(symlink("sub", (dir / "todir").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
  std::map<std::string, Found> all;
  for (const Found& f : FindAll(P("*.*"), kAttrDirectory)) all[f.name] = f;
  EXPECT_EQ(all.count("TOFILE"), 1u);
  EXPECT_EQ(all["TOFILE"].attr, kAttrArchive);
  EXPECT_EQ(all["TOFILE"].size, 5u);
  EXPECT_EQ(all["TODIR"].attr, kAttrDirectory);
  EXPECT_EQ(all.count("DANGLING"), 0u);
  EXPECT_EQ(all.count("PIPE"), 0u);
  EXPECT_EQ(Names(FindAll(P("T*"), 0)), V{"TOFILE"});  // the directory only on request
}

// The names are those of the directory at FindFirst; each entry's details
// are read when asked: a file removed in between keeps its listed kind.
TEST_F(FindTest, DetailsAreReadWhenAskedFor) {
  SearchRec rec;
  ASSERT_EQ(FindFirst(P("*.*"), 0, rec), kDosOk);
  EXPECT_STREQ(rec.name, "ALPHA.TXT");
  ASSERT_TRUE(WriteFile(dir / "alpha.txt", "longer now"));
  EXPECT_EQ(rec.Size(), 10u);  // as the file is when asked
  ASSERT_EQ(FindNext(rec), kDosOk);
  EXPECT_STREQ(rec.name, "LONGNA~1.HTM");
  ASSERT_EQ(unlink((dir / "Long Name File.html").c_str()), 0);
  EXPECT_EQ(rec.Attr(), kAttrArchive);
  EXPECT_EQ(rec.Size(), 0u);
  EXPECT_EQ(rec.Time(), (1u << 5 | 1u) << 16);  // 1980-01-01
  ASSERT_EQ(FindNext(rec), kDosOk);
  EXPECT_STREQ(rec.name, "LONGNA~2.HTM");
  EXPECT_EQ(rec.Size(), 5u);
}

TEST_F(FindTest, AliasesOpenAndDeleteTheHostFile) {
  std::map<std::string, std::string> expect{{"LONGNA~1.HTM", "file"}, {"LONGNA~2.HTM", "other"}};
  for (const Found& f : FindAll(P("*.HTM"), 0)) {
    File file;
    ASSERT_EQ(FileOpen(P(f.name), OpenMode::Read, file), kDosOk) << f.name;
    char buf[16] = {};
    uint32_t got;
    EXPECT_EQ(FileRead(file, buf, sizeof buf - 1, got), kDosOk);
    FileClose(file);
    EXPECT_EQ(std::string(buf, got), expect[f.name]);
  }
  EXPECT_EQ(FileDelete(P("longna~1.htm")), kDosOk);
  EXPECT_FALSE(coretest::HostExists(dir / "Long Name File.html"));
  EXPECT_TRUE(coretest::HostExists(dir / "Long Name Other.html"));
  EXPECT_EQ(FileDelete(P("HIDDEN~1")), kDosOk);
  EXPECT_FALSE(coretest::HostExists(dir / ".hidden"));
}

TEST(FindAliases, NumberingIsStableAndAvoidsRealNames) {
  TempDir dir;
  // A real file already holds the first alias, and two names fold to BOTH.TXT.
  for (const char* n : {"longna~1.htm", "Long Name B.html", "Long Name A.html", "both.txt",
                        "BOTH.TXT", "a.b.c", "x.toolong"})
    ASSERT_TRUE(WriteFile(dir / n, n));
  const V expected{"AB~1.C",       "BOTH.TXT",     "BOTH~1.TXT", "LONGNA~1.HTM",
                   "LONGNA~2.HTM", "LONGNA~3.HTM", "X~1.TOO"};
  EXPECT_EQ(Names(FindAll(dir.path() + "/*.*", 0)), expected);
  EXPECT_EQ(Names(FindAll(dir.path() + "/*.*", 0)), expected);  // same answer again
  struct Case {
    const char* dos;
    const char* host;
  } cases[] = {{"LONGNA~1.HTM", "longna~1.htm"},
               {"LONGNA~2.HTM", "Long Name A.html"},
               {"LONGNA~3.HTM", "Long Name B.html"},
               {"BOTH~1.TXT", "both.txt"},
               {"AB~1.C", "a.b.c"},
               {"X~1.TOO", "x.toolong"}};
  for (const Case& c : cases) EXPECT_EQ(HostPath(dir.path() + "\\" + c.dos), dir / c.host);
  // A file that comes later with an alias's exact name takes it; the alias's
  // file gets a new one.
  ASSERT_TRUE(WriteFile(dir / "LONGNA~2.HTM", "exact"));
  EXPECT_EQ(Names(FindAll(dir.path() + "/*.HTM", 0)),
            (V{"LONGNA~1.HTM", "LONGNA~2.HTM", "LONGNA~3.HTM", "LONGNA~4.HTM"}));
  EXPECT_EQ(HostPath(dir.path() + "\\LONGNA~2.HTM"), dir / "LONGNA~2.HTM");
  EXPECT_EQ(HostPath(dir.path() + "\\LONGNA~4.HTM"), dir / "Long Name A.html");
}

TEST(FindAliases, NationalAndUnmappableNames) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "müller.txt", "m"));
  ASSERT_TRUE(WriteFile(dir / "日本.txt", "j"));
  EXPECT_EQ(Names(FindAll(dir.path() + "/*.TXT", 0)), (V{"M\x9ALLER.TXT", "__~1.TXT"}));
  EXPECT_EQ(HostPath(dir.path() + "\\M\x81LLER.TXT"), dir / "müller.txt");  // CP437 ü folds to Ü
  EXPECT_EQ(HostPath(dir.path() + "\\__~1.TXT"), dir / "日本.txt");
  EXPECT_EQ(HostPath(dir.path() + "\\MÜLLER.TXT"), dir / "müller.txt");  // typed in UTF-8
  // A long name, matched by folding: its national letter in either spelling and case.
  ASSERT_TRUE(WriteFile(dir / "müller-lang.txt", "l"));
  for (const char* spelling : {"M\x9ALLER-LANG.TXT", "m\x81ller-LANG.txt", "MÜLLER-LANG.TXT",
                               "Müller-Lang.txt", "mÜller-lang.TXT"})
    EXPECT_EQ(HostPath(dir.path() + "\\" + spelling), dir / "müller-lang.txt") << spelling;
}

}  // namespace

namespace {
TEST(FindAliases, TwoDigitNumbersShortenTheStem) {
  TempDir dir;
  for (int i = 1; i <= 12; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Report number %02d.txt", i);
    ASSERT_TRUE(WriteFile(dir / name, name));
  }
  auto found = Names(FindAll(dir.path() + "/*.TXT", 0));
  ASSERT_EQ(found.size(), 12u);
  EXPECT_EQ(found.front(), "REPORT~1.TXT");  // sorted by DOS name
  EXPECT_EQ(found.back(), "REPOR~12.TXT");
  std::map<std::string, int> seen;
  for (const std::string& n : found) {
    EXPECT_LE(n.size(), 12u);
    EXPECT_EQ(++seen[n], 1) << n;
  }
  EXPECT_EQ(HostPath(dir.path() + "\\REPOR~11.TXT"), dir / "Report number 11.txt");
  EXPECT_EQ(HostPath(dir.path() + "\\REPORT~1.TXT"), dir / "Report number 01.txt");
}
}  // namespace

namespace {
// Three long names: deleting by the aliases listed first must delete exactly
// those files, and a name that comes later must not take a number in use.
TEST(FindAliases, AnAliasKeepsNamingItsFileWhileTheFolderChanges) {
  TempDir dir;
  for (const char* n : {"report-alpha.txt", "report-beta.txt", "report-gamma.txt"})
    ASSERT_TRUE(WriteFile(dir / n, n));
  const std::string in = dir.path() + "\\";
  EXPECT_EQ(Names(FindAll(in + "*.TXT", 0)), (V{"REPORT~1.TXT", "REPORT~2.TXT", "REPORT~3.TXT"}));
  EXPECT_EQ(FileDelete(in + "REPORT~1.TXT"), kDosOk);
  ASSERT_TRUE(WriteFile(dir / "report-aaa.txt", "new"));  // sorts before all the others
  EXPECT_EQ(Names(FindAll(in + "*.TXT", 0)), (V{"REPORT~2.TXT", "REPORT~3.TXT", "REPORT~4.TXT"}));
  EXPECT_EQ(FileDelete(in + "REPORT~2.TXT"), kDosOk);
  EXPECT_EQ(FileDelete(in + "REPORT~1.TXT"), kDosFileNotFound);  // gone with its file
  for (const char* n : {"report-alpha.txt", "report-beta.txt"})
    EXPECT_FALSE(coretest::HostExists(dir / n)) << n;
  for (const char* n : {"report-gamma.txt", "report-aaa.txt"})
    EXPECT_TRUE(coretest::HostExists(dir / n)) << n;
  EXPECT_EQ(HostPath(in + "REPORT~3.TXT"), dir / "report-gamma.txt");
  EXPECT_EQ(HostPath(in + "REPORT~4.TXT"), dir / "report-aaa.txt");
}

// A name without wildcards lists the one file that opening it opens, though
// several host names fold to it.
TEST(FindAliases, ANameWithoutWildcardsListsOneFile) {
  TempDir dir;
  for (const char* n : {"both.txt", "BOTH.TXT", "Both.Txt", "Long Name A.html"})
    ASSERT_TRUE(WriteFile(dir / n, n));
  struct Case {
    const char* pattern;
    V names;
  } cases[] = {
      {"BOTH.TXT", V{"BOTH.TXT"}},         {"both.txt", V{"BOTH~2.TXT"}},
      {"Both.Txt", V{"BOTH~1.TXT"}},       {"bOTH.txt", V{"BOTH.TXT"}},
      {"BOTH~1.TXT", V{"BOTH~1.TXT"}},     {"long name a.html", V{"LONGNA~1.HTM"}},
      {"LONGNA~1.HTM", V{"LONGNA~1.HTM"}}, {"none.txt", V{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(FindAll(dir.path() + "\\" + c.pattern, 0)), c.names) << c.pattern;
    if (c.names.empty()) continue;
    // Opening the pattern opens the file of the listed name.
    EXPECT_EQ(HostPath(dir.path() + "\\" + c.pattern),
              HostPath(dir.path() + "\\" + c.names.front()))
        << c.pattern;
  }
}

// A name that lost its 8.3 name to another keeps the alias it had when it
// wins the name later.
TEST(FindAliases, AnAliasStaysWhenItsFileGetsItsPlainName) {
  TempDir dir;
  for (const char* n : {"both.txt", "BOTH.TXT"}) ASSERT_TRUE(WriteFile(dir / n, n));
  const std::string in = dir.path() + "\\";
  EXPECT_EQ(Names(FindAll(in + "*.TXT", 0)), (V{"BOTH.TXT", "BOTH~1.TXT"}));
  ASSERT_EQ(unlink((dir / "BOTH.TXT").c_str()), 0);
  EXPECT_EQ(Names(FindAll(in + "*.TXT", 0)), (V{"BOTH.TXT"}));
  EXPECT_EQ(HostPath(in + "BOTH~1.TXT"), dir / "both.txt");
}
}  // namespace
