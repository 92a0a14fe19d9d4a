// The virtual memory manager on the platform's heap arena, EMS driver and
// real swap files in temporary folders: set-up, the placement rules and their
// limits, locking on each medium, write-back, freeing, and the stops.
#include "mem/vm.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <set>
#include <string>

#include "app/kernel.h"
#include "base/errors.h"
#include "config/ini.h"
#include "mem_util.h"
#include "platform/dos/files.h"
#include "platform/runtime/exitchain.h"
#include "platform/runtime/heap.h"

using namespace ombrix;

namespace {

using namespace mtest;  // Medium, Steer, SwapFiles and the other helpers

// Gives each test its own folder with separate current, TEMP and swap directories, and a manager
// freshly started on a fresh platform. The manager state Vm, the environment and the current
// directory belong to the whole process, so whatever SetUp or a test changes there has to be
// undone or set again before the next test.
class VmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buf[PATH_MAX];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    oldCwd = buf;
    cwd = dir / "cwd";
    temp = dir / "temp";
    swap = dir / "swap";
    for (const std::string& d : {cwd, temp, swap}) ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    // The manager falls back to the current directory when a swap folder is unusable, so the
    // current directory has to be an empty folder of this test that paths can be compared with.
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    Start(32, 450000);
  }
  void TearDown() override {
    // Runs before the member `dir` is destroyed, so the swap files are still deleted by the
    // manager itself and in a folder that exists.
    DoneVirtualMemory();
    unsetenv("TEMP");
    EXPECT_EQ(chdir(oldCwd.c_str()), 0);
  }

  // A fresh manager on a fresh platform, swapping into `temp` (from TEMP).
  void Start(int emsPages, uint32_t heap, const std::string& tempValue = "") {
    // InitVirtualMemory changes nothing while a manager is set up, so the old one has to be closed
    // first. It also has to give its blocks back before the platform under them is reset.
    DoneVirtualMemory();
    mtest::SetUpPlatform(emsPages, heap);
    // Has to be set before InitVirtualMemory, which takes the swap folder from it. An empty
    // argument selects the fixture's own `temp`.
    setenv("TEMP", (tempValue.empty() ? temp : tempValue).c_str(), 1);
    // Steer leaves extreme limits in the global Vm, so each start puts back the ones the placement
    // tests calculate with.
    Vm.HeapMin = 262144;
    Vm.DiskMin = 262144;
    Vm.EMSPagesMin = 4;
    InitVirtualMemory();
  }

  // Steers to the medium, allocates and checks where the block landed. The steering stays in force
  // afterwards, so later plain VmAlloc calls in the same test follow it too. The checks are
  // EXPECTs because an ASSERT cannot be used in a function that returns a value; a failed
  // allocation therefore returns -1 and callers may have to check for it.
  MemHandle Alloc(Medium m, uint16_t size) {
    Steer(m);
    MemHandle h = VmAlloc(size);
    EXPECT_NE(h, -1) << MediumName(m);
    if (h != -1) {
      EXPECT_EQ(Vm.Blocks[h].kind, KindOf(m)) << MediumName(m);
    }
    return h;
  }

  // Joins the folder in force now with the name in the entry. It is right only while the swap
  // folder has not been changed or renamed since the block was made, and it must be called before
  // the block is freed.
  std::string SwapFileOf(MemHandle h) { return Vm.SwapDir + "/" + Vm.Blocks[h].swapName; }

  testsupport::TempDir dir;
  std::string oldCwd, cwd, temp, swap;
};

// ---- Set-up ----

TEST_F(VmTest, InitTakesWritableTempAndLeavesNoTestFiles) {
  EXPECT_TRUE(Vm.SetUp);
  EXPECT_EQ(Vm.SwapDir, temp);
  EXPECT_TRUE(Vm.EmsPresent);
  EXPECT_EQ(Vm.Locked, -1);
  EXPECT_EQ(Vm.DiskBuffer, nullptr);
  for (const VmBlock& b : Vm.Blocks) EXPECT_EQ(b.kind, VmFreeEntry);
  // The start has tried out the folder by writing to it, so an empty folder shows that the trial
  // file was removed again.
  EXPECT_TRUE(mtest::fs::is_empty(temp));
  EXPECT_TRUE(mtest::fs::is_empty(cwd));
}

TEST_F(VmTest, InitTwiceChangesNothing) {
  // A block is out and TEMP names another folder, so a second start that did any of its work again
  // would show in the block's entry or in SwapDir.
  MemHandle h = Alloc(Medium::Heap, 100);
  setenv("TEMP", swap.c_str(), 1);
  InitVirtualMemory();
  EXPECT_EQ(Vm.SwapDir, temp);
  EXPECT_EQ(Vm.Blocks[h].kind, VmHeapBlock);
}

TEST_F(VmTest, UnusableTempFallsBackToCurrentDir) {
  testsupport::WriteFile(dir / "plainfile", "x");
  struct Case {
    const char* what;
    std::string value;
  };
  const Case cases[] = {
      {"removed directory", dir / "gone"},
      {"a plain file", dir / "plainfile"},
      {"directory below a plain file", dir / "plainfile/sub"},
  };
  for (const Case& c : cases) {
    Start(32, 450000, c.value);
    EXPECT_EQ(Vm.SwapDir, plat::CurrentDir()) << c.what;
    // Compared with the platform's answer and with the path the fixture made, so a wrong answer
    // from the platform cannot hide a wrong fallback.
    EXPECT_EQ(Vm.SwapDir, cwd) << c.what;
  }
  if (geteuid() != 0) {  // root writes through permission bits
    std::string ro = dir / "readonly";
    ASSERT_EQ(mkdir(ro.c_str(), 0555), 0);
    Start(32, 450000, ro);
    EXPECT_EQ(Vm.SwapDir, cwd);
  }
}

