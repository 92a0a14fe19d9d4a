// The SDL driver module: the framebuffer engine shown in an SDL2 window.
// Drawing goes to the engine's pixels; at interrupt points (the platform's
// poll hook) the driver takes the window's events and, when the pixels have
// changed, presents them scaled by a whole factor, at most once a display
// frame. Everything runs on the program's thread.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "abi/vdi_abi.h"
#include "drivers/sdl/sdl_driver.h"

namespace sdlvdi {

Driver g;

namespace {

// The window scale (SDL must be up for the usable area of the display).
int ScaleSetting() {
  SDL_Rect area;
  const bool known = SDL_GetDisplayUsableBounds(0, &area) == 0;
  return hostwindow::ScaleSetting(g, "SDL.VDI", known, known ? area.w : 0, known ? area.h : 0);
}

using hostwindow::Store;

// Converts a box of the screen into the window surface, each screen pixel a
// scale x scale block: one row of blocks is converted, its other rows copied.
template <int Bpp>
void PaintBox(const fb::Box& b, SDL_Surface* t, int s) {
  const fb::Engine& e = g.engine;
  // Whole blocks only: the window is made scale times the screen.
  const int x2 = std::min<int>(b.x2, t->w / s - 1), y2 = std::min<int>(b.y2, t->h / s - 1);
  if (x2 < b.x1 || y2 < b.y1) return;
  const int n = x2 - b.x1 + 1;
  const size_t rowBytes = static_cast<size_t>(n) * s * Bpp;
  for (int y = b.y1; y <= y2; ++y) {
    const uint8_t* src = fb::Pixels(e) + y * fb::kPitch + b.x1;
    uint8_t* row = static_cast<uint8_t*>(t->pixels) + static_cast<ptrdiff_t>(y) * s * t->pitch +
                   static_cast<ptrdiff_t>(b.x1) * s * Bpp;
    uint8_t* d = row;
    if (s == 1) {
      for (int x = 0; x < n; ++x, d += Bpp) Store<Bpp>(d, g.lut[src[x] & 15]);
    } else if (Bpp == 4 && s == 2) {
      for (int x = 0; x < n; ++x, d += 8) std::memcpy(d, &g.lut2[src[x] & 15], 8);
    } else if (s == 2) {
      for (int x = 0; x < n; ++x, d += 2 * Bpp) {
        const uint32_t v = g.lut[src[x] & 15];
        Store<Bpp>(d, v);
        Store<Bpp>(d + Bpp, v);
      }
    } else {
      for (int x = 0; x < n; ++x) {
        const uint32_t v = g.lut[src[x] & 15];
        for (int k = 0; k < s; ++k, d += Bpp) Store<Bpp>(d, v);
      }
    }
    for (int k = 1; k < s; ++k)
      std::memcpy(row + static_cast<ptrdiff_t>(k) * t->pitch, row, rowBytes);
  }
}

// The colour numbers as pixels of the surface's format.
void MapColours(SDL_Surface* t) {
  int count = 0;
  const fb::Rgb* pal = fb::Palette(g.engine, &count);
  for (int i = 0; i < 16; ++i) {
    const fb::Rgb& c = pal[i % count];
    g.lut[i] = SDL_MapRGB(t->format, c.r, c.g, c.b);
    g.lut2[i] = g.lut[i] | static_cast<uint64_t>(g.lut[i]) << 32;
  }
  g.painted = t;
}

// Shows what changed since the last present: the engine's changed boxes (the
// whole screen after an exposure or on a new window surface) are converted
// into the window surface and only they are sent to the display.
void Present() {
  fb::Box boxes[fb::kChangeBoxes];
  int n = fb::TakeChanges(g.engine, boxes);
  SDL_Surface* target = SDL_GetWindowSurface(g.window);
  if (!target) return;
  const fb::Engine& e = g.engine;
  if (target != g.painted || g.exposed) {
    MapColours(target);
    boxes[0] = {0, 0, static_cast<int16_t>(e.width - 1), static_cast<int16_t>(e.height - 1)};
    n = 1;
  }
  g.exposed = false;
  if (n == 0) return;
  const int s = g.scale;
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  SDL_Rect rects[fb::kChangeBoxes];
  for (int i = 0; i < n; ++i) {
    const fb::Box& b = boxes[i];
    switch (target->format->BytesPerPixel) {
      case 4:
        PaintBox<4>(b, target, s);
        break;
      case 3:
        PaintBox<3>(b, target, s);
        break;
      case 2:
        PaintBox<2>(b, target, s);
        break;
      default:
        PaintBox<1>(b, target, s);
        break;
    }
    rects[i] = {b.x1 * s, b.y1 * s, (b.x2 - b.x1 + 1) * s, (b.y2 - b.y1 + 1) * s};
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  SDL_UpdateWindowSurfaceRects(g.window, rects, n);
}

// Presents when the pixels changed, but not more often than the display shows frames.
void PresentIfDue() {
  if (!g.window || (g.engine.changes == g.presentedChanges && !g.exposed)) return;
  const uint64_t now = SDL_GetTicks64();
  if (now - g.lastPresentMs < g.frameMs) return;
  g.presentedChanges = g.engine.changes;
  g.lastPresentMs = now;
  Present();
}

// Milliseconds until a waiting change may be presented, or -1 if none waits.
int PresentDelay() {
  if (g.engine.changes == g.presentedChanges && !g.exposed) return -1;
  const uint64_t since = SDL_GetTicks64() - g.lastPresentMs;
  return since >= g.frameMs ? 0 : static_cast<int>(g.frameMs - since);
}

// The platform's interrupt point: take the window's events, present, and when
// the program is idle (waitMs > 0) sleep until input arrives or waitMs ends.
void PollHook(void*, uint32_t waitMs) {
  if (!g.window) return;
  g.posted = false;
  SDL_Event ev;
  // A program passes interrupt points far more often than input can matter:
  // the window system is asked at most once a millisecond here (the wait
  // below asks it anyway); events already queued are taken every time.
  // An idle wait (waitMs > 0) asks it in SDL_WaitEventTimeout below.
  const uint64_t pumpedAt = SDL_GetTicks64();
  if (pumpedAt != g.lastPumpMs && waitMs == 0) {
    g.lastPumpMs = pumpedAt;
    while (SDL_PollEvent(&ev)) HandleEvent(ev);
  } else {
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) HandleEvent(ev);
  }
  if (waitMs > 0) FeedPaste();
  PresentIfDue();
  uint64_t deadline = SDL_GetTicks64() + waitMs;
  while (waitMs > 0 && !g.posted) {
    const uint64_t now = SDL_GetTicks64();
    if (now >= deadline) break;
    int timeout = static_cast<int>(deadline - now);
    const int delay = PresentDelay();
    if (delay >= 0 && delay < timeout) timeout = delay;
    if (SDL_WaitEventTimeout(&ev, timeout)) {
      HandleEvent(ev);
      while (SDL_PollEvent(&ev)) HandleEvent(ev);
    }
    g.lastPumpMs = SDL_GetTicks64();  // the wait has just asked the window system
    PresentIfDue();
  }
}

// Without a display SDL falls back to a video driver that shows nothing
// (offscreen, dummy): the program would wait for input nobody can give. Such
// a driver is taken only when SDL_VIDEODRIVER names it; otherwise its name.
const char* InvisibleVideoDriver() {
  const char* chosen = SDL_GetCurrentVideoDriver();
  if (!chosen || (strcasecmp(chosen, "offscreen") != 0 && strcasecmp(chosen, "dummy") != 0))
    return nullptr;
  const char* asked = g.host->getEnv ? g.host->getEnv("SDL_VIDEODRIVER") : nullptr;
  return asked && strcasestr(asked, chosen) ? nullptr : chosen;
}

// The toolkit's copy onto the window system's clipboard.
void CopyText(const char* utf8) { SDL_SetClipboardText(utf8); }

bool OpenWindow() {
  // A plain software window surface: a 640x480 picture needs no GPU context
  // (nor its threads); the environment may still ask for one.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  if (const char* invisible = InvisibleVideoDriver()) {
    char name[32];
    std::snprintf(name, sizeof name, "%s", invisible);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetError("no display here, SDL found only its \"%s\" video driver, which shows nothing",
                 name);
    return false;
  }
  g.scale = ScaleSetting();
  const char* title = g.host->programName ? g.host->programName() : nullptr;
  const fb::Engine& e = g.engine;
  g.window = SDL_CreateWindow(title && *title ? title : "Ombrix", SDL_WINDOWPOS_CENTERED,
                              SDL_WINDOWPOS_CENTERED, e.width * g.scale, e.height * g.scale, 0);
  // The window surface is the one copy of the picture at window size: the
  // screen is converted straight into it.
  if (g.window && !SDL_GetWindowSurface(g.window)) {
    SDL_DestroyWindow(g.window);
    g.window = nullptr;
  }
  if (!g.window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(g.window);
  const int hz =
      (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
          ? mode.refresh_rate
          : 60;
  g.frameMs = static_cast<uint32_t>(1000 / hz);
  SDL_ShowCursor(SDL_DISABLE);  // the toolkit draws its own pointer
  SDL_StartTextInput();
  g.exposed = true;
  g.lastPresentMs = 0;
  g.buttons = 0;
  g.pasteHead = g.pasteTail = 0;
  if (g.host->setPollHook) g.host->setPollHook(PollHook, nullptr);
  if (g.host->version >= 2 && g.host->setClipboardWriter) g.host->setClipboardWriter(CopyText);
  return true;
}

void CloseWindow() {
  if (!g.window) return;
  if (g.host->setPollHook) g.host->setPollHook(nullptr, nullptr);
  if (g.host->version >= 2 && g.host->setClipboardWriter) g.host->setClipboardWriter(nullptr);
  SDL_StopTextInput();
  SDL_DestroyWindow(g.window);
  g.window = nullptr;
  g.ptrKnown = false;
  g.painted = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace sdlvdi

using sdlvdi::g;

extern "C" __attribute__((visibility("default"))) int32_t ombrix_vdi_entry(uint8_t* image,
                                                                           uint16_t function,
                                                                           const intptr_t* args) {
  switch (function) {
    case vdi::kInit: {
      if (!g.host) return -1;
      const int32_t r = fb::Call(g.engine, image, function, args);
      if (!sdlvdi::OpenWindow()) {
        // Without a window the program could only run blind: end it as a user break.
        std::fprintf(stderr,
                     "SDL.VDI: cannot open the window: %s.\n"
                     "  Run the program under a virtual X server: xvfb-run -a <program>\n"
                     "  or without a window: set video=HEADLESS in [hardware] of its INI file.\n"
                     "  The program ends as after a user break (exit code 255).\n",
                     SDL_GetError());
        SDL_Quit();  // the hints and the rest SDL keeps, so nothing is left behind
        if (g.host->postUserBreak) g.host->postUserBreak();
      }
      return r;
    }
    case vdi::kDone:
      sdlvdi::CloseWindow();
      break;
    default:
      break;
  }
  return hostwindow::Entry(g, image, function, args);
}
