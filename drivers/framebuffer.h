// The framebuffer engine shared by the video driver modules: a screen of
// colour numbers (one byte a pixel) in memory and every drawing operation of
// the driver's function table on it. A driver module keeps one Engine, hands
// each entry call to fb::Call and adds what is its own (a window, snapshots).
//
// Conventions of the engine:
// - The screen is the descriptor's maxX+1 by maxY+1 pixels, at most 640x480
//   (vdi::kScreenMaxX, kScreenMaxY; the binding refuses larger ones).
// - Each entry call goes through the operation table of vdi_abi.h: the
//   handler of a function number takes the row's arguments with their types.
// - The viewport is set in screen coordinates; every other drawing operation
//   takes coordinates relative to its top-left corner, corners inclusive.
//   Bars, text, bitmaps, lines, inversions and copies are clipped to the
//   viewport and to the screen. VdiGetImage reads the whole rectangle (off
//   the screen as colour 0) and VdiPutImage writes it back clipped by the
//   screen alone, so an image saved across the viewport's edge comes back
//   whole. Nothing is ever written outside the screen.
// - Colours are taken modulo the colour count (colour & maxColor).
// - Drawing mode 0 replaces pixels, mode 1 combines them by exclusive or; the
//   mode acts on bars, lines, text and bitmaps. Other values draw as mode 0.
// - VdiInvertBar maps colour c to c ^ maxColor (15 or 3), so twice restores.
// - VdiText draws the glyphs' set bits only; the cell background stays.
//   Attribute 1 underlines every character of the call in the cell's last
//   row: the toolkit passes the hot-key character alone with attribute 1
//   (the label's mark "&" is removed by the caller). Other attributes draw
//   plain text. The cell is the font's: the loaded font (DriverState) when
//   there is a valid one, else the built-in font; VdiInit takes its size.
// - Images (VdiGetImage/VdiPutImage): a header of two 16-bit words, width-1
//   and height-1, then the rows top to bottom, each in (width+1)/2 bytes,
//   4 bits a pixel, the left pixel in the high nibble. VdiImageSize is the
//   data plus 4 bytes for each started 65536 bytes of the total, so that
//   size - ((size / 65536) + 1) * 4 gives back the data exactly.
// - The pointer is an 11x19 arrow with its hot spot at the top-left, black
//   outline and white fill; what lies under it is saved while it is shown.
// - Drawing operations call the HideMouse and ShowMouse slots of the image
//   around their work (when the slots are set), so the pointer is never
//   overdrawn and never captured in a saved image.
// - Every operation that writes pixels (the pointer's image too) adds the
//   rectangle it wrote to the changed area: a few boxes that together cover
//   every pixel written since the driver module last took them
//   (TakeChanges), so a window needs to convert and show only those.
#pragma once
#include <cstdint>

#include "abi/vdi_abi.h"

namespace fb {

inline constexpr int kMaxWidth = vdi::kScreenMaxX + 1;
inline constexpr int kMaxHeight = vdi::kScreenMaxY + 1;
inline constexpr int kPitch = kMaxWidth;  // bytes from one pixel row to the next

inline constexpr int kCursorWidth = 11;
inline constexpr int kCursorHeight = 19;

inline constexpr int kChangeBoxes = 8;  // boxes of the changed area; more are merged

// A rectangle of the screen, corners inclusive.
struct Box {
  int16_t x1, y1, x2, y2;
};

struct Rgb {
  uint8_t r, g, b;
};
// The PC's 16 colours (0 black ... 15 white), and the 4 colours of a display
// whose largest colour is 3 (black, light cyan, light magenta, white).
extern const Rgb kPalette16[16];
extern const Rgb kPalette4[4];

// Keep it in zero-initialised storage (a static): it lives in .bss, and the
// first call reads the descriptor.
struct Engine {
  uint8_t pixels[kMaxHeight * kPitch];  // colour numbers, row by row
  int16_t width, height;                // screen size in pixels
  uint8_t maxColor;
  uint16_t caps;
  uint8_t charWidth, charHeight;  // of the font in use after VdiInit
  const uint8_t* builtinFont;     // font image inside the driver image
  int16_t vx1, vy1, vx2, vy2;     // viewport as set (screen coordinates)
  uint16_t linePattern;
  uint8_t mode;
  bool cursorShown;
  int16_t cursorX, cursorY;  // where the pointer image is while shown
  uint8_t underCursor[kCursorWidth * kCursorHeight];
  const vdi::HostServices* host;  // from kHostAttach
  uint32_t changes;               // grows with every change of the pixels (present when it moved)
  bool configured;                // the descriptor has been read
  uint8_t changedCount;           // boxes in use in `changed`
  Box changed[kChangeBoxes];      // pixels written since TakeChanges, inside the screen
};

// One entry call on the engine. Handles every function of the table plus
// kHostAttach (keeps the services) and kFramebuffer; returns -1 for kSnapshot,
// which the driver module handles itself, and for unknown functions.
int32_t Call(Engine& e, uint8_t* image, uint16_t function, const intptr_t* args);

// The palette that the pixels' colour numbers index (16 or 4 entries).
const Rgb* Palette(const Engine& e, int* count);

// Copies the changed area into out (at most kChangeBoxes boxes, which may
// overlap), returns their count and starts a new, empty area.
int TakeChanges(Engine& e, Box* out);

inline const uint8_t* Pixels(const Engine& e) { return e.pixels; }
inline uint8_t* Pixels(Engine& e) { return e.pixels; }

}  // namespace fb
