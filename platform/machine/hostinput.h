// Host input into the simulated devices: the BIOS keyboard buffer, the mouse
// driver and the user break. Callable from any thread (the SDL driver, the
// script runner, tests); devices hand it to the program at interrupt points.
// Everything posted here is what a recording (OMBRIX_RECORD) writes down.
#pragma once
#include <cstdint>

#include "abi/hostkeys.h"

namespace plat {

// The host keys and modifier bits (abi/hostkeys.h), under the platform's names.
using hostkey::CharHostKey;
using hostkey::HostKey;
using hostkey::kModAlt;
using hostkey::kModCtrl;
using hostkey::kModShift;

// The host-key table: character byte and scan code of a PC keyboard (enhanced
// form: 224 prefix for the separate cursor block). False for no keystroke.
bool TranslateHostKey(HostKey key, uint8_t mods, uint8_t& ch, uint8_t& scan);

void PostKeystroke(uint8_t ch, uint8_t scan);  // into the BIOS buffer (dropped when full)
// Through the table; false if it gave none. Ctrl+Alt+S (no keystroke) asks a
// recording (OMBRIX_RECORD) for a snapshot, and gives true then.
bool PostHostKey(HostKey key, uint8_t mods);
void PostTypedChar(uint8_t cp437);  // a typed character with its scan code
void SetShiftFlags(
    uint8_t flags);  // BIOS 02h: bit0 right Shift, bit1 left Shift, bit2 Ctrl, bit3 Alt
void PostMouseMotion(int16_t dx, int16_t dy);  // raw counts, one count a pixel
void PostMouseButtons(uint8_t buttons);        // bit value 1 left, 2 right, 4 middle
void PostUserBreak();                          // Ctrl+Break / window closed

}  // namespace plat
