// The host keys: what a driver that takes keyboard input (the SDL window)
// hands to the platform's host-key table, which turns them into PC
// keystrokes. Printable keys are their ASCII value (letters in upper case),
// the named keys count up from 0x100. Letters are given as printed on the
// user's keyboard; the table maps them to positions.
#pragma once
#include <cstdint>

namespace hostkey {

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

// The number a driver passes for a host key.
inline constexpr uint16_t HostKeyCode(HostKey k) { return static_cast<uint16_t>(k); }

// BIOS shift-flag bits (keyboard service 02h).
inline constexpr uint8_t kFlagRightShift = 0x01, kFlagLeftShift = 0x02, kFlagCtrl = 0x04,
                         kFlagAlt = 0x08, kFlagNumLock = 0x20, kFlagCapsLock = 0x40;

}  // namespace hostkey
