// Internal to the web driver module: its one state record, shared by the
// frame side (web_video.cpp) and the input side (web_events.cpp).
#pragma once
#include <cstdint>

#include "abi/web_shared.h"
#include "drivers/framebuffer.h"

namespace webvdi {

inline constexpr int kPasteMax = 4096;  // pasted characters held for typing

struct Driver {
  fb::Engine engine;
  const vdi::HostServices* host;
  Shared* shared;             // the block the page sees
  uint32_t lut[16];           // colour number -> RGBA pixel of the frame
  uint32_t presentedChanges;  // engine.changes when last written to the frame
  bool dirty;                 // a frame is due whatever changed (the first one)
  int16_t ptrX, ptrY;         // where the toolkit's pointer is, as we moved it
  uint8_t buttons;            // bit 1 left, 2 right, 4 middle
  bool posted;                // input went to the platform during this poll
  uint8_t paste[kPasteMax];   // pasted text still to type: code page 437, '\r' Enter, '\t' Tab
  int pasteHead, pasteTail;
};
// Allocated at kHostAttach: a side module's zero-initialised data is not
// kept by the loader, so the record lives in the heap.
extern Driver* g;

// The shared block's words are read and written atomically: the page works on them too.
inline int32_t Load(const int32_t& word) { return __atomic_load_n(&word, __ATOMIC_SEQ_CST); }
inline void Store(int32_t& word, int32_t v) { __atomic_store_n(&word, v, __ATOMIC_SEQ_CST); }

// Input side: the events the page posted since the last call; true when any came.
bool TakeEvents();
// Types some of the pasted text (true when it did); called when the program
// is idle, so the BIOS buffer is empty and takes a buffer-full.
bool FeedPaste();

}  // namespace webvdi
