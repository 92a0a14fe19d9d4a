// The exit-procedure chain, run-time errors and user breaks.
//
// Halt runs the chain and then ends the process with std::exit, so atexit
// work (stdio flushing, LeakSanitizer's check) still happens and a gtest
// death test sees an ordinary exit with the code. The exit status is the low
// byte of the code, as DOS keeps only AL.
//
// A process that ends without Halt (a return from main, a call of exit) runs
// the chain from an atexit handler, registered when the first procedure is
// set; g_halting makes sure the chain runs once, whichever way comes first.
#include "platform/runtime/exitchain.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/machine/clock.h"
#include "platform/machine/devices.h"
#include "platform/runtime/fixedtable.h"

extern "C" char __executable_start;  // start of the program image, from the linker

namespace plat {
namespace {

ExitProcFn g_exitProc = nullptr;
uint16_t g_exitCode = 0;
bool g_hasErrorAddr = false;
FaultAddr g_errorAddr;
std::atomic<bool> g_halting{false};  // read by the break watch
bool g_atExitRegistered = false;
bool g_inAtExit = false;  // the chain runs from exit(): a nested exit() is not allowed
std::atomic<bool> g_breakPending{false};
std::atomic<int> g_breakSignals{0};

// An exit procedure that calls Halt lands here again and the loop goes on
// with what is left of the chain; the interrupted procedure never resumes.
void RunProcs() {
  while (ExitProcFn proc = g_exitProc) {
    g_exitProc = nullptr;
    proc();
  }
  if (g_hasErrorAddr) {
    std::printf("Runtime error %u at %04X:%04X.\n", unsigned{g_exitCode}, unsigned{g_errorAddr.seg},
                unsigned{g_errorAddr.ofs});
  }
  std::fflush(stdout);
  std::fflush(stderr);
}

[[noreturn]] void RunChain() {
  RunProcs();
  // Halt inside the chain that exit() started: exit() must not be entered
  // again, so the process ends here (stdio is flushed already).
  if (g_inAtExit) _exit(g_exitCode & 0xFF);
  std::exit(g_exitCode & 0xFF);
}

// A return from main or a call of exit: the chain with code 0. The process
// status stays the one given to exit.
void ChainAtExit() {
  if (g_halting.exchange(true)) return;  // Halt's own std::exit: the chain has run
  g_inAtExit = true;
  g_exitCode = 0;
  ClearErrorAddr();
  RunProcs();
}

}  // namespace

void ExitAfterMain(int status) {
  if (!g_halting.exchange(true)) {
    g_exitCode = 0;
    ClearErrorAddr();
    RunProcs();
  }
  std::exit(status);
}

namespace {

void OnBreakSignal(int) {
  RequestBreak();
  // A program that never reaches a safe point must still be stoppable.
  if (g_breakSignals.fetch_add(1) >= 2) _exit(255);
}

// The break watch. A pending break is taken at the next interrupt point; a
// main thread that reaches none within the grace period (a loop that never
// calls a keyboard service) is interrupted by kForceSignal, whose handler runs
// the chain with 255 right there, the interrupted code never resuming. Should
// that chain not end within a second grace period either (it may wait for a
// lock that the interrupted code holds), the watch ends the process with 255.
// The watch also fires the headless time-out of a scripted run, which the
// main thread would only notice at an interrupt point.
constexpr uint64_t kNsPerMs = 1000000;

struct BreakWatch {
  std::atomic<uint64_t> breakSinceNs{0};  // when the pending break was requested; 0 none
  std::atomic<uint64_t> graceNs{2000 * kNsPerMs};
  std::atomic<bool> ready{false};  // the semaphore is set up in this process
  sem_t wake;
  pthread_t mainThread{};
  pid_t pid = 0;  // the process whose thread runs (a forked child starts its own)
};
BreakWatch Watch;

int ForceSignal() { return SIGRTMIN + 2; }

void Say(const char* text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  ssize_t ignored = write(STDERR_FILENO, text, n);
  (void)ignored;
}

void OnForcedBreak(int) {
  if (g_halting.exchange(true)) return;  // the program is ending already
  g_exitCode = 255;
  ClearErrorAddr();
  RunChain();
}

void* WatchMain(void*) {
  bool forced = false;
  for (;;) {
    const uint64_t now = MonotonicNs();
    uint64_t next = dev::ScriptWatch(now);  // 0: no time-out to watch
    const uint64_t since = Watch.breakSinceNs.load();
    if (since != 0) {
      const uint64_t grace = Watch.graceNs.load();
      if (now >= since + 2 * grace) {
        Say("break: the program did not end in time; ending it now\n");
        _exit(255);
      }
      if (!forced && now >= since + grace && !g_halting.load()) {
        forced = true;
        Say("break: the program reached no interrupt point in time; ending it\n");
        pthread_kill(Watch.mainThread, ForceSignal());
      }
      const uint64_t step = now >= since + grace ? since + 2 * grace : since + grace;
      if (next == 0 || step < next) next = step;
    }
    if (next == 0) {
      while (sem_wait(&Watch.wake) != 0 && errno == EINTR) {
      }
      continue;
    }
    timespec at{static_cast<time_t>(next / kNsPerSecond), static_cast<long>(next % kNsPerSecond)};
    sem_clockwait(&Watch.wake, CLOCK_MONOTONIC, &at);
  }
  return nullptr;
}

}  // namespace

ExitProcFn GetExitProc() { return g_exitProc; }
void SetExitProc(ExitProcFn proc) {
  // Registered late, once something is in the chain, so the statics the
  // procedures use are destroyed only after the chain has run.
  if (!g_atExitRegistered && proc != nullptr) g_atExitRegistered = std::atexit(ChainAtExit) == 0;
  g_exitProc = proc;
}
uint16_t ExitCode() { return g_exitCode; }
bool HasErrorAddr() { return g_hasErrorAddr; }
FaultAddr ErrorAddr() { return g_hasErrorAddr ? g_errorAddr : FaultAddr{}; }
void ClearErrorAddr() {
  g_hasErrorAddr = false;
  g_errorAddr = FaultAddr{};
}

void Halt(uint16_t code) {
  g_halting = true;
  g_exitCode = code;
  ClearErrorAddr();
  RunChain();
}

[[gnu::noinline]] void RunError(uint16_t code) { RunErrorAt(code, __builtin_return_address(0)); }

void RunErrorAt(uint16_t code, const void* addr) {
  g_halting = true;
  g_exitCode = code;
  g_errorAddr = FaultAddrOf(addr);
  g_hasErrorAddr = true;
  RunChain();
}

FaultAddr FaultAddrOf(const void* codeAddr) {
  if (!codeAddr) return {};
  auto a = reinterpret_cast<uintptr_t>(codeAddr);
  uintptr_t base = reinterpret_cast<uintptr_t>(&__executable_start);
  Dl_info info{};
  if (dladdr(codeAddr, &info) && info.dli_fbase) base = reinterpret_cast<uintptr_t>(info.dli_fbase);
  uintptr_t ofs = a >= base ? a - base : a;
  return FaultAddr{static_cast<uint16_t>(ofs >> 16), static_cast<uint16_t>(ofs)};
}

// Async-signal-safe: atomics, clock_gettime and sem_post only (WakeIdle too).
void RequestBreak() {
  g_breakPending.store(true);
  uint64_t none = 0;
  Watch.breakSinceNs.compare_exchange_strong(none, MonotonicNs());
  WakeBreakWatch();
  WakeIdle();  // an idle program takes the break at once
}

void WakeBreakWatch() {
  if (Watch.ready.load()) sem_post(&Watch.wake);
}

void StartBreakWatch() {
  if (Watch.pid == getpid()) return;
  Watch.ready = false;
  if (sem_init(&Watch.wake, 0, 0) != 0) return;
  Watch.mainThread = pthread_self();
  struct sigaction sa {};
  sa.sa_handler = OnForcedBreak;
  sigemptyset(&sa.sa_mask);
  sigaction(ForceSignal(), &sa, nullptr);
  // The watch must not take signals meant for the program's own threads.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pthread_t thread;
  const bool started = pthread_create(&thread, nullptr, WatchMain, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (!started) {
    Say("break: the break watch cannot be started\n");
    return;
  }
  pthread_detach(thread);
  Watch.pid = getpid();
  Watch.ready = true;
}

void SetBreakGraceForTests(uint32_t ms) { Watch.graceNs = static_cast<uint64_t>(ms) * kNsPerMs; }
bool BreakPending() { return g_breakPending.load(); }

void CheckBreak() {
  // Once the program is ending a break has nothing left to stop.
  if (g_halting || !g_breakPending.exchange(false)) return;
  g_breakSignals.store(0);
  Halt(255);
}

void InstallBreakHandlers() {
  StartBreakWatch();
  struct sigaction sa {};
  sa.sa_handler = OnBreakSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  // A hangup (the terminal or its session went away) and a quit key end the
  // program as a user break too: the exit chain restores and removes what it
  // set up (swap files among it), where the default action would not.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
}

[[gnu::noinline]] void RangeCheckFailed(const void* callerAddr) {
  RunErrorAt(kRunErrRangeCheck, callerAddr);
}

[[gnu::noinline]] void RangeCheckFailed() {
  RunErrorAt(kRunErrRangeCheck, __builtin_return_address(0));
}

}  // namespace plat
