// Host input into the simulated devices: the BIOS keyboard buffer, the mouse
// driver and the user break. Callable from any thread (the SDL driver, the
// script runner, tests); devices hand it to the program at interrupt points.
#pragma once
#include <cstdint>

namespace plat {

// Host keys as the host-key table knows them (layout-independent positions
// and named keys). Letters are given as printed on the user's keyboard.
enum class HostKey : uint16_t {
  None = 0,
  // 'A'..'Z', '0'..'9' and printable ASCII use their ASCII value via CharKey().
  Enter = 0x100,
  Esc,
  Tab,
  Backspace,
  Space,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,  // separate cursor block
  KpUp,
  KpDown,
  KpLeft,
  KpRight,
  KpHome,
  KpEnd,
  KpPgUp,
  KpPgDn,
  KpIns,
  KpDel,  // numeric pad
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};
inline constexpr HostKey CharHostKey(char ascii) {
  return static_cast<HostKey>(static_cast<uint8_t>(ascii));
}

inline constexpr uint8_t kModShift = 0x01;  // either Shift (the right one is not told apart)
inline constexpr uint8_t kModCtrl = 0x04;
inline constexpr uint8_t kModAlt = 0x08;

// The host-key table: character byte and scan code of a PC keyboard (enhanced
// form: 224 prefix for the separate cursor block). False for no keystroke.
bool TranslateHostKey(HostKey key, uint8_t mods, uint8_t& ch, uint8_t& scan);

void PostKeystroke(uint8_t ch, uint8_t scan);  // into the BIOS buffer (dropped when full)
bool PostHostKey(HostKey key, uint8_t mods);   // through the table; false if it gave none
void PostTypedChar(uint8_t cp437);             // a typed character with its scan code
void SetShiftFlags(
    uint8_t flags);  // BIOS 02h: bit0 right Shift, bit1 left Shift, bit2 Ctrl, bit3 Alt
void PostMouseMotion(int16_t dx, int16_t dy);  // raw counts, one count a pixel
void PostMouseButtons(uint8_t buttons);        // bit value 1 left, 2 right, 4 middle
void PostUserBreak();                          // Ctrl+Break / window closed

}  // namespace plat
