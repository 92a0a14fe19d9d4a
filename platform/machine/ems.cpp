// The expanded-memory driver (interrupt 67h): functions 41h to 45h over a
// pool of 16 KB logical pages (OMBRIX_EMS, default 128; 0 installs none) and
// a page frame of four physical pages, published as one contiguous 64 KB area.
//
// Mapping a logical page copies it into its frame page, and the frame page's
// bytes go back to the pool when the frame page is remapped or unmapped, or
// before another frame page shows the same logical page. A 16 KB copy costs
// less than a tenth of remapping the frame page with mmap, and the window
// stack moves every strip of a window through the frame twice. A frame page
// keeps its copy after its handle is released, so a block allocated again on
// the same pages maps without copying.
//
// One logical page shown in two frame pages at once must be one memory, as
// on real hardware: the pool is a memory file, and both frame pages then map
// its page (MAP_SHARED) until they are remapped. Where that is not possible
// (no memory files, a host page larger than 16 KB) the pool is plain memory
// and two frame pages showing one logical page are separate copies.
//
// The driver's segment starts with a device header whose name, at offset 10,
// is "EMMXXXX0": that is how a program detects the driver.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/machine/devices.h"
#include "platform/machine/intr.h"

namespace plat {

namespace {

constexpr uint16_t kDriverSeg = 0x0D40;
constexpr FarToken kEmsToken = MakeToken(kDriverSeg, 0x0140);
constexpr FarToken kNoDriverToken = MakeToken(0xF000, 0xFF55);  // an interrupt nobody serves
constexpr uint16_t kFrameSeg = 0xD000;
constexpr uint32_t kPage = 16384;
constexpr int kFramePages = 4;
constexpr uint32_t kFrameSize = kFramePages * kPage;
constexpr int kHandles = 255;  // handle 0 belongs to the operating system
constexpr int32_t kNoPage = -1;
constexpr int32_t kUnknown = -2;  // a frame page after a failed mmap

enum : uint8_t {
  kOk = 0x00,
  kDriverFault = 0x80,
  kBadHandle = 0x83,
  kBadFunction = 0x84,
  kNoHandles = 0x85,
  kMoreThanExist = 0x87,
  kNotEnoughFree = 0x88,
  kZeroPages = 0x89,
  kBadLogical = 0x8A,
  kBadPhysical = 0x8B,
};

struct Handle {
  bool used = false;
  std::vector<uint16_t> pages;  // logical page -> page of the pool
};

// One physical page of the frame. It is either memory of its own holding a
// copy (held) or a mapping of the pool file's page (mapped), never both.
struct FramePage {
  int32_t shown = kNoPage;   // the pool page the program mapped here
  int32_t held = kNoPage;    // the pool page whose newest bytes are this copy
  int32_t mapped = kNoPage;  // the pool page this maps; kNoPage: memory of its own
};

struct EmsState {
  bool installed = false;
  uint16_t total = 0, unallocated = 0;
  std::vector<bool> pageUsed;
  Handle handles[kHandles + 1];
  FramePage page[kFramePages];
  bool sharing = false;         // the pool is a memory file that frame pages can map
  bool forceNoSharing = false;  // tests
  int fd = -1;
  uint8_t* pool = nullptr;
  size_t poolSize = 0;
  uint8_t* frame = nullptr;
  uint8_t header[32]{};
};
EmsState Ems;

void NoDriver(Regs&) {}

void Release() {
  if (Ems.frame) munmap(Ems.frame, kFrameSize);
  if (Ems.pool) munmap(Ems.pool, Ems.poolSize);
  if (Ems.fd >= 0) close(Ems.fd);
  Ems.frame = Ems.pool = nullptr;
  Ems.poolSize = 0;
  Ems.fd = -1;
  for (Handle& h : Ems.handles) {
    h.used = false;
    h.pages.clear();
  }
  for (FramePage& f : Ems.page) f = FramePage{};
  Ems.installed = false;
  UnmapSegment(kFrameSeg);
  UnmapSegment(kDriverSeg);
}

void* MapAnonymous(void* at, size_t size) {
  return mmap(at, size, PROT_READ | PROT_WRITE,
              MAP_PRIVATE | MAP_ANONYMOUS | (at != nullptr ? MAP_FIXED : 0), -1, 0);
}

// The pool as a memory file mapped whole; false leaves nothing behind.
bool SetUpSharedPool() {
  const long hostPage = sysconf(_SC_PAGESIZE);
  if (Ems.forceNoSharing || hostPage <= 0 || kPage % static_cast<uint32_t>(hostPage) != 0)
    return false;
  Ems.fd = memfd_create("ombrix-ems", MFD_CLOEXEC);
  void* pool = MAP_FAILED;
  if (Ems.fd >= 0 && ftruncate(Ems.fd, static_cast<off_t>(Ems.poolSize)) == 0)
    pool = mmap(nullptr, Ems.poolSize, PROT_READ | PROT_WRITE, MAP_SHARED, Ems.fd, 0);
  if (pool == MAP_FAILED) {
    if (Ems.fd >= 0) close(Ems.fd);
    Ems.fd = -1;
    return false;
  }
  Ems.pool = static_cast<uint8_t*>(pool);
  return true;
}

// Both the frame and the pool are page-aligned: some processors copy many
// times slower when source and destination differ in alignment.
bool SetUp(uint16_t pages) {
  void* frame = MapAnonymous(nullptr, kFrameSize);
  if (frame == MAP_FAILED) return false;
  Ems.frame = static_cast<uint8_t*>(frame);
  Ems.poolSize = static_cast<size_t>(pages) * kPage;
  Ems.total = Ems.unallocated = pages;
  Ems.pageUsed.assign(pages, false);
  return true;
}

// The pool is made at the first allocation, so a program that never uses
// EMS pays nothing for its memory. False: none could be had.
bool EnsurePool() {
  if (Ems.pool) return true;
  Ems.sharing = SetUpSharedPool();
  if (!Ems.sharing) {
    void* pool = MapAnonymous(nullptr, Ems.poolSize);
    if (pool == MAP_FAILED) return false;
    Ems.pool = static_cast<uint8_t*>(pool);
  }
  return true;
}

uint8_t* FrameAt(int phys) { return Ems.frame + phys * kPage; }
uint8_t* PoolAt(int32_t poolPage) { return Ems.pool + static_cast<size_t>(poolPage) * kPage; }

// The frame page's copy goes back to its pool page, and the frame page holds
// no copy any more. The copy of a released page is dropped.
void WriteBack(FramePage& f, int phys) {
  if (f.held != kNoPage && Ems.pageUsed[static_cast<size_t>(f.held)])
    std::memcpy(PoolAt(f.held), FrameAt(phys), kPage);
  f.held = kNoPage;
}

// A frame page that maps the pool file gets memory of its own again (zeros).
bool OwnMemory(FramePage& f, int phys) {
  if (f.mapped == kNoPage) return true;
  if (MapAnonymous(FrameAt(phys), kPage) == MAP_FAILED) {
    f.mapped = kUnknown;
    return false;
  }
  f.mapped = kNoPage;
  return true;
}

// The frame page maps the pool file's page: the same memory as the pool.
// MAP_POPULATE fills the page tables at once instead of faulting per host page.
bool MapFilePage(FramePage& f, int phys, int32_t poolPage) {
  if (f.mapped == poolPage) return true;
  WriteBack(f, phys);
  if (mmap(FrameAt(phys), kPage, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED | MAP_POPULATE,
           Ems.fd, static_cast<off_t>(poolPage) * kPage) == MAP_FAILED) {
    f.mapped = kUnknown;  // what the frame page shows now is not known
    return false;
  }
  f.mapped = poolPage;
  return true;
}

// The frame page shows a copy of the pool page (or maps it already).
uint8_t ShowCopy(FramePage& f, int phys, int32_t poolPage) {
  f.shown = kNoPage;
  if (f.mapped != poolPage && f.held != poolPage) {
    WriteBack(f, phys);
    if (!OwnMemory(f, phys)) return kDriverFault;
    std::memcpy(FrameAt(phys), PoolAt(poolPage), kPage);
    f.held = poolPage;
  }
  f.shown = poolPage;
  return kOk;
}

// An unmapped frame page reads zeros, and writes to it reach no page.
uint8_t Unmap(FramePage& f, int phys) {
  WriteBack(f, phys);
  f.shown = kNoPage;
  if (f.mapped != kNoPage) return OwnMemory(f, phys) ? kOk : kDriverFault;
  std::memset(FrameAt(phys), 0, kPage);
  return kOk;
}

// Without a memory file a second frame page gets a copy of its own, taken
// after the other copies went back to the pool; they stay separate copies.
uint8_t ShowSecondCopy(int phys, int32_t poolPage) {
  for (int q = 0; q < kFramePages; ++q)
    if (q != phys && Ems.page[q].held == poolPage) std::memcpy(PoolAt(poolPage), FrameAt(q), kPage);
  return ShowCopy(Ems.page[phys], phys, poolPage);
}

// Every frame page showing the pool page maps it, this one too.
uint8_t ShowShared(int phys, int32_t poolPage) {
  for (int q = 0; q < kFramePages; ++q) {
    FramePage& o = Ems.page[q];
    if (q != phys && o.shown == poolPage && !MapFilePage(o, q, poolPage)) {
      o.shown = kNoPage;
      return kDriverFault;
    }
  }
  FramePage& f = Ems.page[phys];
  f.shown = kNoPage;
  if (!MapFilePage(f, phys, poolPage)) return kDriverFault;
  f.shown = poolPage;
  return kOk;
}

uint8_t Map(int phys, int32_t poolPage) {
  FramePage& f = Ems.page[phys];
  if (poolPage == kNoPage) return Unmap(f, phys);
  bool twice = false;
  for (int q = 0; q < kFramePages; ++q) {
    FramePage& o = Ems.page[q];
    if (q == phys) continue;
    if (o.shown == poolPage) {
      twice = true;
    } else if (o.held == poolPage) {
      // A copy kept from before the page was released and allocated again:
      // it goes back now, and can never overwrite the new owner's bytes later.
      WriteBack(o, q);
    }
  }
  if (!twice) return ShowCopy(f, phys, poolPage);
  return Ems.sharing ? ShowShared(phys, poolPage) : ShowSecondCopy(phys, poolPage);
}

Handle* FindHandle(uint16_t h) {
  return h <= kHandles && Ems.handles[h].used ? &Ems.handles[h] : nullptr;
}

uint8_t Allocate(uint16_t count, uint16_t& handle) {
  if (count > Ems.total) return kMoreThanExist;
  if (count > Ems.unallocated) return kNotEnoughFree;
  if (count == 0) return kZeroPages;
  int h = 1;
  while (h <= kHandles && Ems.handles[h].used) ++h;
  if (h > kHandles) return kNoHandles;
  Handle& hd = Ems.handles[h];
  hd.used = true;
  hd.pages.clear();
  for (uint16_t p = 0; p < Ems.total && hd.pages.size() < count; ++p)
    if (!Ems.pageUsed[p]) {
      Ems.pageUsed[p] = true;
      hd.pages.push_back(p);
    }
  Ems.unallocated = static_cast<uint16_t>(Ems.unallocated - count);
  handle = static_cast<uint16_t>(h);
  return kOk;
}

uint8_t Free(uint16_t handle) {
  Handle* hd = FindHandle(handle);
  if (hd == nullptr) return kBadHandle;
  for (uint16_t p : hd->pages) {
    Ems.pageUsed[p] = false;
    // Frame pages keep their copies, which count again only if the page is
    // allocated again (WriteBack).
    for (FramePage& f : Ems.page)
      if (f.shown == p) f.shown = kNoPage;
  }
  Ems.unallocated = static_cast<uint16_t>(Ems.unallocated + hd->pages.size());
  hd->used = false;
  hd->pages.clear();
  return kOk;
}

uint8_t MapPage(uint8_t phys, uint16_t logical, uint16_t handle) {
  Handle* hd = FindHandle(handle);
  if (hd == nullptr) return kBadHandle;
  if (phys > 3) return kBadPhysical;
  if (logical == 0xFFFF) return Map(phys, kNoPage);  // unmaps the physical page
  if (logical >= hd->pages.size()) return kBadLogical;
  return Map(phys, hd->pages[logical]);
}

}  // namespace

namespace dev {

void EmsReset() {
  Release();
  RegisterFarAt(kEmsToken, EmsService);
  RegisterFarAt(kNoDriverToken, NoDriver);
  const uint16_t pages = CurrentSettings().emsPages;
  if (pages == 0 || !SetUp(pages)) {
    SetIntVec(kIntEms, kNoDriverToken);
    return;
  }
  Ems.installed = true;
  std::memset(Ems.header, 0, sizeof Ems.header);
  std::memset(Ems.header, 0xFF, 4);  // no next device
  Ems.header[5] = 0xC0;              // character device with I/O control
  std::memcpy(Ems.header + 10, "EMMXXXX0", 8);
  MapSegment(kDriverSeg, Ems.header, sizeof Ems.header);
  MapSegment(kFrameSeg, Ems.frame, kFrameSize);
  SetIntVec(kIntEms, kEmsToken);
}

void EmsService(Regs& r) {
  if (!Ems.installed) return;
  uint8_t status = kOk;
  switch (r.ah()) {
    case 0x41:
      r.bx = kFrameSeg;
      break;
    case 0x42:
      r.bx = Ems.unallocated;
      r.dx = Ems.total;
      break;
    case 0x43: {
      uint16_t handle = 0;
      status = EnsurePool() ? Allocate(r.bx, handle) : uint8_t{kDriverFault};
      if (status == kOk) r.dx = handle;
      break;
    }
    case 0x44:
      status = MapPage(r.al(), r.bx, r.dx);
      break;
    case 0x45:
      status = Free(r.dx);
      break;
    default:
      status = kBadFunction;
      break;
  }
  r.set_ah(status);
}

void EmsForceNoSharingForTests(bool on) { Ems.forceNoSharing = on; }
bool EmsSharesPages() { return EnsurePool() && Ems.sharing; }

}  // namespace dev

}  // namespace plat
