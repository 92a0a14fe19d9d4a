// The SDL driver's frames in a real X window at scale 2, in the processor
// time of this process (all its threads) from the input to the frame sent:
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
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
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
#include "platform/hostinput.h"
#include "platform/intr.h"
#include "video/vdi.h"

namespace {

namespace fs = std::filesystem;
using namespace ombrix;

const std::string kDemoDir = std::string(OMBRIX_BIN_DIR) + "/../demo";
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

void PostKey(plat::HostKey key, uint8_t mods = 0) {
  uint8_t ch = 0, scan = 0;
  if (plat::TranslateHostKey(key, mods, ch, scan)) plat::PostKeystroke(ch, scan);
}

void IgnoreEvents(Event) {}
void NoNames(BoundedString<kListEntryMax>&, bool& finished) { finished = true; }

void EditLineKey(benchmark::State& state) {
  const int16_t W = CharWidth, H = CharHeight;
  Dialog d(static_cast<int16_t>(35 * W), static_cast<int16_t>(13 * H), 0, IgnoreEvents);
  d.Insert(new DlgStaticText(W, H, 1, "Dateiname:"));
  d.Insert(new DlgEditLine(W, static_cast<int16_t>(2 * H + 4), 13, 12, 2, ""));
  d.Insert(new DlgListBox(W, static_cast<int16_t>(4 * H), 12, 8, 3, NoNames, NoNames));
  d.Insert(new DlgButton(static_cast<int16_t>(25 * W), H, static_cast<int16_t>(9 * W),
                         static_cast<int16_t>(2 * H), 4, "Ok"));
  d.Draw();
  d.FocusItem(2);
  auto* name = static_cast<DlgEditLine*>(d.ItemById(2));
  bool typeChar = true;
  for (auto _ : state) {
    Settle();
    const double c0 = CpuSeconds();
    PostKey(typeChar ? plat::CharHostKey('a') : plat::HostKey::Backspace);
    Event e{};
    do {
      d.GetDialogEvent(e);
      d.HandleDialogEvent(e);
    } while (e.Class != NoEvent);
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

void MemcpyWindow(benchmark::State& state) {
  std::vector<uint8_t> from(1280 * 960 * 4, 7), to(1280 * 960 * 4);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(MemcpyWindow)->Unit(benchmark::kMillisecond);

class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred) ms[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

bool Prepare() {
  char tmpl[] = "/tmp/ombrix-bench-sdl-XXXXXX";
  if (!mkdtemp(tmpl)) return false;
  gWork = tmpl;
  std::error_code ec;
  fs::copy_file(kDemoDir + "/doc1.rsc", gWork + "/doc1.rsc", ec);
  std::ifstream in(kDemoDir + "/DOC1.INI", std::ios::binary);
  std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto set = [&](const std::string& key, const std::string& value) {
    const size_t at = ini.find("\n" + key + "=");
    if (at == std::string::npos) return;
    const size_t end = ini.find_first_of("\r\n", at + 1);
    ini.replace(at + 1, end - at - 1, key + "=" + value);
  };
  set("video", "SDL");
  set("VDIDir", kDemoDir);
  std::ofstream(gWork + "/DOC1.INI", std::ios::binary) << ini;
  setenv("OMBRIX_CLOCK", "virtual", 1);
  setenv("OMBRIX_SCALE", "2", 1);
  unsetenv("OMBRIX_SCRIPT");
  KernelInit();
  SetProgramDirForTests(gWork + "/");
  fs::current_path(gWork);
  const ErrorCode error = OpenMainApplication(IgnoreEvents, NoFontFile | NoHelp, "doc1");
  if (error != 0) std::fprintf(stderr, "OpenMainApplication: %d\n", error);
  return error == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if ((!display || !*display) && !std::getenv("OMBRIX_BENCH_UNDER_XVFB")) {
    if (system("command -v xvfb-run >/dev/null 2>&1") != 0) {
      std::printf("bench_sdl: skipped, no display and no xvfb-run (apt-get install xvfb)\n");
      return 0;
    }
    setenv("OMBRIX_BENCH_UNDER_XVFB", "1", 1);
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                               const_cast<char*>("-s"),
                               const_cast<char*>("-screen 0 1600x1200x24")};
    std::string self = fs::read_symlink("/proc/self/exe").string();
    args.push_back(self.data());
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::perror("bench_sdl: xvfb-run");
    return 1;
  }
  setenv("SDL_VIDEODRIVER", "x11", 1);
  if (!Prepare()) return 1;
  benchmark::Initialize(&argc, argv);
  Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  std::printf("\n");
  const double limit = c.ms.count("MemcpyWindow") ? c.ms["MemcpyWindow"] : 0;
  const struct {
    const char* name;
    const char* what;
    double goalMs;
  } goals[] = {{"EditLineKey", "a key in the edit line", 0.15},
               {"FullScreenFrame", "a full-screen change", 1.0}};
  for (const auto& g : goals) {
    const auto a = c.ms.find(g.name);
    if (a == c.ms.end()) continue;
    std::printf(
        "SDL frame, scale 2, %-24s %7.3f ms of processor time = %5.2f x memcpy of the "
        "window (goal: at most %.2f ms) %s\n",
        g.what, a->second, limit > 0 ? a->second / limit : 0.0, g.goalMs,
        a->second <= g.goalMs ? "ok" : "MISSED");
  }
  benchmark::Shutdown();
  std::error_code ec;
  fs::current_path("/", ec);
  fs::remove_all(gWork, ec);
  return 0;
}
