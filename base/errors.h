// Error codes with their German texts (code page 437), and StopProgram.
#pragma once
#include <cstdint>
#include <string_view>

namespace ombrix {

using ErrorCode = int16_t;

// The text of a code, exactly as stored; "Unbekannter Fehler." for a code
// without an entry of its own.
std::string_view ErrorMessage(ErrorCode code);

// Ends the program at once with code as its exit code. The exit procedures
// run first (the kernel's writes the report), newest first.
[[noreturn]] void StopProgram(ErrorCode code);

// The kernel's error register: 0 at start-up; failing INI lookups and the
// loaders leave their code here for the caller to take.
extern uint16_t KernelError;
void SetKernelError(uint16_t code);
uint16_t TakeKernelError();  // returns KernelError and clears it

// Where a start-up failure looked: the INI reader, the loaders and the menu
// manager record the file a failing lookup used, with the code it gave (the
// last failure wins). ErrorPath(code) is that file as an absolute host path
// when the last recorded failure gave code, else empty, so a stale path never
// goes with another error.
std::string_view ErrorPath(ErrorCode code);
void SetErrorPath(ErrorCode code, std::string_view dosPath);  // resolved as the file layer does
void SetErrorHostPath(ErrorCode code, std::string_view hostPath);  // as HostPath gave it

}  // namespace ombrix
