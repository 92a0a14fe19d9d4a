// What the windowed driver modules (SDL, X11) share: the part of their state
// record that is not about the window system, the scale setting, the pixel
// store of the conversion, the input posted to the platform (keys, typed
// characters, pointer motion and buttons, the queue of pasted text typed
// while the program is idle) and the entry calls every such module answers
// alike.
#pragma once
#include <cstdint>
#include <cstring>

#include "abi/vdi_abi.h"
#include "drivers/framebuffer.h"

namespace hostwindow {

inline constexpr int kPasteMax = 4096;  // clipboard characters held for typing

// The first part of a windowed module's one state record.
struct State {
  fb::Engine engine;  // first, so the whole record sits zeroed in .bss
  const vdi::HostServices* host;
  uint32_t lut[16];           // colour number -> pixel of the window
  uint64_t lut2[16];          // the same pixel twice, for scale 2 in 4 bytes a pixel
  int scale;                  // whole factor, from OMBRIX_SCALE
  uint32_t presentedChanges;  // engine.changes when last presented
  bool exposed;               // the window wants a repaint whatever changed
  uint64_t lastPresentMs;
  uint64_t lastPumpMs;       // when the window system's events were last fetched
  uint32_t frameMs;          // shortest time between two presents
  int16_t ptrX, ptrY;        // where the toolkit's pointer is, as we moved it
  bool ptrKnown;             // the toolkit said where its pointer starts (kCursorInit)
  uint8_t buttons;           // bit 1 left, 2 right, 4 middle
  bool posted;               // input went to the platform during this poll
  uint8_t paste[kPasteMax];  // code page 437 characters still to type
  int pasteHead, pasteTail;
};

// The window scale: OMBRIX_SCALE, a whole number from 1 up (default 2); a
// value not understood is reported (as `module`'s) and the default used. The
// scale is then lowered to the largest factor whose window fits the usable
// area areaW x areaH of the display, when that is known, with a report when
// the value was given.
int ScaleSetting(const State& g, const char* module, bool areaKnown, int areaW, int areaH);

// A host key with its modifiers (hostkey::kMod...).
void PostKey(State& g, uint16_t key, uint8_t mods);

// One code page 437 character into the BIOS buffer.
void PostChar(State& g, uint8_t ch);

// Moves the toolkit's pointer to the host pointer's screen pixel.
void FollowPointer(State& g, int windowX, int windowY);

// The buttons held (bit 1 left, 2 right, 4 middle), posted when they changed.
void SetButtons(State& g, uint8_t buttons);

// One UTF-8 character from p (advanced past it, never past end); false for
// a malformed or cut one.
bool NextCodePoint(const unsigned char*& p, const unsigned char* end, char32_t& cp);

// Typed UTF-8 text into the BIOS buffer, as code page 437; what code page
// 437 lacks is dropped.
void TypeUtf8(State& g, const unsigned char* p, const unsigned char* end);

// One pasted character into the paste queue, as code page 437: a line end
// as Enter (CR LF gives one), a tab as Tab, what is not typeable dropped.
// False when the queue is full, so the rest is left out.
bool QueuePaste(State& g, char32_t cp);

// Types some of the pasted text; called when the program is idle, so the
// BIOS buffer is empty and takes one buffer-full.
void FeedPaste(State& g);

// The entry calls a windowed module answers alike (attaching the host, the
// toolkit's pointer start, a snapshot); every other call goes to the engine.
// The module answers its own (opening and closing the window) first.
int32_t Entry(State& g, uint8_t* image, uint16_t function, const intptr_t* args);

// One pixel of the window's picture, Bpp bytes wide, in the host's byte
// order (little-endian: 3 bytes are the low three).
template <int Bpp>
inline void Store(uint8_t* p, uint32_t v) {
  if constexpr (Bpp == 4) {
    std::memcpy(p, &v, 4);
  } else if constexpr (Bpp == 2) {
    const uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(p, &w, 2);
  } else if constexpr (Bpp == 3) {
    std::memcpy(p, &v, 3);
  } else {
    *p = static_cast<uint8_t>(v);
  }
}

}  // namespace hostwindow
