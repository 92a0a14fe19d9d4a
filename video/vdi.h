// The video driver's call interface: one entry point with a function number
// and the arguments in the listed order; results as AX (16 bits) or DX:AX
// (32 bits). While no driver is loaded the entry is the stand-by entry, which
// stops the program with code 50 whatever it is asked.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "abi/vdi_abi.h"

namespace ombrix {

struct VideoDriverRef {
  vdi::EntryFn entry;  // the loaded driver's entry, or the stand-by entry
  uint8_t* image;      // the driver image (nullptr with the stand-by entry)
};
extern VideoDriverRef VideoDriver;

int32_t VdiStandbyEntry(uint8_t* image, uint16_t function, const intptr_t* args);
void SetVideoDriverEntry(vdi::EntryFn entry, uint8_t* image);  // LoadVideoDriver
void SetStandbyVideoDriver();                                  // KernelInit, CloseGraphics
int32_t VdiCall(uint16_t function, std::initializer_list<intptr_t> args = {});

void VdiInit();
void VdiDone();
int16_t VdiMaxX();
int16_t VdiMaxY();
int16_t VdiMaxColor();
int16_t VdiCharWidth();
int16_t VdiCharHeight();
int16_t VdiViewMaxX();
int16_t VdiViewMaxY();
int32_t VdiImageSize(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void VdiSetViewport(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void VdiGetViewport(int16_t* words);  // x1, y1, x2, y2 in screen coordinates
void VdiSetLinePattern(uint16_t pattern);
void VdiSetMode(uint8_t mode);
uint8_t VdiGetMode();
uint16_t VdiCaps();
void VdiCursorInit(int16_t x, int16_t y);
void VdiCursorDone(int16_t x, int16_t y);
void VdiCursorHide(int16_t x, int16_t y);
void VdiCursorShow(int16_t x, int16_t y);
// text: code page 437, at most 255 characters; passed length-prefixed.
void VdiText(int16_t x, int16_t y, std::string_view text, uint8_t colour, uint8_t attribute);
void VdiBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void VdiGetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* buffer);
void VdiPutImage(int16_t x, int16_t y, const void* buffer, uint16_t mode);
void VdiClear(uint8_t colour);
void VdiLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void VdiInvertBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void VdiBitmap(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t byte, uint8_t colour,
               const void* bits);
void VdiCopyRect(int16_t sx, int16_t sy, int16_t tx, int16_t ty, int16_t width, int16_t height);

}  // namespace ombrix
