// The SDL driver module: the framebuffer engine shown in an SDL2 window.
// Drawing goes to the engine's pixels; at interrupt points (the platform's
// poll hook) the driver takes the window's events and, when the pixels have
// changed, presents them scaled by a whole factor, at most once a display
// frame. Everything runs on the program's thread.
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "abi/vdi_abi.h"
#include "drivers/sdl/sdl_driver.h"
#include "drivers/snapshot.h"

namespace sdlvdi {

Driver g;

namespace {

// The window scale: OMBRIX_SCALE, a whole number from 1 up (default 2); a
// value not understood is reported and the default used. The scale is then
// lowered to the largest factor whose window fits the usable area of the
// display (SDL must be up), with a report when the value was given.
int ScaleSetting() {
  constexpr int kDefault = 2, kMost = 16;
  const char* s = g.host->getEnv ? g.host->getEnv("OMBRIX_SCALE") : nullptr;
  const bool given = s && *s;
  long want = kDefault;
  if (given) {
    char* end = nullptr;
    errno = 0;
    want = std::strtol(s, &end, 10);
    if (errno == ERANGE && want > 0) want = kMost + 1;  // far too large: lowered below
    if (end == s || *end != 0 || want < 1) {
      std::fprintf(stderr,
                   "SDL.VDI: OMBRIX_SCALE=%s is not accepted: a whole number from 1 up (window "
                   "scale); using %d\n",
                   s, kDefault);
      want = kDefault;
    }
  }
  const fb::Engine& e = g.engine;
  int fits = kMost;
  SDL_Rect area;
  if (SDL_GetDisplayUsableBounds(0, &area) == 0 && e.width > 0 && e.height > 0) {
    fits = std::min(area.w / e.width, area.h / e.height);
    fits = std::clamp(fits, 1, kMost);
  }
  if (want > fits) {
    if (given)
      std::fprintf(stderr,
                   "SDL.VDI: OMBRIX_SCALE=%s: the largest scale that fits is %d; using it\n", s,
                   fits);
    want = fits;
  }
  return static_cast<int>(want);
}

void Present() {
  SDL_Surface* target = SDL_GetWindowSurface(g.window);
  if (!target) return;
  const fb::Engine& e = g.engine;
  if (SDL_MUSTLOCK(g.frame)) SDL_LockSurface(g.frame);
  for (int y = 0; y < e.height; ++y) {
    const uint8_t* src = fb::Pixels(e) + y * fb::kPitch;
    uint32_t* dst =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(g.frame->pixels) + y * g.frame->pitch);
    for (int x = 0; x < e.width; ++x) dst[x] = g.lut[src[x] & 15];
  }
  if (SDL_MUSTLOCK(g.frame)) SDL_UnlockSurface(g.frame);
  SDL_Rect dst = {0, 0, e.width * g.scale, e.height * g.scale};
  SDL_BlitScaled(g.frame, nullptr, target, &dst);
  SDL_UpdateWindowSurface(g.window);
}

// Presents when the pixels changed, but not more often than the display shows frames.
void PresentIfDue() {
  if (!g.window || (g.engine.changes == g.presentedChanges && !g.exposed)) return;
  const uint64_t now = SDL_GetTicks64();
  if (now - g.lastPresentMs < g.frameMs) return;
  g.presentedChanges = g.engine.changes;
  g.exposed = false;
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
  while (SDL_PollEvent(&ev)) HandleEvent(ev);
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
  if (g.window) {
    // In the window's own pixel format the scaled blit is a plain stretch, no conversion.
    const SDL_Surface* target = SDL_GetWindowSurface(g.window);
    uint32_t format = SDL_PIXELFORMAT_ARGB8888;
    if (target && target->format->BytesPerPixel == 4) format = target->format->format;
    g.frame = SDL_CreateRGBSurfaceWithFormat(0, e.width, e.height, 32, format);
  }
  if (!g.window || !g.frame) {
    if (g.window) SDL_DestroyWindow(g.window);
    g.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  int count = 0;
  const fb::Rgb* pal = fb::Palette(e, &count);
  for (int i = 0; i < 16; ++i) {
    const fb::Rgb& c = pal[i % count];
    g.lut[i] = SDL_MapRGB(g.frame->format, c.r, c.g, c.b);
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
  return true;
}

void CloseWindow() {
  if (!g.window) return;
  if (g.host->setPollHook) g.host->setPollHook(nullptr, nullptr);
  SDL_StopTextInput();
  SDL_FreeSurface(g.frame);
  SDL_DestroyWindow(g.window);
  g.frame = nullptr;
  g.window = nullptr;
  g.ptrKnown = false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace sdlvdi

using sdlvdi::g;

extern "C" __attribute__((visibility("default"))) int32_t ombrix_vdi_entry(uint8_t* image,
                                                                           uint16_t function,
                                                                           const intptr_t* args) {
  switch (function) {
    case vdi::kHostAttach:
      g.host = reinterpret_cast<const vdi::HostServices*>(args[0]);
      break;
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
    case vdi::kCursorInit:
      // The toolkit's pointer starts here; host motion moves it on from this point.
      g.ptrX = static_cast<int16_t>(args[0]);
      g.ptrY = static_cast<int16_t>(args[1]);
      g.ptrKnown = true;
      break;
    case vdi::kSnapshot:
      return snap::WritePng(g.engine, reinterpret_cast<const char*>(args[0]));
    default:
      break;
  }
  return fb::Call(g.engine, image, function, args);
}
