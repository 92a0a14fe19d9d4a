// The INI lookups a start makes (directories, driver and font names, the
// keyboard, the 29 colours, the memory limits: 38 in all) on a 5 MB INI file
// whose blocks stand after 5 MB of other lines, against one reading of that
// file, measured in the same run: a lookup under a name that differs from the
// last one's must read the file (two copies, read in turn). The ratio takes
// the best of rounds that alternate between the two. Goal: the whole series
// costs at most 2 readings of the file, so start-up does not grow with the
// file's size times the number of keys. A missed goal makes the exit status 1.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "config/ini.h"
#include "gfx/loader.h"

using namespace ombrix;

namespace {

constexpr std::size_t kFileBytes = 5u << 20;

struct Setup {
  bool ok = false;
  std::string dir;
  std::size_t size = 0;
};

// Two copies of the file, BENCHA.INI and BENCHB.INI, with a modification time
// in the past, so that the reader may keep what it read.
Setup& Start() {
  static Setup s;
  static bool done = false;
  if (done) return s;
  done = true;
  s.dir = bench::MakeWorkFolder();
  if (s.dir.empty()) return s;
  std::string text =
      "; other lines first: every lookup of a scan from the start reads them\n[notes]\n";
  for (int i = 0; text.size() < kFileBytes; ++i)
    text += "note" + std::to_string(i) + "=a line of text that no start-up lookup asks for\n";
  text +=
      "[paths]\nVDIDir=.\nFontDir=.\nSwapDir=.\n[hardware]\nvideo=HEADLESS\nkeyboard=extended\n";
  text += "[colors]\n";
  for (int i = 0; i < kColorCount; ++i)
    text += std::string(ColorSchemeName(i)) + "=" + std::to_string(i % 16) + "\n";
  text += "[memory]\nHeapMin=1000\nDiskMin=2000\nEMSPagesMin=3\n";
  s.size = text.size();
  const timespec old[2] = {{1577836800, 0}, {1577836800, 0}};
  for (const char* name : {"/BENCHA.INI", "/BENCHB.INI"}) {
    std::ofstream(s.dir + name, std::ios::binary) << text;
    if (utimensat(AT_FDCWD, (s.dir + name).c_str(), old, 0) != 0) return s;
  }
  SetProgramDirForTests(s.dir + "/");
  std::atexit([] { bench::RemoveWorkFolder(s.dir); });
  s.ok = true;
  return s;
}

// The lookups of a start, in its order; false when one is not found.
bool StartSeries() {
  std::string text;
  int32_t number = 0;
  bool ok = true;
  for (const char* key : {"VDIDir", "FontDir", "SwapDir"}) ok &= IniGetString("paths", key, text);
  ok &= IniGetString("hardware", "video", text);
  IniGetString("Hardware", "Font", text);  // none: the built-in font
  ok &= IniGetString("hardware", "keyboard", text);
  for (int i = 0; i < kColorCount; ++i) ok &= IniGetNumber("colors", ColorSchemeName(i), number);
  for (const char* key : {"HeapMin", "DiskMin", "EMSPagesMin"})
    ok &= IniGetNumber("memory", key, number);
  return ok;
}

bool g_useA = true;
// The next copy: its name differs from the last lookup's.
void NextCopy() {
  SetAppName(g_useA ? "BENCHA" : "BENCHB");
  g_useA = !g_useA;
}

void BM_OneReading(benchmark::State& state) {
  if (!Start().ok) return state.SkipWithError("the INI files could not be written");
  std::string text;
  for (auto _ : state) {
    NextCopy();
    benchmark::DoNotOptimize(IniGetString("memory", "HeapMin", text));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Start().size));
}
BENCHMARK(BM_OneReading)->Unit(benchmark::kMillisecond)->UseRealTime();

// Milliseconds per call of f in a round of reps calls, or best if that was faster.
template <typename F>
double BestRound(double best, int reps, F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  const auto t1 = std::chrono::steady_clock::now();
  return std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count() / reps);
}

void BM_StartSeries(benchmark::State& state) {
  if (!Start().ok) return state.SkipWithError("the INI files could not be written");
  NextCopy();
  if (!StartSeries()) return state.SkipWithError("a lookup of the series was not found");
  for (auto _ : state) {
    NextCopy();
    benchmark::DoNotOptimize(StartSeries());
  }
  std::string text;
  double readingMs = 1e30, seriesMs = 1e30;
  for (int round = 0; round < 5; ++round) {
    readingMs = BestRound(readingMs, 2, [&] {
      NextCopy();
      IniGetString("memory", "HeapMin", text);
    });
    seriesMs = BestRound(seriesMs, 2, [] {
      NextCopy();
      StartSeries();
    });
  }
  state.counters["reading_ms"] = readingMs;
  state.counters["series_ms"] = seriesMs;
  state.counters["x_reading"] = seriesMs / readingMs;
}
BENCHMARK(BM_StartSeries)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  bench::Collector c;
  bench::RunBenchmarks(argc, argv, c);
  const double ratio = c.Counter("BM_StartSeries", "x_reading");
  bench::Goals verdicts;
  if (ratio >= 0) {
    std::printf(
        "\nthe 38 lookups of a start on a 5 MB INI file: %.1f ms, %.2f x one reading of the file",
        c.Counter("BM_StartSeries", "series_ms"), ratio);
    verdicts.Check(ratio, 2, 0, " x");
    std::printf("\n");
  }
  benchmark::Shutdown();
  return verdicts.ExitStatus();
}
