// The timer tick, the two clocks, interrupt points and the idle wait.
//
// Tick n of the real clock falls due at n * kTimerDivisor / kTimerHz seconds after the
// clock started; every interrupt point delivers the ticks that fell due since
// the last one, but never more than kMaxCatchUpTicks, so a program resumed
// after a long pause (a stopped process, a suspended laptop) does not storm
// its timers. The virtual clock counts whole milliseconds and single ticks
// handed to it and delivers every tick that fell due, however many.
#include "platform/machine/clock.h"

#include <semaphore.h>
#include <time.h>

#include <atomic>
#include <cerrno>

#include "platform/machine/devices.h"
#include "platform/machine/intr.h"
#include "platform/runtime/exitchain.h"

namespace plat {

namespace {

constexpr FarToken kBiosTickToken = MakeToken(0xF000, 0xFF53);

struct ClockState {
  ClockKind kind = ClockKind::Real;
  TimeSourceNs source = MonotonicNs;
  // Virtual clock: milliseconds and single ticks handed to it; ticks delivered.
  uint64_t virtualMs = 0, virtualTicks = 0, virtualDone = 0;
  // Real clock: start time and the ticks accounted for (delivered or skipped).
  uint64_t realStart = 0, realDone = 0;
  uint64_t elapsed = 0;  // ticks delivered, both clocks
  // Virtual clock: the time of day set last, and the program time it was set at.
  uint32_t dayMsSet = 0;
  uint64_t daySetAtNs = 0;
  PollHook hook = nullptr;
  void* hookCtx = nullptr;
  bool inPoint = false;
  bool delivered = false;
  // The idle wait: the tick routine's word on its next work, and the tick up
  // to which a sleep was planned (its ticks are all owed when it ends).
  TickWorkFn tickWork = nullptr;
  uint64_t sleptThrough = 0;
  // Woken by a semaphore: sem_post may be called from a signal handler.
  sem_t idleSem;
  bool semReady = false;
  std::atomic<bool> wake{false};  // a post is pending on idleSem
};
ClockState Clock;

// The longest idle sleep. A window's wait (the driver's) cannot be cut short
// by a signal, so a Ctrl+C in the terminal is taken within this time.
constexpr uint64_t kMaxIdleSleepNs = 1000 * 1000000ull;

// The tick routine of the "BIOS": there is no system clock to keep, so a
// chain that ends here just returns.
void BiosTick(Regs&) {}

uint64_t TicksAt(uint64_t ns) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(ns) * kTimerHz /
                               (kTimerDivisor * kNsPerSecond));
}

// Nanoseconds after the start at which real tick n falls due (rounded up).
uint64_t TickTimeNs(uint64_t n) {
  const unsigned __int128 num = static_cast<unsigned __int128>(n) * kTimerDivisor * kNsPerSecond;
  return static_cast<uint64_t>((num + kTimerHz - 1) / kTimerHz);
}

uint64_t VirtualDue() { return Clock.virtualTicks + TicksInMs(Clock.virtualMs); }

// Ticks to deliver now; moves the clock's account past them.
uint64_t TakeDueTicks() {
  if (Clock.kind == ClockKind::Virtual) {
    const uint64_t due = VirtualDue();
    const uint64_t n = due - Clock.virtualDone;
    Clock.virtualDone = due;
    return n;
  }
  const uint64_t due = TicksAt(Clock.source() - Clock.realStart);
  // The ticks of a planned sleep are owed whole; only lateness beyond it is cut.
  const uint64_t owed =
      Clock.sleptThrough > Clock.realDone ? Clock.sleptThrough - Clock.realDone : 0;
  Clock.sleptThrough = 0;
  if (due <= Clock.realDone) return 0;
  uint64_t n = due - Clock.realDone;
  if (n > owed + kMaxCatchUpTicks) n = owed + kMaxCatchUpTicks;  // the rest is skipped
  Clock.realDone = due;
  return n;
}

