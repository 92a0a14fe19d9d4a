// Program termination, the exit-procedure chain and run-time errors.
//
// Modelled on a DOS run time: one global exit procedure pointer that each
// registrant saves and replaces; Halt() repeatedly takes the current
// procedure, clears the pointer and calls it, so a procedure that re-installs
// the one it saved lets the chain go on. A run-time error also records a fault
// address (segment:offset derived from the faulting return address) that the
// procedures can read and clear. When the chain is done and the address is
// still set, the run time prints "Runtime error N at SSSS:OOOO." itself.
// The process ends through std::exit (stdio flushed, atexit work such as the
// leak check still done) with the low byte of the code, as DOS keeps only AL.
// Halt inside an exit procedure goes on with the rest of the chain and the
// new code; the interrupted procedure never resumes. A process that ends
// without Halt (a return from main, a call of exit) runs the chain too, once,
// with ExitCode() 0; the process status is then the one given to exit.
#pragma once
#include <cstdint>

namespace plat {

using ExitProcFn = void (*)();

struct FaultAddr {
  uint16_t seg = 0;
  uint16_t ofs = 0;
};

ExitProcFn GetExitProc();           // the currently registered exit procedure (or nullptr)
void SetExitProc(ExitProcFn proc);  // replace it; the caller keeps the previous one itself
uint16_t ExitCode();                // code of the end in progress (valid inside exit procs)
bool HasErrorAddr();                // true while a run-time error's fault address is set
FaultAddr ErrorAddr();              // the fault address of the run-time error
void ClearErrorAddr();              // exit procs clear it so the run time prints nothing

[[noreturn]] void Halt(uint16_t code);  // run the chain, newest first, then end the process
// A return from main where the system would run the atexit handlers on
// another thread (the web build's page thread): the chain as such a return
// runs it (code 0), here, then the process ends with status.
[[noreturn]] void ExitAfterMain(int status);
[[noreturn]] void RunError(uint16_t code);  // run-time error at the caller's return address
[[noreturn]] void RunErrorAt(uint16_t code, const void* addr);  // ... at a given code address
FaultAddr FaultAddrOf(const void* codeAddr);  // offset in the image (program or library) holding
                                              // it, split into two words

// Ctrl+C, Ctrl+Break, SIGINT, SIGTERM, SIGHUP (a hangup), SIGQUIT and
// closing the window end the program with 255 through the same chain, at a
// safe point on the main thread. A main thread that reaches no safe point
// within the grace period (2 s) is interrupted where it is and runs the chain
// there; a chain that has not ended the process a grace period later is cut
// short (_exit 255). The break watch, a thread of its own, keeps that time
// (should it fail to start, a line on stderr says so, and a break then waits
// for a safe point).
void RequestBreak();  // any thread or signal handler: a break is pending
bool BreakPending();
void CheckBreak();  // at a safe point: Halt(255) if a break is pending; ignored once the program is
                    // ending
void InstallBreakHandlers();  // SIGINT/TERM/HUP/QUIT -> RequestBreak (idempotent), and the break
                              // watch; a third signal before a safe point took the break ends the
                              // process at once (_exit 255)
void StartBreakWatch();       // the watch alone (idempotent; a forked child starts its own)
void WakeBreakWatch();        // any thread or signal handler: a time it watches has moved
void SetBreakGraceForTests(uint32_t ms);

// Run-time error numbers used by the toolkit.
inline constexpr uint16_t kRunErrDiskRead = 100;
inline constexpr uint16_t kRunErrDiskWrite = 101;
inline constexpr uint16_t kRunErrFileNotOpen = 103;
inline constexpr uint16_t kRunErrRangeCheck = 201;
inline constexpr uint16_t kRunErrHeapOverflow = 203;
inline constexpr uint16_t kRunErrInvalidPointer = 204;

}  // namespace plat
