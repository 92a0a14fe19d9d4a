// The expanded-memory driver (interrupt 67h): functions 41h to 45h over a
// pool of 16 KB logical pages (OMBRIX_EMS, default 128; 0 installs none) and
// a page frame of four physical pages, published as one contiguous 64 KB area.
//
// The pages live in an anonymous memory file; mapping a logical page maps
// that page of the file into the frame (MAP_FIXED | MAP_SHARED), so nothing
// is copied and two physical pages showing the same logical page share their
// bytes, as with real hardware. Where that is not possible (no memory files,
// a host page larger than 16 KB) the pages are kept in a buffer and copied in
// and out of the frame when the mapping changes; two physical pages that show
// the same logical page are then separate copies.
//
// The driver's segment starts with a device header whose name, at offset 10,
// is "EMMXXXX0": that is how a program detects the driver.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/devices.h"
#include "platform/intr.h"

namespace plat {

namespace {

constexpr uint16_t kDriverSeg = 0x0D40;
constexpr FarToken kEmsToken = MakeToken(kDriverSeg, 0x0140);
constexpr FarToken kNoDriverToken = MakeToken(0xF000, 0xFF55);  // an interrupt nobody serves
constexpr uint16_t kFrameSeg = 0xD000;
constexpr uint32_t kPage = 16384;
constexpr uint32_t kFrameSize = 4 * kPage;
constexpr int kHandles = 255;  // handle 0 belongs to the operating system
constexpr int32_t kNoPage = -1;

enum : uint8_t {
  kOk = 0x00,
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

struct EmsState {
  bool installed = false;
  uint16_t total = 0, unallocated = 0;
  std::vector<bool> pageUsed;
  Handle handles[kHandles + 1];
  int32_t shown[4] = {kNoPage, kNoPage, kNoPage, kNoPage};  // pool page in each physical page
  // Remapping: the pool page whose file page each physical page maps, kept
  // when its handle is released (the file page is still there), so that
  // mapping it again costs nothing.
  int32_t mapped[4] = {kNoPage, kNoPage, kNoPage, kNoPage};
  int fd = -1;
  bool copying = false;
  bool forceCopying = false;   // tests
  std::vector<uint8_t> store;  // copying: the pool's bytes
  uint8_t* frame = nullptr;
  uint8_t header[32]{};
};
EmsState E;

void NoDriver(Regs&) {}

void Release() {
  if (E.frame) munmap(E.frame, kFrameSize);
  if (E.fd >= 0) close(E.fd);
  E.frame = nullptr;
  E.fd = -1;
  E.store.clear();
  E.store.shrink_to_fit();
  for (Handle& h : E.handles) {
    h.used = false;
    h.pages.clear();
  }
  for (int32_t& s : E.shown) s = kNoPage;
  for (int32_t& m : E.mapped) m = kNoPage;
  E.installed = false;
  UnmapSegment(kFrameSeg);
  UnmapSegment(kDriverSeg);
}

bool SetUp(uint16_t pages) {
  E.frame = static_cast<uint8_t*>(
      mmap(nullptr, kFrameSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (E.frame == MAP_FAILED) {
    E.frame = nullptr;
    return false;
  }
  const long hostPage = sysconf(_SC_PAGESIZE);
  E.copying = E.forceCopying || hostPage <= 0 || kPage % static_cast<uint32_t>(hostPage) != 0;
  if (!E.copying) {
    E.fd = memfd_create("ombrix-ems", MFD_CLOEXEC);
    if (E.fd < 0 || ftruncate(E.fd, static_cast<off_t>(pages) * kPage) != 0) {
      if (E.fd >= 0) close(E.fd);
      E.fd = -1;
      E.copying = true;
    }
  }
  if (E.copying) E.store.assign(static_cast<size_t>(pages) * kPage, 0);
  E.total = E.unallocated = pages;
  E.pageUsed.assign(pages, false);
  return true;
}

uint8_t* FramePage(int phys) { return E.frame + phys * kPage; }

// Copying: the bytes of the frame page go back to the pool page they show.
void WriteBack(int phys) {
  if (E.shown[phys] != kNoPage)
    std::memcpy(&E.store[static_cast<size_t>(E.shown[phys]) * kPage], FramePage(phys), kPage);
}

uint8_t Map(int phys, int32_t poolPage) {
  if (!E.copying) {
    // The frame page maps that file page already: nothing changes for the program.
    if (poolPage != kNoPage && E.mapped[phys] == poolPage) {
      E.shown[phys] = poolPage;
      return kOk;
    }
    // MAP_POPULATE fills the page tables now: one call instead of a fault per
    // host page. MAP_NORESERVE (no effect on a shared file mapping) on every
    // other frame page keeps the kernel from merging neighbours that show
    // consecutive file pages, so a remap replaces one area instead of
    // splitting and merging areas.
    const int apart = (phys & 1) != 0 ? MAP_NORESERVE : 0;
    void* at = poolPage == kNoPage ? mmap(FramePage(phys), kPage, PROT_READ | PROT_WRITE,
                                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
                                   : mmap(FramePage(phys), kPage, PROT_READ | PROT_WRITE,
                                          MAP_SHARED | MAP_FIXED | MAP_POPULATE | apart, E.fd,
                                          static_cast<off_t>(poolPage) * kPage);
    if (at == MAP_FAILED) {
      E.mapped[phys] = kNoPage;  // what the frame page shows now is unknown
      return 0x80;               // internal error of the driver
    }
    E.shown[phys] = E.mapped[phys] = poolPage;
    return kOk;
  }
  if (E.shown[phys] == poolPage) return kOk;
  WriteBack(phys);
  // Another physical page may hold newer bytes of the same pool page.
  for (int q = 0; q < 4; ++q)
    if (q != phys && E.shown[q] == poolPage && poolPage != kNoPage) WriteBack(q);
  if (poolPage == kNoPage)
    std::memset(FramePage(phys), 0, kPage);
  else
    std::memcpy(FramePage(phys), &E.store[static_cast<size_t>(poolPage) * kPage], kPage);
  E.shown[phys] = poolPage;
  return kOk;
}

Handle* FindHandle(uint16_t h) {
  return h <= kHandles && E.handles[h].used ? &E.handles[h] : nullptr;
}

uint8_t Allocate(uint16_t count, uint16_t& handle) {
  if (count > E.total) return kMoreThanExist;
  if (count > E.unallocated) return kNotEnoughFree;
  if (count == 0) return kZeroPages;
  int h = 1;
  while (h <= kHandles && E.handles[h].used) ++h;
  if (h > kHandles) return kNoHandles;
  Handle& hd = E.handles[h];
  hd.used = true;
  hd.pages.clear();
  for (uint16_t p = 0; p < E.total && hd.pages.size() < count; ++p)
    if (!E.pageUsed[p]) {
      E.pageUsed[p] = true;
      hd.pages.push_back(p);
    }
  E.unallocated = static_cast<uint16_t>(E.unallocated - count);
  handle = static_cast<uint16_t>(h);
  return kOk;
}

uint8_t Free(uint16_t handle) {
  Handle* hd = FindHandle(handle);
  if (hd == nullptr) return kBadHandle;
  for (uint16_t p : hd->pages) {
    E.pageUsed[p] = false;
    // A frame page still showing it must never write stale bytes back later.
    for (int32_t& s : E.shown)
      if (s == p) s = kNoPage;
  }
  E.unallocated = static_cast<uint16_t>(E.unallocated + hd->pages.size());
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
  E.installed = true;
  std::memset(E.header, 0, sizeof E.header);
  std::memset(E.header, 0xFF, 4);  // no next device
  E.header[5] = 0xC0;              // character device with I/O control
  std::memcpy(E.header + 10, "EMMXXXX0", 8);
  MapSegment(kDriverSeg, E.header, sizeof E.header);
  MapSegment(kFrameSeg, E.frame, kFrameSize);
  SetIntVec(kIntEms, kEmsToken);
}

void EmsService(Regs& r) {
  if (!E.installed) return;
  uint8_t status = kOk;
  switch (r.ah()) {
    case 0x41:
      r.bx = kFrameSeg;
      break;
    case 0x42:
      r.bx = E.unallocated;
      r.dx = E.total;
      break;
    case 0x43: {
      uint16_t handle = 0;
      status = Allocate(r.bx, handle);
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

void EmsForceCopyingForTests(bool on) { E.forceCopying = on; }
bool EmsCopying() { return E.copying; }

}  // namespace dev

}  // namespace plat