TEST_F(VmTest, EmsDetectionFollowsTheDriver) {
  Start(0, 450000);
  EXPECT_FALSE(Vm.EmsPresent);
  // This steering sets the heap and disk limits so high that neither rule can apply. If the EMS
  // rule is refused, nothing is left and the allocation has to fail.
  Steer(Medium::Ems);
  Vm.DiskMin = INT32_MAX;
  EXPECT_EQ(VmAlloc(1000), -1);  // no EMS driver: the EMS rule never applies
  Start(8, 450000);
  EXPECT_TRUE(Vm.EmsPresent);
}

TEST_F(VmTest, SetSwapDirTestsTheDirectory) {
  SetSwapDir(swap);
  EXPECT_EQ(Vm.SwapDir, swap);
  EXPECT_TRUE(mtest::fs::is_empty(swap));
  // A folder that cannot be used is named on standard error with the one used instead.
  testing::internal::CaptureStderr();
  SetSwapDir(dir / "missing");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Vm.SwapDir, cwd);
  EXPECT_NE(err.find("swap folder " + (dir / "missing") + " is missing"), std::string::npos) << err;
  EXPECT_NE(err.find("current folder " + cwd + " instead"), std::string::npos) << err;
  // Trailing separators and backslashes join without trouble.
  SetSwapDir(swap + "/");
  // The block is made after the change of folder, so its file has to appear in `swap` and not in
  // the folder of the start.
  MemHandle h = Alloc(Medium::Disk, 10);
  EXPECT_EQ(SwapFiles(swap).size(), 1u);
  VmFree(h);
  EXPECT_TRUE(SwapFiles(swap).empty());
}

TEST_F(VmTest, ReadMemoryConfigTakesTheIniSettings) {
  SetProgramDirForTests(dir.path() + "/");
  SetAppName("MEMTEST");
  struct Case {
    const char* emsPagesMin;
    int16_t expected;
  };
  // The value is cut to 16 bits and read as signed: 65540 - 65536 = 4, $FFFF is hexadecimal for
  // 65535 and becomes -1, -65535 + 65536 = 1, and 131072 is twice 65536, which leaves 0.
  const Case cases[] = {{"65540", 4}, {"7", 7}, {"$FFFF", -1}, {"-65535", 1}, {"131072", 0}};
  for (const Case& c : cases) {
    testsupport::WriteFile(
        dir / "MEMTEST.INI",
        "[PATHS]\nSwapDir=" + swap +
            "\n[memory]\nHeapMin=1000\nDiskMin=-5\nEMSPagesMin=" + c.emsPagesMin + "\n");
    // Set back in each round to values that differ from the file's HeapMin and DiskMin, so the
    // checks below see what this reading stored and not what the round before left.
    Vm.HeapMin = Vm.DiskMin = 262144;
    Vm.EMSPagesMin = 4;
    ReadMemoryConfig();
    EXPECT_EQ(Vm.EMSPagesMin, c.expected) << c.emsPagesMin;
    EXPECT_EQ(Vm.HeapMin, 1000);
    EXPECT_EQ(Vm.DiskMin, -5);
    EXPECT_EQ(Vm.SwapDir, swap);
  }
  // Failing lookups keep what was there; an unusable SwapDir means the current dir.
  testsupport::WriteFile(dir / "MEMTEST.INI",
                         "[PATHS]\nSwapDir=" + dir / "nowhere" + "\n[memory]\nHeapMin=lots\n");
  // HeapMin=lots is no number, and DiskMin and EMSPagesMin are not in the file at all, so the
  // values of the last round stay: 1000, -5 and the 0 that came from 131072.
  ReadMemoryConfig();
  EXPECT_EQ(Vm.SwapDir, cwd);
  EXPECT_EQ(Vm.HeapMin, 1000);
  EXPECT_EQ(Vm.DiskMin, -5);
  EXPECT_EQ(Vm.EMSPagesMin, 0);
  // Without the file every lookup fails, and SwapDir too keeps what the reading before had set.
  std::remove((dir / "MEMTEST.INI").c_str());
  ReadMemoryConfig();
  EXPECT_EQ(Vm.HeapMin, 1000);
  EXPECT_EQ(Vm.SwapDir, cwd);
}

// ---- Placement ----

TEST_F(VmTest, HeapRuleNeedsMoreThanHeapMinLeft) {
  struct Case {
    // What would remain of the largest free heap piece after the allocation. The heap is taken
    // only if this is greater than HeapMin, which is 262144 here: 262145 goes to the heap, while
    // exactly 262144 already goes to EMS.
    int32_t leftOver;
    uint8_t kind;
  };
  const Case cases[] = {
      {262145, VmHeapBlock}, {262144, VmEmsBlock}, {262146, VmHeapBlock}, {262143, VmEmsBlock}};
  for (const Case& c : cases) {
    // Eight pages are just enough for the EMS rule with EMSPagesMin at 4, so a block the heap
    // refuses has somewhere to go.
    Start(8, 300000);
    const uint32_t avail = plat::HeapMaxAvail();
    // Keeps the unsigned subtraction below from wrapping round. The result also fits 16 bits,
    // since a heap of 300000 less 262143 is at most 37857.
    ASSERT_GT(avail, static_cast<uint32_t>(c.leftOver));
    const uint16_t size = static_cast<uint16_t>(avail - static_cast<uint32_t>(c.leftOver));
    MemHandle h = VmAlloc(size);
    ASSERT_EQ(h, 1) << c.leftOver;
    EXPECT_EQ(Vm.Blocks[h].kind, c.kind) << c.leftOver;
    EXPECT_EQ(Vm.Blocks[h].size, size);
    if (c.kind == VmHeapBlock) {
      EXPECT_NE(Vm.Blocks[h].address, nullptr);
      // Means that at least `size` bytes are gone; the heap may take more than was asked for, so
      // the exact figure is not checked.
      EXPECT_LT(plat::HeapMaxAvail(), avail - size + 1);
    } else {
      // Of the eight pages the block took four.
      EXPECT_EQ(mtest::EmsQuery().free, 4);
    }
  }
}

