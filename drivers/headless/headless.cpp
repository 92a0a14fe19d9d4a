// The headless video driver: the screen stays in memory, a snapshot writes
// it to a PNG file. One module serves every headless .VDI file; the display's
// parameters come from the image's descriptor.
#include <cstdint>

#include "abi/vdi_abi.h"
#include "drivers/framebuffer.h"
#include "drivers/snapshot.h"

namespace {
fb::Engine Screen;  // zero-initialised: in .bss, not in the module file
}

extern "C" __attribute__((visibility("default"))) int32_t ombrix_vdi_entry(uint8_t* image,
                                                                           uint16_t function,
                                                                           const intptr_t* args) {
  if (function == vdi::kSnapshot)
    return snap::WritePng(Screen, reinterpret_cast<const char*>(args[0]));
  return fb::Call(Screen, image, function, args);
}
