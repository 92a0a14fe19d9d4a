// The screen's fixed layout: the menu bar across the top, the desktop below
// it, in screen pixels derived from the loaded font's CharHeight. Every layer
// that places something against the bar or the desktop takes the numbers
// from here.
#pragma once
#include <cstdint>

#include "base/narrow.h"
#include "gfx/loader.h"

namespace ombrix {

// Last row of the menu bar: two frame lines, the title row of CharHeight + 4
// and two frame lines fill rows 0 .. CharHeight + 7.
inline int16_t MenuBarBottom() { return I16(CharHeight + 7); }

// First row below the bar: the top of the main client's rectangle.
inline int16_t DesktopTop() { return I16(MenuBarBottom() + 1); }

// Row 0 of the desktop viewport (desktop coordinates), one below DesktopTop():
// windows and dialogs are placed in these coordinates.
inline int16_t DesktopOriginY() { return I16(DesktopTop() + 1); }

// The screen row of desktop row y.
inline int16_t DesktopToScreenY(int16_t y) { return I16(y + DesktopOriginY()); }

}  // namespace ombrix
