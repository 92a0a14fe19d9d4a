// Drawing primitives on top of the video driver. Lines are clipped here, so
// VdiLine only ever sees ends inside the viewport and a line that misses it
// costs two queries and no drawing call. Rectangles, text and bitmaps go to
// the driver unclipped.
#include "gfx/draw.h"

#include <cstddef>

#include "base/narrow.h"
#include "gfx/loader.h"
#include "input/mouse.h"
#include "video/vdi.h"

namespace ombrix {

namespace {

constexpr std::size_t kMaxText = 255;

enum : uint8_t { kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8 };

// The current position lives in the driver's DriverState; with the stand-by
// entry there is no image and nothing to reset.
void ResetPosition() {
  if (!VideoDriver.image) return;
  auto* state = reinterpret_cast<vdi::DriverState*>(VideoDriver.image + vdi::kDriverStateOffset);
  state->curX = 0;
  state->curY = 0;
}

uint8_t OutCode(int32_t x, int32_t y, int32_t xmax, int32_t ymax) {
  uint8_t c = 0;
  if (x < 0) c |= kLeft;
  if (x > xmax) c |= kRight;
  if (y < 0) c |= kAbove;
  if (y > ymax) c |= kBelow;
  return c;
}

}  // namespace

void SetViewport(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  VdiSetViewport(x1, y1, x2, y2);
  ResetPosition();
}

Rect GetViewport() {
  int16_t v[4];
  VdiGetViewport(v);
  return {v[0], v[1], v[2], v[3]};
}

void ClearViewport() {
  const Rect v = GetViewport();
  VdiBar(0, 0, I16(v.Width() - 1), I16(v.Height() - 1), ColorScheme[ScrnBkGnd]);
  ResetPosition();
}

// Outcode clipping. The new point is always computed from the current first
// point; quotients truncate toward zero. Products are formed in 64 bits: two
// 16-bit differences can already overflow a signed 32-bit product.
bool ClipLine(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2) {
  const int64_t xmax = VdiViewMaxX();
  const int64_t ymax = VdiViewMaxY();
  int64_t ax = x1, ay = y1, bx = x2, by = y2;
  uint8_t c1 = OutCode(ax, ay, xmax, ymax);
  uint8_t c2 = OutCode(bx, by, xmax, ymax);
  while ((c1 | c2) != 0 && (c1 & c2) == 0) {
    const uint8_t c = c1 != 0 ? c1 : c2;
    int64_t nx, ny;
    if (c & kLeft) {
      nx = 0;
      ny = ay - ((by - ay) * ax) / (bx - ax);
    } else if (c & kRight) {
      nx = xmax;
      ny = ay + ((by - ay) * (xmax - ax)) / (bx - ax);
    } else if (c & kBelow) {
      nx = ax + ((bx - ax) * (ymax - ay)) / (by - ay);
      ny = ymax;
    } else {
      nx = ax - ((bx - ax) * ay) / (by - ay);
      ny = 0;
    }
    if (c1 != 0) {
      ax = nx;
      ay = ny;
      c1 = OutCode(ax, ay, xmax, ymax);
    } else {
      bx = nx;
      by = ny;
      c2 = OutCode(bx, by, xmax, ymax);
    }
  }
  // Every moved point lies between the two ends, so it fits 16 bits again.
  x1 = static_cast<int16_t>(ax);
  y1 = static_cast<int16_t>(ay);
  x2 = static_cast<int16_t>(bx);
  y2 = static_cast<int16_t>(by);
  return c1 == 0 && c2 == 0;
}

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  if (ClipLine(x1, y1, x2, y2)) VdiLine(x1, y1, x2, y2, colour);
}

void DrawFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  HideMouse();
  DrawLine(x1, y1, x2, y1, colour);
  DrawLine(x1, y1, x1, y2, colour);
  DrawLine(x2, y1, x2, y2, colour);
  DrawLine(x1, y2, x2, y2, colour);
  ShowMouse();
}

// The four bands do not overlap, so a second call restores every pixel. A
// band that comes out empty (a frame thinner than twice the thickness) is
// not passed on: the driver would read its swapped corners as a rectangle.
void InvertFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t thickness) {
  if (thickness == 0) return;
  const int32_t w = thickness, v = w - 1;
  const int32_t bands[4][4] = {
      {x1, y1, x2, y1 + v},
      {x1, y2 - v, x2, y2},
      {x1, y1 + w, x1 + v, y2 - w},
      {x2 - v, y1 + w, x2, y2 - w},
  };
  HideMouse();
  for (const auto& b : bands)
    if (b[2] >= b[0] && b[3] >= b[1]) VdiInvertBar(I16(b[0]), I16(b[1]), I16(b[2]), I16(b[3]));
  ShowMouse();
}

void DrawBitmap(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t byte, uint8_t colour,
                const void* bits) {
  VdiBitmap(x, y, width, height, byte, colour, bits);
}

void WriteAt(std::string_view text, int16_t column, int16_t row, uint8_t colour) {
  const int16_t x = I16(column * CharWidth + 8);
  const int16_t y = I16(row * CharHeight + 2);
  HideMouse();
  VdiText(x, y, text.substr(0, kMaxText), colour, 0);
  ShowMouse();
}

}  // namespace ombrix
