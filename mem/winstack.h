// The window stack: screen areas saved in strips of virtual memory under
// windows, restored in reverse order.
#pragma once
#include <cstdint>

#include "base/rect.h"
#include "mem/vm.h"
#include "platform/runtime/fixedtable.h"

namespace ombrix {

inline constexpr int kWindowStackEntries = 16;  // entries 1..16

struct WindowEntry {
  int32_t totalSize;
  int16_t x;
  int16_t y;
  Rect savedViewport;  // screen coordinates
  MemHandle block;
  uint16_t strip;
};

struct WindowStackData {
  plat::FixedTable<WindowEntry, 1, kWindowStackEntries> Entries;
  uint8_t Level;  // next entry to fill; 1 = empty
};
extern WindowStackData WindowStack;

inline constexpr int32_t kStripMaxData = 65512;

void ResetWindowStack();    // empty stack (level 1)
void SetDesktopViewport();  // the screen below the menu bar
// Desktop coordinates. flags bit 0: fill in "DlgBkGnd"; bit 1: save the area
// first (one stack entry per strip). Leaves the viewport inside the frame.
void OpenWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t flags, uint8_t colour);
void OpenSavedWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2);  // flags 3, colour 0
void CloseWindow();  // restores the newest saved window and its viewport; empty stack: nothing

}  // namespace ombrix
