// The heap arena: first fit over one fixed block, 16-byte granules.
//
// Bookkeeping lives outside the arena: a sorted list of free spans and, per
// granule, the length of the block that starts there. So every byte of the
// arena can be handed out, HeapMaxAvail is the exact largest free span, and a
// stray write behind a block cannot wreck the heap's own records. A request is
// rounded up to whole granules; a request of 0 bytes takes one granule, so it
// still gets a unique pointer that HeapRelease accepts. Under AddressSanitizer
// free spans and the rounding tail of each block are poisoned.
#include "platform/runtime/heap.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/runtime/env.h"
#include "platform/runtime/exitchain.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define OMBRIX_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define OMBRIX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define OMBRIX_POISON(p, n) ((void)(p), (void)(n))
#define OMBRIX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace plat {
namespace {

constexpr uint32_t kGranule = 16;
constexpr uint32_t kMinArena = 4096;       // the smallest OMBRIX_HEAP taken
constexpr uint32_t kMaxArena = 64u << 20;  // far beyond 640 KB; keeps the side table small

struct Span {
  uint32_t start;  // in granules
  uint32_t len;    // in granules
};

struct FreeDeleter {
  void operator()(uint32_t* p) const { std::free(p); }
};

struct Arena {
  uint8_t* base = nullptr;
  uint32_t granules = 0;
  std::vector<Span> free;  // sorted by start, never adjacent
  // Per granule: the length of the block starting there, 0 = none. From
  // calloc, which hands out fresh pages without clearing them again.
  std::unique_ptr<uint32_t[], FreeDeleter> blockLen;
  uint32_t freeGranules = 0;
};

Arena g_heap;

void Create(uint32_t size) {
  if (g_heap.base) {
    OMBRIX_UNPOISON(g_heap.base, g_heap.granules * kGranule);
    std::free(g_heap.base);
  }
  if (size > kMaxArena) size = kMaxArena;
  uint32_t granules = size / kGranule;
  if (granules == 0) granules = 1;
  g_heap.base = static_cast<uint8_t*>(std::aligned_alloc(kGranule, granules * kGranule));
  g_heap.blockLen.reset(static_cast<uint32_t*>(std::calloc(granules, sizeof(uint32_t))));
  if (!g_heap.base || !g_heap.blockLen) {
    std::free(g_heap.base);
    g_heap = Arena{};
    return;
  }
  g_heap.granules = granules;
  g_heap.free.clear();
  g_heap.free.reserve(64);
  g_heap.free.push_back({0, granules});
  g_heap.freeGranules = granules;
  OMBRIX_POISON(g_heap.base, granules * kGranule);
}

void EnsureArena() {
  if (g_heap.base) return;
  Create(static_cast<uint32_t>(
      SettingInt("OMBRIX_HEAP", kMinArena, kMaxArena, kDefaultHeapSize, "bytes of heap")));
}

}  // namespace

void HeapInit(uint32_t size) { Create(size); }

void HeapDiscard() {
  if (!g_heap.base) return;
  OMBRIX_UNPOISON(g_heap.base, g_heap.granules * kGranule);
  std::free(g_heap.base);
  g_heap = Arena{};
}

void* HeapTryReserve(uint32_t size) {
  EnsureArena();
  uint64_t want = (static_cast<uint64_t>(size) + kGranule - 1) / kGranule;
  if (want == 0) want = 1;
  for (std::size_t i = 0; i < g_heap.free.size(); ++i) {
    Span& s = g_heap.free[i];
    if (s.len < want) continue;
    uint32_t start = s.start;
    auto n = static_cast<uint32_t>(want);
    if (s.len == n) {
      g_heap.free.erase(g_heap.free.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      s.start += n;
      s.len -= n;
    }
    g_heap.blockLen[start] = n;
    g_heap.freeGranules -= n;
    uint8_t* p = g_heap.base + static_cast<std::size_t>(start) * kGranule;
    OMBRIX_UNPOISON(p, size);
    return p;
  }
  return nullptr;
}

[[gnu::noinline]] void* HeapReserve(uint32_t size) {
  void* p = HeapTryReserve(size);
  if (!p) RunErrorAt(kRunErrHeapOverflow, __builtin_return_address(0));
  return p;
}

void HeapRelease(void* block) {
  if (!block) return;
  EnsureArena();
  auto* p = static_cast<uint8_t*>(block);
  std::size_t arenaBytes = static_cast<std::size_t>(g_heap.granules) * kGranule;
  if (p < g_heap.base || p >= g_heap.base + arenaBytes || (p - g_heap.base) % kGranule != 0 ||
      g_heap.blockLen[static_cast<std::size_t>(p - g_heap.base) / kGranule] == 0) {
    RunErrorAt(kRunErrInvalidPointer, __builtin_return_address(0));
  }
  auto start = static_cast<uint32_t>((p - g_heap.base) / kGranule);
  uint32_t len = g_heap.blockLen[start];
  g_heap.blockLen[start] = 0;
  g_heap.freeGranules += len;
  OMBRIX_POISON(p, static_cast<std::size_t>(len) * kGranule);

  // Insert in address order and merge with the neighbours it touches.
  auto& fl = g_heap.free;
  std::size_t i = 0;
  while (i < fl.size() && fl[i].start < start) ++i;
  bool mergePrev = i > 0 && fl[i - 1].start + fl[i - 1].len == start;
  bool mergeNext = i < fl.size() && start + len == fl[i].start;
  if (mergePrev && mergeNext) {
    fl[i - 1].len += len + fl[i].len;
    fl.erase(fl.begin() + static_cast<std::ptrdiff_t>(i));
  } else if (mergePrev) {
    fl[i - 1].len += len;
  } else if (mergeNext) {
    fl[i].start = start;
    fl[i].len += len;
  } else {
    fl.insert(fl.begin() + static_cast<std::ptrdiff_t>(i), Span{start, len});
  }
}

uint32_t HeapMaxAvail() {
  EnsureArena();
  uint32_t best = 0;
  for (const Span& s : g_heap.free)
    if (s.len > best) best = s.len;
  return best * kGranule;
}

uint32_t HeapMemAvail() {
  EnsureArena();
  return g_heap.freeGranules * kGranule;
}

uint32_t HeapSize() {
  EnsureArena();
  return g_heap.granules * kGranule;
}

}  // namespace plat
