// The event source on the virtual clock (no idle wait): GetEvent with nothing
// pending and a PutEvent/GetEvent pair, beside the keyboard service calls that
// every GetEvent makes, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "input/event.h"
#include "input/mouse.h"
#include "input/timer.h"
#include "platform/machine/clock.h"
#include "platform/machine/intr.h"
#include "video/vdi.h"

using namespace ombrix;

namespace {

int32_t NullDriver(uint8_t*, uint16_t, const intptr_t*) { return 0; }
uint8_t gImage[256];

// The kernel's and driver loader's bring-up, with a driver that draws nothing.
void StartEvents() {
  setenv("OMBRIX_CLOCK", "virtual", 1);
  plat::PlatformResetForTests();
  plat::PlatformInit();
  Timers = TimerData{};
  MouseKernelInit();
  ResetUserQueue();
  SetVideoDriverEntry(NullDriver, gImage);
  ResetMouse();
  if (Mouse.MousePresent) InstallMouseHandler();
  SetMouseLimits(0, 0, 639, 479);
  SetMousePos(320, 240);
  FlushEvents();
  Mouse.HideCount = 0;
  UnlockMouse();
  ClearTimers();
  InstallTimerHook();
}

// The platform's share: the two keyboard services that GetEvent makes when
// nothing is pending (test for a key, read the shift flags).
void KeyboardService(benchmark::State& state, uint8_t service) {
  StartEvents();
  for (auto _ : state) {
    plat::Regs r;
    r.set_ah(service);
    plat::Intr(plat::kIntKeyboard, r);
    benchmark::DoNotOptimize(r.ax);
  }
}
BENCHMARK_CAPTURE(KeyboardService, TestForKey_01h, 0x01);
BENCHMARK_CAPTURE(KeyboardService, ShiftFlags_02h, 0x02);

// The toolkit's own share: GetEvent against a keyboard vector that answers at once.
void NoKeyboard(plat::Regs& r) {
  r.zf = true;
  r.set_al(0);
}
void BM_GetEventBareKeyboard(benchmark::State& state) {
  StartEvents();
  plat::SetIntVec(plat::kIntKeyboard, plat::RegisterFar(NoKeyboard));
  Event e{};
  for (auto _ : state) {
    GetEvent(e);
    benchmark::DoNotOptimize(e);
  }
  if (e.Class != NoEvent) state.SkipWithError("an event was pending");
}
BENCHMARK(BM_GetEventBareKeyboard);

void BM_GetEventNothingPending(benchmark::State& state) {
  StartEvents();
  Event e{};
  for (auto _ : state) {
    GetEvent(e);
    benchmark::DoNotOptimize(e);
  }
  if (e.Class != NoEvent) state.SkipWithError("an event was pending");
}
BENCHMARK(BM_GetEventNothingPending);

void BM_PutEventGetEvent(benchmark::State& state) {
  StartEvents();
  Event posted{};
  posted.Class = CommandEvent;
  posted.Command = 101;
  Event e{};
  for (auto _ : state) {
    PutEvent(posted);
    GetEvent(e);
    benchmark::DoNotOptimize(e);
  }
  if (e.Class != CommandEvent) state.SkipWithError("the posted event did not come back");
}
BENCHMARK(BM_PutEventGetEvent);

}  // namespace

BENCHMARK_MAIN();
