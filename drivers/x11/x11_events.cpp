// The X11 driver's input: the window's keyboard and mouse events turned into
// the platform's host keys, typed characters, shift flags, pointer motion
// and buttons. A key press is a named key, a Ctrl/Alt shortcut (the key's
// letter as printed, from the layout's first level) or typed text, posted
// in code page 437. Typed text comes from the X input method (so dead keys
// and compose sequences apply), opened at the first key in the user's
// locale; without one, the key's symbol is taken as a Unicode character.
// Shift+Ins asks the clipboard's owner for its text, which arrives as an
// event and is typed when the program is idle.
// The host keys first: X's headers define None, a name of theirs.
// clang-format off
#include "abi/cp437.h"
#include "abi/hostkeys.h"
#include "drivers/x11/x11_driver.h"
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <locale.h>

#include <cstring>
// clang-format on

namespace x11vdi {
namespace {

using namespace hostkey;
using hostwindow::FollowPointer;
using hostwindow::NextCodePoint;
using hostwindow::PostChar;
using hostwindow::PostKey;
using hostwindow::QueuePaste;
using hostwindow::SetButtons;
using hostwindow::TypeUtf8;

constexpr int kWheelKeys = 3;  // keystrokes a wheel notch

uint8_t Mods(unsigned state) {
  uint8_t m = 0;
  if (state & ShiftMask) m |= kModShift;
  if (state & ControlMask) m |= kModCtrl;
  if (state & Mod1Mask) m |= kModAlt;  // AltGr is another modifier on the layouts that have it
  return m;
}

// The BIOS shift flags after a key event: the state before it (which X
// reports) with the event's own modifier key pressed or released.
void UpdateShiftFlags(unsigned state, KeySym own, bool press) {
  if (own == XK_Shift_L)
    g.heldShifts = press ? (g.heldShifts | kFlagLeftShift) : (g.heldShifts & ~kFlagLeftShift);
  if (own == XK_Shift_R)
    g.heldShifts = press ? (g.heldShifts | kFlagRightShift) : (g.heldShifts & ~kFlagRightShift);
  if (!(state & ShiftMask) && own != XK_Shift_L && own != XK_Shift_R) g.heldShifts = 0;
  if (!g.host->setShiftFlags) return;
  uint8_t f = g.heldShifts;
  bool ctrl = state & ControlMask, alt = state & Mod1Mask;
  if (own == XK_Control_L || own == XK_Control_R) ctrl = press;
  if (own == XK_Alt_L || own == XK_Alt_R || own == XK_Meta_L) alt = press;
  if (ctrl) f |= kFlagCtrl;
  if (alt) f |= kFlagAlt;
  if (state & Mod2Mask) f |= kFlagNumLock;
  if (state & LockMask) f |= kFlagCapsLock;
  g.host->setShiftFlags(f);
}

// A named key (the cursor block, function keys, keypad without NumLock), or
// 0. The key symbol is the one of the current level, so the keypad gives
// digits with NumLock, which are typed as text.
uint16_t NamedKey(KeySym k) {
  switch (k) {
    case XK_Return:
    case XK_KP_Enter:
      return HostKeyCode(HostKey::Enter);
    case XK_Escape:
      return HostKeyCode(HostKey::Esc);
    case XK_Tab:
    case XK_ISO_Left_Tab:  // Shift+Tab
      return HostKeyCode(HostKey::Tab);
    case XK_BackSpace:
      return HostKeyCode(HostKey::Backspace);
    case XK_space:
      return HostKeyCode(HostKey::Space);
    case XK_Up:
      return HostKeyCode(HostKey::Up);
    case XK_Down:
      return HostKeyCode(HostKey::Down);
    case XK_Left:
      return HostKeyCode(HostKey::Left);
    case XK_Right:
      return HostKeyCode(HostKey::Right);
    case XK_Home:
      return HostKeyCode(HostKey::Home);
    case XK_End:
      return HostKeyCode(HostKey::End);
    case XK_Prior:
      return HostKeyCode(HostKey::PgUp);
    case XK_Next:
      return HostKeyCode(HostKey::PgDn);
    case XK_Insert:
      return HostKeyCode(HostKey::Ins);
    case XK_Delete:
      return HostKeyCode(HostKey::Del);
    case XK_KP_Up:
      return HostKeyCode(HostKey::KpUp);
    case XK_KP_Down:
      return HostKeyCode(HostKey::KpDown);
    case XK_KP_Left:
      return HostKeyCode(HostKey::KpLeft);
    case XK_KP_Right:
      return HostKeyCode(HostKey::KpRight);
    case XK_KP_Home:
      return HostKeyCode(HostKey::KpHome);
    case XK_KP_End:
      return HostKeyCode(HostKey::KpEnd);
    case XK_KP_Prior:
      return HostKeyCode(HostKey::KpPgUp);
    case XK_KP_Next:
      return HostKeyCode(HostKey::KpPgDn);
    case XK_KP_Insert:
      return HostKeyCode(HostKey::KpIns);
    case XK_KP_Delete:
      return HostKeyCode(HostKey::KpDel);
    default:
      break;
  }
  if (k >= XK_F1 && k <= XK_F12)
    return static_cast<uint16_t>(HostKeyCode(HostKey::F1) + (k - XK_F1));
  return 0;
}

// The Unicode character a key symbol types, or 0: Latin-1 symbols are their
// code point, Unicode symbols carry it, the keypad types its characters.
char32_t KeySymChar(KeySym k) {
  if ((k >= 0x20 && k <= 0x7E) || (k >= 0xA0 && k <= 0xFF)) return static_cast<char32_t>(k);
  if ((k & 0xFF000000u) == 0x01000000u) return static_cast<char32_t>(k & 0x00FFFFFFu);
  if (k >= XK_KP_0 && k <= XK_KP_9) return static_cast<char32_t>('0' + (k - XK_KP_0));
  switch (k) {
    case XK_KP_Decimal:
      return '.';
    case XK_KP_Separator:
      return ',';
    case XK_KP_Add:
      return '+';
    case XK_KP_Subtract:
      return '-';
    case XK_KP_Multiply:
      return '*';
    case XK_KP_Divide:
      return '/';
    case XK_KP_Equal:
      return '=';
    default:
      return 0;
  }
}

// Asks the clipboard's owner for its text; it arrives as SelectionNotify.
void StartPaste(Time when) {
  XConvertSelection(g.dpy, g.clipboard, g.utf8String, g.pasteProperty, g.window, when);
  XFlush(g.dpy);
}

// The clipboard's text, as the owner stored it on our window, into the
// paste queue as code page 437 (UTF-8, or Latin-1 for the plain string type).
void TakePaste(const XSelectionEvent& sel) {
  if (sel.property == None) {  // no UTF-8 from this owner: ask for the plain string
    if (sel.target == g.utf8String)
      XConvertSelection(g.dpy, g.clipboard, XA_STRING, g.pasteProperty, g.window, sel.time);
    return;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(g.dpy, g.window, g.pasteProperty, 0, kPasteMax, True, AnyPropertyType,
                         &type, &format, &count, &after, &data) != Success ||
      !data) {
    return;
  }
  if (format == 8 && (type == g.utf8String || type == XA_STRING)) {
    const bool latin1 = type == XA_STRING;
    const unsigned char* end = data + count;
    for (const unsigned char* p = data; p < end;) {
      char32_t cp = 0;
      if (latin1)
        cp = *p++;
      else if (!NextCodePoint(p, end, cp))
        continue;
      if (!QueuePaste(g, cp)) break;  // the rest does not fit
    }
  }
  XFree(data);
}

// Opens the input method in the locale of the user's environment, as the
// input method and its compose tables are chosen by it; the program's own
// locale is restored at once.
void OpenInput() {
  g.inputOpened = true;
  char saved[64] = "C";
  if (const char* now = setlocale(LC_CTYPE, nullptr)) {
    std::strncpy(saved, now, sizeof saved - 1);
    saved[sizeof saved - 1] = 0;
  }
  if (!setlocale(LC_CTYPE, "") || !XSupportsLocale()) setlocale(LC_CTYPE, "C");
  XSetLocaleModifiers("");
  g.im = XOpenIM(g.dpy, nullptr, nullptr, nullptr);
  if (g.im) {
    g.ic = XCreateIC(g.im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                     g.window, XNFocusWindow, g.window, nullptr);
    if (g.ic) {
      XSetICFocus(g.ic);
    } else {
      XCloseIM(g.im);
      g.im = nullptr;
    }
  }
  setlocale(LC_CTYPE, saved);
}

void HandleKeyPress(XKeyEvent& key) {
  char text[64];
  KeySym k = NoSymbol;
  int len = 0;
  if (g.ic) {
    Status status = 0;
    len = Xutf8LookupString(g.ic, &key, text, sizeof text, &k, &status);
    if (status != XLookupChars && status != XLookupBoth) len = 0;
    if (status != XLookupKeySym && status != XLookupBoth) k = NoSymbol;
  } else {
    XLookupString(&key, text, sizeof text, &k, nullptr);
  }
  const uint8_t mods = Mods(key.state);
  UpdateShiftFlags(key.state, k, true);
  if ((k == XK_Pause || k == XK_Break || k == XK_Cancel) && (mods & kModCtrl)) {  // Ctrl+Break
    if (g.host->postUserBreak) g.host->postUserBreak();
    g.posted = true;
    return;
  }
  if (k == XK_Insert && mods == kModShift) {
    StartPaste(key.time);  // typed when the program is next idle
    return;
  }
  if (const uint16_t named = NamedKey(k)) {
    PostKey(g, named, mods);
    return;
  }
  // Shortcuts with Ctrl or Alt carry the key as printed; plain keys type text.
  if (mods & (kModCtrl | kModAlt)) {
    const KeySym printed = XLookupKeysym(&key, 0);
    if (printed >= 0x20 && printed < 0x7F) {
      const uint16_t ascii = (printed >= 'a' && printed <= 'z')
                                 ? static_cast<uint16_t>(printed - 'a' + 'A')
                                 : static_cast<uint16_t>(printed);
      PostKey(g, ascii, mods);
      return;
    }
  }
  if (g.ic) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    TypeUtf8(g, p, p + len);
    return;
  }
  uint8_t ch = 0;
  const char32_t cp = KeySymChar(k);
  if (cp && cp437::FromUnicode(cp, ch)) PostChar(g, ch);
}

void HandleButton(const XButtonEvent& b, bool press) {
  FollowPointer(g, b.x, b.y);
  if (b.button == Button4 || b.button == Button5) {  // a wheel notch, on its press
    if (!press) return;
    const uint16_t key =
        b.button == Button4 ? HostKeyCode(HostKey::Up) : HostKeyCode(HostKey::Down);
    for (int i = 0; i < kWheelKeys; ++i) PostKey(g, key, 0);
    return;
  }
  const uint8_t bit = b.button == Button1   ? 1
                      : b.button == Button3 ? 2
                      : b.button == Button2 ? 4
                                            : 0;
  SetButtons(g, press ? (g.buttons | bit) : (g.buttons & ~bit));
}

}  // namespace

