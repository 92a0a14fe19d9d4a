// The heap arena: one fixed block of "conventional memory" (default 450,000
// bytes, setting OMBRIX_HEAP) with first-fit blocks aligned to 16 bytes.
// Everything the toolkit keeps on the heap comes from here, so its memory
// limits really act. Not thread-safe: main thread only.
//
// A request is rounded up to whole 16-byte granules (0 bytes takes one, so it
// still gets a unique pointer). The bookkeeping lives outside the arena, so
// all of it can be handed out: HeapReserve(HeapMaxAvail()) succeeds and one
// byte more fails. Blocks are not cleared.
#pragma once
#include <cstdint>

namespace plat {

inline constexpr uint32_t kDefaultHeapSize = 450000;

void HeapInit(uint32_t size);  // (re)create the arena; tests use it. Lazily done otherwise.
void HeapDiscard();            // drop the arena; the next use creates it from OMBRIX_HEAP (tests)
void* HeapReserve(uint32_t size);     // exhausted heap: run-time error 203
void* HeapTryReserve(uint32_t size);  // exhausted heap: nullptr
void HeapRelease(void* block);        // nullptr is ignored; a foreign pointer is run-time error 204
uint32_t HeapMaxAvail();              // largest block that HeapReserve can hand out now
uint32_t HeapMemAvail();              // total free bytes
uint32_t HeapSize();                  // size of the arena

}  // namespace plat