void StartRealClock() {
  Clock.realStart = Clock.source();
  Clock.realDone = 0;
}

}  // namespace

uint64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * kNsPerSecond + static_cast<uint64_t>(ts.tv_nsec);
}

namespace dev {

uint64_t NowNs() { return Clock.source(); }

void ClockReset() {
  Clock.kind = CurrentSettings().virtualClock ? ClockKind::Virtual : ClockKind::Real;
  Clock.virtualMs = Clock.virtualTicks = Clock.virtualDone = 0;
  StartRealClock();
  Clock.elapsed = 0;
  Clock.dayMsSet = 0;
  Clock.daySetAtNs = 0;
  Clock.hook = nullptr;
  Clock.hookCtx = nullptr;
  Clock.delivered = false;
  Clock.tickWork = nullptr;
  Clock.sleptThrough = 0;
  if (!Clock.semReady) Clock.semReady = sem_init(&Clock.idleSem, 0, 0) == 0;
  ClearWake();
  RegisterFarAt(kBiosTickToken, BiosTick);
  SetIntVec(kIntTimerTick, kBiosTickToken);
}

bool HasPollHook() { return Clock.hook != nullptr; }

bool TakeDelivered() {
  const bool d = Clock.delivered;
  Clock.delivered = false;
  return d;
}

void ClearWake() {
  // Input posted before this is already in its buffer, so a wake-up lost here
  // only means the caller finds that input itself.
  if (Clock.wake.exchange(false) && Clock.semReady) {
    while (sem_trywait(&Clock.idleSem) == 0) {
    }
  }
}

}  // namespace dev

void SetTimeSourceForTests(TimeSourceNs source) { Clock.source = source ? source : MonotonicNs; }

void SetClockKind(ClockKind kind) {
  if (kind == Clock.kind) return;
  Clock.kind = kind;
  if (kind == ClockKind::Real) {
    StartRealClock();
  } else {
    Clock.virtualDone = VirtualDue();  // nothing falls due from the switch itself
  }
}

ClockKind GetClockKind() { return Clock.kind; }

void ClockAdvance(uint32_t ticks) {
  if (Clock.kind == ClockKind::Virtual) Clock.virtualTicks += ticks;
}

void ClockAdvanceMs(uint32_t ms) {
  if (Clock.kind == ClockKind::Virtual) Clock.virtualMs += ms;
}

uint32_t ClockAdvanceToNextTick(uint32_t maxMs) {
  if (Clock.kind != ClockKind::Virtual || maxMs == 0) return 0;
  // The first whole millisecond at which tick VirtualDue() + 1 falls due.
  const uint64_t ticks = VirtualDue() + 1 - Clock.virtualTicks;
  const uint64_t atMs = MsOfTick(ticks);
  uint64_t step = atMs > Clock.virtualMs ? atMs - Clock.virtualMs : 1;
  if (step > maxMs) step = maxMs;
  Clock.virtualMs += step;
  return static_cast<uint32_t>(step);
}

uint64_t ProgramTimeNs() {
  if (Clock.kind == ClockKind::Virtual)
    return Clock.virtualMs * 1000000 + TickTimeNs(Clock.virtualTicks);
  return Clock.source() - Clock.realStart;
}

uint64_t TicksElapsed() { return Clock.elapsed; }

namespace {

uint32_t HostTimeOfDayMs() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  const int second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second stays in its minute
  return static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + second) * 1000 +
                               ts.tv_nsec / 1000000);
}

// ms - back, both within a day, modulo a day.
uint32_t DayMinus(uint32_t ms, uint64_t back) {
  return static_cast<uint32_t>((ms + kDayMs - back % kDayMs) % kDayMs);
}

}  // namespace

