// Fuzz target: the checks of a WebAssembly driver module (the web build's
// drivers; platform/binding/vdicheck_wasm.cpp), which read the module's untrusted
// bytes before the page's module loader does. Nothing is loaded or run.
#include <cstdint>
#include <vector>

#include "platform/binding/vdicheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> module(data, data + size);  // exactly the input's bytes
  plat::DriverCheck check;
  const bool ok = plat::CheckWasmModule(module.data(), static_cast<uint32_t>(size), check);
  if (ok == (check.reason[0] != 0)) __builtin_trap();  // a refusal always says why
  return 0;
}
