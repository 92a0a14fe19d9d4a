// The virtual memory manager. Blocks live in the heap arena, in four pages of
// the EMS driver or in a swap file of their own; VmAlloc decides once, when a
// block is made, and only one block is addressable at a time.
//
// The manager also hooks the exit chain while it is set up, so that a program
// that ends through StopProgram, a run-time error or a break removes its swap
// files and gives back its EMS pages as a normal DoneVirtualMemory would.
//
// Swap files are made exclusively (never an existing file) in the SwapDir
// held open, and stay open and locked while their block lives: a block is
// read and written with one positioned call each, and no path is looked up
// on the way. Freeing a block deletes its file by name in the folder it was
// made in. Files that no running program holds any more (left by a killed
// one) are removed when a program takes the folder as its SwapDir.
#include "mem/vm.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/errors.h"
#include "config/ini.h"
#include "platform/dos/files.h"
#include "platform/dos/heldfile.h"
#include "platform/machine/intr.h"
#include "platform/runtime/env.h"
#include "platform/runtime/exitchain.h"
#include "platform/runtime/heap.h"

namespace ombrix {

VmData Vm = {{}, "\\", 262144, 262144, 4, false, -1, nullptr, false};

namespace {

constexpr uint16_t kEmsBlockPages = 4;
constexpr char kEmsDeviceName[8] = {'E', 'M', 'M', 'X', 'X', 'X', 'X', '0'};
constexpr uint16_t kSwapNumbers = 9999;  // swap file numbers 0..9998
constexpr const char* kErrorSwapName = "VMPerror.swp";

// The exit procedure that was registered before ours; ours is in the chain
// while InChain is set.
plat::ExitProcFn PrevExitProc = nullptr;
bool InChain = false;

uint32_t RandSeed = 0;

// SwapDir held open, and the open swap file of each disk block.
plat::Folder SwapFolder;
plat::HeldFile SwapFile[kVmBlocks + 1];
// Whether a disk block's file holds anything yet: a block that was never
// written back has undefined contents, so its first lock reads nothing.
bool SwapWritten[kVmBlocks + 1];

// Host quantities beyond 2 GB read as the largest signed 32-bit value, as a
// DOS free-space query caps them, so that the placement tests never wrap.
int32_t Clamp32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

void Randomize() {
  // The time of day in nanoseconds: blocks made in quick succession still
  // start from different numbers.
  auto now = std::chrono::system_clock::now().time_since_epoch();
  uint64_t ns =
      static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  ns %= 86400ull * 1000000000ull;
  RandSeed = static_cast<uint32_t>(ns ^ (ns >> 32));
}

uint16_t Random(uint16_t range) {
  RandSeed = RandSeed * 134775813u + 1u;
  return static_cast<uint16_t>((static_cast<uint64_t>(RandSeed) * range) >> 32);
}

// The names this program gives its swap files, in its own spelling:
// "VMP" + 0..9998 without leading zeros + ".SWP", and "VMPerror.swp".
bool IsSwapFileName(std::string_view name) {
  if (name == kErrorSwapName) return true;
  if (name.size() < 8 || name.size() > 11 || name.substr(0, 3) != "VMP" ||
      name.substr(name.size() - 4) != ".SWP")
    return false;
  const std::string_view digits = name.substr(3, name.size() - 7);
  if (digits.size() > 1 && digits[0] == '0') return false;
  unsigned n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n < kSwapNumbers;
}

// Makes a new swap file under a free name: up to ten random numbers, then
// "VMPerror.swp". A name counts as taken when a file of it exists in any
// case (looked up in the held folder, no path resolved); the file itself is
// made exclusively, so a file that appears in between is never opened
// either. Failed when none could be made, NoFreeName when that was because
// every name tried was taken.
enum class SwapCreate { Made, Failed, NoFreeName };
SwapCreate CreateSwapFile(plat::HeldFile& f) {
  Randomize();
  char name[13];
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::snprintf(name, sizeof name, "VMP%u.SWP", static_cast<unsigned>(Random(kSwapNumbers)));
    if (plat::HeldNameTaken(SwapFolder, name)) continue;
    plat::DosError e = plat::HeldCreate(SwapFolder, name, f);
    if (e == plat::kDosOk) return SwapCreate::Made;
    if (e != plat::kDosFileExists) return SwapCreate::Failed;
  }
  switch (plat::HeldCreate(SwapFolder, kErrorSwapName, f)) {
    case plat::kDosOk:
      return SwapCreate::Made;
    case plat::kDosFileExists:
      return SwapCreate::NoFreeName;
    default:
      return SwapCreate::Failed;
  }
}

// Makes the swap file of a new disk block and records its name.
bool TakeSwapFile(int entry) {
  plat::HeldFile& f = SwapFile[entry];
  SwapCreate made = CreateSwapFile(f);
  // The folder may have been made anew under its name since it was opened.
  if (made != SwapCreate::Made && plat::FolderOpen(Vm.SwapDir, SwapFolder) == plat::kDosOk)
    made = CreateSwapFile(f);
  if (made == SwapCreate::NoFreeName) {
    // The caller stops for want of heap; this says where the cause lies.
    std::fprintf(stderr,
                 "ombrix: the swap folder %s has no free swap file name (VMP0.SWP to "
                 "VMP9998.SWP and VMPerror.swp are taken); remove the files there that no "
                 "program uses, or set SwapDir in [PATHS] to another folder\n",
                 Vm.SwapDir.c_str());
  }
  if (made != SwapCreate::Made) return false;
  // Our names have at most 12 characters; f.name is zero-filled behind its name.
  char(&name)[13] = Vm.Blocks[entry].swapName;
  static_assert(sizeof f.name >= sizeof name);
  std::memcpy(name, f.name, sizeof name - 1);
  name[sizeof name - 1] = '\0';
  return true;
}

// The free disk space is asked once for a burst of allocations (a window
// saves all its strips at once): a "yes" younger than kDiskFreeReuseNs is
// taken again, less what the disk blocks made since then hold. A "no" is
// always asked afresh, so space freed meanwhile is seen at once.
constexpr int64_t kDiskFreeReuseNs = 100 * 1000000;
struct DiskFreeAnswer {
  bool known = false;
  int64_t free = 0;  // bytes, less the disk blocks made since
  std::chrono::steady_clock::time_point at;
};
DiskFreeAnswer DiskAnswer;

bool DiskHasRoom(uint16_t size) {
  const auto now = std::chrono::steady_clock::now();
  const bool fresh =
      DiskAnswer.known && now - DiskAnswer.at < std::chrono::nanoseconds(kDiskFreeReuseNs);
  if (fresh && Clamp32(DiskAnswer.free) - static_cast<int32_t>(size) > Vm.DiskMin) {
    DiskAnswer.free -= size;
    return true;
  }
  DiskAnswer.free = plat::DiskFree();
  DiskAnswer.at = now;
  DiskAnswer.known = true;
  if (Clamp32(DiskAnswer.free) - static_cast<int32_t>(size) <= Vm.DiskMin) return false;
  DiskAnswer.free -= size;
  return true;
}

bool EmsCall(plat::Regs& r) {
  plat::Intr(plat::kIntEms, r);
  return r.ah() == 0;
}

int32_t EmsFreePages() {
  plat::Regs r;
  r.set_ah(0x42);
  return EmsCall(r) ? r.bx : 0;
}

void EmsRelease(uint16_t handle) {
  plat::Regs r;
  r.set_ah(0x45);
  r.dx = handle;
  EmsCall(r);  // the status is of no use here
}

bool DetectEms() {
  plat::FarToken vec = plat::GetIntVec(plat::kIntEms);
  const uint8_t* name = plat::SegPtr(plat::TokenSeg(vec), 10);
  return name != nullptr && std::memcmp(name, kEmsDeviceName, sizeof kEmsDeviceName) == 0;
}

int FirstFreeEntry() {
  for (int i = 1; i <= kVmBlocks; ++i)
    if (Vm.Blocks[i].kind == VmFreeEntry) return i;
  return -1;
}

void ClearEntry(VmBlock& b) {
  b.kind = VmFreeEntry;
  b.address = nullptr;
  b.swapName[0] = '\0';
  b.emsHandle = 0;
}

// Gives up the address of the locked block; a disk block goes back to its file.
void Unlock(MemHandle h) {
  VmBlock& b = Vm.Blocks[h];
  if (b.kind == VmDiskBlock && Vm.DiskBuffer != nullptr) {
    uint32_t written = 0;
    plat::DosError err = plat::FileWriteAt(SwapFile[h].file, 0, Vm.DiskBuffer, b.size, written);
    SwapWritten[h] = true;
    // Never lose the contents silently: the program stops with its report.
    if (err != plat::kDosOk || written < b.size) StopProgram(42);
    plat::HeapRelease(Vm.DiskBuffer);
    Vm.DiskBuffer = nullptr;
  }
  Vm.Locked = -1;
}

void* LockEms(MemHandle h, const VmBlock& b) {
  plat::Regs r;
  r.set_ah(0x41);
  if (!EmsCall(r)) return nullptr;
  uint16_t frameSeg = r.bx;
  for (uint16_t page = 0; page < kEmsBlockPages; ++page) {
    plat::Regs m;
    m.set_ah(0x44);
    m.set_al(static_cast<uint8_t>(page));
    m.bx = page;
    m.dx = b.emsHandle;
    if (!EmsCall(m)) {
      Vm.Locked = -1;
      return nullptr;
    }
  }
  Vm.Locked = h;
  return plat::SegPtr(frameSeg, 0);
}

void* LockDisk(MemHandle h, const VmBlock& b) {
  if (Vm.Locked == h) return Vm.DiskBuffer;
  if (b.size == 0 || b.size >= plat::HeapMaxAvail()) return nullptr;
  // A file deleted behind the program's back is as good as one not found.
  if (!plat::HeldLinked(SwapFile[h])) return nullptr;
  void* buffer = plat::HeapTryReserve(b.size);
  if (buffer == nullptr) return nullptr;
  uint32_t got = 0;  // a file shorter than the block leaves the rest undefined
  plat::DosError err = plat::kDosOk;
  if (SwapWritten[h]) err = plat::FileReadAt(SwapFile[h].file, 0, buffer, b.size, got);
  Vm.DiskBuffer = buffer;
  Vm.Locked = h;
  if (err != plat::kDosOk) plat::RunError(plat::kRunErrDiskRead);
  return buffer;
}

// Deletes the swap files and gives back the EMS pages of all entries; never
// stops the program, so it is safe inside the exit chain.
void ReleaseDeviceBlocks() {
  for (int i = 1; i <= kVmBlocks; ++i) {
    VmBlock& b = Vm.Blocks[i];
    if (b.kind == VmDiskBlock) {
      plat::HeldRemove(SwapFile[i]);
      ClearEntry(b);
    } else if (b.kind == VmEmsBlock) {
      EmsRelease(b.emsHandle);
      ClearEntry(b);
    }
  }
}

// Runs at every end of the program; after DoneVirtualMemory there is nothing
// left for it to do.
void VmExitProc() {
  InChain = false;
  ReleaseDeviceBlocks();
  plat::FolderClose(SwapFolder);
  Vm.Locked = -1;
  Vm.DiskBuffer = nullptr;
  Vm.SetUp = false;
  plat::SetExitProc(PrevExitProc);
}

void HookExitChain() {
  if (InChain && plat::GetExitProc() != nullptr) return;
  PrevExitProc = plat::GetExitProc();
  plat::SetExitProc(VmExitProc);
  InChain = true;
}

void UnhookExitChain() {
  // Only the newest procedure can leave the chain; otherwise ours stays in it
  // and finds nothing to do.
  if (InChain && plat::GetExitProc() == VmExitProc) {
    plat::SetExitProc(PrevExitProc);
    InChain = false;
  }
}

}  // namespace

