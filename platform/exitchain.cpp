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
#include "platform/exitchain.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/fixedtable.h"

extern "C" char __executable_start;  // start of the program image, from the linker

namespace plat {
namespace {

ExitProcFn g_exitProc = nullptr;
uint16_t g_exitCode = 0;
bool g_hasErrorAddr = false;
FaultAddr g_errorAddr;
bool g_halting = false;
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
  if (g_halting) return;  // Halt's own std::exit: the chain has run
  g_halting = true;
  g_inAtExit = true;
  g_exitCode = 0;
  ClearErrorAddr();
  RunProcs();
}

void OnBreakSignal(int) {
  RequestBreak();
  // A program that never reaches a safe point must still be stoppable.
  if (g_breakSignals.fetch_add(1) >= 2) _exit(255);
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

void RequestBreak() { g_breakPending.store(true); }
bool BreakPending() { return g_breakPending.load(); }

void CheckBreak() {
  // Once the program is ending a break has nothing left to stop.
  if (g_halting || !g_breakPending.exchange(false)) return;
  g_breakSignals.store(0);
  Halt(255);
}

void InstallBreakHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnBreakSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

[[gnu::noinline]] void RangeCheckFailed(const void* callerAddr) {
  RunErrorAt(kRunErrRangeCheck, callerAddr);
}

[[gnu::noinline]] void RangeCheckFailed() {
  RunErrorAt(kRunErrRangeCheck, __builtin_return_address(0));
}

}  // namespace plat
