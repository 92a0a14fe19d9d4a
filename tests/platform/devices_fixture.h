// Shared helpers of the device tests: a fresh platform on the virtual clock,
// short calls of the BIOS services and the mouse driver, and a mouse user
// routine that records its calls.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/hostinput.h"
#include "platform/machine/intr.h"
#include "platform/session/script.h"

namespace devtest {

// All devices back to start with these settings (others unset).
inline void ResetPlatform(const char* mouse = "1", const char* ems = nullptr) {
  setenv("OMBRIX_CLOCK", "virtual", 1);
  setenv("OMBRIX_MOUSE", mouse, 1);
  if (ems)
    setenv("OMBRIX_EMS", ems, 1);
  else
    unsetenv("OMBRIX_EMS");
  unsetenv("OMBRIX_SCRIPT");
  unsetenv("OMBRIX_SCRIPT_TIMEOUT");
  plat::PlatformResetForTests();
}

inline plat::Regs Kbd(uint8_t service) {
  plat::Regs r;
  r.set_ah(service);
  plat::Intr(plat::kIntKeyboard, r);
  return r;
}

// A call of the mouse driver (int 33h) with function ax.
inline plat::Regs Mouse(uint16_t ax, uint16_t cx = 0, plat::FarToken token = 0) {
  plat::Regs r;
  r.ax = ax;
  r.cx = cx;
  r.es = plat::TokenSeg(token);
  r.dx = plat::TokenOfs(token);
  plat::Intr(plat::kIntMouse, r);
  return r;
}

// What the mouse driver handed to the user routine Routine.
struct Call {
  uint16_t ax, bx, si, di;
};
inline std::vector<Call> gCalls;
inline void Routine(plat::Regs& r) { gCalls.push_back({r.ax, r.bx, r.si, r.di}); }

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlatform(); }
  void TearDown() override { ResetPlatform(); }
};

}  // namespace devtest
