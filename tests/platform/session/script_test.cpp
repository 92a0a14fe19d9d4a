// Scripted input: the lines the parser takes and refuses, a bad script file
// stopping the program, commands gated on the program being idle, and what
// each command hands to the keyboard, the mouse driver and the clock.
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/files.h"
#include "platform/machine/devices.h"
#include "platform/runtime/exitchain.h"
#include "tests/platform/devices_fixture.h"
#include "tests/support/test_support.h"

namespace devtest {
namespace {

using ScriptTest = DeviceTest;

TEST(ScriptParse, GoodAndBadLines) {
  ResetPlatform();
  const char* good[] = {
      "",
      "   ",
      "# a comment",
      "   # indented comment",
      "key a",
      "KEY Enter",
      "key 7",
      "key shift+tab",
      "key ctrl+pgdn",
      "key alt+d",
      "key Alt+Shift+F1",
      "key f12 # note",
      "key ctrl+a",
      "\tkey esc\r",
      "type hello world",
      "type #1 is no comment",
      "type \xC3\xA4\xC3\xB6",
      "type  ",
      "move 0 0",
      "move 639 479",
      "click 10 20",
      "press",
      "press right",
      "release middle",
      "RELEASE",
      "wait 0",
      "wait 1500",
      "snap shot.png",
      "snap out/a b.png",
      "break",
      "break # done",
      "timeofday 00:00:00",
      "timeofday 23:59:59.999",
      "TIMEOFDAY 07:05:03.1 # a tenth",
  };
  for (const char* line : good) {
    std::string error;
    EXPECT_TRUE(plat::ScriptCheckLine(line, error)) << "\"" << line << "\": " << error;
  }
  const char* bad[] = {
      "jump",
      "key",
      "key foo",
      "key ctrl+alt+x",
      "key shift+",
      "key ctrl+5",
      "key +",
      "key a b",
      "type",
      "type ",
      "typex",
      "move 1",
      "move 640 0",
      "move 0 480",
      "move -1 0",
      "move a b",
      "move 1 2 3",
      "click",
      "press left right",
      "press up",
      "wait",
      "wait -5",
      "wait 1.5",
      "wait 99999999999",
      "snap",
      "snap # nothing",
      "break now",
      "type \xE2\x82\xAC",  // the euro sign is not in code page 437
      "type a\xA0 b",       // a code page 437 byte, not UTF-8
      "type \xC3\xA4\x80",  // a byte that continues no character
      "timeofday",
      "timeofday 24:00:00",
      "timeofday 12:60:00",
      "timeofday 12:00",
      "timeofday 12:00:00.",
      "timeofday 12:00:00.1234",
      "timeofday 1:00:00",
      "timeofday 12:00:00 now",
  };
  for (const char* line : bad) {
    std::string error;
    EXPECT_FALSE(plat::ScriptCheckLine(line, error)) << "\"" << line << "\"";
    EXPECT_FALSE(error.empty()) << line;
  }
}

class ScriptFileTest : public DeviceTest {
 protected:
  std::string Write(const char* name, const char* text) {
    const std::string path = dir_ / name;
    EXPECT_TRUE(testsupport::WriteFile(path, text)) << path;
    return path;
  }
  testsupport::TempDir dir_;
};

TEST_F(ScriptFileTest, BadLineStopsTheProgramNamingFileAndLine) {
  const std::string path = Write("bad.txt", "key a\n# fine\nmove 1000 2\nkey b\n");
  EXPECT_EXIT(
      {
        setenv("OMBRIX_SCRIPT", path.c_str(), 1);
        plat::PlatformResetForTests();
        std::_Exit(0);
      },
      testing::ExitedWithCode(2), "bad\\.txt:3: ");
}

TEST_F(ScriptFileTest, MissingFileStopsTheProgram) {
  const std::string path = dir_ / "none.txt";
  EXPECT_EXIT(
      {
        setenv("OMBRIX_SCRIPT", path.c_str(), 1);
        plat::PlatformResetForTests();
        std::_Exit(0);
      },
      testing::ExitedWithCode(2), "none\\.txt");
}

// Only a regular file is a script, and its lines are capped as data files'
// lines are: a FIFO, endless bytes or an endless line stop the program at
// once with the file's name, instead of waiting or growing without end.
TEST_F(ScriptFileTest, WhatIsNoScriptFileStopsTheProgramAtOnce) {
  struct Case {
    std::string path;
    const char* reason;
  };
  std::vector<Case> cases;
  for (const testsupport::SpecialFile& kind : testsupport::kSpecialFiles) {
    const std::string path = dir_ / (std::string(kind.fifo ? "fifo" : "zero") + ".txt");
    ASSERT_TRUE(testsupport::MakeSpecialFile(path, kind)) << kind.what;
    cases.push_back({path, ": the script cannot be read: it is no regular file"});
  }
  cases.push_back(
      {Write("long.txt",
             ("key a\ntype " + std::string(plat::kTextLineCap, 'x') + "\nkey b\n").c_str()),
       ":2: the line is longer than 65536 bytes"});
  for (const Case& c : cases) {
    const testsupport::ChildResult r = testsupport::RunChild(
        [&] {
          alarm(5);
          setenv("OMBRIX_SCRIPT", c.path.c_str(), 1);
          plat::PlatformResetForTests();
          std::_Exit(0);
        },
        {.withStderr = true});
    EXPECT_TRUE(r.exited && r.code == 2) << c.path << ": " << r.code;
    EXPECT_NE(r.out.find(c.path + c.reason), std::string::npos) << r.out;
  }
}

TEST_F(ScriptFileTest, GoodFileIsLoaded) {
  const std::string path = Write("good.txt", "key x\r\ntype y\r\n");
  setenv("OMBRIX_SCRIPT", path.c_str(), 1);
  plat::PlatformResetForTests();
  unsetenv("OMBRIX_SCRIPT");
  EXPECT_TRUE(plat::ScriptActive());
  EXPECT_TRUE(Kbd(0x01).zf);  // "key x" is carried out here
  EXPECT_EQ(Kbd(0x00).ax, (45 << 8) | 'x');
  EXPECT_TRUE(Kbd(0x01).zf);
  EXPECT_EQ(Kbd(0x00).ax, (44 << 8) | 'y');
  EXPECT_TRUE(plat::ScriptDone());
}

void Load(const char* text) {
  std::string error;
  ASSERT_TRUE(plat::ScriptLoadText(text, error)) << error;
}

TEST_F(ScriptTest, CommandWaitsUntilEarlierInputIsTaken) {
  Load("key a\nkey b\n");
  // One empty test, as a flush of the buffer at start-up ends: not idle yet.
  EXPECT_TRUE(Kbd(0x01).zf);
  EXPECT_TRUE(Kbd(0x01).zf);  // tested again: "key a" runs; seen from the next test
  EXPECT_EQ(Kbd(0x01).ax, (30 << 8) | 'a');
  EXPECT_EQ(Kbd(0x11).ax, (30 << 8) | 'a');  // not taken yet: "key b" waits
  EXPECT_EQ(Kbd(0x00).ax, (30 << 8) | 'a');
  EXPECT_FALSE(plat::ScriptDone());
  EXPECT_TRUE(Kbd(0x01).zf);  // idle again: "key b"
  EXPECT_EQ(Kbd(0x00).ax, (48 << 8) | 'b');
  EXPECT_TRUE(plat::ScriptDone());
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Kbd(0x01).zf);
}

// The virtual clock's time of day: midnight at its start; a `timeofday`
// before the first other command holds from the loading on (the program
// reads it during its start-up), a later one from where it is carried out;
// it moves with the virtual time and wraps at midnight. The real clock keeps
// the host's time whatever the script says.
TEST_F(ScriptTest, TimeOfDayFollowsTheVirtualClockFromWhereTheScriptSetsIt) {
  EXPECT_EQ(plat::TimeOfDayMs(), 0u);
  Load("timeofday 23:59:59.5\nwait 600\ntimeofday 12:00:00\n");
  EXPECT_EQ(plat::TimeOfDayMs(), 86399500u);
  plat::ClockAdvanceMs(250);
  EXPECT_EQ(plat::TimeOfDayMs(), 86399750u);
  for (int i = 0; i < 100 && plat::TimeOfDayMs() != 350; ++i) Kbd(0x01);  // the wait, past 0:00
  EXPECT_EQ(plat::TimeOfDayMs(), 350u);
  while (!plat::ScriptDone()) Kbd(0x01);
  EXPECT_EQ(plat::TimeOfDayMs(), 43200000u);
  plat::ClockAdvance(18);  // 988.7 ms
  EXPECT_EQ(plat::TimeOfDayMs(), 43200988u);
  plat::SetClockKind(plat::ClockKind::Real);
  Load("timeofday 03:00:00\n");
  auto hostMs = [] {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    return static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
                                 ts.tv_nsec / 1000000);
  };
  const uint32_t before = hostMs(), got = plat::TimeOfDayMs(), after = hostMs();
  if (before <= after) {  // not across midnight
    EXPECT_GE(got, before);
    EXPECT_LE(got, after);
  }
}

