// Saving and restoring the whole desktop through the window stack
// (OpenSavedWindow + CloseWindow) on the HEADLESS driver, with the strips on
// the heap, in EMS and on disk, each against memcpy of the same bytes twice
// (out and back) measured in the same run. Goals: heap at most 3x memcpy,
// EMS at most 4x; disk is reported.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "gfx/ini.h"
#include "gfx/vdi.h"
#include "input/mouse.h"
#include "mem/vm.h"
#include "mem/winstack.h"
#include "platform/heap.h"
#include "platform/intr.h"

using namespace ombrix;

namespace {

struct Setup {
  bool ok = false;
  std::string dir;
  int16_t desktopMaxY = 0;
  int32_t bytes = 0;  // VdiImageSize of the whole desktop
};

Setup& Start() {
  static Setup s;
  static bool done = false;
  if (done) return s;
  done = true;
  std::string tmpl = (std::filesystem::temp_directory_path() / "ombrix-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return s;
  s.dir = tmpl;
  setenv("OMBRIX_CLOCK", "virtual", 1);
  setenv("OMBRIX_EMS", "128", 1);
  setenv("TEMP", s.dir.c_str(), 1);
  plat::PlatformResetForTests();
  plat::PlatformInit();
  plat::HeapInit(plat::kDefaultHeapSize);
  MouseKernelInit();
  GraphicsKernelInit();
  SetProgramDirForTests(s.dir + "/");
  SetAppName("BENCHWIN");
  std::ofstream(s.dir + "/BENCHWIN.INI")
      << "[paths]\nVDIDir=" << OMBRIX_BIN_DIR << "/\n[hardware]\nvideo=HEADLESS\n";
  if (!LoadVideoDriver()) return s;
  HideMouse();
  InitVirtualMemory();
  ResetWindowStack();
  s.desktopMaxY = static_cast<int16_t>(VdiMaxY() - (CharHeight + 9));
  s.bytes = VdiImageSize(0, 0, 639, s.desktopMaxY);
  std::atexit([] {
    DoneVirtualMemory();
    CloseGraphics();
    std::error_code ec;
    std::filesystem::remove_all(s.dir, ec);
  });
  s.ok = true;
  return s;
}

// Nanoseconds for memcpy of n bytes out and back, the best of a few rounds.
double MemcpyTwiceNs(std::size_t n) {
  static std::vector<char> a(n, 1), b(n, 2);
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const int reps = 200;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) {
      std::memcpy(b.data(), a.data(), n);
      benchmark::ClobberMemory();
      std::memcpy(a.data(), b.data(), n);
      benchmark::ClobberMemory();
    }
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / reps);
  }
  return best;
}

void BM_MemcpyTwice(benchmark::State& state) {
  Setup& s = Start();
  if (!s.ok) return state.SkipWithError("HEADLESS.VDI could not be loaded");
  std::vector<char> a(static_cast<std::size_t>(s.bytes), 1), b(a.size(), 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
    std::memcpy(a.data(), b.data(), a.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * s.bytes);
}
BENCHMARK(BM_MemcpyTwice);

enum Medium : int { kHeap = 0, kEms = 1, kDisk = 2 };

void BM_SaveRestoreDesktop(benchmark::State& state) {
  Setup& s = Start();
  if (!s.ok) return state.SkipWithError("HEADLESS.VDI could not be loaded");
  const int m = static_cast<int>(state.range(0));
  Vm.HeapMin = m == kHeap ? 0 : INT32_MAX;
  Vm.EMSPagesMin = m == kEms ? 0 : INT16_MAX;
  Vm.DiskMin = m == kDisk ? INT32_MIN : INT32_MAX;
  const uint8_t want = m == kHeap ? VmHeapBlock : m == kEms ? VmEmsBlock : VmDiskBlock;
  OpenSavedWindow(0, 0, 639, s.desktopMaxY);
  const bool onMedium = WindowStack.Level == 4 &&
                        Vm.Blocks[WindowStack.Entries[1].block].kind == want &&
                        Vm.Blocks[WindowStack.Entries[3].block].kind == want;
  CloseWindow();
  if (!onMedium) return state.SkipWithError("the strips did not go to the medium asked for");

  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    OpenSavedWindow(0, 0, 639, s.desktopMaxY);
    CloseWindow();
  }
  const auto t1 = std::chrono::steady_clock::now();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * s.bytes);
  const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() /
                    static_cast<double>(state.iterations());
  const double memcpyNs = MemcpyTwiceNs(static_cast<std::size_t>(s.bytes));
  state.counters["memcpy_ns"] = memcpyNs;
  state.counters["x_memcpy"] = ns / memcpyNs;  // one save and restore over memcpy out and back
  state.counters["goal_x"] = m == kHeap ? 3 : m == kEms ? 4 : 0;
}
BENCHMARK(BM_SaveRestoreDesktop)
    ->Arg(kHeap)
    ->Arg(kEms)
    ->Arg(kDisk)
    ->ArgNames({"medium"})
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
