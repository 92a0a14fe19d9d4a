// Kernel start-up and the exit procedure that takes part in every end.
#pragma once
#include <cstdint>
#include <string>

void KernelInit();        // once, before the application's own code
void KernelExitProc();    // registered by KernelInit; not called directly
std::string HexWord(uint16_t value);  // exactly four upper-case hex digits
