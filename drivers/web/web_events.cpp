// The web driver's input: the events the page posted into the shared ring
// (key presses with the character they type, modifier state, the pointer's
// screen pixel, buttons, wheel) turned into the platform's host keys, typed
// characters, shift flags, pointer motion and buttons, as the SDL driver
// does with its window's events: named keys and Ctrl/Alt shortcuts as host
// keys (a shortcut carries the key as printed, so Alt+letter is right on
// every layout), everything else as typed text in code page 437.
#include "abi/cp437.h"
#include "abi/hostkeys.h"
#include "drivers/web/web_driver.h"

namespace webvdi {
namespace {

using namespace hostkey;

constexpr int kWheelKeys = 3;  // keystrokes a wheel notch

// AltGr types characters: where the browser also reports it as Ctrl and Alt
// (as on Windows), neither counts.
uint8_t Mods(int32_t flags) {
  uint8_t m = 0;
  if (flags & (kFlagLeftShift | kFlagRightShift)) m |= kModShift;
  if (flags & kFlagAltGr) return m;
  if (flags & kFlagCtrl) m |= kModCtrl;
  if (flags & kFlagAlt) m |= kModAlt;
  return m;
}

void SetFlags(int32_t flags) {
  if (g->host->setShiftFlags) g->host->setShiftFlags(static_cast<uint8_t>(flags & 0xFF));
}

void PostKey(uint16_t key, uint8_t mods) {
  if (g->host->postHostKey) g->host->postHostKey(key, mods);
  g->posted = true;
}

void PostChar(char32_t cp) {
  uint8_t ch = 0;
  if (!cp437::FromUnicode(cp, ch)) return;  // not typeable: dropped
  if (g->host->postTypedChar) g->host->postTypedChar(ch);
  g->posted = true;
}

void KeyDown(int32_t key, int32_t cp, int32_t flags) {
  const uint8_t mods = Mods(flags);
  SetFlags(flags);
  if (key == kKeyBreak) {
    if ((mods & kModCtrl) && g->host->postUserBreak) {  // Ctrl+Break
      g->host->postUserBreak();
      g->posted = true;
    }
    return;
  }
  if (key >= HostKeyCode(HostKey::Enter) && key <= HostKeyCode(HostKey::F12)) {
    PostKey(static_cast<uint16_t>(key), mods);
    return;
  }
  if (cp <= 0) return;
  // Shortcuts with Ctrl or Alt carry the key as printed; plain keys type text.
  if ((mods & (kModCtrl | kModAlt)) && cp >= 0x20 && cp < 0x7F) {
    const uint16_t ascii = (cp >= 'a' && cp <= 'z') ? static_cast<uint16_t>(cp - 'a' + 'A')
                                                    : static_cast<uint16_t>(cp);
    PostKey(ascii, mods);
    return;
  }
  if (mods & (kModCtrl | kModAlt)) return;  // Ctrl/Alt with a character of no shortcut
  PostChar(static_cast<char32_t>(cp));
}

// Moves the toolkit's pointer to the page's pointer pixel.
void FollowPointer(int32_t px, int32_t py) {
  const int maxX = g->engine.width - 1, maxY = g->engine.height - 1;
  const int x = px < 0 ? 0 : px > maxX ? maxX : px;
  const int y = py < 0 ? 0 : py > maxY ? maxY : py;
  const int dx = x - g->ptrX, dy = y - g->ptrY;
  if (dx == 0 && dy == 0) return;
  if (g->host->postMouseMotion)
    g->host->postMouseMotion(static_cast<int16_t>(dx), static_cast<int16_t>(dy));
  g->ptrX = static_cast<int16_t>(x);
  g->ptrY = static_cast<int16_t>(y);
  g->posted = true;
}

void SetButtons(uint8_t buttons) {
  if (buttons == g->buttons) return;
  g->buttons = buttons;
  if (g->host->postMouseButtons) g->host->postMouseButtons(buttons);
  g->posted = true;
}

// A pasted character into the queue: a line end is Enter, a tab Tab, a
// character code page 437 lacks is dropped, and so is what does not fit.
void QueuePasted(int32_t cp) {
  uint8_t ch = 0;
  if (cp == '\n')
    ch = '\r';
  else if (cp == '\t')
    ch = '\t';
  else if (cp <= 0 || !cp437::FromUnicode(static_cast<char32_t>(cp), ch))
    return;
  const int next = (g->pasteTail + 1) % kPasteMax;
  if (next == g->pasteHead) return;
  g->paste[g->pasteTail] = ch;
  g->pasteTail = next;
}

void Handle(const int32_t* ev) {
  switch (ev[0]) {
    case kEvKey:
      KeyDown(ev[1], ev[2], ev[3]);
      break;
    case kEvFlags:
      SetFlags(ev[1]);
      break;
    case kEvPointer:
      FollowPointer(ev[1], ev[2]);
      break;
    case kEvButtons:
      SetButtons(static_cast<uint8_t>(ev[1] & 7));
      break;
    case kEvWheel: {
      const uint16_t key = HostKeyCode(ev[1] > 0 ? HostKey::Up : HostKey::Down);
      const int notches = ev[1] < 0 ? -ev[1] : ev[1];
      for (int i = 0; i < notches * kWheelKeys && i < 15; ++i) PostKey(key, 0);
      break;
    }
    case kEvBlur:
      SetButtons(0);
      SetFlags(0);
      break;
    case kEvPaste:
      for (int i = 1; i <= 3; ++i) QueuePasted(ev[i]);
      break;
    default:
      break;
  }
}

}  // namespace

bool FeedPaste() {
  bool any = false;
  for (int n = 0; n < 15 && g->pasteHead != g->pasteTail; ++n) {
    const uint8_t ch = g->paste[g->pasteHead];
    g->pasteHead = (g->pasteHead + 1) % kPasteMax;
    if (ch == '\r')
      PostKey(HostKeyCode(HostKey::Enter), 0);
    else if (ch == '\t')
      PostKey(HostKeyCode(HostKey::Tab), 0);
    else if (g->host->postTypedChar)
      g->host->postTypedChar(ch);
    any = true;
  }
  return any;
}

bool TakeEvents() {
  Shared& s = *g->shared;
  g->posted = false;
  bool any = false;
  for (int32_t t = Load(s.tail); t != Load(s.head); Store(s.tail, ++t)) {
    Handle(s.ring[static_cast<uint32_t>(t) % kRingSlots]);
    any = true;
  }
  return any || g->posted;
}

}  // namespace webvdi
