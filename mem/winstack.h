// The window stack: screen areas saved in strips of virtual memory under
// windows, restored in reverse order.
#pragma once
#include <cstdint>

#include "mem/vm.h"
#include "platform/fixedtable.h"

struct WindowEntry {
  int32_t totalSize;
  int16_t x;
  int16_t y;
  int16_t savedViewport[4];
  MemHandle block;
  uint16_t strip;
};

struct WindowStackData {
  plat::FixedTable<WindowEntry, 1, 16> Entries;
  uint8_t Level;  // next entry to fill; 1 = empty
};
extern WindowStackData WindowStack;

inline constexpr int32_t kStripMaxData = 65512;

void ResetWindowStack();
void SetDesktopViewport();
void OpenWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t flags, uint8_t colour);
void OpenSavedWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void CloseWindow();
