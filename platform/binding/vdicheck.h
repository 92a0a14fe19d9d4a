// Checks of a driver file before anything of it is loaded, shared by the
// platform's binding and by `vdipack --check`. A driver module is code: it
// runs with the program's rights, and these checks find damage, not where a
// file comes from (an intact module that exports the entry runs, its
// constructors first). A damaged one must be caught before the system's
// loader reads it (a loader that meets a broken dynamic section may crash the
// process): the descriptor is checked against the image's bounds and the
// display limits of vdi_abi.h, every byte of the file (header and image)
// against the descriptor's checksum, and the module's ELF structure as far as
// the loader reads it before any of the module's code runs (program headers,
// notes, the dynamic section and the tables it names, the relocations and
// version records) against the module's own bytes and memory.
//
// A web build's drivers are WebAssembly modules instead (vdicheck_wasm.cpp).
//
// The checks read the bytes only (no alignment needed) and never run them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

inline constexpr std::size_t kCheckReasonSize = 160;

struct DriverCheck {
  char reason[kCheckReasonSize] = {};  // why the image is refused; empty when it is not
  uint64_t entryAddress = 0;           // the entry function's address in the module's memory
};

// The kind of module a driver image carries: a 64-bit shared object for a
// program on the host, a WebAssembly module for a program in a web page.
enum class ModuleFormat : uint8_t { Elf, Wasm };
#ifdef __EMSCRIPTEN__
inline constexpr ModuleFormat kHostModuleFormat = ModuleFormat::Wasm;
#else
inline constexpr ModuleFormat kHostModuleFormat = ModuleFormat::Elf;
#endif
// The format whose magic bytes the module starts with (the host's when neither).
ModuleFormat ModuleFormatOf(const uint8_t* module, uint32_t size);

// true when the image (the .VDI file after its 256-byte header, which header
// holds) may be bound by a program whose modules are of the given format;
// false with out.reason set. The image is checked as the file holds it,
// before the loader fills the slots and DriverState.
bool CheckDriverImage(const uint8_t* header, const uint8_t* image, uint32_t size, DriverCheck& out,
                      ModuleFormat format = kHostModuleFormat);
// Sets out.reason from a printf format and returns false: the module checks
// way of saying no.
bool RefuseDriver(DriverCheck& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The checks of a WebAssembly module alone (vdicheck_wasm.cpp).
bool CheckWasmModule(const uint8_t* bytes, uint32_t size, DriverCheck& out);

// A whole .VDI file as the driver loader reads it: smaller than 64 KB, the
// magic words and an accepted version, then CheckDriverImage of the rest.
// loadError: what the driver loader makes of the file: 0 when it is taken,
// 11 (no valid driver) or 12 (right magic words, version not accepted), or
// -1 for a file of 64 KB or more, which stops the program with a run-time
// error.
bool CheckDriverFile(const uint8_t* file, std::size_t size, DriverCheck& out, int& loadError,
                     ModuleFormat format = kHostModuleFormat);

}  // namespace plat
