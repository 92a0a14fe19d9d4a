// The example application's figures on the headless driver.
//
// 1. StartupExit: the real program doc1 as a whole process (spawned in a copy
//    of build/demo with video=HEADLESS), with a script that opens the
//    application and ends it at once (end command, closing notice). Beside it
//    the spawn of /bin/true, the machine's own floor for a process.
// 2. Reaction, in this process: the application opened with doc1's menu file;
//    from a keystroke put into the BIOS keyboard buffer until the program is
//    idle again (GetEvent answers NoEvent) with the reaction drawn:
//    - EditLineKey: a character or a Backspace in the example dialog's edit line
//      (driven step by step with GetDialogEvent and HandleDialogEvent);
//    - PullDownOpen: Alt+D opening the pull-down "Datei" (closed again by Esc
//      outside the timing).
//    Beside them ScreenCopy: one memcpy of the screen's pixels, the machine's
//    floor for drawing a screen.
// Each reaction benchmark reports the median and the 99th percentile of its
// single keystrokes (p50_us, p99_us) besides Google Benchmark's mean.
// The goals (start-up and exit at most twice the bare process, reaction under
// 0.05 ms median) are read from the output; nothing here fails on them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dispatch/dispatch.h"
#include "video/vdi.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace ombrix;
using Clock = std::chrono::steady_clock;

std::string gWork;  // the temporary folder of this run

// ---- 1. start-up and exit of the whole program ----------------------------------

