// Held files: exclusive creation, the lock other processes see, sweeps of
// files nobody holds, the creation probe, and positioned reads and writes.
#include "platform/dos/heldfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/platform/core_support.h"

using namespace plat;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

bool OursForTest(std::string_view name) { return name.substr(0, 4) == "OWN."; }

// Whether a process other than this one could lock the file now.
bool LockableElsewhere(const std::string& path) {
  testsupport::ChildResult r = coretest::RunInChild([&] {
    int fd = open(path.c_str(), O_RDONLY);
    _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  });
  return r.exited && r.code == 0;
}

class HeldFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(FolderOpen(dir.path(), folder), kDosOk); }
  void TearDown() override { FolderClose(folder); }
  TempDir dir;
  Folder folder;
};

TEST_F(HeldFileTest, CreationIsExclusiveAndHeld) {
  ASSERT_TRUE(WriteFile(dir / "OWN.1", "user data"));
  ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "OWN.2").c_str()), 0);
  ASSERT_EQ(mkdir((dir / "OWN.3").c_str(), 0755), 0);
  for (const char* taken : {"OWN.1", "OWN.2", "OWN.3"}) {
    HeldFile f;
    EXPECT_EQ(HeldCreate(folder, taken, f), kDosFileExists) << taken;
    EXPECT_FALSE(f.IsOpen());
  }
  EXPECT_EQ(ReadFile(dir / "OWN.1"), "user data");
  EXPECT_FALSE(coretest::HostExists(dir / "elsewhere"));

  HeldFile f;
  for (const char* bad : {"", "a/b", "..", "NAME-OF-16-BYTES"})
    EXPECT_EQ(HeldCreate(folder, bad, f), kDosPathNotFound) << bad;
  ASSERT_EQ(HeldCreate(folder, "OWN.4", f), kDosOk);
  EXPECT_STREQ(f.name, "OWN.4");
  EXPECT_TRUE(HeldLinked(f));
  EXPECT_FALSE(LockableElsewhere(dir / "OWN.4"));
  EXPECT_EQ(HeldRemove(f), kDosOk);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_FALSE(coretest::HostExists(dir / "OWN.4"));
}

TEST_F(HeldFileTest, AFileDeletedBehindItsBackIsNoLongerLinked) {
  HeldFile f;
  ASSERT_EQ(HeldCreate(folder, "OWN.1", f), kDosOk);
  ASSERT_EQ(unlink((dir / "OWN.1").c_str()), 0);
  EXPECT_FALSE(HeldLinked(f));
  ASSERT_TRUE(WriteFile(dir / "OWN.1", "user data"));  // someone else's now
  HeldClose(f);
  EXPECT_EQ(ReadFile(dir / "OWN.1"), "user data");
}

int Descriptors() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
    n += e.exists() ? 1 : 0;
  return n;
}

// A held file shares its folder's descriptor: one descriptor a file, and the
// folder's stays open for the files' removal after the folder is closed.
TEST(HeldFolder, FilesShareTheFolderDescriptor) {
  TempDir dir;
  const int base = Descriptors();
  Folder folder;
  ASSERT_EQ(FolderOpen(dir.path(), folder), kDosOk);
  HeldFile a, b;
  ASSERT_EQ(HeldCreate(folder, "VMP1.SWP", a), kDosOk);
  ASSERT_EQ(HeldCreate(folder, "VMP2.SWP", b), kDosOk);
  EXPECT_EQ(Descriptors(), base + 3);
  FolderClose(folder);
  EXPECT_EQ(HeldRemove(a), kDosOk);  // removed in its folder, closed
  EXPECT_FALSE(std::filesystem::exists(dir / "VMP1.SWP"));
  EXPECT_EQ(Descriptors(), base + 2);
  EXPECT_EQ(HeldRemove(b), kDosOk);
  EXPECT_FALSE(std::filesystem::exists(dir / "VMP2.SWP"));
  EXPECT_EQ(Descriptors(), base);  // the last user closed the folder's
}

// The entries are read again only when the folder changed other than by
// our own create and remove: a name another program makes right after one
// of ours, and its removal, are still seen.
TEST_F(HeldFileTest, ANameMadeByAnotherProgramIsSeenAfterOurOwnChanges) {
  HeldFile mine;
  for (int round = 0; round < 3; ++round) {
    EXPECT_FALSE(HeldNameTaken(folder, "VMP7.SWP"));
    ASSERT_EQ(HeldCreate(folder, "VMP8.SWP", mine), kDosOk);
    EXPECT_TRUE(HeldNameTaken(folder, "vmp8.swp"));  // our own, without a new reading
    const std::string other = dir / "vmp7.Swp";
    const int fd = open(other.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(HeldNameTaken(folder, "VMP7.SWP")) << "round " << round;
    ASSERT_EQ(HeldRemove(mine), kDosOk);
    EXPECT_FALSE(HeldNameTaken(folder, "VMP8.SWP"));
    ASSERT_EQ(unlink(other.c_str()), 0);
  }
}

TEST_F(HeldFileTest, ANameIsTakenInAnyCaseOfItsLetters) {
  ASSERT_TRUE(WriteFile(dir / "vMp12.sWp", "user data"));
  ASSERT_EQ(mkdir((dir / "VMP7.SWP").c_str(), 0755), 0);
  ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "vmp8.swp").c_str()), 0);
  struct Case {
    const char* name;
    bool taken;
  };
  const Case cases[] = {{"VMP12.SWP", true}, {"vmp12.swp", true}, {"VMP7.SWP", true},
                        {"vmp7.Swp", true},  {"VMP8.SWP", true},  {"VMP1.SWP", false},
                        {"VMP12.SW", false}, {"1234.567", false}, {"VMP12.SWPX", false}};
  for (const Case& c : cases) EXPECT_EQ(HeldNameTaken(folder, c.name), c.taken) << c.name;
  // Entries beyond the first read of the folder count too.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(WriteFile(dir / ("OTHER." + std::to_string(i)), ""));
  ASSERT_TRUE(WriteFile(dir / "Vmp5.Swp", ""));
  EXPECT_TRUE(HeldNameTaken(folder, "VMP5.SWP"));
  EXPECT_FALSE(HeldNameTaken(folder, "VMP6.SWP"));
  Folder closed;
  EXPECT_TRUE(HeldNameTaken(closed, "VMP1.SWP"));
}