void InitVirtualMemory() {
  if (Vm.SetUp) return;
  Vm.SetUp = true;
  Vm.Locked = -1;
  Vm.DiskBuffer = nullptr;

  std::string dir = plat::GetEnv("TEMP");
  if (!dir.empty() && !plat::FolderCanCreate(dir, "varnhold.swp")) dir.clear();
  if (dir.empty()) dir = plat::CurrentDir();
  SetSwapDir(dir);

  for (VmBlock& b : Vm.Blocks) {
    ClearEntry(b);
    b.size = 0;
  }
  Vm.EmsPresent = DetectEms();
  HookExitChain();
}

void SetSwapDir(std::string_view dir) {
  Vm.SwapDir = dir;
  if (!plat::FolderCanCreate(Vm.SwapDir, "test.swp")) {
    const std::string current = plat::CurrentDir();
    if (Vm.SwapDir != current)
      std::fprintf(stderr,
                   "ombrix: the swap folder %s is missing or cannot take files; swap files go "
                   "to the current folder %s instead (set SwapDir in [PATHS] to a writable "
                   "folder)\n",
                   Vm.SwapDir.c_str(), current.c_str());
    Vm.SwapDir = current;
  }
  // Blocks made before keep their files; new ones go to the new folder.
  if (plat::FolderOpen(Vm.SwapDir, SwapFolder) == plat::kDosOk)
    plat::RemoveUnheld(SwapFolder, IsSwapFileName);
}

