// Saving and restoring the whole desktop through the window stack
// (OpenSavedWindow + CloseWindow) on the HEADLESS driver, with the strips on
// the heap, in EMS and on disk, each against memcpy of the same bytes twice
// (out and back) measured in the same run. The ratio takes the best of rounds
// that alternate between the two, so that a busy machine slows both alike.
// Goals: heap at most 3x memcpy, EMS at most 5x; disk (each round makes a swap
// file per strip, writes and reads it, and deletes it) at most 1.3x the same
// file operations in a bare loop, its memcpy ratio printed beside.
// The ratios are printed at the end beside their goals, and a missed goal
// makes the exit status 1.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "config/ini.h"
#include "gfx/loader.h"
#include "input/mouse.h"
#include "mem/vm.h"
#include "mem/winstack.h"
#include "platform/machine/intr.h"
#include "platform/runtime/heap.h"
#include "video/vdi.h"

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
  s.dir = bench::MakeWorkFolder();
  if (s.dir.empty()) return s;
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
    bench::RemoveWorkFolder(s.dir);
  });
  s.ok = true;
  return s;
}

// Two page-aligned buffers of n bytes: memcpy between buffers that differ in
// alignment can be many times slower on some processors.
struct Buffers {
  std::vector<char> storage;
  char *a = nullptr, *b = nullptr;
  explicit Buffers(std::size_t n) : storage(2 * n + 3 * 4096) {
    const auto up = [](char* p) {
      return p + (4096 - reinterpret_cast<std::uintptr_t>(p) % 4096) % 4096;
    };
    a = up(storage.data());
    b = up(a + n);
    std::memset(a, 1, n);
    std::memset(b, 2, n);
  }
};

void MemcpyTwice(const Buffers& m, std::size_t n) {
  std::memcpy(m.b, m.a, n);
  benchmark::ClobberMemory();
  std::memcpy(m.a, m.b, n);
  benchmark::ClobberMemory();
}

void BM_MemcpyTwice(benchmark::State& state) {
  Setup& s = Start();
  if (!s.ok) return state.SkipWithError("HEADLESS.VDI could not be loaded");
  const std::size_t n = static_cast<std::size_t>(s.bytes);
  Buffers m(n);
  for (auto _ : state) MemcpyTwice(m, n);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * s.bytes);
}
BENCHMARK(BM_MemcpyTwice);

// Nanoseconds per call of f in a round of reps calls, or best if that was
// faster. One call before the round brings f's memory back into the caches.
template <typename F>
double BestRound(double best, int reps, F&& f) {
  f();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  const auto t1 = std::chrono::steady_clock::now();
  return std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / reps);
}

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

  for (auto _ : state) {
    OpenSavedWindow(0, 0, 639, s.desktopMaxY);
    CloseWindow();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * s.bytes);

  const std::size_t n = static_cast<std::size_t>(s.bytes);
  Buffers buffers(n);
  double memcpyNs = 1e30, windowNs = 1e30;
  for (int round = 0; round < 20; ++round) {
    memcpyNs = BestRound(memcpyNs, 100, [&] { MemcpyTwice(buffers, n); });
    windowNs = BestRound(windowNs, m == kDisk ? 3 : 25, [&] {
      OpenSavedWindow(0, 0, 639, s.desktopMaxY);
      CloseWindow();
    });
  }
  state.counters["memcpy_ns"] = memcpyNs;
  state.counters["best_ns"] = windowNs;
  // One save and restore over memcpy out and back.
  state.counters["x_memcpy"] = windowNs / memcpyNs;
}
BENCHMARK(BM_SaveRestoreDesktop)
    ->Arg(kHeap)
    ->Arg(kEms)
    ->Arg(kDisk)
    ->ArgNames({"medium"})
    ->UseRealTime();

// The floor of the disk medium: the same file operations in a bare loop, of
// the same sizes in the same folder: for each strip of the desktop, create a
// file exclusively, write the strip, read it back, delete it.
std::vector<uint16_t> DiskStripSizes(const Setup& s) {
  Vm.HeapMin = INT32_MAX;
  Vm.EMSPagesMin = INT16_MAX;
  Vm.DiskMin = INT32_MIN;
  std::vector<uint16_t> sizes;
  OpenSavedWindow(0, 0, 639, s.desktopMaxY);
  for (int i = 1; i < WindowStack.Level; ++i) {
    const MemHandle h = WindowStack.Entries[i].block;
    if (h > 0 && Vm.Blocks[h].kind == VmDiskBlock) sizes.push_back(Vm.Blocks[h].size);
  }
  CloseWindow();
  return sizes;
}

