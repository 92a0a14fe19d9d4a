// The example dialog's file list in folders of 100, 1,000 and 10,000 files:
// the dialog (built as doc1 builds it, its list filled by FindFirst and
// FindNext on "*.*") drawn and closed again, on the HEADLESS driver. Beside
// it the machine's floor for the folder: opendir and readdir of all entries.
// Goals: 10,000 files at most 10 ms, 100 files at most 0.2 ms; the figures
// and the verdicts are printed at the end (the exit status stays 0: the
// machine is shared, the figures are read, not enforced).
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "app/application.h"
#include "app/kernel.h"
#include "config/ini.h"
#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/editline.h"
#include "dialogs/listbox.h"
#include "gfx/loader.h"
#include "input/event.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using namespace ombrix;

const std::string kDemoDir = std::string(OMBRIX_BIN_DIR) + "/../demo";
const int kCounts[] = {100, 1000, 10000};
std::string gWork;

std::string FolderOf(int files) { return gWork + "/f" + std::to_string(files); }

// Files as a user's folder holds them: mostly 8.3 names in lower case, every
// tenth a long name that needs an alias.
bool MakeFolder(int files) {
  const std::string dir = FolderOf(files);
  fs::create_directory(dir);
  for (int i = 0; i < files; ++i) {
    char name[64];
    if (i % 10 == 9)
      std::snprintf(name, sizeof name, "%s/Langer Name %05d.text", dir.c_str(), i);
    else
      std::snprintf(name, sizeof name, "%s/f%07d.txt", dir.c_str(), i);
    std::ofstream out(name);
    if (!out) return false;
  }
  return true;
}

// doc1's list call-backs: read-only, system and archive files.
plat::SearchRec gSearch;
void FirstFile(BoundedString<kListEntryMax>& name, bool& finished) {
  finished = plat::FindFirst("*.*", 37, gSearch) != plat::kDosOk;
  if (!finished) name = gSearch.name;
}
void NextFile(BoundedString<kListEntryMax>& name, bool& finished) {
  finished = plat::FindNext(gSearch) != plat::kDosOk;
  name = gSearch.name;
}

void IgnoreEvents(Event) {}

void ExampleDialog(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  fs::current_path(FolderOf(files));
  const int16_t W = CharWidth, H = CharHeight;
  int16_t listed = 0;
  for (auto _ : state) {
    Dialog d(static_cast<int16_t>(35 * W), static_cast<int16_t>(13 * H), 0, IgnoreEvents);
    d.Insert(new DlgStaticText(W, H, 1, "Dateiname:"));
    d.Insert(new DlgEditLine(W, static_cast<int16_t>(2 * H + 4), 13, 12, 2, ""));
    auto* list = new DlgListBox(W, static_cast<int16_t>(4 * H), 12, 8, 3, FirstFile, NextFile);
    d.Insert(list);
    d.Insert(new DlgCheckBox(static_cast<int16_t>(20 * W), static_cast<int16_t>(11 * H), 6,
                             "auch HIDDEN"));
    d.Insert(new DlgButton(static_cast<int16_t>(25 * W), H, static_cast<int16_t>(9 * W),
                           static_cast<int16_t>(2 * H), 4, "Ok"));
    d.Insert(new DlgButton(static_cast<int16_t>(25 * W), static_cast<int16_t>(4 * H),
                           static_cast<int16_t>(9 * W), static_cast<int16_t>(2 * H), 5, "Abbruch"));
    d.Draw();
    listed = list ? list->Count : 0;
    d.Done(false);
  }
  if (listed <= 0) state.SkipWithError("the list stayed empty");
  state.counters["listed"] = listed;
}
BENCHMARK(ExampleDialog)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void ReadDir(benchmark::State& state) {
  const std::string dir = FolderOf(static_cast<int>(state.range(0)));
  size_t n = 0;
  for (auto _ : state) {
    n = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) {
      benchmark::DoNotOptimize(e);
      ++n;
    }
    closedir(d);
  }
  state.counters["entries"] = static_cast<double>(n);
}
BENCHMARK(ReadDir)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred) ms[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

bool Prepare() {
  char tmpl[] = "/tmp/ombrix-filelist-XXXXXX";
  if (!mkdtemp(tmpl)) return false;
  gWork = tmpl;
  for (int n : kCounts)
    if (!MakeFolder(n)) return false;
  // The application with doc1's menu on the headless driver, as bench_demo opens it.
  const std::string self = gWork + "/self";
  fs::create_directory(self);
  std::error_code ec;
  fs::copy_file(kDemoDir + "/doc1.rsc", self + "/doc1.rsc", ec);
  std::ifstream in(kDemoDir + "/DOC1.INI", std::ios::binary);
  std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto set = [&](const std::string& key, const std::string& value) {
    const size_t at = ini.find("\n" + key + "=");
    if (at == std::string::npos) return;
    const size_t end = ini.find_first_of("\r\n", at + 1);
    ini.replace(at + 1, end - at - 1, key + "=" + value);
  };
  set("video", "HEADLESS");
  set("VDIDir", kDemoDir);
  std::ofstream(self + "/DOC1.INI", std::ios::binary) << ini;
  setenv("OMBRIX_CLOCK", "virtual", 1);
  unsetenv("OMBRIX_SCRIPT");
  KernelInit();
  SetProgramDirForTests(self + "/");
  fs::current_path(self);
  const ErrorCode error = OpenMainApplication(IgnoreEvents, NoFontFile | NoHelp, "doc1");
  if (error != 0) std::fprintf(stderr, "OpenMainApplication: %d\n", error);
  return error == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!Prepare()) return 1;
  benchmark::Initialize(&argc, argv);
  Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  std::printf("\n");
  const struct {
    int files;
    double goalMs;  // 0: none
  } goals[] = {{100, 0.2}, {1000, 0}, {10000, 10}};
  for (const auto& g : goals) {
    const std::string n = std::to_string(g.files);
    const auto a = c.ms.find("ExampleDialog/" + n), b = c.ms.find("ReadDir/" + n);
    if (a == c.ms.end() || b == c.ms.end()) continue;
    std::printf("example dialog, %5d files: %7.3f ms = %6.1f x readdir of the folder", g.files,
                a->second, b->second > 0 ? a->second / b->second : 0.0);
    if (g.goalMs > 0)
      std::printf(" (goal: at most %.1f ms) %s", g.goalMs, a->second <= g.goalMs ? "ok" : "MISSED");
    std::printf("\n");
  }
  benchmark::Shutdown();
  std::error_code ec;
  fs::current_path("/", ec);
  fs::remove_all(gWork, ec);
  return 0;
}
