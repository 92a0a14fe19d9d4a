// A window driver's frames in a real X window at scale 2 (bench_sdl: SDL.VDI,
// bench_x11: X11.VDI), in the processor time of this process (all its
// threads) from the input to the frame sent:
// - EditLineKey: a character or a Backspace typed into the example dialog's
//   edit line, handled (GetDialogEvent, HandleDialogEvent until idle) and
//   presented;
// - FullScreenFrame: the whole screen drawn anew (VdiBar) and presented.
// Each frame starts with nothing waiting and more than a display frame after
// the last present, so the driver presents at its first interrupt point. Beside them the limit of
// the same run: memcpy of the window's bytes (1280x960, 4 bytes a pixel). Goals: a key's frame at
// most 0.15 ms, a full-screen frame at most 1.0 ms. Without a display the program runs itself again
// under xvfb-run (skipped when that is not installed). The verdicts are printed, the exit status
// stays 0: the figures are read, not enforced on a shared machine.
#pragma once
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "platform/machine/intr.h"
#include "video/vdi.h"

namespace {

namespace fs = std::filesystem;
using namespace ombrix;

std::string gWork;

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// More than a display frame: the next change is presented at once.
void Rest() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

void InterruptPoint();

// Whatever waits is presented, then a display frame passes: the frame timed
// next is presented at its first interrupt point.
void Settle() {
  Rest();
  InterruptPoint();
  Rest();
}

// An interrupt point: the driver takes its events and presents what is due.
void InterruptPoint() {
  plat::Regs r;
  r.set_ah(0x01);
  plat::Intr(plat::kIntKeyboard, r);
}

void NoNames(BoundedString<kListEntryMax>&, bool& finished) { finished = true; }

void EditLineKey(benchmark::State& state) {
  bench::ExampleDialogBox d(NoNames, NoNames);
  d.Draw();
  d.FocusItem(bench::ExampleDialogBox::kName);
  auto* name = static_cast<DlgEditLine*>(d.ItemById(bench::ExampleDialogBox::kName));
  bool typeChar = true;
  for (auto _ : state) {
    Settle();
    const double c0 = CpuSeconds();
    d.TypeKey(typeChar);
    InterruptPoint();
    state.SetIterationTime(CpuSeconds() - c0);
    if (name == nullptr || name->GetText().size() != (typeChar ? 1u : 0u)) {
      state.SkipWithError("the edit line did not take the key");
      break;
    }
    typeChar = !typeChar;
  }
  d.Done(false);
}
BENCHMARK(EditLineKey)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

void FullScreenFrame(benchmark::State& state) {
  VdiCall(vdi::kSetViewport, {0, 0, 639, 479});  // the bar covers the whole screen
  int colour = 1;
  for (auto _ : state) {
    Settle();
    const double c0 = CpuSeconds();
    VdiCall(vdi::kBar, {0, 0, 639, 479, colour});
    InterruptPoint();
    state.SetIterationTime(CpuSeconds() - c0);
    colour = colour % 15 + 1;
  }
}
BENCHMARK(FullScreenFrame)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

void MemcpyWindow(benchmark::State& state) { bench::MemcpyLoop(state, 1280 * 960 * 4); }
BENCHMARK(MemcpyWindow)->Unit(benchmark::kMillisecond);

bool Prepare(const char* driver) {
  gWork = bench::MakeWorkFolder();
  if (gWork.empty()) return false;
  bench::PrepareDoc1Folder(gWork, driver);
  setenv("OMBRIX_SCALE", "2", 1);
  return bench::OpenDoc1(gWork);
}

// The program of one driver ("SDL", "X11"); prog is its name in messages.
int WindowFramesMain(int argc, char** argv, const char* driver, const char* prog) {
  const char* display = std::getenv("DISPLAY");
  if ((!display || !*display) && !std::getenv("BENCH_WINDOW_UNDER_XVFB")) {
    if (system("command -v xvfb-run >/dev/null 2>&1") != 0) {
      std::printf("%s: skipped, no display and no xvfb-run (apt-get install xvfb)\n", prog);
      return 0;
    }
    setenv("BENCH_WINDOW_UNDER_XVFB", "1", 1);
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                               const_cast<char*>("-s"),
                               const_cast<char*>("-screen 0 1600x1200x24")};
    std::string self = fs::read_symlink("/proc/self/exe").string();
    args.push_back(self.data());
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::perror((std::string(prog) + ": xvfb-run").c_str());
    return 1;
  }
  setenv("SDL_VIDEODRIVER", "x11", 1);
  if (!Prepare(driver)) return 1;
  bench::Collector c;
  bench::RunBenchmarks(argc, argv, c);
  std::printf("\n");
  const double limit = c.Time("MemcpyWindow");
  const struct {
    const char* name;
    const char* what;
    double goalMs;
  } goals[] = {{"EditLineKey", "a key in the edit line", 0.15},
               {"FullScreenFrame", "a full-screen change", 1.0}};
  bench::Goals verdicts;
  for (const auto& g : goals) {
    const double a = c.Time(g.name);
    if (a < 0) continue;
    std::printf(
        "%s frame, scale 2, %-24s %7.3f ms of processor time = %5.2f x memcpy of the window",
        driver, g.what, a, bench::Ratio(a, limit));
    verdicts.Check(a, g.goalMs, 2, " ms");
    std::printf("\n");
  }
  benchmark::Shutdown();
  bench::RemoveWorkFolder(gWork);
  return verdicts.ExitStatus();
}

}  // namespace
