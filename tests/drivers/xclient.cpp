// The tests' own X connection; see xclient.h.
#include "tests/drivers/xclient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <cstring>

namespace drvtest {
namespace {
// The header holds the connection as void* so that it needs no Xlib header; this gives the type
// back.
Display* D(void* p) { return static_cast<Display*>(p); }
}  // namespace

// A failed connection leaves display_ null. Only Ok() and the destructor allow for that, so
// callers ask Ok() before anything else.
XClient::XClient() { display_ = XOpenDisplay(nullptr); }

XClient::~XClient() {
  if (!display_) return;
  // Has to precede closing the connection it is sent over; the clipboard loses its owner with the
  // window.
  if (owner_) XDestroyWindow(D(display_), owner_);
  XCloseDisplay(D(display_));
}

unsigned long XClient::FindWindow(const std::string& title) {
  Display* d = D(display_);
  XSync(d, False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  unsigned long found = 0;
  // Lists direct children of the root only, where a top-level window sits when no window manager
  // has put it in a frame.
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
  // The list runs from the bottom of the stack to the top, so it is walked backwards: with 3
  // children, 2, 1, 0.
  for (unsigned i = n; i-- > 0 && !found;) {  // the newest first
    XWindowAttributes a;
    // An unmapped window is passed over even if its title fits, so a caller can poll until the
    // window is really shown.
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name) {
      if (title == name) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

void XClient::Size(unsigned long window, int& w, int& h) {
  XWindowAttributes a;
  w = h = 0;
  if (XGetWindowAttributes(D(display_), window, &a)) w = a.width, h = a.height;
}

bool XClient::Read(unsigned long window, int w, int h, std::vector<uint32_t>& out) {
  Display* d = D(display_);
  out.clear();
  XSync(d, False);
  // The rectangle has to lie within the window and the window has to be viewable, or the server
  // answers with an error.
  XImage* img = XGetImage(d, window, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                          AllPlanes, ZPixmap);
  if (!img) return false;
  out.reserve(static_cast<size_t>(w) * h);
  // Pixel (x, y) lands at y * w + x: (5, 2) of a 640 wide picture at 1285. The mask drops bits
  // above the 24 of the colour, which would spoil a comparison.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out.push_back(static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF);
  XDestroyImage(img);
  return true;
}

void XClient::ScribbleAndExpose(unsigned long window) {
  Display* d = D(display_);
  GC gc = XCreateGC(d, window, 0, nullptr);
  XSetForeground(d, gc, 0x123456);
  // The server clips the rectangle to the window, so its size need not be known.
  XFillRectangle(d, window, gc, 0, 0, 0xFFFF, 0xFFFF);
  XFreeGC(d, gc);
  // Width and height 0 reach to the window's far edges, and True asks for the exposure events.
  XClearArea(d, window, 0, 0, 0, 0, True);  // no background: only the exposure
  XSync(d, False);
}

bool XClient::PointerHiddenOver(unsigned long window) {
  Display* d = D(display_);
  int event = 0, error = 0;
  if (!XFixesQueryExtension(d, &event, &error)) return false;
  // The server hands out only the image of the cursor now showing, so the pointer has to be over
  // the window first.
  XWarpPointer(d, None, window, 0, 0, 0, 0, 5, 5);
  XSync(d, False);
  XFixesCursorImage* c = XFixesGetCursorImage(d);
  if (!c) return false;
  bool hidden = true;
  // Pixels are ARGB with alpha in bits 24 to 31; one that is not fully transparent makes the
  // pointer visible.
  for (int i = 0; i < c->width * c->height; ++i) hidden = hidden && (c->pixels[i] >> 24) == 0;
  XFree(c);
  return hidden;
}

void XClient::KeyEvent(unsigned long window, const char* keysym, unsigned mods, bool press) {
  Display* d = D(display_);
  const KeySym ks = XStringToKeysym(keysym);
  KeyCode code = XKeysymToKeycode(d, ks);
  if (!code) {  // a spare key gets the symbol on both levels
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(d, &lo, &hi);
    // The table has per symbols for each key code, starting at lo: with lo 8 and per 7, symbol 1
    // of key 10 is at (10 - 8) * 7 + 1 = 15.
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(lo), hi - lo + 1, &per);
    for (int k = hi; k >= lo && !code; --k) {
      bool empty = true;
      for (int i = 0; i < per; ++i) empty = empty && map[(k - lo) * per + i] == NoSymbol;
      if (empty) code = static_cast<KeyCode>(k);
    }
    XFree(map);
    // With the same symbol on both levels, Shift does not turn the key into another one.
    KeySym both[2] = {ks, ks};
    // Changes the server's keyboard, not just this connection's view, so the driver can translate
    // the key code too.
    XChangeKeyboardMapping(d, code, 2, both, 1);
    XSync(d, False);
  }
  XEvent ev = {};
  ev.xkey.type = press ? KeyPress : KeyRelease;
  ev.xkey.display = d;
  ev.xkey.window = window;
  ev.xkey.root = DefaultRootWindow(d);
  ev.xkey.time = CurrentTime;
  ev.xkey.x = ev.xkey.y = 1;
  ev.xkey.same_screen = True;
  ev.xkey.keycode = code;
  // X reports the modifiers as they were just before the event: the press of Shift itself comes
  // without ShiftMask, its release with it.
  ev.xkey.state = ((mods & kShift) ? ShiftMask : 0) | ((mods & kCtrl) ? ControlMask : 0) |
                  ((mods & kAlt) ? Mod1Mask : 0);
  // Addressed to the window itself, so it arrives whichever window has the keyboard focus.
  XSendEvent(d, window, True, press ? KeyPressMask : KeyReleaseMask, &ev);
  XSync(d, False);
}

void XClient::Key(unsigned long window, const char* keysym, unsigned mods) {
  // The modifier keys themselves too, as a user holds them.
  static const struct {
    unsigned bit;
    const char* key;
  } kMods[] = {{kShift, "Shift_L"}, {kCtrl, "Control_L"}, {kAlt, "Alt_L"}};
  // The modifiers down before the next event. For Shift and Ctrl the presses carry 0 and 1, the
  // key 5, and the releases 5 and 4.
  unsigned held = 0;
  for (const auto& m : kMods)
    if (mods & m.bit) KeyEvent(window, m.key, held, true), held |= m.bit;
  KeyEvent(window, keysym, mods, true);
  KeyEvent(window, keysym, mods, false);
  for (const auto& m : kMods)
    if (mods & m.bit) KeyEvent(window, m.key, held, false), held &= ~m.bit;
}

void XClient::Motion(unsigned long window, int x, int y) {
  Display* d = D(display_);
  XWarpPointer(d, None, window, 0, 0, 0, 0, x, y);  // the real pointer: a real motion event
  XSync(d, False);
}

// Only the event carries x and y; the pointer stays where it is, so a caller that needs both to
// agree calls Motion first.
void XClient::Button(unsigned long window, unsigned button, bool press, int x, int y) {
  Display* d = D(display_);
  XEvent ev = {};
  ev.xbutton.type = press ? ButtonPress : ButtonRelease;
  ev.xbutton.display = d;
  ev.xbutton.window = window;
  ev.xbutton.root = DefaultRootWindow(d);
  ev.xbutton.time = CurrentTime;
  ev.xbutton.x = x;
  ev.xbutton.y = y;
  ev.xbutton.button = button;
  // The state before the event, as for keys: a release shows its own button still down. Button 4
  // gives Button1Mask << 3, which is Button4Mask.
  ev.xbutton.state = press ? 0 : (Button1Mask << (button - 1));
  ev.xbutton.same_screen = True;
  XSendEvent(d, window, True, press ? ButtonPressMask : ButtonReleaseMask, &ev);
  XSync(d, False);
}

void XClient::Close(unsigned long window) {
  Display* d = D(display_);
  XEvent ev = {};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  // With no event mask the message goes to the client that created the window, whatever events it
  // has selected.
  XSendEvent(d, window, False, NoEventMask, &ev);
  XSync(d, False);
}

// The property sits on the root window and outlives this connection, so a test that sets it
// removes it again.
void XClient::SetWorkArea(int w, int h) {
  Display* d = D(display_);
  const Atom area = XInternAtom(d, "_NET_WORKAREA", False);
  if (w <= 0) {
    XDeleteProperty(d, DefaultRootWindow(d), area);
  } else {
    // Xlib takes 32-bit property items as an array of long, even where long has 64 bits.
    const long v[4] = {0, 0, w, h};
    XChangeProperty(d, DefaultRootWindow(d), area, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(v), 4);
  }
  XSync(d, False);
}

void XClient::OwnClipboard(const std::string& utf8) {
  Display* d = D(display_);
  clip_ = utf8;
  // Never mapped; it only gives the selection an owner and is kept for later calls.
  if (!owner_) owner_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False), owner_, CurrentTime);
  XSync(d, False);
}

void XClient::Serve() {
  Display* d = D(display_);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  // XPending does not block, so a request that comes later waits for the next call; callers
  // waiting for a paste call this repeatedly.
  while (XPending(d)) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type != SelectionRequest) continue;
    const XSelectionRequestEvent& r = ev.xselectionrequest;
    XEvent reply = {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    // None tells the requestor it was refused; this stays for targets other than UTF8_STRING.
    reply.xselection.property = None;
    if (r.target == utf8 && r.property != None) {
      // The text has to be on the requestor's window before the notification, which tells it to
      // read the property.
      XChangeProperty(d, r.requestor, r.property, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(clip_.data()),
                      static_cast<int>(clip_.size()));
      reply.xselection.property = r.property;
    }
    XSendEvent(d, r.requestor, False, NoEventMask, &reply);
  }
  XSync(d, False);
}

void XClient::Sync() { XSync(D(display_), False); }

}  // namespace drvtest
