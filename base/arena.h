// Objects that live in the heap arena. Dialog items, list entries and menu
// records are "conventional memory" as the system counts it, so they are
// allocated from the platform's arena, never from the host heap.
//
// A class derived from ArenaObject is made with a plain `new`: when the arena
// has no room the allocation yields nullptr and no constructor runs (a
// non-throwing allocation function), so `new DlgButton(...)` gives no item
// instead of an exception. `delete` returns the block to the arena.
// ArenaNew/ArenaDelete do the same for plain records.
#pragma once
#include <cstddef>
#include <new>
#include <utility>

#include "platform/runtime/heap.h"

namespace ombrix {

struct ArenaObject {
  static void* operator new(std::size_t size) noexcept {
    return plat::HeapTryReserve(static_cast<uint32_t>(size));
  }
  static void operator delete(void* block) noexcept { plat::HeapRelease(block); }
  // Arrays of items are not a thing in this system; keep them out of the arena's way.
  static void* operator new[](std::size_t) = delete;
  static void operator delete[](void*) = delete;
};

// The arena aligns blocks to 16 bytes.
template <class T, class... Args>
T* ArenaNew(Args&&... args) {
  static_assert(alignof(T) <= 16, "arena blocks are 16-byte aligned");
  void* block = plat::HeapTryReserve(static_cast<uint32_t>(sizeof(T)));
  if (block == nullptr) return nullptr;
  return new (block) T(std::forward<Args>(args)...);
}

template <class T>
void ArenaDelete(T* object) {
  if (object == nullptr) return;
  object->~T();
  plat::HeapRelease(object);
}

}  // namespace ombrix
