// The timer tick and interrupt points.
//
// The PC's timer ticks about 18.2 times a second (kTimerHz / kTimerDivisor,
// below); each tick is one call of the interrupt 1Ch chain. Ticks that fell
// due, mouse changes and driver polling are delivered on the main thread at
// interrupt points: every call of a BIOS keyboard service is one. With the
// real clock the ticks follow the host's monotonic clock (at most one second
// of missed ticks after a pause); with the virtual clock (tests,
// OMBRIX_CLOCK=virtual) time moves only when stepped.
#pragma once
#include <cstdint>

namespace plat {

// The tick rate, kTimerHz / kTimerDivisor (about 18.2 Hz): tick n falls due
// at n * kTimerDivisor / kTimerHz seconds. Everything that counts ticks takes
// the rate from here.
inline constexpr uint64_t kTimerHz = 1193182;
inline constexpr uint64_t kTimerDivisor = 65536;
inline constexpr uint64_t kNsPerSecond = 1000000000;
// One tick's length in whole nanoseconds (cut).
inline constexpr uint64_t kTickNs = kTimerDivisor * kNsPerSecond / kTimerHz;
// The ticks that fall due in ms milliseconds (cut), and the first whole
// millisecond at which tick n has fallen due.
constexpr uint64_t TicksInMs(uint64_t ms) { return ms * kTimerHz / (kTimerDivisor * 1000); }
constexpr uint64_t MsOfTick(uint64_t n) {
  return (n * kTimerDivisor * 1000 + kTimerHz - 1) / kTimerHz;
}

// The host's monotonic clock in nanoseconds: the one source of real time of
// the layer (the real clock's default source, script time-outs, the break
// watch).
uint64_t MonotonicNs();

enum class ClockKind : uint8_t { Real, Virtual };
void SetClockKind(ClockKind kind);
ClockKind GetClockKind();
void ClockAdvance(uint32_t ticks);  // virtual clock: these ticks fall due now
void ClockAdvanceMs(uint32_t ms);   // virtual clock: program time passes (fractions kept)
// Virtual clock: lets time pass up to the moment the next tick falls due,
// but at most maxMs; returns the milliseconds that passed (0 with the real
// clock). A scripted wait steps with it, so the program takes tick by tick.
uint32_t ClockAdvanceToNextTick(uint32_t maxMs);
// The time the program has seen pass since the clock started, in
// nanoseconds: the host's with the real clock, the virtual clock's own.
uint64_t ProgramTimeNs();
uint64_t TicksElapsed();  // ticks delivered since start (both clocks)

inline constexpr uint32_t kDayMs = 86400000;
// The time of day in milliseconds since midnight (0 to kDayMs - 1): the
// host's local time with the real clock; with the virtual clock the time
// set last (00:00:00 at the clock's start) moved on by the program time
// since, so a replay shows the times its recording showed.
uint32_t TimeOfDayMs();
// Virtual clock: the time of day is ms now (a script's `timeofday`); ms is
// taken modulo a day. Nothing with the real clock.
void SetVirtualTimeOfDay(uint32_t ms);
// The time of day at which the last tick fell due: where a replay on the
// virtual clock, whose time starts on a tick, has to start to show the same
// times at the same ticks.
uint32_t TimeOfDayAtTickMs();

// Deliver what fell due: driver poll, ticks (one 1Ch chain call each), mouse
// changes to the user routine, a pending break. Main thread only.
void InterruptPoint();

// Idle: called when the keyboard was tested with nothing pending; waits for
// host input or the next tick that has work (at most a second), never with the
// virtual clock. The ticks slept through are all delivered at the next point.
void IdleWait();
// Host input arrived (any thread): wake an idle wait at once.
void WakeIdle();

// A driver's hook run at every interrupt point (pump host events, present the
// screen). waitMs > 0 asks it to wait up to that long for host input.
using PollHook = void (*)(void* ctx, uint32_t waitMs);
void SetPollHook(PollHook hook, void* ctx);

}  // namespace plat

namespace plat {

// Tests: the real clock's time source in nanoseconds (nullptr: the host's
// monotonic clock). Takes effect at the next SetClockKind(Real).
using TimeSourceNs = uint64_t (*)();
void SetTimeSourceForTests(TimeSourceNs source);

inline constexpr uint32_t kMaxCatchUpTicks = 18;  // one second of missed ticks at most

}  // namespace plat