int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
          const std::string& dir) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string old = fs::current_path();
  fs::current_path(dir);  // the program lists and finds its files from here
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  fs::current_path(old);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void StartupExit(benchmark::State& state) {
  const std::string app = gWork + "/app", script = gWork + "/quit.txt";
  const std::vector<std::string> env = {
      "OMBRIX_SCRIPT=" + script, "OMBRIX_SCRIPT_TIMEOUT=5",
      state.range(0) ? "OMBRIX_CLOCK=virtual" : "OMBRIX_CLOCK=real"};
  for (auto _ : state) {
    if (Spawn({app + "/doc1"}, env, app) != 0) {
      state.SkipWithError("doc1 did not end with 0");
      break;
    }
  }
  state.SetLabel(state.range(0) ? "virtual clock" : "real clock");
}
BENCHMARK(StartupExit)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void ProcessFloor(benchmark::State& state) {
  for (auto _ : state) Spawn({"/bin/true"}, {}, gWork);
}
BENCHMARK(ProcessFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// ---- 2. reaction in this process --------------------------------------------------

// The main loop until the program is idle: the NoEvent is dispatched too,
// as the application's loop does.
void MainLoopUntilIdle() {
  Event e{};
  do {
    GetEvent(e);
    DispatchEvent(e);
  } while (e.Class != NoEvent);
}

// A pixel of the headless driver's screen (its colour number).
uint8_t Pixel(int x, int y) {
  uint8_t* px = nullptr;
  int32_t pitch = 0;
  VdiCall(vdi::kFramebuffer, {reinterpret_cast<intptr_t>(&px), reinterpret_cast<intptr_t>(&pitch)});
  return px[y * pitch + x];
}
constexpr int kPullDownX = 20, kPullDownY = 40;  // inside the pull-down "Datei"

void Summarise(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
}

void PullDownOpen(benchmark::State& state) {
  std::vector<double> us;
  us.reserve(1 << 16);
  for (auto _ : state) {
    const auto t0 = Clock::now();
    bench::PostKey(plat::CharHostKey('d'), plat::kModAlt);
    MainLoopUntilIdle();
    const auto t1 = Clock::now();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(s);
    if (us.size() < us.capacity()) us.push_back(s * 1e6);
    const bool opened = Pixel(kPullDownX, kPullDownY) != 0;
    bench::PostKey(plat::HostKey::Esc);  // closes the pull-down, untimed
    MainLoopUntilIdle();
    if (!opened || Pixel(kPullDownX, kPullDownY) != 0) {
      state.SkipWithError("the pull-down did not open and close");
      break;
    }
  }
  Summarise(state, us);
}
BENCHMARK(PullDownOpen)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The example dialog's items, its list filled from a fixed set of names.
const char* const kNames[] = {"DOC1", "DOC1.HLP", "DOC1.INI", "DOC1.RSC", "HEADLESS.VDI"};
size_t gNext = 0;
void NextName(BoundedString<kListEntryMax>& name, bool& finished) {
  finished = gNext >= std::size(kNames);
  if (!finished) name = kNames[gNext++];
}
void FirstName(BoundedString<kListEntryMax>& name, bool& finished) {
  gNext = 0;
  NextName(name, finished);
}

void EditLineKey(benchmark::State& state) {
  bench::ExampleDialogBox d(FirstName, NextName);
  d.Draw();
  d.FocusItem(bench::ExampleDialogBox::kName);
  auto* name = static_cast<DlgEditLine*>(d.ItemById(bench::ExampleDialogBox::kName));
  std::vector<double> us;
  us.reserve(1 << 16);
  bool typeChar = true;  // a character, then a Backspace: the text stays short
  for (auto _ : state) {
    const auto t0 = Clock::now();
    d.TypeKey(typeChar);
    const auto t1 = Clock::now();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(s);
    if (us.size() < us.capacity()) us.push_back(s * 1e6);
    if (name == nullptr || name->GetText().size() != (typeChar ? 1u : 0u)) {
      state.SkipWithError("the edit line did not take the key");
      break;
    }
    typeChar = !typeChar;
  }
  Summarise(state, us);
  d.Done(false);
}
BENCHMARK(EditLineKey)->UseManualTime()->Unit(benchmark::kMicrosecond);

void ScreenCopy(benchmark::State& state) { bench::MemcpyLoop(state, 640 * 480); }
BENCHMARK(ScreenCopy)->Unit(benchmark::kMicrosecond);

// A copy of build/demo for the spawned runs, and the application opened in
// this process on the virtual clock with doc1's menu.
bool Prepare() {
  gWork = bench::MakeWorkFolder();
  if (gWork.empty()) return false;
  const std::string app = gWork + "/app", self = gWork + "/self";
  fs::create_directory(app);
  fs::create_directory(self);
  std::error_code ec;
  for (const char* f : {"doc1", "doc1.rsc", "ONLINE.HLP", "DOC1.HLP", "HEADLESS.VDI"})
    fs::copy_file(bench::kDemoDir + "/" + f, app + "/" + f, ec);
  if (ec) {
    std::fprintf(stderr, "%s: %s (build the example first)\n", bench::kDemoDir.c_str(),
                 ec.message().c_str());
    return false;
  }
  bench::WriteAll(app + "/DOC1.INI", bench::Doc1Ini("HEADLESS", ""));
  // As an installed program's INI file: written long before the start. A file
  // changed within the last two seconds cannot be kept between lookups (its
  // times may not show a further change), so each lookup would read it again.
  const timespec old[2] = {{1577836800, 0}, {1577836800, 0}};  // 2020-01-01
  if (utimensat(AT_FDCWD, (app + "/DOC1.INI").c_str(), old, 0) != 0) return false;
  usleep(200000);  // and the status change that made it old lies behind too
  bench::WriteAll(gWork + "/quit.txt", "key alt+d\nkey e\nkey enter\n");
  bench::PrepareDoc1Folder(self, "HEADLESS");
  return bench::OpenDoc1(self);
}

}  // namespace

int main(int argc, char** argv) {
  if (!Prepare()) return 1;
  bench::Collector c;
  bench::RunBenchmarks(argc, argv, c);
  // Start-up and exit against the bare process spawned the same way.
  const double floor = c.Time("ProcessFloor");
  bench::Goals verdicts;
  for (const char* run : {"StartupExit/1", "StartupExit/0"}) {
    const double a = c.Time(run);
    if (a < 0 || floor <= 0) continue;
    const double r = a / floor;
    std::printf("start-up and exit (%s clock) %6.2f ms = %5.2f x /bin/true",
                run[12] == '1' ? "virtual" : "real", a, r);
    verdicts.Check(r, 2, 0, " x");
    std::printf("\n");
  }
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(gWork, ec);
  // The application stays open: the exit procedure takes it down.
  return verdicts.ExitStatus();
}