TEST_F(ScriptTest, KeystrokeWithModifiersHoldsTheShiftFlags) {
  Load("key shift+right\nkey ctrl+f1\nkey a\n");
  Kbd(0x01);
  EXPECT_EQ(Kbd(0x10).ax, (77 << 8) | 224);
  EXPECT_EQ(Kbd(0x02).al(), 0x02);  // left Shift, as the program reads it with the key
  Kbd(0x01);
  EXPECT_EQ(Kbd(0x10).ax, 94 << 8);
  EXPECT_EQ(Kbd(0x02).al(), 0x04);
  Kbd(0x01);
  EXPECT_EQ(Kbd(0x10).al(), 'a');
  EXPECT_EQ(Kbd(0x02).al(), 0);
}

// Every letter and digit with Alt (the menus' hot keys) has a name that a
// script takes back, so a recording keeps it.
TEST(ScriptKeyNames, LettersAndDigitsWithAltAreNamed) {
  ResetPlatform();
  for (const char* k = "abcdefghijklmnopqrstuvwxyz0123456789"; *k; ++k) {
    uint8_t ch = 0, scan = 0;
    ASSERT_TRUE(plat::TranslateHostKey(plat::CharHostKey(*k), plat::kModAlt, ch, scan)) << *k;
    const std::string name = plat::ScriptKeyName(ch, scan, plat::kModAlt);
    EXPECT_EQ(name, std::string("alt+") + *k);
    std::string error;
    EXPECT_TRUE(plat::ScriptCheckLine("key " + name, error)) << name << ": " << error;
  }
}

