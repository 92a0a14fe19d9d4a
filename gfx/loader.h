// Driver and font loading, the cell size, the colour scheme, CloseGraphics.
#pragma once
#include <cstdint>

#include "platform/runtime/fixedtable.h"

namespace ombrix {

enum ColorName : uint8_t {
  DlgFrame = 0,
  ScrnBkGnd = 1,
  MenueFrame = 2,
  DlgBkGnd = 3,
  DlgMsg = 4,
  DlgText = 5,
  ErrorBkGnd = 6,
  ErrorText = 7,
  DlgFrame2 = 8,
  HighText = 9,
  HighBkGnd = 10,
  DlgListHiBkGnd = 11,
  DlgListHiText = 12,
  DlgListBkGnd = 13,
  DlgListText = 14,
  MenueBkGnd = 15,
  MenueText = 16,
  SystemText = 17,
  DlgEditBkGnd = 18,
  DisableText = 19,
  Elevator = 20,
  WinFrame = 21,
  DlgItemColor = 22,
  DlgItemBkGnd = 23,
  DlgButtonArea = 24,
  DlgButtonShadow = 25,
  DlgDisableCol = 26,
  DlgCaptionBar = 27,
  DlgCaptionText = 28,
};
inline constexpr int kColorCount = 29;

extern plat::FixedTable<uint8_t, 0, 28> ColorScheme;
extern uint8_t CharWidth;
extern uint8_t CharHeight;
extern bool DriverLoaded;
extern const uint8_t* FontImage;  // nullptr until a font is loaded

const char* ColorSchemeName(int index);   // the INI keyword of an entry
void SetDefaultColors(int16_t maxColor);  // the default column for this colour count

void GraphicsKernelInit();  // start-up state: no driver, no font image
// Both loaders return false with the reason in KernelError (1-4, 10-15). No
// heap for the image stops the program (52 driver, 53 font); a file of 64 KB
// or more is run-time error 201, a read error run-time error 100.
bool LoadFont();
bool LoadVideoDriver();  // also brings up the mouse, the timer hook and the keyboard setting
void CloseGraphics();    // safe to call again

}  // namespace ombrix