void BareFileRound(const std::string& dir, const std::vector<uint16_t>& sizes,
                   std::vector<char>& buffer) {
  std::vector<std::string> names;
  std::vector<int> fds;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    names.push_back(dir + "/FLOOR" + std::to_string(i) + ".SWP");
    const int fd = open(names.back().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || pwrite(fd, buffer.data(), sizes[i], 0) != sizes[i]) std::abort();
    fds.push_back(fd);
  }
  for (std::size_t i = sizes.size(); i-- > 0;) {
    if (pread(fds[i], buffer.data(), sizes[i], 0) != sizes[i]) std::abort();
    close(fds[i]);
    unlink(names[i].c_str());
  }
  benchmark::ClobberMemory();
}

void BM_BareFileFloor(benchmark::State& state) {
  Setup& s = Start();
  if (!s.ok) return state.SkipWithError("HEADLESS.VDI could not be loaded");
  const std::vector<uint16_t> sizes = DiskStripSizes(s);
  if (sizes.empty()) return state.SkipWithError("the strips did not go to disk");
  std::vector<char> buffer(65536, 3);
  for (auto _ : state) BareFileRound(s.dir, sizes, buffer);
  double floorNs = 1e30, windowNs = 1e30;
  for (int round = 0; round < 20; ++round) {
    floorNs = BestRound(floorNs, 3, [&] { BareFileRound(s.dir, sizes, buffer); });
    windowNs = BestRound(windowNs, 3, [&] {
      OpenSavedWindow(0, 0, 639, s.desktopMaxY);
      CloseWindow();
    });
  }
  state.counters["strips"] = static_cast<double>(sizes.size());
  state.counters["x_floor"] = windowNs / floorNs;
}
BENCHMARK(BM_BareFileFloor)->UseRealTime();

// A pull-down's area (200 x 160 pixels, one strip) saved and restored on the
// heap and on disk: reported beside each other, no goal.
void BM_SaveRestorePullDown(benchmark::State& state) {
  Setup& s = Start();
  if (!s.ok) return state.SkipWithError("HEADLESS.VDI could not be loaded");
  const bool disk = state.range(0) == kDisk;
  Vm.HeapMin = disk ? INT32_MAX : 0;
  Vm.EMSPagesMin = INT16_MAX;
  Vm.DiskMin = disk ? INT32_MIN : INT32_MAX;
  OpenSavedWindow(20, 0, 219, 159);
  const bool onMedium = WindowStack.Level == 2 && Vm.Blocks[WindowStack.Entries[1].block].kind ==
                                                      (disk ? VmDiskBlock : VmHeapBlock);
  CloseWindow();
  if (!onMedium) return state.SkipWithError("the strip did not go to the medium asked for");
  for (auto _ : state) {
    OpenSavedWindow(20, 0, 219, 159);
    CloseWindow();
  }
  state.counters["bytes"] = VdiImageSize(20, 0, 219, 159);
}
BENCHMARK(BM_SaveRestorePullDown)->Arg(kHeap)->Arg(kDisk)->ArgNames({"medium"})->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  bench::Collector c;
  bench::RunBenchmarks(argc, argv, c);
  const struct {
    const char* args;
    const char* name;
    double goal;  // 0: none
  } media[] = {{"medium:0", "heap", 3},
               {"medium:1", "EMS", 5},
               {"medium:2", "disk", 0}};  // disk: against its floor below
  bench::Goals verdicts;
  std::printf("\n");
  for (const auto& m : media) {
    const double r = c.Counter(std::string("BM_SaveRestoreDesktop/") + m.args, "x_memcpy");
    if (r < 0) continue;
    std::printf("save and restore of the desktop, %-4s %7.2f x memcpy", m.name, r);
    if (m.goal > 0) verdicts.Check(r, m.goal, 0, " x");
    std::printf("\n");
  }
  const double floor = c.Counter("BM_BareFileFloor", "x_floor");
  if (floor >= 0) {
    std::printf("save and restore of the desktop, disk %7.2f x the bare file operations", floor);
    verdicts.Check(floor, 1.3, 1, " x");
    std::printf("\n");
  }
  const double heap = c.Time("BM_SaveRestorePullDown/medium:0"),
               disk = c.Time("BM_SaveRestorePullDown/medium:2");
  if (heap >= 0 && disk >= 0)
    std::printf("save and restore of a pull-down, heap %.1f us, disk %.1f us\n", heap / 1000,
                disk / 1000);
  benchmark::Shutdown();
  return verdicts.ExitStatus();
}
