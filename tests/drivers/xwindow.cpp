// Reading an SDL window's picture back from the X server; see xwindow.h.
#include "tests/drivers/xwindow.h"

#include <SDL2/SDL_syswm.h>
#if defined(OMBRIX_TEST_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace drvtest {

bool ReadXWindow(SDL_Window* window, int w, int h, std::vector<uint32_t>& out) {
  out.clear();
#if defined(OMBRIX_TEST_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* d = info.info.x11.display;
  XSync(d, False);  // every picture sent is on the server
  XImage* img = XGetImage(d, info.info.x11.window, 0, 0, static_cast<unsigned>(w),
                          static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!img) return false;
  out.reserve(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out.push_back(static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF);
  XDestroyImage(img);
  return true;
#else
  (void)window, (void)w, (void)h;
  return false;
#endif
}

}  // namespace drvtest