void ReadMemoryConfig() {
  std::string dir;
  if (IniGetString("PATHS", "SwapDir", dir)) SetSwapDir(dir);
  int32_t v = 0;
  if (IniGetNumber("memory", "HeapMin", v)) Vm.HeapMin = v;
  if (IniGetNumber("memory", "DiskMin", v)) Vm.DiskMin = v;
  // A 16-bit field takes the number's low word (a deliberate wrap, as a word store would).
  if (IniGetNumber("memory", "EMSPagesMin", v))
    Vm.EMSPagesMin = static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
}

MemHandle VmAlloc(uint16_t size) {
  const int entry = FirstFreeEntry();

  if (Clamp32(plat::HeapMaxAvail()) - static_cast<int32_t>(size) > Vm.HeapMin) {
    if (entry < 0) return -1;
    VmBlock& b = Vm.Blocks[entry];
    b.address = plat::HeapReserve(size);  // fails only with a negative HeapMin: run-time error
    b.kind = VmHeapBlock;
    b.size = size;
    return static_cast<MemHandle>(entry);
  }

  if (Vm.EmsPresent && EmsFreePages() > static_cast<int32_t>(Vm.EMSPagesMin) + 3) {
    if (entry < 0) return -1;
    plat::Regs r;
    r.set_ah(0x43);
    r.bx = kEmsBlockPages;
    if (!EmsCall(r)) return -1;
    VmBlock& b = Vm.Blocks[entry];
    b.kind = VmEmsBlock;
    b.emsHandle = r.dx;
    b.size = size;
    return static_cast<MemHandle>(entry);
  }

  if (DiskHasRoom(size)) {
    if (entry < 0) return -1;
    // No file of our own to be had: the entry stays free.
    if (!TakeSwapFile(entry)) return -1;
    VmBlock& b = Vm.Blocks[entry];
    b.kind = VmDiskBlock;
    SwapWritten[entry] = false;
    b.size = size;
    return static_cast<MemHandle>(entry);
  }
  return -1;
}

