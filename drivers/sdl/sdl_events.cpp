// The SDL driver's input: the window's keyboard and mouse events turned into
// the platform's host keys, typed characters, shift flags, pointer motion
// and buttons. Typed text arrives as SDL text input (so the host's layout
// and dead keys apply) and is posted in code page 437; named keys and
// Ctrl/Alt shortcuts arrive as key presses.
#include <cstring>

#include "abi/hostkeys.h"
#include "drivers/sdl/sdl_driver.h"

namespace sdlvdi {
namespace {

using namespace hostkey;
using hostwindow::FollowPointer;
using hostwindow::NextCodePoint;
using hostwindow::PostKey;
using hostwindow::QueuePaste;
using hostwindow::SetButtons;
using hostwindow::TypeUtf8;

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

// Takes the clipboard's text into the paste queue, as code page 437.
void StartPaste() {
  char* text = SDL_GetClipboardText();
  if (!text) return;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p + std::strlen(text);
  while (p < end) {
    char32_t cp = 0;
    if (NextCodePoint(p, end, cp) && !QueuePaste(g, cp)) break;  // the rest does not fit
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
    PostKey(g, named, mods);
    g.suppressText = true;  // Space and the keypad would also arrive as text
    return;
  }
  // Shortcuts with Ctrl or Alt carry the key as printed; plain keys type text.
  if ((mods & (kModCtrl | kModAlt)) && k >= 0x20 && k < 0x7F) {
    const uint16_t ascii =
        (k >= 'a' && k <= 'z') ? static_cast<uint16_t>(k - 'a' + 'A') : static_cast<uint16_t>(k);
    PostKey(g, ascii, mods);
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
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  TypeUtf8(g, p, p + std::strlen(text));
}

uint8_t ButtonBit(uint8_t sdlButton) {
  return sdlButton == SDL_BUTTON_LEFT     ? 1
         : sdlButton == SDL_BUTTON_RIGHT  ? 2
         : sdlButton == SDL_BUTTON_MIDDLE ? 4
                                          : 0;
}

}  // namespace

void FeedPaste() { hostwindow::FeedPaste(g); }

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
        SetButtons(g, 0);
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
      FollowPointer(g, ev.motion.x, ev.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      FollowPointer(g, ev.button.x, ev.button.y);
      const uint8_t bit = ButtonBit(ev.button.button);
      SetButtons(g, ev.type == SDL_MOUSEBUTTONDOWN ? (g.buttons | bit) : (g.buttons & ~bit));
      break;
    }
    case SDL_MOUSEWHEEL: {
      int notches = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
      const uint16_t key = notches > 0 ? HostKeyCode(HostKey::Up) : HostKeyCode(HostKey::Down);
      notches = notches < 0 ? -notches : notches;
      for (int i = 0; i < notches * kWheelKeys && i < 15; ++i) PostKey(g, key, 0);
      break;
    }
    default:
      break;
  }
}

}  // namespace sdlvdi