void FeedPaste() { hostwindow::FeedPaste(g); }

void CloseInput() {
  if (g.ic) XDestroyIC(g.ic);
  if (g.im) XCloseIM(g.im);
  g.ic = nullptr;
  g.im = nullptr;
  g.inputOpened = false;
}

void HandleEvent(XEvent& ev) {
  if (ev.type == KeyPress && !g.inputOpened) OpenInput();
  if (g.shmCompletion && ev.type == g.shmCompletion) {  // the server has read a band
    ++g.putsDone;
    return;
  }
  if (XFilterEvent(&ev, None)) return;  // the input method took it (a dead key, its own)
  switch (ev.type) {
    case ClientMessage:
      if (ev.xclient.message_type == g.wmProtocols && ev.xclient.format == 32 &&
          static_cast<Atom>(ev.xclient.data.l[0]) == g.wmDeleteWindow) {
        if (g.host->postUserBreak) g.host->postUserBreak();  // the window was closed
        g.posted = true;
      }
      break;
    case Expose:
      g.exposed = true;
      break;
    case MapNotify:  // an exposure follows
      g.mapped = true;
      break;
    case UnmapNotify:  // iconified: nothing to draw until it is exposed again
      g.mapped = false;
      break;
    case FocusIn:
      if (g.ic) XSetICFocus(g.ic);
      break;
    case FocusOut:  // nothing stays held down
      if (g.ic) XUnsetICFocus(g.ic);
      SetButtons(g, 0);
      g.heldShifts = 0;
      UpdateShiftFlags(0, NoSymbol, false);
      break;
    case KeyPress:
      HandleKeyPress(ev.xkey);
      break;
    case KeyRelease:
      UpdateShiftFlags(ev.xkey.state, XLookupKeysym(&ev.xkey, 0), false);
      break;
    case MotionNotify:
      FollowPointer(g, ev.xmotion.x, ev.xmotion.y);
      break;
    case ButtonPress:
    case ButtonRelease:
      HandleButton(ev.xbutton, ev.type == ButtonPress);
      break;
    case MappingNotify:  // the keyboard's layout changed: look keys up anew
      XRefreshKeyboardMapping(&ev.xmapping);
      break;
    case SelectionNotify:
      if (ev.xselection.requestor == g.window) TakePaste(ev.xselection);
      break;
    default:
      break;
  }
}

}  // namespace x11vdi
