// Recorded sessions of doc1 (OMBRIX_RECORD): a session written as a script,
// replayed headless by ombrix-replay-check to the same pictures on both
// clocks, and recorded again from its replay to the same lines. One session
// is driven by a script, one by X input into the SDL window (xdotool under
// Xvfb): the menu, the example dialog, typing with national characters, the
// check box, a list choice by mouse, "Ok" with its message box, the end.
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/demo/demo_run.h"

namespace {

using e2e::RunResult;

// The lines of a recording without the comment at its top; waits left out
// unless asked for, snap lines by the file's name alone.
std::vector<std::string> Lines(const std::string& path, bool waits = false) {
  std::istringstream in(testsupport::ReadFile(path));
  std::vector<std::string> out;
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (first) {
      EXPECT_EQ(
          line.rfind("# recorded by the Ombrix platform layer (OMBRIX_RECORD) from doc1, ", 0), 0u)
          << line;
      first = false;
      continue;
    }
    if (!waits && line.rfind("wait ", 0) == 0) continue;
    if (line.rfind("snap ", 0) == 0)
      line = "snap " + std::filesystem::path(line.substr(5)).filename().string();
    out.push_back(line);
  }
  return out;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

class Recorded : public e2e::DemoRun {
 protected:
  void SetUp() override {
    DemoRun::SetUp();
    rec = tmp / "rec";
    std::filesystem::create_directory(rec);
    ASSERT_TRUE(testsupport::WriteFile(app + "/.aaa", "versteckt"));  // for the check box
  }

  // Runs a script file (as it is) in the program's folder, recording into record.
  RunResult Replay(const std::string& script, const std::string& record, const char* clock) {
    const std::string dir = app;
    auto child = testsupport::RunChild([&] {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("OMBRIX_CLOCK", clock, 1);
      setenv("OMBRIX_SCRIPT", script.c_str(), 1);
      setenv("OMBRIX_SCRIPT_TIMEOUT", "10", 1);
      setenv("OMBRIX_RECORD", record.c_str(), 1);
      execl((dir + "/doc1").c_str(), "doc1", static_cast<char*>(nullptr));
      _exit(127);
    });
    return RunResult{child.exited, child.code, child.out};
  }

  // ombrix-replay-check on a recording, in a copy of the program's folder.
  RunResult Check(const std::string& recording, const char* clock) {
    const std::string out = tmp / (std::string("check-") + clock);
    const std::string dir = app;
    auto child = testsupport::RunChild(
        [&] {
          const std::string tool = std::string(OMBRIX_BIN_DIR) + "/ombrix-replay-check";
          execl(tool.c_str(), tool.c_str(), "--dir", dir.c_str(), "--video", "HEADLESS", "--clock",
                clock, "--out", out.c_str(), recording.c_str(), (dir + "/doc1").c_str(),
                static_cast<char*>(nullptr));
          _exit(127);
        },
        {.withStderr = true});
    return RunResult{child.exited, child.code, child.out};
  }

  // Both clocks replay the recording to its pictures; a replay recorded again
  // gives the same lines (with the virtual clock the same waits as well).
  void ExpectReplaysAndRoundTrip(const std::string& first, size_t snaps) {
    for (const char* clock : {"virtual", "real"}) {
      // The real clock on a shared machine: a replay held up for more than a
      // tick sees its ticks elsewhere (a blinking cursor differs); a second
      // or third run tells that from a replay that never matches.
      RunResult r = Check(first, clock);
      for (int again = 0; again < 2 && r.code != 0 && std::string(clock) == "real"; ++again)
        r = Check(first, clock);
      EXPECT_TRUE(r.exited);
      EXPECT_EQ(r.code, 0) << clock << ":\n" << r.out;
      EXPECT_NE(r.out.find("the replay gives the recorded pictures (" + std::to_string(snaps) +
                           " snaps)"),
                std::string::npos)
          << clock << ":\n"
          << r.out;
    }
    // The replay's own pictures go elsewhere: the program's folder stays as it was.
    std::string script = testsupport::ReadFile(first), moved;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);)
      moved += line.rfind("snap ", 0) == 0
                   ? "snap " + std::string(tmp / "again") + "/" +
                         std::filesystem::path(line.substr(5)).filename().string() + "\n"
                   : line + "\n";
    std::filesystem::create_directory(tmp / "again");
    const std::string replay = tmp / "replay.txt", second = rec + "/second.txt";
    ASSERT_TRUE(testsupport::WriteFile(replay, moved));
    const RunResult r = Replay(replay, second, "virtual");
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(Join(Lines(second)), Join(Lines(first))) << "recorded from its replay";
    const RunResult r2 = Replay(second, rec + "/third.txt", "virtual");
    EXPECT_EQ(r2.code, 0);
    EXPECT_EQ(Join(Lines(rec + "/third.txt", true)), Join(Lines(second, true)))
        << "on the virtual clock the waits come out the same";
  }

  std::string rec;
};

