// Fuzz target: the .VDI header checks and LoadVideoDriver, with CloseGraphics
// after every run. The binding is the in-process stand-in of
// fake_vdibind.cpp, so no input is ever run as native code. Files of 64 KB
// or more are a deliberate run-time error and are skipped.
#include <cstdlib>

#include "config/ini.h"
#include "fuzz_common.h"
#include "gfx/draw.h"
#include "gfx/loader.h"
#include "input/mouse.h"
#include "platform/machine/intr.h"
#include "platform/runtime/heap.h"

using namespace ombrix;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  plat::PlatformInit();
  MouseKernelInit();
  GraphicsKernelInit();
  fuzz::MakeDir();
  fuzz::Write("FUZZ.INI", "[paths]\nVDIDir=" + fuzz::Dir() +
                              "\n[hardware]\nvideo=FUZZ\nkeyboard=extended\n[colors]\nDlgFrame=3\n"
                              "ScrnBkGnd=256\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 65536) return 0;
  fuzz::Write("FUZZ.VDI", data, size);
  const uint32_t freeBefore = plat::HeapMemAvail();
  if (LoadVideoDriver()) {
    SetViewport(0, 0, 639, 479);
    ClearViewport();
    DrawFrame(-5, -5, 700, 500, ColorScheme[DlgFrame]);
    WriteAt("Fuzz", 1, 1, 15);
  }
  CloseGraphics();
  // Every path gives the image block back.
  if (plat::HeapMemAvail() != freeBefore) std::abort();
  TakeKernelError();
  return 0;
}
