// The video driver's call interface: typed wrappers around the one entry
// point. Each wrapper passes the function number and its arguments in the
// listed order as an intptr_t array on the stack (pointers as addresses), so a
// driver call never allocates; results come back as AX, or DX:AX for the
// image size.
#include "gfx/vdi.h"

#include <algorithm>
#include <cstring>

#include "app/errors.h"

namespace ombrix {

VideoDriverRef VideoDriver = {VdiStandbyEntry, nullptr};

namespace {

constexpr std::size_t kMaxArgs = 8;  // VdiBitmap has the most arguments: 7
constexpr ErrorCode kErrNoDriver = 50;

inline int16_t AX(int32_t result) { return static_cast<int16_t>(result & 0xFFFF); }
inline intptr_t Ptr(const void* p) { return reinterpret_cast<intptr_t>(p); }

}  // namespace

int32_t VdiStandbyEntry(uint8_t*, uint16_t, const intptr_t*) { StopProgram(kErrNoDriver); }

void SetVideoDriverEntry(vdi::EntryFn entry, uint8_t* image) {
  VideoDriver.entry = entry;
  VideoDriver.image = image;
}

void SetStandbyVideoDriver() { SetVideoDriverEntry(VdiStandbyEntry, nullptr); }

int32_t VdiCall(uint16_t function, std::initializer_list<intptr_t> args) {
  intptr_t a[kMaxArgs] = {};
  // More arguments than any operation takes are cut; the driver reads only its own count.
  std::copy_n(args.begin(), std::min(args.size(), kMaxArgs), a);
  return VideoDriver.entry(VideoDriver.image, function, a);
}

void VdiInit() { VdiCall(vdi::kInit); }
void VdiDone() { VdiCall(vdi::kDone); }
int16_t VdiMaxX() { return AX(VdiCall(vdi::kMaxX)); }
int16_t VdiMaxY() { return AX(VdiCall(vdi::kMaxY)); }
int16_t VdiMaxColor() { return AX(VdiCall(vdi::kMaxColor)); }
int16_t VdiCharWidth() { return AX(VdiCall(vdi::kCharWidth)); }
int16_t VdiCharHeight() { return AX(VdiCall(vdi::kCharHeight)); }
int16_t VdiViewMaxX() { return AX(VdiCall(vdi::kViewMaxX)); }
int16_t VdiViewMaxY() { return AX(VdiCall(vdi::kViewMaxY)); }

int32_t VdiImageSize(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  return VdiCall(vdi::kImageSize, {x1, y1, x2, y2});  // DX:AX
}

void VdiSetViewport(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  VdiCall(vdi::kSetViewport, {x1, y1, x2, y2});
}

void VdiGetViewport(int16_t* words) { VdiCall(vdi::kGetViewport, {Ptr(words)}); }
void VdiSetLinePattern(uint16_t pattern) { VdiCall(vdi::kSetLinePattern, {pattern}); }
void VdiSetMode(uint8_t mode) { VdiCall(vdi::kSetMode, {mode}); }
uint8_t VdiGetMode() { return static_cast<uint8_t>(VdiCall(vdi::kGetMode) & 0xFF); }  // AL
uint16_t VdiCaps() { return static_cast<uint16_t>(AX(VdiCall(vdi::kCaps))); }
void VdiCursorInit(int16_t x, int16_t y) { VdiCall(vdi::kCursorInit, {x, y}); }
void VdiCursorDone(int16_t x, int16_t y) { VdiCall(vdi::kCursorDone, {x, y}); }
void VdiCursorHide(int16_t x, int16_t y) { VdiCall(vdi::kCursorHide, {x, y}); }
void VdiCursorShow(int16_t x, int16_t y) { VdiCall(vdi::kCursorShow, {x, y}); }

void VdiText(int16_t x, int16_t y, std::string_view text, uint8_t colour, uint8_t attribute) {
  // Length byte, at most 255 characters, and a trailing 0 for drivers that like C strings.
  uint8_t s[257];
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  s[0] = static_cast<uint8_t>(n);
  std::memcpy(s + 1, text.data(), n);
  s[n + 1] = 0;
  VdiCall(vdi::kText, {x, y, Ptr(s), colour, attribute});
}

void VdiBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  VdiCall(vdi::kBar, {x1, y1, x2, y2, colour});
}

void VdiGetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* buffer) {
  VdiCall(vdi::kGetImage, {x1, y1, x2, y2, Ptr(buffer)});
}

void VdiPutImage(int16_t x, int16_t y, const void* buffer, uint16_t mode) {
  VdiCall(vdi::kPutImage, {x, y, Ptr(buffer), mode});
}

void VdiClear(uint8_t colour) { VdiCall(vdi::kClear, {colour}); }

void VdiLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  VdiCall(vdi::kLine, {x1, y1, x2, y2, colour});
}

void VdiInvertBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  VdiCall(vdi::kInvertBar, {x1, y1, x2, y2});
}

void VdiBitmap(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t byte, uint8_t colour,
               const void* bits) {
  VdiCall(vdi::kBitmap, {x, y, width, height, byte, colour, Ptr(bits)});
}

void VdiCopyRect(int16_t sx, int16_t sy, int16_t tx, int16_t ty, int16_t width, int16_t height) {
  VdiCall(vdi::kCopyRect, {sx, sy, tx, ty, width, height});
}

}  // namespace ombrix