uint32_t TimeOfDayMs() {
  if (Clock.kind == ClockKind::Real) return HostTimeOfDayMs();
  const uint64_t since = (ProgramTimeNs() - Clock.daySetAtNs) / 1000000;
  return static_cast<uint32_t>((Clock.dayMsSet + since % kDayMs) % kDayMs);
}

void SetVirtualTimeOfDay(uint32_t ms) {
  if (Clock.kind != ClockKind::Virtual) return;
  Clock.dayMsSet = ms % kDayMs;
  Clock.daySetAtNs = ProgramTimeNs();
}

uint32_t TimeOfDayAtTickMs() {
  const uint64_t now = ProgramTimeNs();
  const uint64_t sinceTick = now - TickTimeNs(TicksAt(now));
  return DayMinus(TimeOfDayMs(), sinceTick / 1000000);
}

void InterruptPoint() {
  // A routine that itself calls a keyboard service gets no nested delivery.
  if (Clock.inPoint) return;
  Clock.inPoint = true;
  if (Clock.hook) Clock.hook(Clock.hookCtx, 0);
  const uint64_t ticks = TakeDueTicks();
  for (uint64_t i = 0; i < ticks; ++i) {
    CallFar(GetIntVec(kIntTimerTick));
    ++Clock.elapsed;
  }
  const int mouse = dev::MouseDeliver();
  if (ticks != 0 || mouse != 0) Clock.delivered = true;
  dev::ScriptCheckTimeout();
  Clock.inPoint = false;
  CheckBreak();
}

void SetTickWork(TickWorkFn fn) { Clock.tickWork = fn; }

void IdleWait() {
  if (Clock.kind == ClockKind::Virtual) return;
  const uint64_t now = Clock.source() - Clock.realStart;
  const uint64_t next = TickTimeNs(Clock.realDone + 1);
  if (next <= now) return;  // a tick is already due: deliver it first
  // Asleep until the tick with work: the first tick after the sleep's start
  // is the one the tick routine counts as 1.
  uint64_t ahead = Clock.tickWork ? Clock.tickWork() : 1;
  if (ahead < 1) ahead = 1;
  const uint64_t maxAhead = kMaxIdleSleepNs / TickTimeNs(1) + 1;
  if (ahead > maxAhead) ahead = maxAhead;
  uint64_t waitNs = TickTimeNs(Clock.realDone + ahead) - now;
  if (waitNs > kMaxIdleSleepNs) waitNs = kMaxIdleSleepNs;
  Clock.sleptThrough = Clock.realDone + ahead;
  if (const uint64_t wake = dev::ScriptWakeNs(); wake != 0) {  // a script's wait ends sooner
    const uint64_t at = Clock.source();
    if (wake <= at) return;
    if (wake - at < waitNs) waitNs = wake - at;
  }
  if (Clock.hook) {
    Clock.hook(Clock.hookCtx, static_cast<uint32_t>((waitNs + 999999) / 1000000));
    return;
  }
  if (Clock.wake.load() || !Clock.semReady) {
    dev::ClearWake();
    return;
  }
  timespec at;
  clock_gettime(CLOCK_MONOTONIC, &at);
  const uint64_t ns = static_cast<uint64_t>(at.tv_nsec) + waitNs;
  at.tv_sec += static_cast<time_t>(ns / kNsPerSecond);
  at.tv_nsec = static_cast<long>(ns % kNsPerSecond);
  while (sem_clockwait(&Clock.idleSem, CLOCK_MONOTONIC, &at) != 0 && errno == EINTR &&
         !Clock.wake) {
  }
  dev::ClearWake();
}

// Lock-free, so a signal handler may call it: one post at most is pending.
void WakeIdle() {
  if (!Clock.wake.exchange(true) && Clock.semReady) sem_post(&Clock.idleSem);
}

void SetPollHook(PollHook hook, void* ctx) {
  Clock.hook = hook;
  Clock.hookCtx = ctx;
  dev::ScriptPublishDeadline();
}

}  // namespace plat
