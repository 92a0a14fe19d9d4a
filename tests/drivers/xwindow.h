// Reading an SDL window's picture back from the X server (kept apart from the
// tests: the X11 headers' macros clash with the test framework's names).
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

namespace drvtest {

// The top-left w x h pixels of the window as 0xRRGGBB, row by row, as the X
// server holds them; false when the window is no X window (or the build has
// no X11 library).
bool ReadXWindow(SDL_Window* window, int w, int h, std::vector<uint32_t>& out);

}  // namespace drvtest
