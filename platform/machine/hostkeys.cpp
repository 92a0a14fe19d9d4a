// The host-key table: a host key with its modifiers to the character byte
// and scan code that a PC keyboard's BIOS stores (enhanced form).
//
// Letters are mapped by the letter, not by the host key's position: each
// letter gets the scan code of its key on the German layout, so Alt+Z gives
// scan code 21 and Alt+Y 44 whatever layout the host uses. Digits and
// punctuation carry the scan code of their key on the US layout, and Shift
// with them gives the US layout's shifted character (a host that knows the
// typed character hands it in with PostTypedChar instead). Ctrl together with
// Alt gives no keystroke: that is AltGr on many layouts, whose characters
// arrive as typed characters.
#include <cstring>

#include "platform/machine/devices.h"
#include "platform/machine/hostinput.h"

namespace plat {

namespace {

constexpr uint8_t kE0 = 224;  // prefix of the separate cursor block
constexpr uint16_t kNone = 0xFFFF;

constexpr uint16_t K(uint8_t ch, uint8_t scan) { return static_cast<uint16_t>((scan << 8) | ch); }

// Scan codes of the letters on the German layout, 'A' to 'Z'.
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 44, 21};

// US-layout keys of the digits and punctuation: unshifted and shifted
// character with the key's scan code.
struct PunctKey {
  char plain, shifted;
  uint8_t scan;
};
constexpr PunctKey kPunct[] = {
    {'1', '!', 2},   {'2', '@', 3},  {'3', '#', 4},   {'4', '$', 5},  {'5', '%', 6},
    {'6', '^', 7},   {'7', '&', 8},  {'8', '*', 9},   {'9', '(', 10}, {'0', ')', 11},
    {'-', '_', 12},  {'=', '+', 13}, {'[', '{', 26},  {']', '}', 27}, {';', ':', 39},
    {'\'', '"', 40}, {'`', '~', 41}, {'\\', '|', 43}, {',', '<', 51}, {'.', '>', 52},
    {'/', '?', 53},
};

const PunctKey* FindPunct(uint8_t ch, bool& isShifted) {
  for (const PunctKey& k : kPunct) {
    if (static_cast<uint8_t>(k.plain) == ch) {
      isShifted = false;
      return &k;
    }
    if (static_cast<uint8_t>(k.shifted) == ch) {
      isShifted = true;
      return &k;
    }
  }
  return nullptr;
}

// Named keys: plain, Shift, Ctrl, Alt.
struct NamedKey {
  HostKey key;
  uint16_t plain, shift, ctrl, alt;
};
constexpr NamedKey kNamed[] = {
    {HostKey::Enter, K(13, 28), K(13, 28), K(10, 28), K(0, 28)},
    {HostKey::Esc, K(27, 1), K(27, 1), K(27, 1), K(0, 1)},
    {HostKey::Tab, K(9, 15), K(0, 15), K(0, 148), K(0, 165)},
    {HostKey::Backspace, K(8, 14), K(8, 14), K(127, 14), K(0, 14)},
    {HostKey::Space, K(32, 57), K(32, 57), K(32, 57), K(32, 57)},
    // Separate cursor block: prefix 224, Alt forms with 0.
    {HostKey::Home, K(kE0, 71), K(kE0, 71), K(kE0, 119), K(0, 151)},
    {HostKey::Up, K(kE0, 72), K(kE0, 72), K(kE0, 141), K(0, 152)},
    {HostKey::PgUp, K(kE0, 73), K(kE0, 73), K(kE0, 132), K(0, 153)},
    {HostKey::Left, K(kE0, 75), K(kE0, 75), K(kE0, 115), K(0, 155)},
    {HostKey::Right, K(kE0, 77), K(kE0, 77), K(kE0, 116), K(0, 157)},
    {HostKey::End, K(kE0, 79), K(kE0, 79), K(kE0, 117), K(0, 159)},
    {HostKey::Down, K(kE0, 80), K(kE0, 80), K(kE0, 145), K(0, 160)},
    {HostKey::PgDn, K(kE0, 81), K(kE0, 81), K(kE0, 118), K(0, 161)},
    {HostKey::Ins, K(kE0, 82), K(kE0, 82), K(kE0, 146), K(0, 162)},
    {HostKey::Del, K(kE0, 83), K(kE0, 83), K(kE0, 147), K(0, 163)},
    // Numeric pad with Num Lock off: Shift gives the digit; Alt starts a
    // character code typed on the pad, which is no keystroke of its own.
    {HostKey::KpHome, K(0, 71), K('7', 71), K(0, 119), kNone},
    {HostKey::KpUp, K(0, 72), K('8', 72), K(0, 141), kNone},
    {HostKey::KpPgUp, K(0, 73), K('9', 73), K(0, 132), kNone},
    {HostKey::KpLeft, K(0, 75), K('4', 75), K(0, 115), kNone},
    {HostKey::KpRight, K(0, 77), K('6', 77), K(0, 116), kNone},
    {HostKey::KpEnd, K(0, 79), K('1', 79), K(0, 117), kNone},
    {HostKey::KpDown, K(0, 80), K('2', 80), K(0, 145), kNone},
    {HostKey::KpPgDn, K(0, 81), K('3', 81), K(0, 118), kNone},
    {HostKey::KpIns, K(0, 82), K('0', 82), K(0, 146), kNone},
    {HostKey::KpDel, K(0, 83), K('.', 83), K(0, 147), kNone},
    {HostKey::F11, K(0, 133), K(0, 135), K(0, 137), K(0, 139)},
    {HostKey::F12, K(0, 134), K(0, 136), K(0, 138), K(0, 140)},
};

bool Split(uint16_t v, uint8_t& ch, uint8_t& scan) {
  if (v == kNone) return false;
  ch = static_cast<uint8_t>(v & 0xFF);
  scan = static_cast<uint8_t>(v >> 8);
  return true;
}

// Scan code of a national character of code page 437: its key on the German layout.
uint8_t NationalScan(uint8_t cp437) {
  switch (cp437) {
    case 0x81:
    case 0x9A:
      return 26;  // ü Ü
    case 0x94:
    case 0x99:
      return 39;  // ö Ö
    case 0x84:
    case 0x8E:
      return 40;  // ä Ä
    case 0xE1:
      return 12;  // ß
    default:
      return 0;
  }
}

// Alt with a key of the top row (scan codes 2 to 13) gives the scan codes 120 to 131.
uint8_t AltScan(uint8_t scan) {
  return scan >= 2 && scan <= 13 ? static_cast<uint8_t>(scan + 118) : scan;
}

bool TranslateChar(uint8_t c, uint8_t mods, uint8_t& ch, uint8_t& scan) {
  const bool shift = mods & kModShift, ctrl = mods & kModCtrl, alt = mods & kModAlt;
  if (ctrl && alt) return false;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
    const uint8_t upper = static_cast<uint8_t>(c & ~0x20);
    scan = kLetterScan[upper - 'A'];
    if (alt)
      ch = 0;
    else if (ctrl)
      ch = static_cast<uint8_t>(upper - 'A' + 1);
    else
      ch = shift ? upper : static_cast<uint8_t>(upper | 0x20);
    return true;
  }
  if (c >= 0x80) {  // a national character of code page 437
    scan = NationalScan(c);
    if (ctrl) return false;
    if (alt) {
      ch = 0;
      scan = AltScan(scan);  // the sharp s sits on the top row
      return scan != 0;
    }
    ch = c;
    return true;
  }
  bool isShifted = false;
  const PunctKey* k = FindPunct(c, isShifted);
  if (k == nullptr) return false;
  scan = k->scan;
  if (alt) {
    ch = 0;
    scan = AltScan(scan);
    return true;
  }
  if (ctrl) {
    switch (scan) {
      case 3:
        ch = 0;
        return true;  // Ctrl+2: NUL
      case 7:
        ch = 30;
        return true;  // Ctrl+6
      case 12:
        ch = 31;
        return true;  // Ctrl+-
      case 26:
        ch = 27;
        return true;  // Ctrl+[
      case 27:
        ch = 29;
        return true;  // Ctrl+]
      case 43:
        ch = 28;
        return true;  // Ctrl+backslash
      default:
        return false;
    }
  }
  ch = static_cast<uint8_t>((shift || isShifted) ? k->shifted : k->plain);
  return true;
}

}  // namespace

