// The shared part of the windowed driver modules.
#include "drivers/hostwindow.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "abi/cp437.h"
#include "abi/hostkeys.h"
#include "drivers/snapshot.h"

namespace hostwindow {

// The window scale: OMBRIX_SCALE, a whole number from 1 up (default 2); a
// value not understood is reported (as `module`'s) and the default used. The
// scale is then lowered to the largest factor whose window fits the usable
// area areaW x areaH of the display, when that is known, with a report when
// the value was given.
int ScaleSetting(const State& g, const char* module, bool areaKnown, int areaW, int areaH) {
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
                   "%s: OMBRIX_SCALE=%s is not accepted: a whole number from 1 up (window "
                   "scale); using %d\n",
                   module, s, kDefault);
      want = kDefault;
    }
  }
  const fb::Engine& e = g.engine;
  int fits = kMost;
  if (areaKnown && e.width > 0 && e.height > 0)
    fits = std::clamp(std::min(areaW / e.width, areaH / e.height), 1, kMost);
  if (want > fits) {
    if (given)
      std::fprintf(stderr, "%s: OMBRIX_SCALE=%s: the largest scale that fits is %d; using it\n",
                   module, s, fits);
    want = fits;
  }
  return static_cast<int>(want);
}

void PostKey(State& g, uint16_t key, uint8_t mods) {
  if (g.host->postHostKey) g.host->postHostKey(key, mods);
  g.posted = true;
}

// One code page 437 character into the BIOS buffer.
void PostChar(State& g, uint8_t ch) {
  if (g.host->postTypedChar) g.host->postTypedChar(ch);
  g.posted = true;
}

// Moves the toolkit's pointer to the host pointer's screen pixel.
void FollowPointer(State& g, int windowX, int windowY) {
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

void SetButtons(State& g, uint8_t buttons) {
  if (buttons == g.buttons) return;
  g.buttons = buttons;
  if (g.host->postMouseButtons) g.host->postMouseButtons(buttons);
  g.posted = true;
}

// One UTF-8 character from p (advanced past it, never past end); false for
// a malformed or cut one.
bool NextCodePoint(const unsigned char*& p, const unsigned char* end, char32_t& cp) {
  cp = *p++;
  int extra = cp >= 0xF8   ? -1
              : cp >= 0xF0 ? 3
              : cp >= 0xE0 ? 2
              : cp >= 0xC0 ? 1
              : cp >= 0x80 ? -1
                           : 0;
  if (extra < 0) return false;
  cp &= 0x7F >> extra;
  for (; extra > 0 && p < end && (*p & 0xC0) == 0x80; --extra) cp = (cp << 6) | (*p++ & 0x3F);
  return extra == 0;
}

// Typed UTF-8 text into the BIOS buffer, as code page 437; what code page
// 437 lacks is dropped.
void TypeUtf8(State& g, const unsigned char* p, const unsigned char* end) {
  while (p < end) {
    char32_t cp = 0;
    uint8_t ch = 0;
    if (!NextCodePoint(p, end, cp) || !cp437::FromUnicode(cp, ch)) continue;
    PostChar(g, ch);
  }
}

// One pasted character into the paste queue, as code page 437: a line end
// as Enter (CR LF gives one), a tab as Tab, what is not typeable dropped.
// False when the queue is full, so the rest is left out.
bool QueuePaste(State& g, char32_t cp) {
  uint8_t ch = 0;
  if (cp == '\r') return true;
  if (cp == '\n')
    ch = '\r';
  else if (cp == '\t')
    ch = '\t';
  else if (!cp437::FromUnicode(cp, ch))
    return true;
  const int next = (g.pasteTail + 1) % kPasteMax;
  if (next == g.pasteHead) return false;
  g.paste[g.pasteTail] = ch;
  g.pasteTail = next;
  return true;
}

// Types some of the pasted text; called when the program is idle, so the
// BIOS buffer is empty and takes one buffer-full.
void FeedPaste(State& g) {
  using namespace hostkey;
  for (int n = 0; n < 15 && g.pasteHead != g.pasteTail; ++n) {
    const uint8_t ch = g.paste[g.pasteHead];
    g.pasteHead = (g.pasteHead + 1) % kPasteMax;
    if (ch == '\r')
      PostKey(g, HostKeyCode(HostKey::Enter), 0);
    else if (ch == '\t')
      PostKey(g, HostKeyCode(HostKey::Tab), 0);
    else
      PostChar(g, ch);
  }
}

// The entry calls a windowed module answers alike (attaching the host, the
// toolkit's pointer start, a snapshot); every other call goes to the engine.
// The module answers its own (opening and closing the window) first.
int32_t Entry(State& g, uint8_t* image, uint16_t function, const intptr_t* args) {
  switch (function) {
    case vdi::kHostAttach:
      g.host = reinterpret_cast<const vdi::HostServices*>(args[0]);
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

}  // namespace hostwindow