void InstallRoutine() {
  gCalls.clear();
  Mouse(0);
  Mouse(0x14, 0xFF, plat::RegisterFar(Routine));
}

TEST_F(ScriptTest, PointerCommandsPostTheDistanceFromWhereThePointerIs) {
  InstallRoutine();
  Load("move 330 250\nkey x\nclick 300 240\npress right\nrelease right\n");
  EXPECT_TRUE(Kbd(0x01).zf);  // the first empty test starts nothing
  EXPECT_TRUE(Kbd(0x01).zf);  // "move" runs
  EXPECT_TRUE(gCalls.empty());
  EXPECT_TRUE(Kbd(0x01).zf);  // delivered here: not idle, so "key x" waits
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].ax, 1);
  EXPECT_EQ(gCalls[0].si, 10);
  EXPECT_EQ(gCalls[0].di, 10);
  EXPECT_TRUE(Kbd(0x01).zf);  // "key x" runs
  EXPECT_EQ(Kbd(0x00).ax, (45 << 8) | 'x');
  gCalls.clear();
  for (int i = 0; i < 8; ++i) Kbd(0x01);
  ASSERT_EQ(gCalls.size(), 5u);
  EXPECT_EQ(gCalls[0].ax, 1);  // click: to (300, 240), then left down and up
  EXPECT_EQ(static_cast<int16_t>(gCalls[0].si), -20);
  EXPECT_EQ(static_cast<int16_t>(gCalls[0].di), 0);
  EXPECT_EQ(gCalls[1].ax, 2);
  EXPECT_EQ(gCalls[1].bx, 1);
  EXPECT_EQ(gCalls[2].ax, 4);
  EXPECT_EQ(gCalls[2].bx, 0);
  EXPECT_EQ(gCalls[3].ax, 8);
  EXPECT_EQ(gCalls[3].bx, 2);
  EXPECT_EQ(gCalls[4].ax, 16);
  EXPECT_TRUE(plat::ScriptDone());
}