TEST_F(HeldFileTest, SweepRemovesOnlyTheFilesNobodyHolds) {
  HeldFile mine;
  ASSERT_EQ(HeldCreate(folder, "OWN.MINE", mine), kDosOk);
  ASSERT_TRUE(WriteFile(dir / "OWN.LEFT", "left over"));
  ASSERT_TRUE(WriteFile(dir / "OTHER.TXT", "user data"));
  ASSERT_EQ(mkfifo((dir / "OWN.FIFO").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((dir / "OWN.DIR").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(dir / "target", "user data"));
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "OWN.LINK").c_str()), 0);
  // A file another process holds.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    close(ready[0]);
    Folder d;
    HeldFile f;
    if (FolderOpen(dir.path(), d) != kDosOk || HeldCreate(d, "OWN.HELD", f) != kDosOk) _exit(1);
    if (write(ready[1], "r", 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char c = 0;
  const bool started = read(ready[0], &c, 1) == 1;
  close(ready[0]);

  const int removed = RemoveUnheld(folder, OursForTest);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  ASSERT_TRUE(started);
  EXPECT_EQ(removed, 1);
  EXPECT_FALSE(coretest::HostExists(dir / "OWN.LEFT"));
  for (const char* stays :
       {"OWN.MINE", "OWN.HELD", "OTHER.TXT", "OWN.FIFO", "OWN.DIR", "OWN.LINK", "target"})
    EXPECT_TRUE(coretest::HostExists(dir / stays)) << stays;
  // The holder was killed: its file is nobody's now.
  EXPECT_EQ(RemoveUnheld(folder, OursForTest), 1);
  EXPECT_FALSE(coretest::HostExists(dir / "OWN.HELD"));
  EXPECT_TRUE(coretest::HostExists(dir / "OWN.MINE"));
  HeldRemove(mine);
}

// A creation shares the folder's lock between making a file and locking it:
// a sweep meanwhile must not take the new file for a left-over one, and waits
// for a creation that ends within a moment.
TEST_F(HeldFileTest, SweepLeavesAFolderBusyWithACreationAloneOrWaitsForIt) {
  const int creating = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(creating, 0);
  ASSERT_EQ(flock(creating, LOCK_SH), 0);
  ASSERT_TRUE(WriteFile(dir / "OWN.NEW", ""));  // made, not yet locked
  EXPECT_EQ(RemoveUnheld(folder, OursForTest), 0);
  EXPECT_TRUE(coretest::HostExists(dir / "OWN.NEW"));
  std::thread done([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    flock(creating, LOCK_UN);
  });
  EXPECT_EQ(RemoveUnheld(folder, OursForTest), 1);  // once the folder is free
  done.join();
  close(creating);
  EXPECT_FALSE(coretest::HostExists(dir / "OWN.NEW"));
}

TEST_F(HeldFileTest, ProbeLeavesExistingFilesAlone) {
  for (const char* name : {"probe.swp", "probe1.swp", "PROBE2.SWP"})
    ASSERT_TRUE(WriteFile(dir / name, "user data"));
  EXPECT_TRUE(FolderCanCreate(dir.path(), "probe.swp"));
  for (const char* name : {"probe.swp", "probe1.swp", "PROBE2.SWP"})
    EXPECT_EQ(ReadFile(dir / name), "user data") << name;
  EXPECT_FALSE(coretest::HostExists(dir / "probe2.swp"));  // made and removed again
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
  EXPECT_FALSE(FolderCanCreate(dir / "missing", "probe.swp"));
  EXPECT_FALSE(FolderCanCreate(dir / "probe.swp", "probe.swp"));  // a plain file
}

TEST_F(HeldFileTest, PositionedReadsAndWritesLeaveThePositionAlone) {
  HeldFile f;
  ASSERT_EQ(HeldCreate(folder, "OWN.1", f), kDosOk);
  uint32_t n = 0;
  ASSERT_EQ(FileWriteAt(f.file, 0, "abcdefgh", 8, n), kDosOk);
  EXPECT_EQ(n, 8u);
  ASSERT_EQ(FileWriteAt(f.file, 2, "XY", 2, n), kDosOk);
  char buf[16] = {};
  ASSERT_EQ(FileReadAt(f.file, 1, buf, 16, n), kDosOk);
  EXPECT_EQ(n, 7u);  // short at the end of the file
  EXPECT_EQ(std::string(buf, n), "bXYefgh");
  uint32_t pos = 99;
  ASSERT_EQ(FilePos(f.file, pos), kDosOk);
  EXPECT_EQ(pos, 0u);
  EXPECT_EQ(ReadFile(dir / "OWN.1"), "abXYefgh");
  HeldRemove(f);
  File closed;
  EXPECT_EQ(FileReadAt(closed, 0, buf, 1, n), kDosInvalidHandle);
  EXPECT_EQ(FileWriteAt(closed, 0, buf, 1, n), kDosInvalidHandle);
}

}  // namespace
