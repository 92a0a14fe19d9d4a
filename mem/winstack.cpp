// The window stack: before a window is drawn, the screen under it is copied
// into blocks of the virtual memory manager, in horizontal strips of at most
// 65512 pixel bytes, one stack entry each; CloseWindow puts the strips back,
// bottom strip first, and restores the viewport of before.
#include "mem/winstack.h"

#include "base/errors.h"
#include "base/narrow.h"
#include "gfx/draw.h"
#include "gfx/layout.h"
#include "gfx/loader.h"
#include "input/mouse.h"
#include "video/vdi.h"

namespace ombrix {

WindowStackData WindowStack = {{}, 1};

void ResetWindowStack() {
  for (WindowEntry& e : WindowStack.Entries) e = WindowEntry{};
  WindowStack.Level = 1;
}

void SetDesktopViewport() { SetViewport(0, DesktopOriginY(), VdiMaxX(), VdiMaxY()); }

namespace {

// Copies the rows of the window into strips, top to bottom.
void SaveStrips(int16_t x1, int16_t y1, int16_t x2, int16_t rows, int32_t bytesPerRow,
                const Rect& saved) {
  // A single row wider than a strip cannot be saved at all: no block fits it.
  if (bytesPerRow > kStripMaxData) StopProgram(40);
  const int32_t rowsPerStrip = kStripMaxData / bytesPerRow;
  uint16_t strip = 0;
  for (int32_t r = 0; r < rows; r += rowsPerStrip, ++strip) {
    const int32_t n = rows - r < rowsPerStrip ? rows - r : rowsPerStrip;
    MemHandle h = VmAlloc(static_cast<uint16_t>(n * bytesPerRow + 4));
    if (h == -1) StopProgram(40);
    void* p = VmLock(h);
    if (p == nullptr) StopProgram(41);
    const int16_t top = I16(y1 + r);
    VdiGetImage(x1, top, x2, I16(top + n - 1), p);

    WindowEntry& e = WindowStack.Entries[WindowStack.Level];
    e.totalSize = rows * bytesPerRow;
    e.x = x1;
    e.y = top;
    e.savedViewport = saved;
    e.block = h;
    e.strip = strip;
    if (WindowStack.Level == kWindowStackEntries) StopProgram(43);
    ++WindowStack.Level;
  }
}

}  // namespace

void OpenWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t flags, uint8_t colour) {
  const Rect saved = GetViewport();
  SetDesktopViewport();

  const int32_t size = VdiImageSize(x1, y1, x2, y2);
  const int16_t rows = I16(y2 - y1 + 1);
  // The driver's size less 4 header bytes for each started 65536 bytes.
  const int32_t data = size - (size / 65536 + 1) * 4;

  HideMouse();
  // An empty or inverted rectangle has no rows to save.
  if ((flags & 2) != 0 && rows > 0 && data > 0) {
    const int32_t bytesPerRow = data / rows + (data % rows != 0 ? 1 : 0);
    SaveStrips(x1, y1, x2, rows, bytesPerRow, saved);
  }

  VdiBar(x1, y1, x2, y2, (flags & 1) != 0 ? ColorScheme[DlgBkGnd] : colour);
  const uint8_t mode = VdiGetMode();
  VdiSetMode(0);
  DrawFrame(x1, y1, x2, y2, ColorScheme[DlgFrame]);
  VdiSetMode(mode);
  // The inside of the frame, on the screen.
  SetViewport(I16(x1 + 1), I16(DesktopToScreenY(y1) + 1), I16(x2 - 1),
              I16(DesktopToScreenY(y2) - 1));
  ShowMouse();
}

void OpenSavedWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  OpenWindow(x1, y1, x2, y2, 3, 0);
}

void CloseWindow() {
  HideMouse();
  while (WindowStack.Level > 1) {
    --WindowStack.Level;
    const WindowEntry& e = WindowStack.Entries[WindowStack.Level];
    SetDesktopViewport();
    const void* p = VmLock(e.block);
    if (p == nullptr) StopProgram(44);
    VdiPutImage(e.x, e.y, p, 0);
    SetViewport(e.savedViewport);
    VmFree(e.block);
    if (e.strip == 0) break;
  }
  ShowMouse();
}

}  // namespace ombrix
