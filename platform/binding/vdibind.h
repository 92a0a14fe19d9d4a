// Binding of a video driver image: finds the native module that the image's
// descriptor names, loads it from memory (an anonymous memory file and
// dlopen: nothing is written to disk) and returns its one entry function,
// after handing it the platform's host services. Only the bytes of the image
// are ever loaded.
#pragma once
#include <cstdint>

#include "abi/vdi_abi.h"

namespace plat {

// header: the file's 256-byte header as read; image: the driver image (the
// rest of the .VDI file, as read: before the slots and DriverState are
// filled), size its length. nullptr with a reason for a file that
// CheckDriverImage (vdicheck.h) refuses or a module that does not load.
// Damage anywhere in the file is caught before the system's loader reads the
// module; an intact module is code and runs as such, with the program's
// rights: its constructors run as it loads, whoever made it. Each bind loads
// the image's own module, also where an earlier module with the same bytes or
// the same memory-file name is still loaded.
vdi::EntryFn BindVideoDriver(const uint8_t* header, uint8_t* image, uint32_t size,
                             const char** reason = nullptr);
// Unloads the module bound for this image (after VdiDone).
void UnbindVideoDriver(uint8_t* image);

}  // namespace plat
