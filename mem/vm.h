// The virtual memory manager: blocks of up to 65535 bytes placed in the heap,
// in EMS or in swap files; exactly one block is addressable at a time.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/fixedtable.h"

namespace ombrix {

using MemHandle = int16_t;  // 1..64, -1 for none

enum : uint8_t { VmHeapBlock = 0, VmDiskBlock = 1, VmEmsBlock = 2, VmFreeEntry = 3 };

inline constexpr int kVmBlocks = 64;  // handles 1..64

struct VmBlock {
  uint8_t kind;
  void* address;
  char swapName[13];  // at most 12 characters
  uint16_t emsHandle;
  uint16_t size;
};

struct VmData {
  plat::FixedTable<VmBlock, 1, kVmBlocks> Blocks;
  std::string SwapDir;  // host path kept whole
  int32_t HeapMin;
  int32_t DiskMin;
  int16_t EMSPagesMin;
  bool EmsPresent;
  MemHandle Locked;
  void* DiskBuffer;
  bool SetUp;
};
extern VmData Vm;

// Once per set-up: swap dir from TEMP, all entries free, EMS detection. Also
// hooks a cleanup into the exit chain, so that a stop removes swap files and EMS pages too.
void InitVirtualMemory();
void ReadMemoryConfig();  // "PATHS"/"SwapDir" and the "memory" limits from the INI file
// Tests the folder with a file of its own (falling back to the current dir),
// then removes the swap files there that no running program holds.
void SetSwapDir(std::string_view dir);
MemHandle VmAlloc(uint16_t size);  // heap, else EMS, else disk, by the limits; -1 if none
void* VmLock(MemHandle h);         // the address until the next VmLock or VmFree; nil on failure
// A locked disk block goes without being written back; a disk block's swap
// file is deleted.
void VmFree(MemHandle h);
void DoneVirtualMemory();  // removes swap files and EMS pages; heap blocks stay

}  // namespace ombrix
