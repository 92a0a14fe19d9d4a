// The X11 driver module: the framebuffer engine shown in a window of the X
// server, through Xlib (and its shared-memory extension where the server
// shares the machine). Drawing goes to the engine's pixels; at interrupt
// points (the platform's poll hook) the driver takes the window's events and,
// when the pixels have changed, converts only the changed boxes, scaled by a
// whole factor, and sends them, at most once a display frame. The converted
// picture lives in two bands of rows, not in a copy of the whole window.
// Everything runs on the program's thread.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "abi/vdi_abi.h"
#include "drivers/x11/x11_driver.h"

namespace x11vdi {

Driver g;

uint64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

namespace {

constexpr size_t kStripBytes = 1024 * 1024;  // both bands' size, whatever the scale
constexpr size_t kShmLeast = 64 * 1024;      // smaller puts go through the connection

char g_reason[160];  // why the window could not be opened

// The usable area of the display: the window manager's work area of the
// first desktop, else the whole screen.
void UsableArea(int& w, int& h) {
  const int screen = DefaultScreen(g.dpy);
  w = DisplayWidth(g.dpy, screen);
  h = DisplayHeight(g.dpy, screen);
  const Atom workArea = XInternAtom(g.dpy, "_NET_WORKAREA", True);
  if (workArea == None) return;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(g.dpy, RootWindow(g.dpy, screen), workArea, 0, 4, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count >= 4) {
    const long* v = reinterpret_cast<const long*>(data);  // 32-bit items arrive as longs
    if (v[2] > 0 && v[3] > 0) w = static_cast<int>(v[2]), h = static_cast<int>(v[3]);
  }
  if (data) XFree(data);
}

// The window scale.
int ScaleSetting() {
  int aw = 0, ah = 0;
  UsableArea(aw, ah);
  return hostwindow::ScaleSetting(g, "X11.VDI", true, aw, ah);
}

using hostwindow::Store;

// Converts screen rows y1..y2, columns x1..x2 into the band's top-left
// corner, each screen pixel a scale x scale block: one row of blocks is
// converted, its other rows copied.
template <int Bpp>
void ConvertRows(uint8_t* band, int x1, int x2, int y1, int y2) {
  const int s = g.scale;
  const int n = x2 - x1 + 1;
  const int pitch = g.strip->bytes_per_line;
  const size_t rowBytes = static_cast<size_t>(n) * s * Bpp;
  for (int y = y1; y <= y2; ++y) {
    const uint8_t* src = fb::Pixels(g.engine) + y * fb::kPitch + x1;
    uint8_t* row = band + static_cast<ptrdiff_t>(y - y1) * s * pitch;
    uint8_t* d = row;
    if (s == 1) {
      for (int x = 0; x < n; ++x, d += Bpp) Store<Bpp>(d, g.lut[src[x] & 15]);
    } else if (Bpp == 4 && s == 2) {
      for (int x = 0; x < n; ++x, d += 8) std::memcpy(d, &g.lut2[src[x] & 15], 8);
    } else {
      for (int x = 0; x < n; ++x) {
        const uint32_t v = g.lut[src[x] & 15];
        for (int k = 0; k < s; ++k, d += Bpp) Store<Bpp>(d, v);
      }
    }
    for (int k = 1; k < s; ++k) std::memcpy(row + static_cast<ptrdiff_t>(k) * pitch, row, rowBytes);
  }
}

Bool IsPutDone(Display*, XEvent* ev, XPointer) { return ev->type == g.shmCompletion; }

// Waits until the server has read the band (its puts finish in order).
void WaitForBand(int band) {
  while (static_cast<int32_t>(g.bandPut[band] - g.putsDone) > 0) {
    XEvent ev;
    XIfEvent(g.dpy, &ev, IsPutDone, nullptr);
    ++g.putsDone;
  }
}

// Sends one box of the screen to the window, band by band, the two bands in
// turn: the server reads one while the next is converted into the other.
void SendBox(const fb::Box& b) {
  const int s = g.scale;
  const int bpp = g.strip->bits_per_pixel;
  const int bandHeight = g.stripRows * s;
  for (int y = b.y1; y <= b.y2; y += g.stripRows) {
    const int y2 = std::min<int>(b.y2, y + g.stripRows - 1);
    const int band = g.nextBand;
    g.nextBand ^= 1;
    WaitForBand(band);
    uint8_t* at =
        g.stripPixels + static_cast<ptrdiff_t>(band) * bandHeight * g.strip->bytes_per_line;
    switch (bpp) {
      case 32:
        ConvertRows<4>(at, b.x1, b.x2, y, y2);
        break;
      case 24:
        ConvertRows<3>(at, b.x1, b.x2, y, y2);
        break;
      case 16:
        ConvertRows<2>(at, b.x1, b.x2, y, y2);
        break;
      default:
        ConvertRows<1>(at, b.x1, b.x2, y, y2);
        break;
    }
    const unsigned w = static_cast<unsigned>((b.x2 - b.x1 + 1) * s);
    const unsigned h = static_cast<unsigned>((y2 - y + 1) * s);
    if (g.shm.shmaddr && static_cast<size_t>(h) * g.strip->bytes_per_line >= kShmLeast) {
      XShmPutImage(g.dpy, g.window, g.gc, g.strip, 0, band * bandHeight, b.x1 * s, y * s, w, h,
                   True);
      g.bandPut[band] = ++g.putsSent;
      XFlush(g.dpy);  // the server starts on it while the other band is converted
    } else {          // copied into the connection's buffer: the band is free again at once
      XPutImage(g.dpy, g.window, g.gc, g.strip, 0, band * bandHeight, b.x1 * s, y * s, w, h);
    }
  }
}

// Shows what changed since the last present: the engine's changed boxes (the
// whole screen after an exposure) are converted and only they are sent.
void Present() {
  fb::Box boxes[fb::kChangeBoxes];
  int n = fb::TakeChanges(g.engine, boxes);
  const fb::Engine& e = g.engine;
  if (g.exposed) {
    boxes[0] = {0, 0, static_cast<int16_t>(e.width - 1), static_cast<int16_t>(e.height - 1)};
    n = 1;
  }
  g.exposed = false;
  for (int i = 0; i < n; ++i) SendBox(boxes[i]);
  if (n > 0) XFlush(g.dpy);
}

// Presents when the pixels changed, but not more often than the display shows frames.
void PresentIfDue() {
  if (!g.window || !g.mapped || (g.engine.changes == g.presentedChanges && !g.exposed)) return;
  const uint64_t now = NowMs();
  if (now - g.lastPresentMs < g.frameMs) return;
  g.presentedChanges = g.engine.changes;
  g.lastPresentMs = now;
  Present();
}

// Milliseconds until a waiting change may be presented, or -1 if none waits.
int PresentDelay() {
  if (!g.mapped || (g.engine.changes == g.presentedChanges && !g.exposed)) return -1;
  const uint64_t since = NowMs() - g.lastPresentMs;
  return since >= g.frameMs ? 0 : static_cast<int>(g.frameMs - since);
}

// Handles every event the connection holds; with `read`, what the server
// has sent is read in first.
void TakeEvents(bool read) {
  XEvent ev;
  while (read ? XPending(g.dpy) : XQLength(g.dpy)) {
    XNextEvent(g.dpy, &ev);
    HandleEvent(ev);
  }
}

// The platform's interrupt point: take the window's events, present, and when
// the program is idle (waitMs > 0) sleep until input arrives or waitMs ends.
void PollHook(void*, uint32_t waitMs) {
  if (!g.window) return;
  g.posted = false;
  // A program passes interrupt points far more often than input can matter:
  // the connection is read at most once a millisecond here (the wait below
  // reads it anyway); events already read are taken every time.
  const uint64_t pumpedAt = NowMs();
  const bool read = pumpedAt != g.lastPumpMs;
  if (read) g.lastPumpMs = pumpedAt;
  TakeEvents(read);
  if (waitMs > 0) FeedPaste();
  PresentIfDue();
  const uint64_t deadline = NowMs() + waitMs;
  while (waitMs > 0 && !g.posted) {
    const uint64_t now = NowMs();
    if (now >= deadline) break;
    int timeout = static_cast<int>(deadline - now);
    const int delay = PresentDelay();
    if (delay >= 0 && delay < timeout) timeout = delay;
    XFlush(g.dpy);
    if (XQLength(g.dpy) == 0) {
      pollfd p = {ConnectionNumber(g.dpy), POLLIN, 0};
      poll(&p, 1, timeout);
    }
    TakeEvents(true);
    if (!g.posted) FeedPaste();
    PresentIfDue();
  }
}

// The colour numbers as pixels of the window's visual: computed from the
// channel masks of a true-colour visual, else allocated in the colour map.
void MapColours(Visual* visual, Colormap map) {
  int count = 0;
  const fb::Rgb* pal = fb::Palette(g.engine, &count);
  const bool trueColour = visual->c_class == TrueColor;
  for (int i = 0; i < 16; ++i) {
    const fb::Rgb& c = pal[i % count];
    if (trueColour) {
      uint32_t v = 0;
      const unsigned long masks[3] = {visual->red_mask, visual->green_mask, visual->blue_mask};
      const uint8_t parts[3] = {c.r, c.g, c.b};
      for (int k = 0; k < 3; ++k) {
        const unsigned long m = masks[k];
        if (!m) continue;
        const int shift = __builtin_ctzl(m);
        const int bits = __builtin_popcountl(m);
        const uint32_t part = bits >= 8 ? static_cast<uint32_t>(parts[k]) << (bits - 8)
                                        : static_cast<uint32_t>(parts[k]) >> (8 - bits);
        v |= static_cast<uint32_t>((static_cast<unsigned long>(part) << shift) & m);
      }
      g.lut[i] = v;
    } else {
      XColor xc = {};
      xc.red = static_cast<unsigned short>(c.r * 257);
      xc.green = static_cast<unsigned short>(c.g * 257);
      xc.blue = static_cast<unsigned short>(c.b * 257);
      g.lut[i] = XAllocColor(g.dpy, map, &xc) ? static_cast<uint32_t>(xc.pixel) : 0;
    }
    g.lut2[i] = g.lut[i] | static_cast<uint64_t>(g.lut[i]) << 32;
  }
}

bool g_attachFailed;
int AttachError(Display*, XErrorEvent*) {
  g_attachFailed = true;
  return 0;
}

// The band the boxes are converted in: shared with the server when it has
// the extension and shares this machine's memory (the attach is tried), else
// plain memory sent through the connection.
bool MakeStrip(Visual* visual, int depth) {
  const int s = g.scale;
  const int w = g.engine.width * s;
  g.stripRows = static_cast<int>(
      std::max<size_t>(1, kStripBytes / 2 / (static_cast<size_t>(w) * 4 * static_cast<size_t>(s))));
  g.stripRows = std::min<int>(g.stripRows, g.engine.height);
  const unsigned h = static_cast<unsigned>(2 * g.stripRows * s);  // both bands
  g.shm = {};
  g.shmCompletion = 0;
  g.putsSent = g.putsDone = 0;
  g.bandPut[0] = g.bandPut[1] = 0;
  g.nextBand = 0;
  if (XShmQueryExtension(g.dpy)) {
    g.strip = XShmCreateImage(g.dpy, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &g.shm,
                              static_cast<unsigned>(w), h);
    if (g.strip) {
      g.shm.shmid =
          shmget(IPC_PRIVATE, static_cast<size_t>(g.strip->bytes_per_line) * h, IPC_CREAT | 0600);
      void* at = g.shm.shmid >= 0 ? shmat(g.shm.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
      if (at != reinterpret_cast<void*>(-1)) {
        g.shm.shmaddr = g.strip->data = static_cast<char*>(at);
        g.shm.readOnly = True;
        g_attachFailed = false;
        XErrorHandler previous = XSetErrorHandler(AttachError);
        const bool attached = XShmAttach(g.dpy, &g.shm);
        XSync(g.dpy, False);
        XSetErrorHandler(previous);
        if (attached && !g_attachFailed) {
          shmctl(g.shm.shmid, IPC_RMID, nullptr);  // gone once both sides let go
          g.shmCompletion = XShmGetEventBase(g.dpy) + ShmCompletion;
          g.stripPixels = reinterpret_cast<uint8_t*>(g.shm.shmaddr);
          return true;
        }
        shmdt(at);
      }
      if (g.shm.shmid >= 0) shmctl(g.shm.shmid, IPC_RMID, nullptr);
      g.strip->data = nullptr;
      XDestroyImage(g.strip);
      g.strip = nullptr;
      g.shm = {};
    }
  }
  g.strip = XCreateImage(g.dpy, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                         static_cast<unsigned>(w), h, 32, 0);
  if (!g.strip) return false;
  g.strip->byte_order = LSBFirst;  // pixels are stored in the host's order; Xlib swaps if needed
  g.strip->data = static_cast<char*>(std::malloc(static_cast<size_t>(g.strip->bytes_per_line) * h));
  if (!g.strip->data) {
    XDestroyImage(g.strip);
    g.strip = nullptr;
    return false;
  }
  g.stripPixels = reinterpret_cast<uint8_t*>(g.strip->data);
  return true;
}

void FreeStrip() {
  if (!g.strip) return;
  if (g.shm.shmaddr) {
    XShmDetach(g.dpy, &g.shm);
    XSync(g.dpy, False);
    shmdt(g.shm.shmaddr);
    g.strip->data = nullptr;  // not Xlib's to free
  }
  XDestroyImage(g.strip);
  g.strip = nullptr;
  g.stripPixels = nullptr;
  g.shm = {};
  g.shmCompletion = 0;
}

void CloseDisplay() {
  CloseInput();
  FreeStrip();
  if (g.window) XDestroyWindow(g.dpy, g.window);
  if (g.blankCursor) XFreeCursor(g.dpy, g.blankCursor);
  if (g.gc) XFreeGC(g.dpy, g.gc);
  XCloseDisplay(g.dpy);
  g.dpy = nullptr;
  g.window = 0;
  g.gc = nullptr;
  g.blankCursor = 0;
}

// Waits (up to a second) until the window manager has put the window on the
// screen, so that the first present shows. The exposures of the mapping are
// dropped: the first present draws the whole window after them anyway.
void WaitForMap() {
  g.mapped = false;
  const uint64_t deadline = NowMs() + 1000;
  XEvent ev;
  for (;;) {
    XFlush(g.dpy);
    while (XCheckTypedWindowEvent(g.dpy, g.window, MapNotify, &ev)) g.mapped = true;
    const uint64_t now = NowMs();
    if (g.mapped || now >= deadline) break;
    pollfd p = {ConnectionNumber(g.dpy), POLLIN, 0};
    poll(&p, 1, static_cast<int>(deadline - now));
  }
  if (!g.mapped) return;  // it comes later, with its exposure
  XSync(g.dpy, False);
  while (XCheckTypedWindowEvent(g.dpy, g.window, Expose, &ev)) {
  }
}

bool OpenWindow() {
  const char* name = g.host->getEnv ? g.host->getEnv("DISPLAY") : nullptr;
  if (!name || !*name) {
    std::snprintf(g_reason, sizeof g_reason, "no X display (DISPLAY is not set)");
    return false;
  }
  g.dpy = XOpenDisplay(name);
  if (!g.dpy) {
    std::snprintf(g_reason, sizeof g_reason, "no X display at DISPLAY=%.100s", name);
    return false;
  }
  const int screen = DefaultScreen(g.dpy);
  Visual* visual = DefaultVisual(g.dpy, screen);
  const int depth = DefaultDepth(g.dpy, screen);
  g.scale = ScaleSetting();
  const fb::Engine& e = g.engine;
  const int w = e.width * g.scale, h = e.height * g.scale;
  const int sw = DisplayWidth(g.dpy, screen), sh = DisplayHeight(g.dpy, screen);
  if (!MakeStrip(visual, depth)) {
    std::snprintf(g_reason, sizeof g_reason, "no memory for the window's picture");
    CloseDisplay();
    return false;
  }
  MapColours(visual, DefaultColormap(g.dpy, screen));
  XSetWindowAttributes a = {};
  a.background_pixmap = None;  // nothing drawn by the server: exposure repaints
  a.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                 PointerMotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask;
  g.window =
      XCreateWindow(g.dpy, RootWindow(g.dpy, screen), std::max(0, (sw - w) / 2),
                    std::max(0, (sh - h) / 2), static_cast<unsigned>(w), static_cast<unsigned>(h),
                    0, depth, InputOutput, visual, CWBackPixmap | CWEventMask, &a);
  g.gc = XCreateGC(g.dpy, g.window, 0, nullptr);
  const char* title = g.host->programName ? g.host->programName() : nullptr;
  if (!title || !*title) title = "Ombrix";
  XStoreName(g.dpy, g.window, title);
  XClassHint cls = {const_cast<char*>(title), const_cast<char*>("Ombrix")};
  XSetClassHint(g.dpy, g.window, &cls);
  XSizeHints* size = XAllocSizeHints();
  if (size) {  // a fixed size, placed centred
    size->flags = PMinSize | PMaxSize | PPosition;
    size->min_width = size->max_width = w;
    size->min_height = size->max_height = h;
    size->x = std::max(0, (sw - w) / 2);
    size->y = std::max(0, (sh - h) / 2);
    XSetWMNormalHints(g.dpy, g.window, size);
    XFree(size);
  }
  XWMHints* hints = XAllocWMHints();
  if (hints) {  // keys come to the window when the window manager gives it the focus
    hints->flags = InputHint;
    hints->input = True;
    XSetWMHints(g.dpy, g.window, hints);
    XFree(hints);
  }
  g.wmProtocols = XInternAtom(g.dpy, "WM_PROTOCOLS", False);
  g.wmDeleteWindow = XInternAtom(g.dpy, "WM_DELETE_WINDOW", False);
  g.clipboard = XInternAtom(g.dpy, "CLIPBOARD", False);
  g.utf8String = XInternAtom(g.dpy, "UTF8_STRING", False);
  g.pasteProperty = XInternAtom(g.dpy, "PASTED_TEXT", False);
  XSetWMProtocols(g.dpy, g.window, &g.wmDeleteWindow, 1);
  // The toolkit draws its own pointer: the host's is an empty cursor here.
  static const char kEmpty[1] = {0};
  const Pixmap bits = XCreateBitmapFromData(g.dpy, g.window, kEmpty, 1, 1);
  XColor black = {};
  g.blankCursor = XCreatePixmapCursor(g.dpy, bits, bits, &black, &black, 0, 0);
  XFreePixmap(g.dpy, bits);
  XDefineCursor(g.dpy, g.window, g.blankCursor);
  XMapWindow(g.dpy, g.window);
  WaitForMap();
  g.frameMs = 1000 / 60;
  g.exposed = true;  // the first present draws all of it
  g.lastPresentMs = 0;
  g.buttons = 0;
  g.heldShifts = 0;
  g.pasteHead = g.pasteTail = 0;
  if (g.host->setPollHook) g.host->setPollHook(PollHook, nullptr);
  return true;
}

void CloseWindow() {
  if (!g.dpy) return;
  if (g.host->setPollHook) g.host->setPollHook(nullptr, nullptr);
  CloseDisplay();
  g.ptrKnown = false;
}

}  // namespace
}  // namespace x11vdi

using x11vdi::g;

extern "C" __attribute__((visibility("default"))) int32_t ombrix_vdi_entry(uint8_t* image,
                                                                           uint16_t function,
                                                                           const intptr_t* args) {
  switch (function) {
    case vdi::kInit: {
      if (!g.host) return -1;
      const int32_t r = fb::Call(g.engine, image, function, args);
      if (!g.dpy && !x11vdi::OpenWindow()) {
        // Without a window the program could only run blind: end it as a user break.
        std::fprintf(stderr,
                     "X11.VDI: cannot open the window: %s.\n"
                     "  Run the program under a virtual X server: xvfb-run -a <program>\n"
                     "  or without a window: set video=HEADLESS in [hardware] of its INI file.\n"
                     "  The program ends as after a user break (exit code 255).\n",
                     x11vdi::g_reason);
        if (g.host->postUserBreak) g.host->postUserBreak();
      }
      return r;
    }
    case vdi::kDone:
      x11vdi::CloseWindow();
      break;
    default:
      break;
  }
  return hostwindow::Entry(g, image, function, args);
}