bool TranslateHostKey(HostKey key, uint8_t mods, uint8_t& ch, uint8_t& scan) {
  const uint16_t v = static_cast<uint16_t>(key);
  if (v > 0x20 && v <= 0xFF && v != 0x7F)
    return TranslateChar(static_cast<uint8_t>(v), mods, ch, scan);
  if (v == ' ') key = HostKey::Space;
  const bool shift = mods & kModShift, ctrl = mods & kModCtrl, alt = mods & kModAlt;
  if (ctrl && alt) return false;
  if (key >= HostKey::F1 && key <= HostKey::F10) {
    const uint8_t i =
        static_cast<uint8_t>(static_cast<uint16_t>(key) - static_cast<uint16_t>(HostKey::F1));
    ch = 0;
    scan = static_cast<uint8_t>((alt ? 104 : ctrl ? 94 : shift ? 84 : 59) + i);
    return true;
  }
  for (const NamedKey& n : kNamed) {
    if (n.key != key) continue;
    return Split(alt ? n.alt : ctrl ? n.ctrl : shift ? n.shift : n.plain, ch, scan);
  }
  return false;
}

bool PostHostKey(HostKey key, uint8_t mods) {
  // Ctrl+Alt+S is no keystroke (Ctrl with Alt gives none); a recording takes it.
  if ((key == CharHostKey('S') || key == CharHostKey('s')) &&
      (mods & (kModCtrl | kModAlt)) == (kModCtrl | kModAlt) && dev::RecordSnapKey())
    return true;
  uint8_t ch, scan;
  if (!TranslateHostKey(key, mods, ch, scan)) return false;
  dev::RecordKey(ch, scan, mods);
  dev::BufferKeystroke(ch, scan);
  return true;
}

void PostTypedChar(uint8_t cp437) {
  if (cp437 == 0) return;  // a NUL would read as an extended key without a scan code
  const uint8_t scan = dev::TypedCharScan(cp437);
  if (cp437 >= 0x20 && cp437 != 0x7F)
    dev::RecordChar(cp437);
  else
    dev::RecordKey(cp437, scan, 0);
  dev::BufferKeystroke(cp437, scan);
}

uint8_t dev::TypedCharScan(uint8_t cp437) {
  uint8_t scan = 0;
  switch (cp437) {
    case 0:
      return 0;
    case 8:
      scan = 14;
      break;
    case 9:
      scan = 15;
      break;
    case 10:
    case 13:
      scan = 28;
      break;
    case 27:
      scan = 1;
      break;
    case ' ':
      scan = 57;
      break;
    case 127:
      scan = 14;
      break;
    default: {
      uint8_t ch;
      if (cp437 >= 1 && cp437 <= 26)
        scan = kLetterScan[cp437 - 1];
      else if (!TranslateChar(cp437, 0, ch, scan))
        scan = 0;  // 224 and other characters: scan 0
      break;
    }
  }
  return scan;
}

}  // namespace plat
