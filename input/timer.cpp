// Seventeen software timers counted down by the timer tick (interrupt 1Ch),
// and TickCount, the stamp of every event. TimerTick raises Fired flags;
// TakeTimerEvent hands each raised flag to GetEvent once, so expiries that
// come while a flag is still up merge into one event.
#include "input/timer.h"

#include <atomic>
#include <cmath>

#include "input/mouse.h"
#include "platform/runtime/exitchain.h"

namespace ombrix {

TimerData Timers;

namespace {

constexpr double kTicksPerSecond = 18.2;

constexpr uint32_t SlotBit(int slot) { return uint32_t{1} << slot; }
static_assert(kTimerSlots <= 32, "one bit a slot");

}  // namespace

uint16_t MsToTicks(uint16_t ms) {
  return static_cast<uint16_t>(std::floor(ms * kTicksPerSecond / 1000.0 + 0.5));
}

int16_t CreateTimer(uint16_t id, uint16_t mode, uint16_t ms) {
  const uint16_t ticks = MsToTicks(ms);
  if (mode != OneShot && mode != Periodic) return -1;
  for (int slot = Timers.Slots.kLow; slot <= Timers.Slots.kHigh; ++slot) {
    TimerSlotRec& t = Timers.Slots[slot];
    if (t.Mode != TimerFree) continue;
    t.Id = id;
    t.Interval = ticks;
    t.Countdown = ticks;
    t.Fired = false;
    Timers.Sleepy &= ~SlotBit(slot);
    Timers.Leases &= ~SlotBit(slot);
    // Mode goes last: the tick routine only looks at slots whose Mode is set.
    std::atomic_signal_fence(std::memory_order_release);
    t.Mode = mode;
    return static_cast<int16_t>(slot);
  }
  return -1;
}

void KillTimer(uint16_t id, int16_t slot) {
  // The slot is a byte-wide number: anything outside 0..255 is a range-check fault.
  if (slot < 0 || slot > 255) plat::RunError(plat::kRunErrRangeCheck);
  if (!Timers.Slots.InRange(slot)) return;
  TimerSlotRec& t = Timers.Slots[slot];
  if (t.Id != id) return;
  t.Mode = TimerFree;
  t.Fired = false;  // a pending event of this timer is dropped
}

void ClearTimers() {
  for (TimerSlotRec& t : Timers.Slots) {
    t.Mode = TimerFree;
    t.Fired = false;
  }
  Timers.AnyFired = false;
  Timers.Sleepy = Timers.Leases = 0;
}

bool TakeTimerEvent(Event& e) {
  if (!Timers.AnyFired) return false;
  // Lowered before the scan, so an expiry that comes during it raises it again.
  Timers.AnyFired = false;
  // Mode is not looked at: a one-shot timer's slot is free before its event is taken.
  for (int slot = Timers.Slots.kLow; slot <= Timers.Slots.kHigh; ++slot) {
    TimerSlotRec& t = Timers.Slots[slot];
    if (!t.Fired) continue;
    e.Class = TimerEvent;
    e.TimerId = t.Id;
    e.TimerSlot = static_cast<uint16_t>(slot);
    t.Fired = false;
    Timers.AnyFired = true;  // more may be waiting; the next call looks again
    return true;
  }
  return false;
}

void TimerTick(plat::Regs& r) {
  --Timers.TickCount;  // counts down, wrapping from 0 to 65535
  for (int slot = Timers.Slots.kLow; slot <= Timers.Slots.kHigh; ++slot) {
    TimerSlotRec& t = Timers.Slots[slot];
    if (t.Mode == TimerFree) continue;
    if (t.Countdown != 0) --t.Countdown;
    if (t.Countdown != 0) continue;
    t.Fired = true;
    Timers.AnyFired = true;
    Timers.Leases &= ~SlotBit(slot);
    if (t.Mode == OneShot)
      t.Mode = TimerFree;
    else if (t.Mode == Periodic)
      t.Countdown = t.Interval;
  }
  // Chained after our own work so the system clock and other tick users keep running.
  plat::CallFar(Timers.PrevVector, r);
}

void SetTimerSleepy(uint16_t id, bool sleepy) {
  for (int slot = Timers.Slots.kLow; slot <= Timers.Slots.kHigh; ++slot) {
    const TimerSlotRec& t = Timers.Slots[slot];
    if (t.Mode == TimerFree || t.Id != id) continue;
    if (sleepy)
      Timers.Sleepy |= SlotBit(slot);
    else
      Timers.Sleepy &= ~SlotBit(slot);
  }
}

void LeaseTimerWake(uint16_t id) {
  for (int slot = Timers.Slots.kLow; slot <= Timers.Slots.kHigh; ++slot) {
    const TimerSlotRec& t = Timers.Slots[slot];
    if (t.Mode != TimerFree && t.Id == id) Timers.Leases |= SlotBit(slot);
  }
}

uint32_t TicksToNextWake() {
  // A held button may be auto-repeating: every timer counts then.
  const uint32_t asleep = Mouse.PrevButtons != 0 ? 0 : Timers.Sleepy & ~Timers.Leases;
  uint32_t next = 0xFFFFFFFF;
  for (int slot = Timers.Slots.kLow; slot <= Timers.Slots.kHigh; ++slot) {
    const TimerSlotRec& t = Timers.Slots[slot];
    if (t.Mode == TimerFree || (asleep & SlotBit(slot)) != 0) continue;
    const uint32_t ticks = t.Countdown > 1 ? t.Countdown : 1;  // 0 and 1: the next tick
    if (ticks < next) next = ticks;
  }
  return next;
}

void TimerKernelInit() { Timers.HookInstalled = false; }

void InstallTimerHook() {
  if (Timers.HookInstalled) return;
  const plat::FarToken ours = plat::RegisterFar(TimerTick);
  Timers.TickCount = 0;
  Timers.PrevVector = plat::GetIntVec(plat::kIntTimerTick);
  // Never chain to ourselves (a vector left pointing at us would recurse at every tick).
  if (Timers.PrevVector == ours) Timers.PrevVector = 0;
  plat::SetIntVec(plat::kIntTimerTick, ours);
  plat::SetTickWork(TicksToNextWake);
  Timers.HookInstalled = true;
}

void RemoveTimerHook() {
  if (!Timers.HookInstalled) return;
  plat::SetIntVec(plat::kIntTimerTick, Timers.PrevVector);
  plat::SetTickWork(nullptr);
  Timers.HookInstalled = false;
}

}  // namespace ombrix