TEST_F(ScriptTest, TypeFillsTheBufferAsTheProgramTakesIt) {
  Load("type Grüße aus Köln, 1234567890!\n");
  const std::string want =
      "Gr\x81\xE1"
      "e aus K\x94ln, 1234567890!";
  std::string got;
  std::vector<uint8_t> scans;
  for (int tests = 0; tests < 100 && got.size() < want.size(); ++tests) {
    if (Kbd(0x11).zf) continue;
    const plat::Regs r = Kbd(0x10);
    got += static_cast<char>(r.al());
    scans.push_back(r.ah());
  }
  EXPECT_EQ(got, want);
  ASSERT_EQ(scans.size(), want.size());
  EXPECT_EQ(scans[0], 34);  // G
  EXPECT_EQ(scans[2], 26);  // ü
  EXPECT_EQ(scans[3], 12);  // ß
  EXPECT_TRUE(plat::ScriptDone());
}

int gTicks = 0;
void CountTick(plat::Regs&) { ++gTicks; }

// A wait on the virtual clock lets time pass as the real clock would: one
// tick at each idle test, so the program takes every tick before the next.
TEST_F(ScriptTest, WaitOnTheVirtualClockHandsInOneTickAtATime) {
  plat::SetIntVec(plat::kIntTimerTick, plat::RegisterFar(CountTick));
  gTicks = 0;
  Load("wait 1000\nkey a\n");
  EXPECT_TRUE(Kbd(0x01).zf);  // the first empty test starts nothing
  EXPECT_TRUE(Kbd(0x01).zf);  // "wait" runs
  EXPECT_EQ(gTicks, 0);
  std::vector<int> ticksPerTest;
  bool seen = false;
  for (int i = 0; i < 200 && !seen; ++i) {
    const int before = gTicks;
    seen = !Kbd(0x01).zf;
    ticksPerTest.push_back(gTicks - before);
  }
  ASSERT_TRUE(seen);
  EXPECT_EQ(Kbd(0x10).al(), 'a');
  EXPECT_EQ(gTicks, 18) << "1000 ms of ticks before the next command, as with the real clock";
  EXPECT_EQ(std::count(ticksPerTest.begin(), ticksPerTest.end(), 1), 18)
      << "each tick at an interrupt point of its own";
  EXPECT_EQ(std::count(ticksPerTest.begin(), ticksPerTest.end(), 0) +
                std::count(ticksPerTest.begin(), ticksPerTest.end(), 1),
            static_cast<long>(ticksPerTest.size()));
}

// Stepping stops where the wait ends, also between two ticks: the next wait
// goes on from there, as the same time in one piece would.
TEST_F(ScriptTest, VirtualWaitsAddUpLikeOneWait) {
  plat::SetIntVec(plat::kIntTimerTick, plat::RegisterFar(CountTick));
  gTicks = 0;
  Load("wait 30\nwait 30\nwait 940\n");
  for (int i = 0; i < 200 && !plat::ScriptDone(); ++i) Kbd(0x01);
  Kbd(0x01);
  EXPECT_EQ(gTicks, 18);
  EXPECT_EQ(plat::ProgramTimeNs(), 1000u * 1000000u);
}

uint64_t gFakeNs = 1'000'000'000;
uint64_t FakeNow() { return gFakeNs; }

TEST_F(ScriptTest, WaitOnTheRealClockHoldsTheNextCommand) {
  plat::SetTimeSourceForTests(FakeNow);
  plat::SetClockKind(plat::ClockKind::Real);
  Load("wait 500\nkey a\n");
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Kbd(0x01).zf);  // "wait" runs, then nothing
  gFakeNs += 499'000'000;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Kbd(0x01).zf);  // idle, but the time is not up
  EXPECT_FALSE(plat::ScriptDone());
  gFakeNs += 1'000'000;
  bool seen = false;
  for (int i = 0; i < 4 && !seen; ++i) seen = !Kbd(0x01).zf;
  EXPECT_TRUE(seen);
  EXPECT_EQ(Kbd(0x10).al(), 'a');
  plat::SetClockKind(plat::ClockKind::Virtual);
  plat::SetTimeSourceForTests(nullptr);
}

