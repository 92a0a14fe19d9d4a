// Helpers of the memory tests: the platform's devices set up with a given heap
// and EMS size, EMS queries, swap file listings and child processes whose
// standard output and error are captured.
#pragma once
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mem/vm.h"
#include "platform/machine/intr.h"
#include "platform/runtime/heap.h"
#include "tests/support/test_support.h"

using namespace ombrix;

namespace mtest {

namespace fs = std::filesystem;

// Where a test wants a block placed.
enum class Medium { Heap, Ems, Disk };

inline const char* MediumName(Medium m) {
  switch (m) {
    case Medium::Heap:
      return "heap";
    case Medium::Ems:
      return "EMS";
    default:
      return "disk";
  }
}

inline uint8_t KindOf(Medium m) {
  switch (m) {
    case Medium::Heap:
      return VmHeapBlock;
    case Medium::Ems:
      return VmEmsBlock;
    default:
      return VmDiskBlock;
  }
}

// Makes the placement rules choose one medium for every block.
inline void Steer(Medium m) {
  Vm.HeapMin = m == Medium::Heap ? 0 : INT32_MAX;
  Vm.EMSPagesMin = m == Medium::Ems ? 0 : INT16_MAX;
  Vm.DiskMin = m == Medium::Disk ? INT32_MIN : INT32_MAX;
}

// Heap arena and EMS driver as a program with these settings would find them.
inline void SetUpPlatform(int emsPages, uint32_t heapSize) {
  setenv("OMBRIX_EMS", std::to_string(emsPages).c_str(), 1);
  setenv("OMBRIX_HEAP", std::to_string(heapSize).c_str(), 1);
  plat::PlatformResetForTests();
  plat::PlatformInit();
  plat::HeapInit(heapSize);
}

struct EmsPages {
  int free = -1;
  int total = -1;
};
inline EmsPages EmsQuery() {
  plat::Regs r;
  r.set_ah(0x42);
  plat::Intr(plat::kIntEms, r);
  if (r.ah() != 0) return {};
  return {r.bx, r.dx};
}

// Takes pages straight from the EMS driver (not through the manager).
inline uint16_t EmsTake(uint16_t pages) {
  plat::Regs r;
  r.set_ah(0x43);
  r.bx = pages;
  plat::Intr(plat::kIntEms, r);
  return r.ah() == 0 ? r.dx : 0;
}

inline bool IsSwapName(const std::string& name) {
  if (name.size() < 8) return false;
  std::string up;
  for (char c : name) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return up.rfind("VMP", 0) == 0 && up.size() >= 4 && up.substr(up.size() - 4) == ".SWP";
}

// Names of the swap files (VMP*.SWP in any case) in a folder.
inline std::vector<std::string> SwapFiles(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (IsSwapName(e.path().filename().string())) names.push_back(e.path().filename().string());
  return names;
}

// Children of the memory tests report on standard error too.
template <typename Fn>
testsupport::ChildResult RunChild(Fn&& body) {
  return testsupport::RunChild(body, {.withStderr = true});
}

}  // namespace mtest
