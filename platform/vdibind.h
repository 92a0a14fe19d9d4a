// Binding of a video driver image: finds the native module that the image's
// descriptor names, loads it from memory (an anonymous memory file and
// dlopen: nothing is written to disk) and returns its one entry function,
// after handing it the platform's host services. Only the bytes of the image
// are ever loaded.
#pragma once
#include <cstdint>

#include "abi/vdi_abi.h"

namespace plat {

// image: the driver image (the .VDI file without its 256-byte header), size
// its length. nullptr with a reason for an image that CheckDriverImage
// (vdicheck.h) refuses or a module that does not load. Damage is caught
// before the system's loader reads the module; an intact module is code and
// runs as such. Each bind loads the image's own module, also where an earlier
// module with the same bytes or the same memory-file name is still loaded.
vdi::EntryFn BindVideoDriver(uint8_t* image, uint32_t size, const char** reason = nullptr);
// Unloads the module bound for this image (after VdiDone).
void UnbindVideoDriver(uint8_t* image);

}  // namespace plat