// Real-clock waits keep to the script's time: a wait that follows the end of
// the previous one within a tick counts from that end, so the delays of
// carrying out the commands between do not add up; after a slower stretch it
// counts from now.
TEST_F(ScriptTest, RealClockWaitsCountFromTheEndOfThePreviousWait) {
  plat::SetTimeSourceForTests(FakeNow);
  plat::SetClockKind(plat::ClockKind::Real);
  Load("wait 500\nkey a\nwait 500\nkey b\nwait 500\nkey c\n");
  // The program tests at ns and takes ch if it came; its next turn (where
  // the following wait starts) is at turn, at once unless given.
  auto keyAt = [](uint64_t ns, uint8_t ch, uint64_t turn = 0) {
    gFakeNs = ns;
    for (int i = 0; i < 4; ++i) {
      if (Kbd(0x01).zf) continue;
      const bool right = Kbd(0x10).al() == ch;
      gFakeNs = turn != 0 ? turn : ns;
      Kbd(0x01);  // answers at once if ticks were just delivered
      Kbd(0x01);
      return right;
    }
    return false;
  };
  const uint64_t start = gFakeNs;
  Kbd(0x01);
  Kbd(0x01);                                     // "wait" runs
  EXPECT_TRUE(keyAt(start + 503'000'000, 'a'));  // 3 ms late: carried out, then taken
  EXPECT_FALSE(keyAt(start + 999'000'000, 'b'));
  EXPECT_TRUE(keyAt(start + 1000'000'000, 'b', start + 1200'000'000))
      << "500 ms after the first wait's end; then the program is busy for 200 ms";
  EXPECT_FALSE(keyAt(start + 1699'000'000, 'c')) << "the wait counts from the busy end";
  EXPECT_TRUE(keyAt(start + 1700'000'000, 'c'));
  plat::SetClockKind(plat::ClockKind::Virtual);
  plat::SetTimeSourceForTests(nullptr);
}

std::string gSnapPath;
bool Snap(const char* path) {
  gSnapPath = path;
  return true;
}