void* VmLock(MemHandle h) {
  if (Vm.Locked != -1 && Vm.Locked != h) Unlock(Vm.Locked);
  if (h == -1) return nullptr;
  const VmBlock& b = Vm.Blocks[h];
  switch (b.kind) {
    case VmHeapBlock:
      Vm.Locked = h;
      return b.address;
    case VmEmsBlock:
      return LockEms(h, b);
    case VmDiskBlock:
      return LockDisk(h, b);
    default:
      return nullptr;
  }
}

void VmFree(MemHandle h) {
  if (h == -1) return;
  VmBlock& b = Vm.Blocks[h];
  if (b.kind == VmFreeEntry) return;
  if (h == Vm.Locked) {
    if (b.kind == VmDiskBlock) {
      if (Vm.DiskBuffer == nullptr) StopProgram(44);
      plat::HeapRelease(Vm.DiskBuffer);
      Vm.DiskBuffer = nullptr;
    }
    Vm.Locked = -1;
  }
  switch (b.kind) {
    case VmHeapBlock:
      plat::HeapRelease(b.address);
      break;
    case VmEmsBlock:
      EmsRelease(b.emsHandle);
      break;
    case VmDiskBlock: {
      // Deleted by name in the folder it was made in. A file deleted behind
      // the program's back is an error, as if deleting it failed, and the
      // name, perhaps someone else's file now, is left alone.
      ClearEntry(b);
      plat::HeldFile& f = SwapFile[h];
      if (!plat::HeldLinked(f)) {
        plat::HeldClose(f);
        plat::RunError(plat::kDosFileNotFound);
      }
      plat::DosError err = plat::HeldRemove(f);
      if (err != plat::kDosOk) plat::RunError(err);
      return;
    }
    default:
      break;
  }
  ClearEntry(b);
}

void DoneVirtualMemory() {
  if (!Vm.SetUp) return;
  Vm.SetUp = false;
  for (int i = 1; i <= kVmBlocks; ++i) {
    VmBlock& b = Vm.Blocks[i];
    if (b.kind == VmDiskBlock) {
      if (Vm.Locked == i) {
        plat::HeapRelease(Vm.DiskBuffer);
        Vm.DiskBuffer = nullptr;
      }
      ClearEntry(b);
      plat::DosError err = plat::HeldRemove(SwapFile[i]);
      if (err != plat::kDosOk) plat::RunError(err);
    } else if (b.kind == VmEmsBlock) {
      EmsRelease(b.emsHandle);
      ClearEntry(b);
    }
  }
  plat::FolderClose(SwapFolder);
  Vm.Locked = -1;
  UnhookExitChain();
}

}  // namespace ombrix
