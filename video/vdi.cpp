// The video driver's call interface: typed wrappers around the one entry
// point. Each wrapper is one Invoke of its row of the operation table
// (abi/vdi_abi.h), which checks at compile time that the wrapper's types
// are the row's, passes the arguments in order as an intptr_t array on the
// stack (pointers as addresses), so a driver call never allocates, and takes
// the result as the row says: AX, or DX:AX.
#include "video/vdi.h"

#include <algorithm>
#include <cstring>

#include "base/errors.h"

namespace ombrix {

VideoDriverRef VideoDriver = {VdiStandbyEntry, nullptr};

namespace {

constexpr ErrorCode kErrNoDriver = 50;

template <uint16_t F, typename R, typename... P>
R Invoke(P... args) {
  static_assert(vdi::Matches<R, P...>(vdi::kOp<F>), "wrapper differs from the operation table");
  const intptr_t a[vdi::kMaxArgs] = {vdi::ToSlot(args)...};
  return vdi::FromResult<R>(VideoDriver.entry(VideoDriver.image, F, a));
}

}  // namespace

int32_t VdiStandbyEntry(uint8_t*, uint16_t, const intptr_t*) { StopProgram(kErrNoDriver); }

void SetVideoDriverEntry(vdi::EntryFn entry, uint8_t* image) {
  VideoDriver.entry = entry;
  VideoDriver.image = image;
}

void SetStandbyVideoDriver() { SetVideoDriverEntry(VdiStandbyEntry, nullptr); }

int32_t VdiCall(uint16_t function, std::initializer_list<intptr_t> args) {
  intptr_t a[vdi::kMaxArgs] = {};
  // More arguments than any operation takes are cut; the driver reads only its own count.
  std::copy_n(args.begin(), std::min<std::size_t>(args.size(), vdi::kMaxArgs), a);
  return VideoDriver.entry(VideoDriver.image, function, a);
}

void VdiInit() { Invoke<vdi::kInit, void>(); }
void VdiDone() { Invoke<vdi::kDone, void>(); }
int16_t VdiMaxX() { return Invoke<vdi::kMaxX, int16_t>(); }
int16_t VdiMaxY() { return Invoke<vdi::kMaxY, int16_t>(); }
int16_t VdiMaxColor() { return Invoke<vdi::kMaxColor, int16_t>(); }
int16_t VdiCharWidth() { return Invoke<vdi::kCharWidth, int16_t>(); }
int16_t VdiCharHeight() { return Invoke<vdi::kCharHeight, int16_t>(); }
int16_t VdiViewMaxX() { return Invoke<vdi::kViewMaxX, int16_t>(); }
int16_t VdiViewMaxY() { return Invoke<vdi::kViewMaxY, int16_t>(); }

int32_t VdiImageSize(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  return Invoke<vdi::kImageSize, int32_t>(x1, y1, x2, y2);
}

void VdiSetViewport(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  Invoke<vdi::kSetViewport, void>(x1, y1, x2, y2);
}

void VdiGetViewport(int16_t* words) { Invoke<vdi::kGetViewport, void>(words); }
void VdiSetLinePattern(uint16_t pattern) { Invoke<vdi::kSetLinePattern, void>(pattern); }
void VdiSetMode(uint8_t mode) { Invoke<vdi::kSetMode, void>(mode); }
uint8_t VdiGetMode() { return Invoke<vdi::kGetMode, uint8_t>(); }  // AL
uint16_t VdiCaps() { return Invoke<vdi::kCaps, uint16_t>(); }
void VdiCursorInit(int16_t x, int16_t y) { Invoke<vdi::kCursorInit, void>(x, y); }
void VdiCursorDone(int16_t x, int16_t y) { Invoke<vdi::kCursorDone, void>(x, y); }
void VdiCursorHide(int16_t x, int16_t y) { Invoke<vdi::kCursorHide, void>(x, y); }
void VdiCursorShow(int16_t x, int16_t y) { Invoke<vdi::kCursorShow, void>(x, y); }

void VdiText(int16_t x, int16_t y, std::string_view text, uint8_t colour, uint8_t attribute) {
  // Length byte, at most 255 characters, and a trailing 0 for drivers that like C strings.
  uint8_t s[257];
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  s[0] = static_cast<uint8_t>(n);
  std::memcpy(s + 1, text.data(), n);
  s[n + 1] = 0;
  Invoke<vdi::kText, void>(x, y, static_cast<const uint8_t*>(s), colour, attribute);
}

void VdiBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  Invoke<vdi::kBar, void>(x1, y1, x2, y2, colour);
}

void VdiGetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* buffer) {
  Invoke<vdi::kGetImage, void>(x1, y1, x2, y2, buffer);
}

void VdiPutImage(int16_t x, int16_t y, const void* buffer, uint16_t mode) {
  Invoke<vdi::kPutImage, void>(x, y, buffer, mode);
}

void VdiClear(uint8_t colour) { Invoke<vdi::kClear, void>(colour); }

void VdiLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  Invoke<vdi::kLine, void>(x1, y1, x2, y2, colour);
}

void VdiInvertBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  Invoke<vdi::kInvertBar, void>(x1, y1, x2, y2);
}

void VdiBitmap(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t byte, uint8_t colour,
               const void* bits) {
  Invoke<vdi::kBitmap, void>(x, y, width, height, byte, colour, bits);
}

void VdiCopyRect(int16_t sx, int16_t sy, int16_t tx, int16_t ty, int16_t width, int16_t height) {
  Invoke<vdi::kCopyRect, void>(sx, sy, tx, ty, width, height);
}

}  // namespace ombrix
