// What the benchmarks share: a temporary folder for a run, the example
// application's folder and its start in this process on a chosen driver, the
// example dialog as doc1 builds it, a keystroke posted as the keyboard's BIOS
// buffers it, a reporter that keeps each benchmark's time and counters, and
// the verdict of a figure against its goal.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/kernel.h"
#include "config/ini.h"
#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/editline.h"
#include "dialogs/listbox.h"
#include "gfx/loader.h"
#include "input/event.h"
#include "platform/machine/hostinput.h"

namespace ombrix::bench {

// The built example: doc1, its menu, INI and help files and the drivers.
inline const std::string kDemoDir = std::string(OMBRIX_BIN_DIR) + "/../demo";

// A new empty folder under the system's temporary folder; "" when none could be made.
inline std::string MakeWorkFolder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "ombrix-bench-XXXXXX").string();
  return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

// Leaves the folder (the process may stand in it) and removes it with all it holds.
inline void RemoveWorkFolder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::current_path("/", ec);
  std::filesystem::remove_all(dir, ec);
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The example's INI file with video= set to the driver named; vdiDir, when
// given, replaces the driver directory.
inline std::string Doc1Ini(const std::string& video, const std::string& vdiDir) {
  std::string ini = ReadAll(kDemoDir + "/DOC1.INI");
  auto set = [&](const std::string& key, const std::string& value) {
    const size_t at = ini.find("\n" + key + "=");
    if (at == std::string::npos) return;
    const size_t end = ini.find_first_of("\r\n", at + 1);
    ini.replace(at + 1, end - at - 1, key + "=" + value);
  };
  set("video", video);
  if (!vdiDir.empty()) set("VDIDir", vdiDir);
  return ini;
}

// dir made ready for the application opened in this process: doc1's menu
// file and its INI file with the driver named, loaded from the example's folder.
inline void PrepareDoc1Folder(const std::string& dir, const std::string& video) {
  std::error_code ec;
  std::filesystem::copy_file(kDemoDir + "/doc1.rsc", dir + "/doc1.rsc", ec);
  WriteAll(dir + "/DOC1.INI", Doc1Ini(video, kDemoDir));
}

inline void IgnoreEvents(Event) {}

// The application opened with doc1's menu from dir (made by PrepareDoc1Folder)
// on the virtual clock, without a font file or help; prints the error and
// answers false when it does not open.
inline bool OpenDoc1(const std::string& dir) {
  setenv("OMBRIX_CLOCK", "virtual", 1);
  unsetenv("OMBRIX_SCRIPT");
  KernelInit();
  SetProgramDirForTests(dir + "/");
  std::filesystem::current_path(dir);
  const ErrorCode error = OpenMainApplication(IgnoreEvents, NoFontFile | NoHelp, "doc1");
  if (error != 0) std::fprintf(stderr, "OpenMainApplication: %d\n", error);
  return error == 0;
}

// doc1's example dialog with its items (the edit line has id 2, the list,
// filled by first and next, id 3), not yet drawn; its events are ignored.
class ExampleDialogBox : public Dialog {
 public:
  static constexpr int16_t kName = 2;
  DlgListBox* list = nullptr;

  ExampleDialogBox(ListEnumProc first, ListEnumProc next)
      : Dialog(35 * CharWidth, 13 * CharHeight, 0, IgnoreEvents) {
    const int W = CharWidth, H = CharHeight;
    Insert(new DlgStaticText(W, H, 1, "Dateiname:"));
    Insert(new DlgEditLine(W, 2 * H + 4, 13, 12, kName, ""));
    list = new DlgListBox(W, 4 * H, 12, 8, 3, first, next);
    Insert(list);
    Insert(new DlgCheckBox(20 * W, 11 * H, 6, "auch HIDDEN"));
    DlgItem* ok = new DlgButton(25 * W, H, 9 * W, 2 * H, 4, "Ok");
    Insert(ok);
    if (ok != nullptr) ok->SetDefault();
    DlgItem* cancel = new DlgButton(25 * W, 4 * H, 9 * W, 2 * H, 5, "Abbruch");
    Insert(cancel);
    if (cancel != nullptr) cancel->SetCancel();
  }

  // A character ('a') or a Backspace typed at the BIOS, the dialog's events
  // then handled one by one until it is idle.
  void TypeKey(bool character);
};

// Posts one keystroke as the keyboard's BIOS would buffer it.
inline void PostKey(plat::HostKey key, uint8_t mods = 0) {
  uint8_t ch = 0, scan = 0;
  if (plat::TranslateHostKey(key, mods, ch, scan)) plat::PostKeystroke(ch, scan);
}

// The body of a limit benchmark: one memcpy of bytes bytes an iteration.
inline void MemcpyLoop(benchmark::State& state, std::size_t bytes) {
  std::vector<uint8_t> from(bytes, 7), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

inline void ExampleDialogBox::TypeKey(bool character) {
  PostKey(character ? plat::CharHostKey('a') : plat::HostKey::Backspace);
  Event e{};
  do {
    GetDialogEvent(e);
    HandleDialogEvent(e);
  } while (e.Class != NoEvent);
}

// Keeps each benchmark's time (in its own unit) and counters under its
// function name, followed by "/" and its arguments when it has some
// ("ExampleDialog/100", "BM_SaveRestoreDesktop/medium:0"). With repetitions
// the median stands for the benchmark.
class Collector : public benchmark::ConsoleReporter {
 public:
  struct Result {
    double time = 0;
    benchmark::UserCounters counters;
  };
  std::map<std::string, Result> results;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median"))
        continue;
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      results[name] = {r.GetAdjustedRealTime(), r.counters};
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The benchmark's time, or -1 when it did not run (or failed).
  double Time(const std::string& name) const {
    const auto it = results.find(name);
    return it == results.end() ? -1 : it->second.time;
  }

  // The benchmark's counter, or -1 when it has none.
  double Counter(const std::string& name, const std::string& counter) const {
    const auto it = results.find(name);
    if (it == results.end()) return -1;
    const auto c = it->second.counters.find(counter);
    return c == it->second.counters.end() ? -1 : c->second.value;
  }
};

// Runs the benchmarks the command line selects, reported to c.
inline void RunBenchmarks(int& argc, char** argv, Collector& c) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&c);
}

// a over its limit b; 0 when the limit is not a positive time.
inline double Ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

// The verdicts of a run: Check prints " (goal: at most <goal><unit>) ok" or
// "... MISSED" (the goal with the decimals given) and remembers a miss.
// BENCH_GOAL_SCALE (a factor, default 1) scales every goal: 0 makes each one
// missed, which the test of the benchmarks' exit status uses.
class Goals {
 public:
  Goals() {
    if (const char* s = std::getenv("BENCH_GOAL_SCALE")) scale_ = std::strtod(s, nullptr);
  }
  bool Check(double value, double goal, int decimals, const char* unit) {
    goal *= scale_;
    const bool met = value <= goal;
    std::printf(" (goal: at most %.*f%s) %s", decimals, goal, unit, met ? "ok" : "MISSED");
    missed_ |= !met;
    return met;
  }
  bool Missed() const { return missed_; }
  // 1 when a goal was missed: every benchmark's exit status, so `make bench` names it.
  int ExitStatus() const { return missed_ ? 1 : 0; }

 private:
  bool missed_ = false;
  double scale_ = 1.0;
};

}  // namespace ombrix::bench
