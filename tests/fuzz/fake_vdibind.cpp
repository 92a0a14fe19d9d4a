// Driver binding for the fuzz targets. A mutated driver file must never be
// loaded as native code (a damaged shared object can break the dynamic
// loader itself), so this binding checks only the descriptor's signature,
// binding version, module bounds and display size (the real binding's checks of
// platform/binding/vdicheck.cpp have their own target, fuzz_vdicheck) and hands back an in-process
// driver that answers from the descriptor's fields and runs the mouse bracket through the image's
// callback slots.
#include <cstring>

#include "abi/vdi_abi.h"
#include "platform/binding/vdibind.h"
#include "platform/machine/intr.h"

namespace {

vdi::Descriptor DescriptorOf(const uint8_t* image) {
  vdi::Descriptor d;
  std::memcpy(&d, image, sizeof d);
  return d;
}

uint32_t Slot(const uint8_t* image, uint32_t at) {
  return static_cast<uint32_t>(image[at] | (image[at + 1] << 8) | (image[at + 2] << 16) |
                               (static_cast<uint32_t>(image[at + 3]) << 24));
}

int32_t FakeEntry(uint8_t* image, uint16_t function, const intptr_t* args) {
  const vdi::Descriptor d = DescriptorOf(image);
  const auto* state = reinterpret_cast<const vdi::DriverState*>(image + vdi::kDriverStateOffset);
  switch (function) {
    case vdi::kMaxX:
    case vdi::kViewMaxX:
      return static_cast<int16_t>(d.maxX);
    case vdi::kMaxY:
    case vdi::kViewMaxY:
      return static_cast<int16_t>(d.maxY);
    case vdi::kMaxColor:
      return static_cast<int16_t>(d.maxColor);
    case vdi::kCharWidth:
      return static_cast<int16_t>(d.charWidth);
    case vdi::kCharHeight:
      // A loaded font sets the cell height, as the real drivers do.
      return state->fontImage ? state->fontImage[1] : static_cast<int16_t>(d.charHeight);
    case vdi::kCaps:
      return d.caps;
    case vdi::kGetViewport: {
      const int16_t v[4] = {0, 0, static_cast<int16_t>(d.maxX), static_cast<int16_t>(d.maxY)};
      std::memcpy(reinterpret_cast<int16_t*>(args[0]), v, sizeof v);
      return 0;
    }
    case vdi::kClear:
    case vdi::kBar:
    case vdi::kText:
    case vdi::kLine:
      // The driver brackets its own drawing with the two callbacks.
      plat::CallFar(Slot(image, vdi::kHideMouseSlot));
      plat::CallFar(Slot(image, vdi::kShowMouseSlot));
      return 0;
    default:
      return 0;
  }
}

}  // namespace

namespace plat {

vdi::EntryFn BindVideoDriver(const uint8_t*, uint8_t* image, uint32_t size, const char** reason) {
  if (size < vdi::kImageHeaderSize) {
    if (reason) *reason = "image shorter than its header";
    return nullptr;
  }
  const vdi::Descriptor d = DescriptorOf(image);
  const bool ok = std::memcmp(d.signature, vdi::kSignature, sizeof d.signature) == 0 &&
                  d.bindVersion == vdi::kBindVersion && d.moduleOffset <= size &&
                  d.moduleSize <= size - d.moduleOffset &&
                  // The display the real binding accepts: this driver answers from these fields.
                  d.maxX >= vdi::kScreenMinMax && d.maxX <= vdi::kScreenMaxX &&
                  d.maxY >= vdi::kScreenMinMax && d.maxY <= vdi::kScreenMaxY;
  if (!ok) {
    if (reason) *reason = "damaged descriptor";
    return nullptr;
  }
  return FakeEntry;
}

void UnbindVideoDriver(uint8_t*) {}

}  // namespace plat
