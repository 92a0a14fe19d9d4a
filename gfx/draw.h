// Drawing primitives on top of the video driver: viewport, clipped lines,
// frames, inverted frames, bitmaps and text on the character grid.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/rect.h"
#include "base/utf8text.h"

namespace ombrix {

// SetViewport, ClearViewport, DrawLine and DrawBitmap open no drawing bracket
// of their own: callers put HideMouse/ShowMouse around composite drawing.
// DrawFrame, InvertFrame and WriteAt bracket themselves.
void SetViewport(int16_t x1, int16_t y1, int16_t x2, int16_t y2);  // screen coordinates
inline void SetViewport(const Rect& r) { SetViewport(r.x1, r.y1, r.x2, r.y2); }
Rect GetViewport();    // screen coordinates
void ClearViewport();  // fills with the "ScrnBkGnd" colour
// Clips to the current viewport; false when the line is rejected.
bool ClipLine(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2);
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void DrawFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
// Inverts the outline; a second call with the same arguments restores the screen.
void InvertFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t thickness);
void DrawBitmap(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t byte, uint8_t colour,
                const void* bits);
// Text at x = column * CharWidth + 8, y = row * CharHeight + 2.
void WriteAt(std::string_view text, int16_t column, int16_t row, uint8_t colour);
// The same with a UTF-8 text (u8"Größe"), converted to code page 437 once.
inline void WriteAt(Utf8Text text, int16_t column, int16_t row, uint8_t colour) {
  WriteAt(ToCp437(text), column, row, colour);
}

}  // namespace ombrix
