// Software timers on the timer tick (interrupt 1Ch), and TickCount.
#pragma once
#include <cstdint>

#include "input/event.h"
#include "platform/machine/intr.h"
#include "platform/runtime/fixedtable.h"

namespace ombrix {

enum : uint16_t { TimerFree = 0, OneShot = 1, Periodic = 2 };

inline constexpr int kTimerSlots = 17;  // slots 0..16

struct TimerSlotRec {
  uint16_t Id;
  uint16_t Mode;
  uint16_t Interval;
  uint16_t Countdown;
  uint8_t Fired;
};

struct TimerData {
  plat::FixedTable<TimerSlotRec, 0, kTimerSlots - 1> Slots;
  uint16_t TickCount;
  bool HookInstalled;
  plat::FarToken PrevVector;
  bool AnyFired;  // some Fired flag may be set: spares GetEvent the scan of all slots
  // Additions for the idle wait, one bit a slot: a sleepy timer wakes an idle
  // program only while it holds a lease (taken by the one its next expiry has
  // work for, given back by that expiry) or a mouse button is held.
  uint32_t Sleepy;
  uint32_t Leases;
};
extern TimerData Timers;

uint16_t MsToTicks(uint16_t ms);                               // ms x 18.2 / 1000, halves upwards
int16_t CreateTimer(uint16_t id, uint16_t mode, uint16_t ms);  // slot, or -1
void KillTimer(uint16_t id, int16_t slot);  // slot outside 0..255: range-check error
void ClearTimers();                         // every slot free, no event pending
bool TakeTimerEvent(Event& e);
void TimerKernelInit();  // start-up state: the hook not installed (nothing is removed)
void InstallTimerHook();
void RemoveTimerHook();         // nothing when the hook is not installed
void TimerTick(plat::Regs& r);  // the interrupt 1Ch routine
inline uint16_t TickCount() { return Timers.TickCount; }

// Additions for the idle wait. A sleepy timer still counts down and fires as
// ever, but an idle program is not woken for it: its expiry comes as soon as
// the program wakes for something else. The standard timers are sleepy.
void SetTimerSleepy(uint16_t id, bool sleepy);  // every slot of that id; new timers are not
void LeaseTimerWake(uint16_t id);  // the next expiry of id has work: it wakes the program
// Ticks until the next expiry that wakes the program (1 for the next tick),
// 0xFFFFFFFF for none: what the platform's idle wait asks.
uint32_t TicksToNextWake();

}  // namespace ombrix
