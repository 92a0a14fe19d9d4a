// Shared helpers of the device tests: a fresh platform on the virtual clock
// and short calls of the BIOS services.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>

#include "platform/clock.h"
#include "platform/hostinput.h"
#include "platform/intr.h"
#include "platform/script.h"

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

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlatform(); }
  void TearDown() override { ResetPlatform(); }
};

}  // namespace devtest
