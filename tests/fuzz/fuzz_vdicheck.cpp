// Fuzz target: the binding's checks of a driver file (platform/binding/vdicheck.h),
// which read untrusted bytes before the system's loader may see them. A
// mutated file hardly ever keeps its checksum, so the descriptor's checksum
// is made to fit the input first (as a packer would write it), and the
// structural checks get every input. Nothing is loaded or run.
#include <cstdint>
#include <cstring>
#include <vector>

#include "abi/vdi_abi.h"
#include "platform/binding/vdicheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  if (size >= vdi::kFileHeaderSize + sizeof(vdi::Descriptor)) {
    uint8_t* image = file.data() + vdi::kFileHeaderSize;
    const size_t imageSize = size - vdi::kFileHeaderSize;
    vdi::Descriptor d;
    std::memcpy(&d, image, sizeof d);
    d.checksum = vdi::FileChecksum(file.data(), image, imageSize);
    std::memcpy(image, &d, sizeof d);
  }
  plat::DriverCheck check;
  int loadError = 0;
  const bool ok = plat::CheckDriverFile(file.data(), file.size(), check, loadError);
  // A refusal always says why; a file taken has its entry function.
  if (ok == (check.reason[0] != 0) || (ok && check.entryAddress == 0)) __builtin_trap();
  return 0;
}
