// A driver module that the system never unloads (linked with -z nodelete),
// for the binding's tests: every function answers 0x7E57, so a test sees
// whose code a bind handed back.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t ombrix_vdi_entry(uint8_t*, uint16_t,
                                                                           const intptr_t*) {
  return 0x7E57;
}