TEST_F(ScriptTest, SnapCallsTheDriversHookWithAPathFromTheStartDirectory) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  plat::SetSnapshotHook(Snap);
  Load("snap shots/one.png\nsnap /tmp/two.png\n");
  Kbd(0x01);
  EXPECT_TRUE(gSnapPath.empty());  // the first empty test starts nothing
  Kbd(0x01);
  EXPECT_EQ(gSnapPath, std::string(cwd) + "/shots/one.png");
  Kbd(0x01);
  EXPECT_EQ(gSnapPath, "/tmp/two.png");
  plat::SetSnapshotHook(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(plat::TakeSnapshot("/tmp/three.png"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("/tmp/three.png"), std::string::npos);
}

// A snapshot the driver cannot write is a script error: reported with file
// and line, and the run ends with a user break instead of passing.
bool WritingSnap(const char* path) {
  FILE* f = std::fopen(path, "wb");
  if (f) std::fclose(f);
  return f != nullptr;
}

TEST_F(ScriptFileTest, SnapThatCannotBeWrittenIsReportedWithItsLine) {
  const std::string path = Write("snaps.txt", "key a\nsnap /no/such/dir/x.png\nkey b\n");
  EXPECT_EXIT(
      {
        setenv("OMBRIX_SCRIPT", path.c_str(), 1);
        plat::PlatformResetForTests();
        plat::SetSnapshotHook(WritingSnap);
        for (int i = 0; i < 20; ++i)
          if (!Kbd(0x01).zf) Kbd(0x00);
        std::_Exit(3);
      },
      testing::ExitedWithCode(255),
      "snaps\\.txt:2: snap /no/such/dir/x\\.png: the picture could not be written \\(No such "
      "file or directory\\); user break");
}

TEST(ScriptDeathTest, BreakEndsTheProgramWith255) {
  EXPECT_EXIT(
      {
        ResetPlatform();
        std::string error;
        plat::ScriptLoadText("key a\nbreak\n", error);
        for (int i = 0; i < 10; ++i) Kbd(0x00);  // "key a", then "break" at the idle test
        std::_Exit(3);
      },
      testing::ExitedWithCode(255), "");
}

TEST(ScriptDeathTest, HeadlessRunTimesOutAfterTheScript) {
  EXPECT_EXIT(
      {
        ResetPlatform();
        setenv("OMBRIX_SCRIPT_TIMEOUT", "1", 1);
        plat::PlatformResetForTests();
        std::string error;
        plat::ScriptLoadText("key a\n", error);
        // The program keeps testing and never reads: after a second of real time it gets a break.
        for (int i = 0; i < 30000; ++i) {
          Kbd(0x01);
          usleep(1000);
        }
        std::_Exit(3);
      },
      testing::ExitedWithCode(255), "script: program still running");
}

// Each setting of the platform: a value it does not take is reported and
// the default used, the script time-out bounded above as well.
TEST(HostSettings, ValuesNotTakenAreReportedAndGiveTheDefault) {
  struct Case {
    const char* name;
    const char* value;
    const char* message;  // nullptr: taken in silence
    uint32_t (*field)(const plat::dev::Settings&);
    uint32_t expect;
  };
  auto timeout = [](const plat::dev::Settings& s) { return s.scriptTimeoutS; };
  auto ems = [](const plat::dev::Settings& s) { return uint32_t{s.emsPages}; };
  auto mouse = [](const plat::dev::Settings& s) { return uint32_t{s.mousePresent}; };
  auto clock = [](const plat::dev::Settings& s) { return uint32_t{s.virtualClock}; };
  const Case cases[] = {
      {"OMBRIX_SCRIPT_TIMEOUT", "3600", nullptr, timeout, 3600},
      {"OMBRIX_SCRIPT_TIMEOUT", "1", nullptr, timeout, 1},
      {"OMBRIX_SCRIPT_TIMEOUT", "3601", "from 1 to 3600 (seconds of real time); using 10", timeout,
       10},
      {"OMBRIX_SCRIPT_TIMEOUT", "0", "from 1 to 3600", timeout, 10},
      {"OMBRIX_SCRIPT_TIMEOUT", "abc", "from 1 to 3600", timeout, 10},
      {"OMBRIX_EMS", "0", nullptr, ems, 0},
      {"OMBRIX_EMS", "2049", "from 0 to 2048 (16 KB EMS pages); using 128", ems, 128},
      {"OMBRIX_MOUSE", "0", nullptr, mouse, 0},
      {"OMBRIX_MOUSE", "yes", "0 or 1; using 1", mouse, 1},
      {"OMBRIX_CLOCK", "Virtual", nullptr, clock, 1},
      {"OMBRIX_CLOCK", "fast", "real or virtual; using real", clock, 0},
  };
  for (const Case& c : cases) {
    ResetPlatform();
    setenv(c.name, c.value, 1);
    testing::internal::CaptureStderr();
    plat::PlatformResetForTests();
    const std::string err = testing::internal::GetCapturedStderr();
    const uint32_t got = c.field(plat::dev::CurrentSettings());
    ResetPlatform();
    EXPECT_EQ(got, c.expect) << c.name << "=" << c.value;
    if (c.message) {
      EXPECT_NE(err.find(std::string("ombrix: ") + c.name + "=" + c.value + " is not accepted: "),
                std::string::npos)
          << err;
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "") << c.name << "=" << c.value;
    }
  }
}

// The program takes the first key and then loops without ever calling a
// keyboard service: the time-out still falls due, and the program, reaching
// no interrupt point, is ended through the exit chain.
TEST(ScriptDeathTest, BusyProgramWithoutInterruptPointsIsEndedAfterTheTimeOut) {
  auto r = testsupport::RunChild(
      [] {
        ResetPlatform();
        setenv("OMBRIX_SCRIPT_TIMEOUT", "1", 1);
        plat::PlatformResetForTests();
        plat::SetBreakGraceForTests(100);
        plat::SetExitProc([] { std::printf("chain %u\n", plat::ExitCode()); });
        std::string error;
        plat::ScriptLoadText("key a\nkey b\n", error);
        Kbd(0x01);  // "key a" is carried out here
        Kbd(0x00);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (std::chrono::steady_clock::now() < end) {
        }
        std::printf("survived\n");
        std::fflush(stdout);
        _exit(3);
      },
      {.withStderr = true});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 255) << r.out;
  EXPECT_NE(r.out.find("script: no progress after 1 s, user break"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("chain 255\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("survived"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace devtest
