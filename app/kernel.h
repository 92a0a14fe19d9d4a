// Kernel start-up and the exit procedure that takes part in every end.
//
// KernelInit is the first call of an application's main, before any other
// toolkit call. It is not run from a static initialiser: the order of those
// across files is unspecified, and the platform and the kernel's tables must
// be in place first. A second call does nothing, so a toolkit start-up such
// as the application open may call it again as a safety net.
#pragma once
#include <cstdint>
#include <string>

namespace ombrix {

void KernelInit();                    // once, before the application's own code
void KernelExitProc();                // registered by KernelInit; not called directly
std::string HexWord(uint16_t value);  // exactly four upper-case hex digits

}  // namespace ombrix
