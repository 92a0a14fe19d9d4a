// The virtual memory manager: blocks of up to 65535 bytes placed in the heap,
// in EMS or in swap files; exactly one block is addressable at a time.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fixedtable.h"

using MemHandle = int16_t;  // 1..64, -1 for none

enum : uint8_t { VmHeapBlock = 0, VmDiskBlock = 1, VmEmsBlock = 2, VmFreeEntry = 3 };

struct VmBlock {
  uint8_t kind;
  void* address;
  char swapName[13];  // at most 12 characters
  uint16_t emsHandle;
  uint16_t size;
};

struct VmData {
  plat::FixedTable<VmBlock, 1, 64> Blocks;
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

void InitVirtualMemory();
void ReadMemoryConfig();
void SetSwapDir(std::string_view dir);
MemHandle VmAlloc(uint16_t size);
void* VmLock(MemHandle h);
void VmFree(MemHandle h);
void DoneVirtualMemory();
