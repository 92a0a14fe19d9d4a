/*
 * Puts RecordingEntry in the video driver's place and brings the input code to a known state, so
 * that tests can check which driver calls their input causes. The calls collect in the shared Rec,
 * from which CursorLog makes text. StartInput comes first, as it installs the entry and empties
 * the log.
 */
#include "input_fixture.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/machine/clock.h"

namespace inputtest {

Recorder Rec;
uint8_t RecorderImage[256];

int ArgCount(uint16_t fn) {
  const vdi::Operation* op = vdi::Find(fn);
  return op ? op->argc : 0;
}

int32_t RecordingEntry(uint8_t* image, uint16_t fn, const intptr_t* args) {
  EXPECT_EQ(image, RecorderImage);
  // Calls past kMax go unlogged but still get Rec.result.
  if (Rec.count < Recorder::kMax) {
    DriverCall& c = Rec.calls[Rec.count++];
    c.fn = fn;
    c.argc = ArgCount(fn);
    for (int i = 0; i < c.argc; ++i) c.args[i] = args[i];
  }
  if (fn == vdi::kText) {
    const auto* s = reinterpret_cast<const uint8_t*>(args[2]);
    // s[0] is the length, so the copy takes the prefix too: at most 256 bytes, within the 257 of
    // text.
    std::memcpy(Rec.text, s, s[0] + 1u);
  }
  return Rec.result;
}

std::string CursorLog() {
  std::string out;
  for (int i = 0; i < Rec.count; ++i) {
    const DriverCall& c = Rec.calls[i];
    const char* name = c.fn == vdi::kCursorInit   ? "init"
                       : c.fn == vdi::kCursorDone ? "done"
                       : c.fn == vdi::kCursorHide ? "hide"
                       : c.fn == vdi::kCursorShow ? "show"
                                                  : nullptr;
    if (!name) continue;
    out += std::string(name) + " " + std::to_string(c.args[0]) + " " + std::to_string(c.args[1]) +
           "\n";
  }
  return out;
}

void StartInput(bool mouse, bool extended) {
  setenv("OMBRIX_CLOCK", "virtual", 1);
  setenv("OMBRIX_MOUSE", mouse ? "1" : "0", 1);
  plat::PlatformResetForTests();
  plat::PlatformInit();
  // Kernel start-up state.
  Timers = TimerData{};
  MouseKernelInit();
  ResetUserQueue();
  KeyboardExtended = false;
  Rec = Recorder{};
  SetVideoDriverEntry(RecordingEntry, RecorderImage);
  // The driver loader's steps.
  ResetMouse();
  if (Mouse.MousePresent) InstallMouseHandler();
  SetMouseLimits(0, 0, 639, 479);
  // Has to follow SetMouseLimits, which leaves the pointer in the top left corner.
  SetMousePos(320, 240);
  FlushEvents();
  VdiCursorInit(Mouse.DrawnX, Mouse.DrawnY);
  Mouse.HideCount = 0;
  UnlockMouse();
  ClearTimers();
  InstallTimerHook();
  KeyboardExtended = extended;
  // Drops the calls made during start-up, so that a test's log begins empty.
  Rec.Clear();
}

Event NextEvent() {
  Event e{};
  GetEvent(e);
  return e;
}

// With 0 ticks the clock stands still and only what is already pending gets delivered.
void Deliver(uint32_t ticks) {
  if (ticks) plat::ClockAdvance(ticks);
  plat::InterruptPoint();
}

void Callback(uint16_t buttons, int16_t rawX, int16_t rawY) {
  plat::Regs r;
  r.bx = buttons;
  // The cast keeps the bits: -5 travels as 0xFFFB.
  r.si = static_cast<uint16_t>(rawX);
  r.di = static_cast<uint16_t>(rawY);
  MouseCallback(r);
}

}  // namespace inputtest