TEST_F(VmTest, EmsRuleNeedsEmsPagesMinPlusFourFree) {
  struct Case {
    int total;
    uint16_t takenBefore;  // pages taken straight from the driver first
    int usedByBlocks;      // EMS blocks made first through the manager
    bool ems;
  };
  // With EMSPagesMin at 4 the rule needs 8 free pages. 16 pages less 8 taken leave 8, which is
  // enough; less 9 they leave 7, which is not. An EMS block made first uses 4 pages: 12 - 4 = 8
  // still passes, 11 - 4 = 7 does not.
  const Case cases[] = {{8, 0, 0, true},   {7, 0, 0, false}, {16, 8, 0, true},
                        {16, 9, 0, false}, {12, 0, 1, true}, {11, 0, 1, false}};
  for (const Case& c : cases) {
    Start(c.total, 450000);
    Steer(Medium::Ems);
    Vm.EMSPagesMin = 4;
    // Lets the disk take what the EMS rule refuses, so a refusal shows as a disk block and not as
    // a failed allocation.
    Vm.DiskMin = INT32_MIN;
    // These pages are unknown to the manager, so the rule passes these rows only if it goes by the
    // driver's count of free pages and not by the manager's own blocks.
    if (c.takenBefore) {
      ASSERT_NE(mtest::EmsTake(c.takenBefore), 0);
    }
    for (int i = 0; i < c.usedByBlocks; ++i) ASSERT_EQ(Vm.Blocks[VmAlloc(10)].kind, VmEmsBlock);
    const int freeBefore = mtest::EmsQuery().free;
    MemHandle h = VmAlloc(30000);
    ASSERT_NE(h, -1);
    EXPECT_EQ(Vm.Blocks[h].kind, c.ems ? VmEmsBlock : VmDiskBlock) << c.total << " " << freeBefore;
    // A block takes four pages whatever its size: 30000 bytes would fit into two pages of 16 KB,
    // and still the count falls by four.
    EXPECT_EQ(mtest::EmsQuery().free, c.ems ? freeBefore - 4 : freeBefore);
  }
}

TEST_F(VmTest, DiskRuleAndNoRuleLeft) {
  Steer(Medium::Disk);
  MemHandle h = VmAlloc(5000);
  ASSERT_NE(h, -1);
  EXPECT_EQ(Vm.Blocks[h].kind, VmDiskBlock);
  EXPECT_EQ(mtest::fs::file_size(SwapFileOf(h)), 0u);  // empty until written back
  Vm.DiskMin = INT32_MAX;                              // nothing applies any more
  EXPECT_EQ(VmAlloc(5000), -1);
  // The refused allocation has left no file; the one listed belongs to the first block.
  EXPECT_EQ(SwapFiles(temp).size(), 1u);
}

TEST_F(VmTest, AllEntriesInUseRefuseOnEveryMedium) {
  // Handles run from 1 to 64, and the small size makes sure that the table is full long before the
  // heap is.
  for (int i = 1; i <= 64; ++i) ASSERT_EQ(Alloc(Medium::Heap, 16), i);
  // Taken with the table full, to show that a refused allocation keeps neither heap, EMS pages nor
  // a swap file.
  const uint32_t heapAvail = plat::HeapMaxAvail();
  const int emsFree = mtest::EmsQuery().free;
  for (Medium m : {Medium::Heap, Medium::Ems, Medium::Disk}) {
    Steer(m);
    EXPECT_EQ(VmAlloc(100), -1) << MediumName(m);
  }
  EXPECT_EQ(plat::HeapMaxAvail(), heapAvail);
  EXPECT_EQ(mtest::EmsQuery().free, emsFree);
  EXPECT_TRUE(SwapFiles(temp).empty());
  VmFree(17);
  EXPECT_EQ(Alloc(Medium::Disk, 100), 17);  // the lowest free entry
}

TEST_F(VmTest, SwapFileThatCannotBeCreatedLeavesTheEntryFree) {
  std::string sub = dir / "sub";
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  SetSwapDir(sub);
  ASSERT_EQ(Vm.SwapDir, sub);
  // The folder passed the test in SetSwapDir and vanishes only now, so the failure comes when the
  // block's file is created.
  ASSERT_EQ(rmdir(sub.c_str()), 0);
  Steer(Medium::Disk);
  EXPECT_EQ(VmAlloc(100), -1);
  EXPECT_EQ(Vm.Blocks[1].kind, VmFreeEntry);
  EXPECT_EQ(Vm.Blocks[1].swapName[0], '\0');
  // With the folder back, the same entry 1 has to be given out, which shows that the failed
  // attempt did not use it up.
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  EXPECT_EQ(VmAlloc(100), 1);
  EXPECT_EQ(SwapFiles(sub).size(), 1u);
}

TEST_F(VmTest, SwapFileNamesAreNumberedAndDistinct) {
  // "VMP" + a number of 0 to 9998 without leading zeros + ".SWP".
  auto numberOf = [](const std::string& name) {
    if (name.size() < 8 || name.compare(0, 3, "VMP") != 0 ||
        name.compare(name.size() - 4, 4, ".SWP") != 0)
      return -1;
    // Cuts off the three letters in front and the four characters of the extension: VMP42.SWP has
    // 9 characters, so 9 - 7 = 2 digits remain.
    const std::string digits = name.substr(3, name.size() - 7);
    // Four digits at most also keep the conversion below from overflowing.
    if (digits.size() > 4 || (digits.size() > 1 && digits[0] == '0')) return -1;
    for (char c : digits)
      if (c < '0' || c > '9') return -1;
    return std::stoi(digits);
  };
  std::set<std::string> names;
  // 40 blocks stay below the 64 entries of the table, so each allocation can succeed and all the
  // files exist at the same time.
  for (int i = 0; i < 40; ++i) {
    MemHandle h = Alloc(Medium::Disk, 10);
    ASSERT_NE(h, -1);
    std::string name = Vm.Blocks[h].swapName;
    const int number = numberOf(name);
    ASSERT_GE(number, 0) << name;
    EXPECT_LE(number, 9998);
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 40u);
  EXPECT_EQ(SwapFiles(temp).size(), 40u);
}

