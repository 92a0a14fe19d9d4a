// End-to-end runs of the example program doc1: each run works in a fresh
// copy of the program's folder (build/demo) with the headless driver chosen
// in its INI file, carries out a script (OMBRIX_SCRIPT) on the virtual clock,
// and hands back the exit code, standard output and the snapshots as colour
// numbers read back from the PNG files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/picture.h"
#include "tests/support/test_support.h"

namespace e2e {

struct RunResult {
  bool exited = false;
  int code = -1;    // exit code, or the signal that ended the program
  std::string out;  // standard output (UTF-8)
};

// One fresh copy of the example's folder and the runs made in it.
class DemoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    app = tmp / "doc1";
    snaps = tmp / "snaps";
    fs::create_directory(app);
    fs::create_directory(snaps);
    // What the program needs of its folder; build files of the generator stay
    // out, so the example's file list shows a known set of files.
    for (const char* name :
         {"doc1", "DOC1.INI", "doc1.rsc", "ONLINE.HLP", "DOC1.HLP", "HEADLESS.VDI"})
      fs::copy_file(std::string(OMBRIX_DEMO_DIR) + "/" + name, app + "/" + name);
    SetVideo("HEADLESS");
  }

  // Replaces the value of the INI line "video=" in the copy.
  void SetVideo(const std::string& driver) {
    std::string ini = testsupport::ReadFile(app + "/DOC1.INI");
    const size_t at = ini.find("\nvideo=");
    ASSERT_NE(at, std::string::npos) << "DOC1.INI has no video line";
    const size_t end = ini.find_first_of("\r\n", at + 1);
    ini.replace(at + 1, end - at - 1, "video=" + driver);
    ASSERT_TRUE(testsupport::WriteFile(app + "/DOC1.INI", ini));
  }

  // Runs the copy's doc1 in its folder with the script; "snap NAME" in the
  // script writes snaps/NAME.png, outside the folder the example lists.
  // wrapper (for instance xvfb-run) goes in front of the program.
  // withStderr: standard error goes into out as well.
  RunResult Run(const std::string& script, const std::vector<std::string>& wrapper = {},
                bool withStderr = false) {
    std::string text;
    size_t pos = 0;
    while (pos < script.size()) {
      size_t end = script.find('\n', pos);
      if (end == std::string::npos) end = script.size();
      std::string line = script.substr(pos, end - pos);
      if (line.rfind("snap ", 0) == 0) line = "snap " + snaps + "/" + line.substr(5) + ".png";
      text += line + "\n";
      pos = end + 1;
    }
    const std::string scriptPath = tmp / "script.txt";
    EXPECT_TRUE(testsupport::WriteFile(scriptPath, text));
    std::vector<std::string> argv = wrapper;
    argv.push_back(app + "/doc1");
    const std::string dirPath = runDir.empty() ? app : runDir;
    auto child = testsupport::RunChild(
        [&] {
          if (chdir(dirPath.c_str()) != 0) _exit(126);
          setenv("OMBRIX_CLOCK", "virtual", 1);
          setenv("OMBRIX_SCRIPT", scriptPath.c_str(), 1);
          setenv("OMBRIX_SCRIPT_TIMEOUT", "5", 1);
          std::vector<char*> args;
          for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
          args.push_back(nullptr);
          execvp(args[0], args.data());
          _exit(127);
        },
        testsupport::ChildOptions{.withStderr = withStderr});
    return RunResult{child.exited, child.code, child.out};
  }

  // A snapshot of the last run; a person looks at those named in keep
  // (copied to $E2E_SNAPSHOT_DIR when that is set).
  Picture Snap(const std::string& name) {
    const std::string path = snaps + "/" + name + ".png";
    if (const char* keep = std::getenv("E2E_SNAPSHOT_DIR")) {
      std::error_code ec;
      std::filesystem::create_directories(keep, ec);
      const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string test = t->name();
      for (char& c : test)
        if (c == '/') c = '_';
      std::filesystem::copy_file(path, std::string(keep) + "/" + test + "_" + name + ".png",
                                 std::filesystem::copy_options::overwrite_existing, ec);
    }
    Picture p = ReadPicture(path);
    EXPECT_TRUE(p.ok()) << "no snapshot " << path;
    return p;
  }

  testsupport::TempDir tmp;
  std::string app, snaps;
  std::string runDir;  // where Run starts the program; empty: its own folder
};

}  // namespace e2e