// The session as a script: what the recorder writes of it reads like the
// script, and its pictures are those of the script's own run.
TEST_F(Recorded, ScriptedSessionIsWrittenInTheScriptsWordsAndReplays) {
  const char* session =
      "snap start\nkey alt+d\nsnap menu\nkey enter\nkey tab\ntype Grüße äö\nsnap typed\n"
      "click 346 320\nmove 630 470\nsnap hidden\nclick 230 210\nmove 630 470\nsnap chosen\n"
      "click 416 169\nmove 630 470\nsnap box\nkey enter\nkey alt+d\nkey e\nsnap notice\n"
      "key enter\n";
  const std::string first = rec + "/first.txt";
  setenv("OMBRIX_RECORD", first.c_str(), 1);
  const RunResult r = Run(session);
  unsetenv("OMBRIX_RECORD");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  // Keys pressed as letters read as typing (the same keystroke); a move
  // before a click folds into it.
  EXPECT_EQ(Join(Lines(first)),
            "snap start.png\nkey alt+d\nsnap menu.png\nkey enter\nkey tab\ntype Grüße äö\n"
            "snap typed.png\nclick 346 320\nmove 630 470\nsnap hidden.png\nclick 230 210\n"
            "move 630 470\nsnap chosen.png\nclick 416 169\nmove 630 470\nsnap box.png\n"
            "key enter\nkey alt+d\ntype e\nsnap notice.png\nkey enter\n");
  ExpectReplaysAndRoundTrip(first, 7);

  // A recorded picture that the replay does not give: the check fails, names
  // the first differing pixel and leaves the replayed picture and the map.
  const std::string start = snaps + "/start.png", menu = snaps + "/menu.png";
  const e2e::Picture want = e2e::ReadPicture(menu), got = e2e::ReadPicture(start);
  ASSERT_TRUE(want.ok() && got.ok());
  size_t k = 0;
  while (k < want.px.size() && want.px[k] == got.px[k]) ++k;
  ASSERT_LT(k, want.px.size());
  std::filesystem::copy_file(menu, start, std::filesystem::copy_options::overwrite_existing);
  const RunResult bad = Check(first, "virtual");
  EXPECT_EQ(bad.code, 1) << bad.out;
  const std::string check = tmp / "check-virtual";
  const std::string expect =
      "first.txt:2: snap " + start + ": " +
      std::to_string(
          std::count_if(want.px.begin(), want.px.end(),
                        [&, i = size_t{0}](uint8_t p) mutable { return p != got.px[i++]; })) +
      " pixels differ, the first at (" + std::to_string(k % 640) + ", " + std::to_string(k / 640) +
      "): recorded colour " + std::to_string(want.px[k]) + ", replayed " +
      std::to_string(got.px[k]) + "; the replayed picture is " + check +
      "/start.png, the differences " + check + "/start-diff.png\n";
  EXPECT_NE(bad.out.find(expect), std::string::npos) << bad.out << "\nwanted: " << expect;
  EXPECT_TRUE(std::filesystem::exists(check + "/start-diff.png"));
  EXPECT_NE(bad.out.find("first.txt:4: snap " + menu + ": equal"), std::string::npos) << bad.out;
}

// A session in the SDL window, sent as X input: recorded, it replays headless
// to the pictures taken in the window with Ctrl+Alt+S.
TEST_F(Recorded, SessionInTheSdlWindowReplaysHeadlessToTheSamePictures) {
  if (system("command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run or xdotool is not installed (apt-get install xvfb xdotool)";
  std::filesystem::copy_file(std::string(OMBRIX_DEMO_DIR) + "/SDL.VDI", app + "/SDL.VDI");
  SetVideo("SDL");
  const std::string first = rec + "/session.txt";
  const std::string driver = std::string(OMBRIX_SOURCE_DIR) + "/tests/demo/record_session.sh";
  const std::string dir = app;
  auto child = testsupport::RunChild(
      [&] {
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the X11 libraries keep memory past exit
        unsetenv("OMBRIX_CLOCK");
        execlp("timeout", "timeout", "90", "xvfb-run", "-a", "-s", "-screen 0 1024x768x24",
               driver.c_str(), dir.c_str(), first.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      },
      {.withStderr = true});
  ASSERT_TRUE(child.exited);
  ASSERT_EQ(child.code, 0) << child.out;
  const std::vector<std::string> lines = Lines(first);
  // Readable: the session's steps in order (pointer lines between them as they came).
  const std::vector<std::string> steps = {"snap session-1.png",
                                          "key alt+d",
                                          "snap session-2.png",
                                          "key enter",
                                          "key tab",
                                          "type Grüße äö",
                                          "snap session-3.png",
                                          "snap session-4.png",
                                          "snap session-5.png",
                                          "snap session-6.png",
                                          "key enter",
                                          "key alt+d",
                                          "type e",
                                          "snap session-7.png",
                                          "key enter"};
  size_t at = 0;
  for (const std::string& l : lines)
    if (at < steps.size() && l == steps[at]) ++at;
  EXPECT_EQ(at, steps.size()) << "missing \"" << (at < steps.size() ? steps[at] : "") << "\" in\n"
                              << Join(lines);
  for (int n = 1; n <= 7; ++n)
    EXPECT_TRUE(std::filesystem::exists(rec + "/session-" + std::to_string(n) + ".png")) << n;
  SetVideo("HEADLESS");
  ExpectReplaysAndRoundTrip(first, 7);
}

}  // namespace
