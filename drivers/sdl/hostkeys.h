// The platform's host-key numbers as the SDL driver posts them. Drivers may
// not include platform headers, so the numbering is mirrored here: printable
// keys are their ASCII value (letters in upper case), the named keys count up
// from 0x100 in this order. A test checks every value against the platform.
#pragma once
#include <cstdint>

namespace sdlvdi {

enum HostKey : uint16_t {
  kKeyEnter = 0x100,
  kKeyEsc,
  kKeyTab,
  kKeyBackspace,
  kKeySpace,
  kKeyUp,
  kKeyDown,
  kKeyLeft,
  kKeyRight,
  kKeyHome,
  kKeyEnd,
  kKeyPgUp,
  kKeyPgDn,
  kKeyIns,
  kKeyDel,
  kKeyKpUp,
  kKeyKpDown,
  kKeyKpLeft,
  kKeyKpRight,
  kKeyKpHome,
  kKeyKpEnd,
  kKeyKpPgUp,
  kKeyKpPgDn,
  kKeyKpIns,
  kKeyKpDel,
  kKeyF1,
  kKeyF2,
  kKeyF3,
  kKeyF4,
  kKeyF5,
  kKeyF6,
  kKeyF7,
  kKeyF8,
  kKeyF9,
  kKeyF10,
  kKeyF11,
  kKeyF12,
};

inline constexpr uint8_t kModShift = 0x01;
inline constexpr uint8_t kModCtrl = 0x04;
inline constexpr uint8_t kModAlt = 0x08;

// BIOS shift-flag bits (keyboard service 02h).
inline constexpr uint8_t kFlagRightShift = 0x01, kFlagLeftShift = 0x02, kFlagCtrl = 0x04,
                         kFlagAlt = 0x08, kFlagNumLock = 0x20, kFlagCapsLock = 0x40;

}  // namespace sdlvdi