// A name counts as taken in any case of its letters, as a DOS program sees it.
TEST_F(VmTest, TenTakenNumbersGiveTheErrorNameOnlyOnce) {
  SetSwapDir(swap);
  // Takes every number there is, in lower case. Whichever numbers the manager tries, it meets a
  // taken name and is left with the error name.
  for (int n = 0; n <= 9998; ++n) {
    int fd = open((swap + "/vmp" + std::to_string(n) + ".swp").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  MemHandle a = Alloc(Medium::Disk, 100);
  ASSERT_NE(a, -1);
  EXPECT_STREQ(Vm.Blocks[a].swapName, "VMPerror.swp");
  // A second block must not share (and overwrite) that file.
  EXPECT_EQ(VmAlloc(100), -1);
  char* p = static_cast<char*>(VmLock(a));
  ASSERT_NE(p, nullptr);
  std::memset(p, 'a', 100);
  // Locking nothing gives the locked block up and writes it to its file, which can then be read
  // from outside.
  VmLock(-1);
  EXPECT_EQ(testsupport::ReadFile(swap + "/VMPerror.swp"), std::string(100, 'a'));
  VmFree(a);
  EXPECT_FALSE(mtest::fs::exists(swap + "/VMPerror.swp"));
}

// ---- Files the program did not make ----

// A program that made disk blocks in `folder` and stays until killed: its
// pid, once its blocks are made (-1 if it could not be started).
pid_t StartSwappingProgram(const std::string& folder, int blocks, int freed) {
  // The child makes its blocks and then sends one byte through this pipe. The parent waits for the
  // byte, so on return the files are all there. A child that fails ends without sending it.
  int fds[2];
  if (pipe(fds) != 0) return -1;
  // Empties the output buffer before the fork, so that the child does not inherit text it could
  // print a second time.
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The child has inherited the parent's manager and has to close it before it can start its own
    // in `folder`. Closing deletes the files of inherited disk blocks, so the caller must have
    // none out.
    DoneVirtualMemory();
    setenv("TEMP", folder.c_str(), 1);
    InitVirtualMemory();
    Steer(Medium::Disk);
    for (int i = 0; i < blocks; ++i) {
      MemHandle h = VmAlloc(500);
      if (h == -1) _exit(1);
      // Locking the next block writes this one back; the VmLock(-1) after the loop does the same
      // for the last one.
      std::memset(VmLock(h), 'k', 500);
    }
    VmLock(-1);
    // The new manager hands out its handles from 1 upwards, so these are the blocks made first.
    for (MemHandle h = 1; h <= freed; ++h) VmFree(h);
    if (write(fds[1], "r", 1) != 1) _exit(1);
    // Stays alive with its swap files held until it is killed. The loop is needed because pause
    // returns after a handled signal.
    for (;;) pause();
  }
  // The parent's copy of the writing end has to be closed, or the read below would wait for ever
  // when the child dies without reporting.
  close(fds[1]);
  char c = 0;
  const bool ready = pid > 0 && read(fds[0], &c, 1) == 1;
  close(fds[0]);
  if (pid > 0 && !ready) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

// SIGKILL cannot be caught, so the program gets no chance to clean up and leaves its swap files
// behind. Waiting for its end makes sure that everything it held open is released before the test
// goes on.
void Kill(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Kills the program when the test ends, also on a failed assertion.
struct Program {
  // Zero or less means there is nothing to kill. A test that kills the program itself has to set
  // this to 0, or the destructor would signal a number that may by then belong to another process.
  pid_t pid;
  ~Program() {
    if (pid > 0) Kill(pid);
  }
};

// A set, because the order of a folder listing is not fixed and the tests take names out and
// compare the rest.
std::set<std::string> SwapFileSet(const std::string& folder) {
  std::vector<std::string> v = SwapFiles(folder);
  return {v.begin(), v.end()};
}

TEST_F(VmTest, AStartRemovesTheSwapFilesThatNoRunningProgramHolds) {
  // A program killed with three blocks out, and one still running with two
  // blocks (a third it freed), in the same folder.
  Program killed{StartSwappingProgram(temp, 3, 0)};
  ASSERT_GT(killed.pid, 0);
  Kill(killed.pid);
  killed.pid = 0;
  const std::set<std::string> left = SwapFileSet(temp);
  ASSERT_EQ(left.size(), 3u);
  Program running{StartSwappingProgram(temp, 3, 1)};
  ASSERT_GT(running.pid, 0);
  std::set<std::string> held = SwapFileSet(temp);
  for (const std::string& n : left) held.erase(n);
  // Three blocks were made and one was freed.
  ASSERT_EQ(held.size(), 2u);
  // Names that are not this program's spelling of a swap file stay too.
  const char* others[] = {"vmp12.swp", "VMP12.SWP.old", "VMPX.SWP", "VMP01.SWP", "VMP9999.SWP"};
  // Each name misses the pattern in one point: lower case, text after the extension, no number, a
  // leading zero, or a number above 9998.
  for (const char* n : others) testsupport::WriteFile(temp + "/" + n, "user data");
  // Left-overs of every length of the names, and of the error name.
  const char* leftOvers[] = {"VMP0.SWP", "VMP9.SWP", "VMP9998.SWP", "VMPerror.swp"};
  for (const char* n : leftOvers) testsupport::WriteFile(temp + "/" + n, "");
  // Has a valid swap file name but is a folder, which the sweep must leave alone.
  ASSERT_EQ(mkdir((temp + "/VMP77.SWP").c_str(), 0755), 0);

  Start(32, 450000);  // a start in the same folder
  std::set<std::string> now = SwapFileSet(temp);
  // SwapFiles ignores case and does not look at the number, so it lists most of these names too;
  // they are taken out to leave only the names a program made.
  for (const char* n : others) {
    EXPECT_EQ(testsupport::ReadFile(temp + "/" + n), "user data") << n;
    now.erase(n);
  }
  EXPECT_TRUE(mtest::fs::is_directory(temp + "/VMP77.SWP"));
  now.erase("VMP77.SWP");
  EXPECT_EQ(now, held);  // the left-overs are gone
  SetSwapDir(temp);      // so does a SwapDir setting naming the folder
  // Counts everything in the folder, also what SwapFiles would not list: 2 held files, 5 foreign
  // names and the one folder make 8.
  EXPECT_EQ(static_cast<std::size_t>(std::distance(mtest::fs::directory_iterator(temp), {})),
            held.size() + std::size(others) + 1);

  Kill(running.pid);
  running.pid = 0;
  // The same sweep as before now removes the held files; all that has changed is that their
  // program is dead.
  SetSwapDir(temp);
  for (const std::string& n : held) EXPECT_FALSE(mtest::fs::exists(temp + "/" + n)) << n;
}

// In a shared folder: swap files are their owner's alone, and a start sweeps
// no other user's files, even when it runs as root.
TEST_F(VmTest, SwapFilesAreTheOwnersAloneAndOnlyTheirOwnIsSwept) {
  // Without a mask the file gets exactly the mode it was created with, so the 0600 below cannot
  // come from the user's settings.
  const mode_t oldMask = umask(0);
  MemHandle h = Alloc(Medium::Disk, 100);
  umask(oldMask);
  ASSERT_NE(h, -1);
  struct stat st;
  ASSERT_EQ(stat(SwapFileOf(h).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string others = temp + "/VMP42.SWP", mine = temp + "/VMP43.SWP";
  ASSERT_TRUE(testsupport::WriteFile(others, "another user's"));
  ASSERT_TRUE(testsupport::WriteFile(mine, "left by a killed run"));
  // Only root can give a file to another user. The check of the mode above has already run when
  // the rest is skipped.
  if (chown(others.c_str(), geteuid() + 1, getegid()) != 0) GTEST_SKIP() << "chown needs root";
  SetSwapDir(temp);
  EXPECT_EQ(testsupport::ReadFile(others), "another user's");
  EXPECT_FALSE(mtest::fs::exists(mine));
}

TEST_F(VmTest, TheWriteTestTouchesNoExistingFile) {
  struct Case {
    std::string folder;
    const char* name;
  };
  const Case cases[] = {{temp, "varnhold.swp"}, {temp, "VARNHOLD.SWP"}, {swap, "test.swp"},
                        {swap, "TEST.SWP"},     {swap, "Test.Swp"},     {swap, "test1.swp"}};
  for (const Case& c : cases) testsupport::WriteFile(c.folder + "/" + c.name, "user data");
  Start(32, 450000);
  EXPECT_EQ(Vm.SwapDir, temp);
  SetSwapDir(swap);
  EXPECT_EQ(Vm.SwapDir, swap);
  for (const Case& c : cases)
    EXPECT_EQ(testsupport::ReadFile(c.folder + "/" + c.name), "user data") << c.name;
  // Nothing else is left behind in either folder.
  for (const std::string& folder : {temp, swap})
    EXPECT_EQ(std::distance(mtest::fs::directory_iterator(folder), {}), folder == temp ? 2 : 4);
}

TEST_F(VmTest, AllNamesTakenFailsTheAllocationAndTouchesNoFile) {
  SetSwapDir(swap);
  // The upper-case names and the error name after them leave no name at all to fall back on.
  for (int n = 0; n <= 9998; ++n)
    ASSERT_TRUE(testsupport::WriteFile(swap + "/VMP" + std::to_string(n) + ".SWP", "mine"));
  ASSERT_TRUE(testsupport::WriteFile(swap + "/VMPerror.swp", "mine too"));
  Steer(Medium::Disk);
  testing::internal::CaptureStderr();
  EXPECT_EQ(VmAlloc(100), -1);
  // The caller blames the heap (40); the line says that the folder's names ran out.
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("swap folder " + swap + " has no free swap file name"), std::string::npos)
      << err;
  EXPECT_EQ(Vm.Blocks[1].kind, VmFreeEntry);
  EXPECT_EQ(Vm.Blocks[1].swapName[0], '\0');
  EXPECT_EQ(testsupport::ReadFile(swap + "/VMPerror.swp"), "mine too");
  for (int n : {0, 17, 4711, 9998})
    EXPECT_EQ(testsupport::ReadFile(swap + "/VMP" + std::to_string(n) + ".SWP"), "mine") << n;
  // The 9999 numbered files and the error file, with nothing added and nothing removed.
  EXPECT_EQ(SwapFiles(swap).size(), 10000u);
}

// The file is deleted in the folder it was made in, and only there: a file
// of the same name in a folder that took the old one's name stays.
TEST_F(VmTest, FreeingDeletesTheBlocksOwnFileAndNoOther) {
  SetSwapDir(swap);
  MemHandle a = Alloc(Medium::Disk, 1000);
  MemHandle b = Alloc(Medium::Disk, 1000);
  const std::string nameA = Vm.Blocks[a].swapName, nameB = Vm.Blocks[b].swapName;
  const std::string moved = dir / "moved";
  // From here on the path in Vm.SwapDir leads to a new folder, while both swap files are in the
  // moved one. Deleting by that path would hit the user's file of the same name.
  ASSERT_EQ(std::rename(swap.c_str(), moved.c_str()), 0);
  ASSERT_EQ(mkdir(swap.c_str(), 0755), 0);
  ASSERT_TRUE(testsupport::WriteFile(swap + "/" + nameA, "user data"));
  VmFree(a);
  EXPECT_FALSE(mtest::fs::exists(moved + "/" + nameA));
  EXPECT_EQ(testsupport::ReadFile(swap + "/" + nameA), "user data");
  EXPECT_EQ(SwapFiles(moved), std::vector<std::string>{nameB});
  VmFree(b);
  EXPECT_TRUE(SwapFiles(moved).empty());
}

// ---- Locking ----

TEST_F(VmTest, HeapEmsHeapLockingKeepsAddressesAndBytes) {
  MemHandle a = Alloc(Medium::Heap, 4000);
  // The largest size a 16-bit count can hold, one byte less than the four pages of 16 KB that a
  // block has.
  MemHandle b = Alloc(Medium::Ems, 65535);
  MemHandle c = Alloc(Medium::Ems, 100);
  char* pa = static_cast<char*>(VmLock(a));
  ASSERT_EQ(pa, Vm.Blocks[a].address);
  std::memset(pa, 'A', 4000);
  char* pb = static_cast<char*>(VmLock(b));
  ASSERT_NE(pb, nullptr);
  EXPECT_EQ(Vm.Locked, b);
  std::memset(pb, 'B', 65535);
  char* pc = static_cast<char*>(VmLock(c));
  ASSERT_EQ(pc, pb);  // the same page frame, other pages mapped
  std::memset(pc, 'C', 100);
  EXPECT_EQ(VmLock(a), pa);
  EXPECT_EQ(std::string(pa, 4000), std::string(4000, 'A'));
  // Locking B maps its pages back into the frame; its bytes are intact only if those of C went to
  // other pages.
  pb = static_cast<char*>(VmLock(b));
  EXPECT_EQ(std::string(pb, 65535), std::string(65535, 'B'));
  pc = static_cast<char*>(VmLock(c));
  EXPECT_EQ(std::string(pc, 100), std::string(100, 'C'));
}

TEST_F(VmTest, DiskBlocksAreWrittenBackWhenAnotherIsLocked) {
  MemHandle a = Alloc(Medium::Disk, 3000);
  MemHandle b = Alloc(Medium::Disk, 5000);
  // Measured with both blocks made but neither locked. The buffer is taken from the heap only
  // during a lock, so this value has to come back at the end.
  const uint32_t heapFree = plat::HeapMaxAvail();
  char* pa = static_cast<char*>(VmLock(a));
  ASSERT_NE(pa, nullptr);
  EXPECT_EQ(Vm.DiskBuffer, pa);
  // A changing pattern shows shifted or missing bytes, which a single repeated letter would hide.
  for (int i = 0; i < 3000; ++i) pa[i] = static_cast<char>(i * 7);
  // A copy is needed because the buffer is given up as soon as B is locked.
  const std::string bytesA(pa, 3000);
  char* pb = static_cast<char*>(VmLock(b));
  ASSERT_NE(pb, nullptr);
  EXPECT_EQ(testsupport::ReadFile(SwapFileOf(a)), bytesA);
  std::memset(pb, 'b', 5000);
  pa = static_cast<char*>(VmLock(a));
  ASSERT_NE(pa, nullptr);
  EXPECT_EQ(std::string(pa, 3000), bytesA);
  EXPECT_EQ(testsupport::ReadFile(SwapFileOf(b)), std::string(5000, 'b'));
  VmLock(-1);  // gives A up too
  EXPECT_EQ(Vm.Locked, -1);
  EXPECT_EQ(Vm.DiskBuffer, nullptr);
  EXPECT_EQ(plat::HeapMaxAvail(), heapFree);
  EXPECT_EQ(testsupport::ReadFile(SwapFileOf(a)), bytesA);
}

TEST_F(VmTest, LockingTwiceGivesTheSameAddressWithoutReading) {
  for (Medium m : {Medium::Heap, Medium::Ems, Medium::Disk}) {
    MemHandle h = Alloc(m, 2000);
    char* p = static_cast<char*>(VmLock(h));
    ASSERT_NE(p, nullptr) << MediumName(m);
    std::memset(p, 'x', 2000);
    // Changes the file behind the locked block: if the second lock read it again, the y's would
    // replace the x's in memory.
    if (m == Medium::Disk) testsupport::WriteFile(SwapFileOf(h), std::string(2000, 'y'));
    EXPECT_EQ(VmLock(h), p) << MediumName(m);
    EXPECT_EQ(std::string(p, 2000), std::string(2000, 'x')) << MediumName(m);
    VmFree(h);
  }
}

TEST_F(VmTest, LockOfNothingOrAFreeEntryIsNil) {
  EXPECT_EQ(VmLock(-1), nullptr);
  EXPECT_EQ(VmLock(5), nullptr);
  EXPECT_EQ(Vm.Locked, -1);
}

TEST_F(VmTest, DiskBlockTooBigForTheHeapBufferCannotBeLocked) {
  Start(32, 100000);
  MemHandle h = Alloc(Medium::Disk, 60000);
  // Leaves at most 60000 bytes in one piece, which is too little for the buffer.
  void* hog = plat::HeapTryReserve(plat::HeapMaxAvail() - 60000);
  ASSERT_NE(hog, nullptr);
  ASSERT_LE(plat::HeapMaxAvail(), 60000u);
  EXPECT_EQ(VmLock(h), nullptr);
  EXPECT_EQ(Vm.Locked, -1);
  EXPECT_EQ(Vm.DiskBuffer, nullptr);
  plat::HeapRelease(hog);
  // The refused lock has not harmed the block; once the heap has room again, it can be locked.
  EXPECT_NE(VmLock(h), nullptr);
}

TEST_F(VmTest, SwapFileDeletedBehindTheProgramsBackFailsTheLock) {
  MemHandle a = Alloc(Medium::Disk, 1000);
  ASSERT_EQ(std::remove(SwapFileOf(a).c_str()), 0);
  const uint32_t heapFree = plat::HeapMaxAvail();
  EXPECT_EQ(VmLock(a), nullptr);
  EXPECT_EQ(Vm.Locked, -1);
  EXPECT_EQ(plat::HeapMaxAvail(), heapFree);  // the buffer went back
  // Its deletion fails too: a run-time error with the DOS code.
  testsupport::ChildResult r = mtest::RunChild([&] {
    KernelInit();
    VmFree(a);
  });
  EXPECT_EQ(r.code, plat::kDosFileNotFound) << r.out;
  EXPECT_NE(r.out.find("Laufzeitfehler Nummer 2 bei "), std::string::npos) << r.out;
  // So does the end of the manager.
  r = mtest::RunChild([&] {
    KernelInit();
    DoneVirtualMemory();
  });
  EXPECT_EQ(r.code, plat::kDosFileNotFound) << r.out;
  EXPECT_NE(r.out.find("Laufzeitfehler Nummer 2 bei "), std::string::npos) << r.out;
  testsupport::WriteFile(SwapFileOf(a), "");  // so that the normal end finds it
}

// ---- Freeing and the end ----

TEST_F(VmTest, FreeGivesEveryMediumBack) {
  const uint32_t heapFree = plat::HeapMaxAvail();
  const int emsFree = mtest::EmsQuery().free;
  MemHandle a = Alloc(Medium::Heap, 1000);
  MemHandle b = Alloc(Medium::Ems, 1000);
  MemHandle c = Alloc(Medium::Disk, 1000);
  // One of the blocks is locked when it is freed, to show that freeing also ends the lock.
  VmLock(b);
  for (MemHandle h : {a, b, c}) VmFree(h);
  for (const VmBlock& e : Vm.Blocks) EXPECT_EQ(e.kind, VmFreeEntry);
  EXPECT_EQ(Vm.Locked, -1);
  EXPECT_EQ(plat::HeapMaxAvail(), heapFree);
  EXPECT_EQ(mtest::EmsQuery().free, emsFree);
  EXPECT_TRUE(SwapFiles(temp).empty());
  VmFree(-1);
  VmFree(a);  // already free: nothing happens
}

TEST_F(VmTest, FreeingTheLockedDiskBlockDeletesItWithoutWriteBack) {
  MemHandle a = Alloc(Medium::Disk, 4000);
  const uint32_t heapFree = plat::HeapMaxAvail();
  char* p = static_cast<char*>(VmLock(a));
  ASSERT_NE(p, nullptr);
  std::memset(p, 'z', 4000);
  // Noted before the block is freed, because SwapFileOf reads the name from the entry.
  const std::string file = SwapFileOf(a);
  VmFree(a);
  EXPECT_FALSE(mtest::fs::exists(file));
  EXPECT_EQ(Vm.Locked, -1);
  EXPECT_EQ(Vm.DiskBuffer, nullptr);
  EXPECT_EQ(plat::HeapMaxAvail(), heapFree);
}

TEST_F(VmTest, DoneRemovesSwapFilesAndEmsPagesAndLeavesTheExitChain) {
  // Closes the fixture's manager first, so that `before` is the exit chain without the manager's
  // cleanup.
  DoneVirtualMemory();
  const plat::ExitProcFn before = plat::GetExitProc();
  InitVirtualMemory();
  EXPECT_NE(plat::GetExitProc(), before);  // the stop-path cleanup is hooked in
  const int emsTotal = mtest::EmsQuery().total;
  Alloc(Medium::Disk, 100);
  MemHandle d = Alloc(Medium::Disk, 100);
  Alloc(Medium::Ems, 100);
  Alloc(Medium::Heap, 100);
  // Leaves a disk block locked and changed, so the end has to deal with its buffer as well as with
  // its file.
  std::memset(VmLock(d), 1, 100);
  DoneVirtualMemory();
  EXPECT_FALSE(Vm.SetUp);
  EXPECT_TRUE(SwapFiles(temp).empty());
  EXPECT_EQ(mtest::EmsQuery().free, emsTotal);
  EXPECT_EQ(plat::GetExitProc(), before);
  DoneVirtualMemory();  // not set up: nothing
}

// ---- Stops and every end of the program ----

plat::ExitProcFn ProbeNext = nullptr;
// Registered before the manager, so it runs after its cleanup: reports what is left.
void ProbeExitProc() {
  const mtest::EmsPages p = mtest::EmsQuery();
  std::printf("[ems %d of %d free]\n", p.free, p.total);
  // Runs after the manager's cleanup and relies on SwapDir still naming the folder then.
  std::printf("[files left %zu]\n", SwapFiles(Vm.SwapDir).size());
  std::fflush(stdout);
  // Passes the chain on to the procedure registered before the probe. Without this the kernel's
  // exit procedure would not get its turn.
  plat::SetExitProc(ProbeNext);
}

// In a child: the kernel's exit procedure, the probe, then a fresh manager.
void ChildStart() {
  // The inherited manager has to go first, or InitVirtualMemory would do nothing and its cleanup
  // would keep its old place in the chain. Procedures run in the reverse of the order they are
  // registered in, so the manager's comes first, then the probe, then the kernel's.
  DoneVirtualMemory();
  KernelInit();
  ProbeNext = plat::GetExitProc();
  plat::SetExitProc(ProbeExitProc);
  InitVirtualMemory();
}

TEST_F(VmTest, EveryEndOfTheProgramLeavesNothingBehind) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything from the test.
    void (*end)();
    int code;
    const char* report;
  };
  // In the run-time error row, index 65 is one past the last handle, 64, and ends the program with
  // number 201.
  const Case cases[] = {
      {"normal end", [] { plat::Halt(0); }, 0, ""},
      {"return from main", [] { std::exit(0); }, 0, ""},
      {"stop", [] { StopProgram(43); }, 43, "Interner Fehler Nummer 43\n"},
      {"run-time error", [] { (void)Vm.Blocks[65]; }, 201, "Laufzeitfehler Nummer 201 bei "},
      {"user break",
       [] {
         plat::RequestBreak();
         plat::CheckBreak();
       },
       255, "Interner Fehler Nummer 255\n"},
      {"hangup",
       [] {
         // Without a handler SIGHUP would kill the process at once, and neither the cleanup nor
         // the probe would run.
         plat::InstallBreakHandlers();
         raise(SIGHUP);
         plat::CheckBreak();
       },
       255, "Interner Fehler Nummer 255\n"},
      {"normal close then stop",
       [] {
         // Here the cleanup has already been done and has left the chain when the stop comes; the
         // probe still has to find everything given back.
         DoneVirtualMemory();
         StopProgram(40);
       },
       40, "Interner Fehler Nummer 40\n"},
  };
  for (const Case& c : cases) {
    const int total = mtest::EmsQuery().total;
    testsupport::ChildResult r = mtest::RunChild([&] {
      ChildStart();
      MemHandle d = Alloc(Medium::Disk, 2000);
      Alloc(Medium::Disk, 2000);
      Alloc(Medium::Ems, 2000);
      Alloc(Medium::Heap, 2000);
      std::memset(VmLock(d), 3, 2000);  // a disk block locked with its buffer
      // Shows that there were two files to remove, so an empty folder afterwards means something.
      std::printf("[files %zu]\n", SwapFiles(temp).size());
      c.end();
    });
    EXPECT_TRUE(r.exited) << c.what;
    EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find("[files 2]"), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_NE(
        r.out.find("[ems " + std::to_string(total) + " of " + std::to_string(total) + " free]"),
        std::string::npos)
        << c.what << "\n"
        << r.out;
    EXPECT_NE(r.out.find(c.report), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_TRUE(SwapFiles(temp).empty()) << c.what;
  }
}

TEST_F(VmTest, FreeingTheLockedDiskBlockWithoutBufferStops44) {
  testsupport::ChildResult r = mtest::RunChild([&] {
    ChildStart();
    MemHandle a = Alloc(Medium::Disk, 100);
    ASSERT_NE(VmLock(a), nullptr);
    // Vm.Locked still names the block while its buffer is gone. VmFree meets this contradiction
    // and stops with 44, and the cleanup at exit still has to remove the file.
    plat::HeapRelease(Vm.DiskBuffer);  // the buffer gets lost
    Vm.DiskBuffer = nullptr;
    VmFree(a);
  });
  EXPECT_EQ(r.code, 44) << r.out;
  EXPECT_NE(r.out.find("Interner Fehler Nummer 44\nSpeicherblock nicht wiedergefunden."),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(SwapFiles(temp).empty());
}

TEST_F(VmTest, FullDiskDuringWriteBackStops42) {
  testsupport::ChildResult r = mtest::RunChild([&] {
    ChildStart();
    MemHandle a = Alloc(Medium::Disk, 20000);
    MemHandle b = Alloc(Medium::Disk, 100);
    std::memset(VmLock(a), 'a', 20000);
    std::signal(SIGXFSZ, SIG_IGN);  // a short write instead of the signal
    // The limit of 8192 bytes is below the 20000 of block A, so its write-back cannot be
    // completed. It holds for the child process only.
    struct rlimit lim = {8192, 8192};
    setrlimit(RLIMIT_FSIZE, &lim);
    VmLock(b);
    std::printf("[lock went on]\n");
  });
  EXPECT_EQ(r.code, 42) << r.out;
  EXPECT_NE(r.out.find("Interner Fehler Nummer 42\nAuslagern auf Festplatte nicht m"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("[lock went on]"), std::string::npos);
  EXPECT_TRUE(SwapFiles(temp).empty());
}

TEST_F(VmTest, FullTmpfsDuringWriteBackStops42) {
  const std::string small = dir / "small";
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  testsupport::ChildResult r = mtest::RunChild([&] {
    // A mount of our own that goes away with the child.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
      std::printf("[no mount]\n");
      return;
    }
    ChildStart();
    SetSwapDir(small);
    if (Vm.SwapDir != small) return;
    // The mount holds 64 KB, which is 65536 bytes. One file of 60000 fits, two with 120000
    // together do not.
    MemHandle a = Alloc(Medium::Disk, 60000);
    MemHandle b = Alloc(Medium::Disk, 60000);
    std::memset(VmLock(a), 'a', 60000);
    std::memset(VmLock(b), 'b', 60000);  // A fits
    VmLock(a);                           // B does not
    std::printf("[lock went on]\n");
  });
  if (r.out.find("[no mount]") != std::string::npos) GTEST_SKIP() << "no tmpfs mount here";
  EXPECT_EQ(r.code, 42) << r.out;
  EXPECT_NE(r.out.find("Interner Fehler Nummer 42\n"), std::string::npos) << r.out;
  // The mount is visible in the child alone, so the parent cannot look into the folder and relies
  // on the count the probe printed there.
  EXPECT_NE(r.out.find("[files left 0]"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("[lock went on]"), std::string::npos);
}

// Swap files are held open: locking and writing back look up no path, so a
// swap folder renamed while blocks are out loses none of them.
TEST_F(VmTest, SwapDirMovedDuringUseKeepsEveryBlock) {
  SetSwapDir(swap);
  const std::string moved = dir / "moved";
  MemHandle a = Alloc(Medium::Disk, 1000);
  MemHandle b = Alloc(Medium::Disk, 1000);
  std::memset(VmLock(a), 'a', 1000);
  // Block A is locked and changed at this moment, so its write-back comes after its folder has
  // lost the old path.
  ASSERT_EQ(std::rename(swap.c_str(), moved.c_str()), 0);
  char* pb = static_cast<char*>(VmLock(b));  // writes A back
  ASSERT_NE(pb, nullptr);
  std::memset(pb, 'b', 1000);
  const char* pa = static_cast<const char*>(VmLock(a));
  ASSERT_NE(pa, nullptr);
  EXPECT_EQ(std::string(pa, 1000), std::string(1000, 'a'));
  EXPECT_EQ(testsupport::ReadFile(moved + "/" + Vm.Blocks[b].swapName), std::string(1000, 'b'));
  VmFree(b);
  // Block A is still locked here, and its file too has to be deleted in the moved folder.
  DoneVirtualMemory();
  EXPECT_TRUE(SwapFiles(moved).empty());
}

TEST_F(VmTest, FailedHeapReservationIsARunTimeError) {
  testsupport::ChildResult r = mtest::RunChild([&] {
    ChildStart();
    // The rule compares what would be left with HeapMin: about 100 - 5000 = -4900 is still greater
    // than -1000000. The heap is chosen, and only the reservation itself fails.
    Vm.HeapMin = -1000000;  // the heap rule applies although the heap cannot give it
    void* hog = plat::HeapTryReserve(plat::HeapMaxAvail() - 100);
    (void)hog;
    VmAlloc(5000);
  });
  EXPECT_EQ(r.code, plat::kRunErrHeapOverflow) << r.out;
  EXPECT_NE(r.out.find("Laufzeitfehler Nummer 203 bei "), std::string::npos) << r.out;
}

}  // namespace
