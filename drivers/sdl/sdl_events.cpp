// The SDL driver's input: the window's keyboard and mouse events turned into
// the platform's host keys, typed characters, shift flags, pointer motion
// and buttons. Typed text arrives as SDL text input (so the host's layout
// and dead keys apply) and is posted in code page 437; named keys and
// Ctrl/Alt shortcuts arrive as key presses.
#include "abi/cp437.h"
#include "abi/hostkeys.h"
#include "drivers/sdl/sdl_driver.h"

namespace sdlvdi {
namespace {

using namespace hostkey;

constexpr int kWheelKeys = 3;  // keystrokes a wheel notch

uint8_t Mods(uint16_t sdlMods) {
  uint8_t m = 0;
  if (sdlMods & KMOD_SHIFT) m |= kModShift;
  if (sdlMods & KMOD_CTRL) m |= kModCtrl;
  if (sdlMods & KMOD_LALT) m |= kModAlt;  // right Alt is AltGr on many layouts: it types
  return m;
}

void UpdateShiftFlags(uint16_t sdlMods) {
  if (!g.host->setShiftFlags) return;
  uint8_t f = 0;
  if (sdlMods & KMOD_RSHIFT) f |= kFlagRightShift;
  if (sdlMods & KMOD_LSHIFT) f |= kFlagLeftShift;
  if (sdlMods & KMOD_CTRL) f |= kFlagCtrl;
  if (sdlMods & KMOD_ALT) f |= kFlagAlt;
  if (sdlMods & KMOD_NUM) f |= kFlagNumLock;
  if (sdlMods & KMOD_CAPS) f |= kFlagCapsLock;
  g.host->setShiftFlags(f);
}

void PostKey(uint16_t key, uint8_t mods) {
  if (g.host->postHostKey) g.host->postHostKey(key, mods);
  g.posted = true;
}

// A named key (the cursor block, function keys, keypad without NumLock), or 0.
uint16_t NamedKey(SDL_Keycode k, bool numLock) {
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return HostKeyCode(HostKey::Enter);
    case SDLK_ESCAPE:
      return HostKeyCode(HostKey::Esc);
    case SDLK_TAB:
      return HostKeyCode(HostKey::Tab);
    case SDLK_BACKSPACE:
      return HostKeyCode(HostKey::Backspace);
    case SDLK_SPACE:
      return HostKeyCode(HostKey::Space);
    case SDLK_UP:
      return HostKeyCode(HostKey::Up);
    case SDLK_DOWN:
      return HostKeyCode(HostKey::Down);
    case SDLK_LEFT:
      return HostKeyCode(HostKey::Left);
    case SDLK_RIGHT:
      return HostKeyCode(HostKey::Right);
    case SDLK_HOME:
      return HostKeyCode(HostKey::Home);
    case SDLK_END:
      return HostKeyCode(HostKey::End);
    case SDLK_PAGEUP:
      return HostKeyCode(HostKey::PgUp);
    case SDLK_PAGEDOWN:
      return HostKeyCode(HostKey::PgDn);
    case SDLK_INSERT:
      return HostKeyCode(HostKey::Ins);
    case SDLK_DELETE:
      return HostKeyCode(HostKey::Del);
    default:
      break;
  }
  if (k >= SDLK_F1 && k <= SDLK_F12)
    return static_cast<uint16_t>(HostKeyCode(HostKey::F1) + (k - SDLK_F1));
  if (numLock) return 0;  // the keypad types digits then, through text input
  switch (k) {
    case SDLK_KP_8:
      return HostKeyCode(HostKey::KpUp);
    case SDLK_KP_2:
      return HostKeyCode(HostKey::KpDown);
    case SDLK_KP_4:
      return HostKeyCode(HostKey::KpLeft);
    case SDLK_KP_6:
      return HostKeyCode(HostKey::KpRight);
    case SDLK_KP_7:
      return HostKeyCode(HostKey::KpHome);
    case SDLK_KP_1:
      return HostKeyCode(HostKey::KpEnd);
    case SDLK_KP_9:
      return HostKeyCode(HostKey::KpPgUp);
    case SDLK_KP_3:
      return HostKeyCode(HostKey::KpPgDn);
    case SDLK_KP_0:
      return HostKeyCode(HostKey::KpIns);
    case SDLK_KP_PERIOD:
      return HostKeyCode(HostKey::KpDel);
    default:
      return 0;
  }
}

// One UTF-8 character from p (advanced past it); false for a malformed one.
bool NextCodePoint(const unsigned char*& p, char32_t& cp) {
  cp = *p++;
  int extra = cp >= 0xF8   ? -1
              : cp >= 0xF0 ? 3
              : cp >= 0xE0 ? 2
              : cp >= 0xC0 ? 1
              : cp >= 0x80 ? -1
                           : 0;
  if (extra < 0) return false;
  cp &= 0x7F >> extra;
  for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) cp = (cp << 6) | (*p++ & 0x3F);
  return extra == 0;
}

// Takes the clipboard's text into the paste queue, as code page 437.
void StartPaste() {
  char* text = SDL_GetClipboardText();
  if (!text) return;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
    char32_t cp = 0;
    if (!NextCodePoint(p, cp)) continue;
    uint8_t ch = 0;
    if (cp == '\r') continue;  // CR LF gives one Enter
    if (cp == '\n')
      ch = '\r';
    else if (cp == '\t')
      ch = '\t';
    else if (!cp437::FromUnicode(cp, ch))
      continue;  // not typeable: dropped
    const int next = (g.pasteTail + 1) % kPasteMax;
    if (next == g.pasteHead) break;  // the rest does not fit
    g.paste[g.pasteTail] = ch;
    g.pasteTail = next;
  }
  SDL_free(text);
}

