// Internal to the SDL driver module: its one state record, shared by the
// window side (sdl_video.cpp) and the input side (sdl_events.cpp).
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>

#include "drivers/hostwindow.h"

namespace sdlvdi {

using hostwindow::kPasteMax;

// The shared part first (hostwindow::State), then what is the window system's.
struct Driver : hostwindow::State {
  SDL_Window* window;
  SDL_Surface* painted;  // the window surface last painted, whose format `lut` holds
  bool suppressText;     // a named key or shortcut took the key: drop its one text
};
extern Driver g;

// Input side: one SDL event into the platform's keyboard and mouse.
void HandleEvent(const SDL_Event& ev);
// Types some of the pasted text; called when the program is idle, so the
// BIOS buffer is empty and takes a buffer-full.
void FeedPaste();

}  // namespace sdlvdi
