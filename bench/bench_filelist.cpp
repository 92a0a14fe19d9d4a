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
#include <string>

#include "bench_support.h"
#include "platform/dos/files.h"

namespace {

namespace fs = std::filesystem;
using namespace ombrix;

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

void ExampleDialog(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  fs::current_path(FolderOf(files));
  int16_t listed = 0;
  for (auto _ : state) {
    bench::ExampleDialogBox d(FirstFile, NextFile);
    d.Draw();
    listed = d.list ? d.list->Count : 0;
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

bool Prepare() {
  gWork = bench::MakeWorkFolder();
  if (gWork.empty()) return false;
  for (int n : kCounts)
    if (!MakeFolder(n)) return false;
  // The application with doc1's menu on the headless driver, as bench_demo opens it.
  const std::string self = gWork + "/self";
  fs::create_directory(self);
  bench::PrepareDoc1Folder(self, "HEADLESS");
  return bench::OpenDoc1(self);
}

}  // namespace

int main(int argc, char** argv) {
  if (!Prepare()) return 1;
  bench::Collector c;
  bench::RunBenchmarks(argc, argv, c);
  std::printf("\n");
  const struct {
    int files;
    double goalMs;  // 0: none
  } goals[] = {{100, 0.2}, {1000, 0}, {10000, 10}};
  bench::Goals verdicts;
  for (const auto& g : goals) {
    const std::string n = std::to_string(g.files);
    const double a = c.Time("ExampleDialog/" + n), b = c.Time("ReadDir/" + n);
    if (a < 0 || b < 0) continue;
    std::printf("example dialog, %5d files: %7.3f ms = %6.1f x readdir of the folder", g.files, a,
                bench::Ratio(a, b));
    if (g.goalMs > 0) verdicts.Check(a, g.goalMs, 1, " ms");
    std::printf("\n");
  }
  benchmark::Shutdown();
  bench::RemoveWorkFolder(gWork);
  return verdicts.ExitStatus();
}