void HandleKeyDown(const SDL_KeyboardEvent& key) {
  const SDL_Keycode k = key.keysym.sym;
  const uint16_t sdlMods = key.keysym.mod;
  const uint8_t mods = Mods(sdlMods);
  UpdateShiftFlags(sdlMods);
  g.suppressText = false;
  if ((k == SDLK_PAUSE || k == SDLK_CANCEL) && (mods & kModCtrl)) {  // Ctrl+Break
    if (g.host->postUserBreak) g.host->postUserBreak();
    g.posted = true;
    return;
  }
  if (k == SDLK_INSERT && mods == kModShift) {
    StartPaste();  // typed when the program is next idle
    return;
  }
  if (const uint16_t named = NamedKey(k, sdlMods & KMOD_NUM)) {
    PostKey(named, mods);
    g.suppressText = true;  // Space and the keypad would also arrive as text
    return;
  }
  // Shortcuts with Ctrl or Alt carry the key as printed; plain keys type text.
  if ((mods & (kModCtrl | kModAlt)) && k >= 0x20 && k < 0x7F) {
    const uint16_t ascii =
        (k >= 'a' && k <= 'z') ? static_cast<uint16_t>(k - 'a' + 'A') : static_cast<uint16_t>(k);
    PostKey(ascii, mods);
    g.suppressText = true;
  }
}

void HandleText(const char* text) {
  // Only the key's own text goes: text that comes without a key of its own
  // (an input method, a key the keymap does not know) after it is typed.
  if (g.suppressText) {
    g.suppressText = false;
    return;
  }
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
    char32_t cp = 0;
    uint8_t ch = 0;
    if (!NextCodePoint(p, cp) || !cp437::FromUnicode(cp, ch)) continue;
    if (g.host->postTypedChar) g.host->postTypedChar(ch);
    g.posted = true;
  }
}

// Moves the toolkit's pointer to the host pointer's screen pixel.
void FollowPointer(int windowX, int windowY) {
  const int maxX = g.engine.width - 1, maxY = g.engine.height - 1;
  int x = windowX / g.scale, y = windowY / g.scale;
  x = x < 0 ? 0 : x > maxX ? maxX : x;
  y = y < 0 ? 0 : y > maxY ? maxY : y;
  // Before the toolkit placed its pointer a distance would be measured from
  // nowhere: the mouse driver would take it while the toolkit's pointer stays.
  if (!g.ptrKnown) return;
  const int dx = x - g.ptrX, dy = y - g.ptrY;
  if (dx == 0 && dy == 0) return;
  if (g.host->postMouseMotion)
    g.host->postMouseMotion(static_cast<int16_t>(dx), static_cast<int16_t>(dy));
  g.ptrX = static_cast<int16_t>(x);
  g.ptrY = static_cast<int16_t>(y);
  g.posted = true;
}

void SetButtons(uint8_t buttons) {
  if (buttons == g.buttons) return;
  g.buttons = buttons;
  if (g.host->postMouseButtons) g.host->postMouseButtons(buttons);
  g.posted = true;
}

uint8_t ButtonBit(uint8_t sdlButton) {
  return sdlButton == SDL_BUTTON_LEFT     ? 1
         : sdlButton == SDL_BUTTON_RIGHT  ? 2
         : sdlButton == SDL_BUTTON_MIDDLE ? 4
                                          : 0;
}

}  // namespace

void FeedPaste() {
  // An idle program has an empty BIOS buffer: one buffer-full goes in.
  for (int n = 0; n < 15 && g.pasteHead != g.pasteTail; ++n) {
    const uint8_t ch = g.paste[g.pasteHead];
    g.pasteHead = (g.pasteHead + 1) % kPasteMax;
    if (ch == '\r')
      PostKey(HostKeyCode(HostKey::Enter), 0);
    else if (ch == '\t')
      PostKey(HostKeyCode(HostKey::Tab), 0);
    else if (g.host->postTypedChar)
      g.host->postTypedChar(ch);
    g.posted = true;
  }
}

void HandleEvent(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:
      if (g.host->postUserBreak) g.host->postUserBreak();  // the window was closed
      g.posted = true;
      break;
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
          ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        g.exposed = true;
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {  // nothing stays held down
        SetButtons(0);
        UpdateShiftFlags(0);
      }
      break;
    case SDL_KEYDOWN:
      HandleKeyDown(ev.key);
      break;
    case SDL_KEYUP:
      UpdateShiftFlags(ev.key.keysym.mod);
      break;
    case SDL_TEXTINPUT:
      HandleText(ev.text.text);
      break;
    case SDL_MOUSEMOTION:
      FollowPointer(ev.motion.x, ev.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      FollowPointer(ev.button.x, ev.button.y);
      const uint8_t bit = ButtonBit(ev.button.button);
      SetButtons(ev.type == SDL_MOUSEBUTTONDOWN ? (g.buttons | bit) : (g.buttons & ~bit));
      break;
    }
    case SDL_MOUSEWHEEL: {
      int notches = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
      const uint16_t key = notches > 0 ? HostKeyCode(HostKey::Up) : HostKeyCode(HostKey::Down);
      notches = notches < 0 ? -notches : notches;
      for (int i = 0; i < notches * kWheelKeys && i < 15; ++i) PostKey(key, 0);
      break;
    }
    default:
      break;
  }
}

}  // namespace sdlvdi
