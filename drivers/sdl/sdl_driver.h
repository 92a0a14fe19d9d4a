// Internal to the SDL driver module: its one state record, shared by the
// window side (sdl_video.cpp) and the input side (sdl_events.cpp).
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>

#include "drivers/framebuffer.h"

namespace sdlvdi {

inline constexpr int kPasteMax = 4096;  // clipboard characters held for typing

struct Driver {
  fb::Engine engine;  // first, so the whole record sits zeroed in .bss
  const vdi::HostServices* host;
  SDL_Window* window;
  SDL_Surface* painted;       // the window surface last painted, whose format `lut` holds
  uint32_t lut[16];           // colour number -> pixel of `painted`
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
  bool suppressText;         // a named key or shortcut took the key: drop its one text
  bool posted;               // input went to the platform during this poll
  uint8_t paste[kPasteMax];  // code page 437 characters still to type
  int pasteHead, pasteTail;
};
extern Driver g;

// Input side: one SDL event into the platform's keyboard and mouse.
void HandleEvent(const SDL_Event& ev);
// Types some of the pasted text; called when the program is idle, so the
// BIOS buffer is empty and takes a buffer-full.
void FeedPaste();

}  // namespace sdlvdi
