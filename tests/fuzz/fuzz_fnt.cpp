// Fuzz target: the .FNT header checks and LoadFont. A loaded font replaces
// the previous one while no driver is loaded, so the heap does not fill up.
// Files of 64 KB or more are a deliberate run-time error and are skipped.
#include <cstdlib>
#include <cstring>

#include "abi/vdi_abi.h"
#include "config/ini.h"
#include "fuzz_common.h"
#include "gfx/loader.h"
#include "platform/machine/intr.h"
#include "platform/runtime/heap.h"

using namespace ombrix;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  plat::PlatformInit();
  GraphicsKernelInit();
  fuzz::MakeDir();
  fuzz::Write("FUZZ.INI", "[Paths]\nFontDir=" + fuzz::Dir() + "/\n[Hardware]\nFont=FUZZ\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 65536) return 0;
  fuzz::Write("FUZZ.FNT", data, size);
  if (LoadFont()) {
    // The image is the file after its header, and it holds every glyph it promises.
    if (std::memcmp(FontImage, data + 256, size - 256) != 0) std::abort();
    vdi::FontHeader h;
    std::memcpy(&h, FontImage, sizeof h);
    if (size - 256 < sizeof h + static_cast<std::size_t>(h.count) * h.height) std::abort();
  }
  TakeKernelError();
  return 0;
}
