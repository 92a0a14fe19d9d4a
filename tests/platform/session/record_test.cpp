// The session recorder: host input as it reaches the platform, written as
// script lines (names, folding, waits, snapshots), and the setting itself.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/machine/devices.h"
#include "tests/platform/devices_fixture.h"
#include "tests/support/test_support.h"

namespace devtest {
namespace {

class SessionRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override {
    unsetenv("OMBRIX_RECORD");
    unsetenv("OMBRIX_RECORD_MAXWAIT");
    ResetPlatform();  // ends the recording
    plat::SetSnapshotHook(nullptr);
  }
  void Start(const char* maxWait = nullptr) {
    setenv("OMBRIX_RECORD", path_.c_str(), 1);
    if (maxWait)
      setenv("OMBRIX_RECORD_MAXWAIT", maxWait, 1);
    else
      unsetenv("OMBRIX_RECORD_MAXWAIT");
    ResetPlatform();
  }
  // The lines written so far (the closing flush included), without the
  // comment at the top.
  std::string Lines() {
    unsetenv("OMBRIX_RECORD");
    plat::PlatformResetForTests();  // closes the recording: what was held back is written
    std::string text = testsupport::ReadFile(path_);
    EXPECT_EQ(text.rfind("# recorded by ", 0), 0u) << text;
    return text.substr(text.find('\n') + 1);
  }
  void Type(const char* cp437) {
    for (const char* p = cp437; *p; ++p) plat::PostTypedChar(static_cast<uint8_t>(*p));
  }
  void Ticks(uint32_t n) {  // the program receives n ticks
    plat::ClockAdvance(n);
    plat::InterruptPoint();
  }
  void MoveTo(int x, int y) {  // the pointer starts at the centre, as the driver's does
    plat::PostMouseMotion(static_cast<int16_t>(x - px_), static_cast<int16_t>(y - py_));
    px_ = x;
    py_ = y;
  }
  testsupport::TempDir dir_;
  std::string path_ = dir_ / "session.txt";
  int px_ = 320, py_ = 240;
};

// A new recording is its owner's alone, whatever the umask: it holds every
// key typed, passwords included.
TEST_F(SessionRecordTest, ANewRecordingIsReadableByItsOwnerOnly) {
  const mode_t old = umask(022);
  Start();
  umask(old);
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SessionRecordTest, KeysByTheirScriptNamesAndTypingAsOneLine) {
  plat::PostHostKey(plat::CharHostKey('D'), plat::kModAlt);  // as the SDL window hands Alt+D
  plat::PostHostKey(plat::HostKey::Enter, 0);
  plat::PostHostKey(plat::HostKey::Tab, plat::kModShift);
  plat::PostHostKey(plat::HostKey::F1, plat::kModCtrl);
  plat::PostHostKey(plat::HostKey::Right, plat::kModShift);  // the same keystroke as Right
  Type("Gr\x81\xE1");                                        // Grüß
  plat::PostHostKey(plat::HostKey::Space, 0);                // a space key joins the typing
  Type("\x84\x94 x");
  plat::PostTypedChar(8);                                      // a typed backspace is the key
  plat::PostHostKey(plat::HostKey::KpHome, 0);                 // no script name
  plat::PostHostKey(plat::CharHostKey('S'), plat::kModShift);  // Shift+S is a key, not typing
  EXPECT_EQ(Lines(),
            "key alt+d\nkey enter\nkey shift+tab\nkey ctrl+f1\nkey shift+right\n"
            "type Grüß äö x\nkey backspace\n"
            "# a keystroke without a script name: character 0, scan code 71\nkey shift+s\n");
}

// Every printable character of code page 437 is written so that the script
// reader takes it back: the recorded line replays to the same keystrokes.
TEST_F(SessionRecordTest, TypedCharactersOfCodePage437ReadBackFromTheLine) {
  std::string all;
  for (int c = 0x20; c <= 0xFF; ++c)
    if (c != 0x7F) all += static_cast<char>(c);
  Type(all.c_str());
  const std::string lines = Lines();
  ASSERT_EQ(lines.rfind("type ", 0), 0u);
  ASSERT_EQ(lines.back(), '\n');
  std::string error;
  ASSERT_TRUE(plat::ScriptLoadText(lines, error)) << error;
  std::string got;
  for (int i = 0; i < 2000 && got.size() < all.size(); ++i)
    if (!Kbd(0x11).zf) got += static_cast<char>(Kbd(0x10).al());
  EXPECT_EQ(got, all);
}

TEST_F(SessionRecordTest, MovesFoldAndAPressWithItsReleaseAtOnePlaceIsAClick) {
  MoveTo(300, 200);
  MoveTo(310, 210);
  MoveTo(416, 169);
  plat::PostMouseButtons(1);
  plat::PostMouseButtons(0);  // in the same tick: a click
  MoveTo(320, 169);           // back to the column the pointer had before the click
  plat::PostHostKey(plat::HostKey::Esc, 0);
  MoveTo(100, 100);
  plat::PostMouseButtons(1);
  MoveTo(120, 100);  // dragged: no click
  plat::PostMouseButtons(0);
  plat::PostMouseButtons(2);
  plat::PostMouseButtons(0);
  plat::PostMouseButtons(4);
  plat::PostMouseButtons(0);
  plat::PostMouseButtons(1);
  Type("x");  // typed while the button is held: after the press, and no click
  plat::PostMouseButtons(0);
  MoveTo(630, 470);
  Type("a");
  MoveTo(630, 470);  // no motion: nothing
  MoveTo(5, 6);      // at the end: written when the recording closes
  EXPECT_EQ(Lines(),
            "click 416 169\nmove 320 169\nkey esc\nmove 100 100\npress\nmove 120 100\nrelease\n"
            "press right\nrelease right\npress middle\nrelease middle\npress\ntype x\nrelease\n"
            "move 630 470\ntype a\nmove 5 6\n");
}

// Waits count the ticks the program received: a replay on the virtual clock
// hands in as many at the same places (27 ticks come after 1483 ms, 28 after
// 1538 ms, and so on: each wait ends where the clock reaches its tick).
TEST_F(SessionRecordTest, TicksBetweenInputsBecomeWaitsAndAHoldStaysAPress) {
  Ticks(27);  // from the start to the first input
  plat::PostHostKey(plat::HostKey::Esc, 0);
  plat::PostHostKey(plat::HostKey::Esc, 0);  // no tick between: no wait
  Ticks(1);
  plat::PostHostKey(plat::HostKey::Esc, 0);
  Type("ab");
  Ticks(18);  // a typing pause of a second at most
  Type("c");
  Ticks(20);  // a longer one ends the line, which stands at its last character
  Type("d");
  plat::PostMouseButtons(1);
  Ticks(5);  // held: the press is no click (held buttons repeat)
  plat::PostMouseButtons(0);
  Ticks(3);
  MoveTo(10, 20);  // a move stands at its last motion, after the ticks before it
  Ticks(2);
  MoveTo(30, 40);
  Ticks(4);
  plat::PostHostKey(plat::HostKey::Esc, 0);
  EXPECT_EQ(Lines(),
            "wait 1483\nkey esc\nkey esc\nwait 55\nkey esc\nwait 989\ntype abc\nwait 1099\ntype d\n"
            "press\nwait 274\nrelease\nwait 275\nmove 30 40\nwait 220\nkey esc\n");
}

// A capped wait lets fewer ticks pass than the session had: the waits after
// it count from what the capped one let pass.
TEST_F(SessionRecordTest, MaxWaitCapsTheWaits) {
  Start("2000");
  Ticks(200);
  plat::PostHostKey(plat::HostKey::Esc, 0);
  Ticks(27);
  plat::PostHostKey(plat::HostKey::Esc, 0);
  EXPECT_EQ(Lines(), "wait 2000\nkey esc\nwait 1461\nkey esc\n");
}

// Time counts from the first idle moment, where a replay's first command
// comes: ticks of the start-up are none of the session's, not even after
// keys typed ahead during it; later idle moments change nothing.
TEST_F(SessionRecordTest, TicksBeforeTheFirstIdleMomentDoNotCount) {
  Ticks(5);
  Type("ab");  // typed ahead
  Ticks(10);
  EXPECT_EQ(Kbd(0x10).al(), 'a');
  EXPECT_EQ(Kbd(0x10).al(), 'b');
  EXPECT_TRUE(Kbd(0x01).zf);  // answers at once after the delivery
  EXPECT_TRUE(Kbd(0x01).zf);  // the first quiet test: idle
  Ticks(27);
  EXPECT_TRUE(Kbd(0x01).zf);
  EXPECT_TRUE(Kbd(0x01).zf);  // idle again: within the session
  plat::PostHostKey(plat::HostKey::Esc, 0);
  // The time of day a replay starts with: the one at the tick before the idle moment.
  EXPECT_EQ(Lines(), "timeofday 00:00:00.823\ntype ab\nwait 1483\nkey esc\n");
}

// The recording starts with the time of day where a replay's clock starts:
// at the tick before the first idle moment (tick 3 here, 30 ms before it).
TEST_F(SessionRecordTest, TheTimeOfDayOfTheFirstIdleMomentsTickComesFirst) {
  plat::SetVirtualTimeOfDay(((12 * 60 + 34) * 60 + 56) * 1000 + 789);
  Ticks(3);                  // 164 ms
  plat::ClockAdvanceMs(30);  // no tick yet
  EXPECT_TRUE(Kbd(0x01).zf);
  EXPECT_TRUE(Kbd(0x01).zf);  // idle
  plat::PostHostKey(plat::HostKey::Esc, 0);
  EXPECT_EQ(Lines(), "timeofday 12:34:56.953\nkey esc\n");
}

std::string gSnapPath;
bool Snap(const char* path) {
  gSnapPath = path;
  return true;
}

// Ctrl+Alt+S never reaches the program: a numbered snap line, and the picture
// beside the recording once the earlier input is taken.
TEST_F(SessionRecordTest, SnapshotKeyWritesASnapLineAndThePictureWhenIdle) {
  plat::SetSnapshotHook(Snap);
  gSnapPath.clear();
  plat::PostHostKey(plat::CharHostKey('X'), plat::kModAlt);
  EXPECT_TRUE(plat::PostHostKey(plat::CharHostKey('S'), plat::kModCtrl | plat::kModAlt));
  EXPECT_TRUE(Kbd(0x01).zf == false);  // Alt+X waits in the buffer
  Kbd(0x01);
  EXPECT_EQ(gSnapPath, "") << "not before the program took the earlier input";
  EXPECT_EQ(Kbd(0x00).ax, 45 << 8);  // Alt+X, and nothing of the snapshot key
  EXPECT_TRUE(Kbd(0x01).zf);
  EXPECT_EQ(gSnapPath, dir_ / "session-1.png");
  plat::PostHostKey(plat::CharHostKey('s'), plat::kModCtrl | plat::kModAlt);
  EXPECT_TRUE(Kbd(0x01).zf);
  EXPECT_EQ(gSnapPath, dir_ / "session-2.png");
  EXPECT_EQ(Lines(), "key alt+x\nsnap session-1.png\nsnap session-2.png\n");
}

TEST_F(SessionRecordTest, WithoutARecordingTheSnapshotKeyIsNoKeystroke) {
  unsetenv("OMBRIX_RECORD");
  ResetPlatform();
  EXPECT_FALSE(plat::PostHostKey(plat::CharHostKey('S'), plat::kModCtrl | plat::kModAlt));
  EXPECT_TRUE(Kbd(0x01).zf);
}

// What a script hands in is recorded as it was written, so a replay's
// recording reads like its script.
TEST_F(SessionRecordTest, ScriptedInputIsRecordedInTheScriptsOwnWords) {
  const char* script =
      "key alt+d\nkey enter\ntype hällo\nmove 400 300\nclick 416 169\nkey shift+tab\n"
      "snap a.png\nwait 2000\npress right\nrelease right\n";
  std::string error;
  ASSERT_TRUE(plat::ScriptLoadText(script, error)) << error;
  plat::SetSnapshotHook(Snap);
  for (int i = 0; i < 200 && !plat::ScriptDone(); ++i)
    if (!Kbd(0x01).zf) Kbd(0x00);
  for (int i = 0; i < 5; ++i) Kbd(0x01);
  // The move before the click folds into it; the wait is what its 36 ticks give.
  EXPECT_EQ(Lines(),
            "key alt+d\nkey enter\ntype hällo\nclick 416 169\nkey shift+tab\nsnap a.png\n"
            "wait 1978\npress right\nrelease right\n");
}

TEST_F(SessionRecordTest, UserBreakIsWritten) {
  auto r = testsupport::RunChild([] {
    plat::PostHostKey(plat::HostKey::Esc, 0);
    plat::PostUserBreak();
    _exit(0);
  });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(Lines(), "key esc\nbreak\n");
}

TEST(SessionRecordSetting, AFileThatCannotBeWrittenIsReported) {
  setenv("OMBRIX_RECORD", "/no/such/dir/rec.txt", 1);
  testing::internal::CaptureStderr();
  ResetPlatform();
  const std::string err = testing::internal::GetCapturedStderr();
  unsetenv("OMBRIX_RECORD");
  ResetPlatform();
  EXPECT_NE(err.find("OMBRIX_RECORD=/no/such/dir/rec.txt is not accepted: the file cannot be "
                     "written (No such file or directory); not recording"),
            std::string::npos)
      << err;
  setenv("OMBRIX_RECORD_MAXWAIT", "-3", 1);
  testing::internal::CaptureStderr();
  ResetPlatform();
  const std::string err2 = testing::internal::GetCapturedStderr();
  unsetenv("OMBRIX_RECORD_MAXWAIT");
  ResetPlatform();
  EXPECT_NE(err2.find("OMBRIX_RECORD_MAXWAIT=-3 is not accepted"), std::string::npos) << err2;
}

// A child that records into target, types a little and ends normally: what
// it said on standard error (and standard output).
testsupport::ChildResult RecordInChild(const std::string& target) {
  return testsupport::RunChild(
      [&] {
        alarm(5);  // an open that waits (a FIFO) must not hang the test
        setenv("OMBRIX_RECORD", target.c_str(), 1);
        ResetPlatform();
        plat::PostHostKey(plat::HostKey::Enter, 0);
        std::exit(0);
      },
      {.withStderr = true});
}

// Never a file that is not a recording: each is refused, with its name and
// what to do, and stays as it was; nothing waits.
TEST(SessionRecordSetting, WhatIsNoRecordingIsRefusedAndLeftAsItWas) {
  testsupport::TempDir dir;
  const std::string notes = dir / "notes.txt", fifo = dir / "fifo", link = dir / "link.txt";
  ASSERT_TRUE(testsupport::WriteFile(notes, "my notes\n"));
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(symlink(notes.c_str(), link.c_str()), 0);
  struct Case {
    std::string target;
    const char* reason;
  };
  const Case cases[] = {
      {fifo, "it is no regular file"},
      {link, "the file is there and is no recording, so it is left as it is"},
      {notes, "the file is there and is no recording, so it is left as it is"},
      {"/dev/full", "it is no regular file"},
  };
  for (const Case& c : cases) {
    const testsupport::ChildResult r = RecordInChild(c.target);
    EXPECT_TRUE(r.exited && r.code == 0) << c.target << ": " << r.code;
    EXPECT_NE(r.out.find("OMBRIX_RECORD=" + c.target + " is not accepted: " + c.reason),
              std::string::npos)
        << c.target << ": " << r.out;
    EXPECT_EQ(testsupport::ReadFile(notes), "my notes\n") << c.target;
  }
  struct stat st;
  EXPECT_TRUE(lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// A second program recording into the file another is writing is refused;
// the first one's recording stays whole. An empty file and an earlier
// recording are taken.
TEST(SessionRecordSetting, ASecondRecorderIsRefusedAndEarlierRecordingsAreTaken) {
  testsupport::TempDir dir;
  const std::string path = dir / "rec.txt";
  ASSERT_TRUE(testsupport::WriteFile(path, ""));
  setenv("OMBRIX_RECORD", path.c_str(), 1);
  ResetPlatform();
  plat::PostHostKey(plat::HostKey::Esc, 0);
  const testsupport::ChildResult second = RecordInChild(path);
  plat::PostHostKey(plat::HostKey::Tab, 0);
  unsetenv("OMBRIX_RECORD");
  ResetPlatform();
  EXPECT_NE(second.out.find("OMBRIX_RECORD=" + path +
                            " is not accepted: another program is recording into it"),
            std::string::npos)
      << second.out;
  std::string text = testsupport::ReadFile(path);
  EXPECT_EQ(text.substr(text.find('\n') + 1), "key esc\nkey tab\n");

  const testsupport::ChildResult again = RecordInChild(path);  // over the earlier recording
  EXPECT_EQ(again.out, "");
  text = testsupport::ReadFile(path);
  EXPECT_EQ(text.rfind("# recorded by ", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.find('\n') + 1), "key enter\n");
  // Through a link, into the recording it names.
  ASSERT_TRUE(testsupport::WriteFile(path, text + "key esc\n"));
  const std::string link = dir / "link.txt";
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  EXPECT_EQ(RecordInChild(link).out, "");
  text = testsupport::ReadFile(path);
  EXPECT_EQ(text.substr(text.find('\n') + 1), "key enter\n");
}

// A recording cut by a full disk (here the file-size limit) is reported with
// its path when the program ends.
TEST(SessionRecordSetting, ARecordingThatCouldNotBeWrittenWholeIsReported) {
  testsupport::TempDir dir;
  const std::string path = dir / "rec.txt";
  const testsupport::ChildResult r = testsupport::RunChild(
      [&] {
        setenv("OMBRIX_RECORD", path.c_str(), 1);
        ResetPlatform();
        const rlimit limit = {200, 200};  // after the start, whose arenas are larger
        setrlimit(RLIMIT_FSIZE, &limit);
        for (int i = 0; i < 40; ++i) plat::PostHostKey(plat::HostKey::Enter, 0);
        std::exit(0);
      },
      {.withStderr = true});
  EXPECT_TRUE(r.exited) << "signal " << r.code;
  EXPECT_NE(r.out.find("ombrix: recording: " + path + " could not be written whole"),
            std::string::npos)
      << r.out;
  EXPECT_LE(testsupport::ReadFile(path).size(), 200u);
  const testsupport::ChildResult whole = RecordInChild(path);  // room enough: no report
  EXPECT_EQ(whole.out, "");
}

}  // namespace
}  // namespace devtest
