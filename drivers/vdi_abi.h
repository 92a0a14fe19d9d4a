// The binary interface between the toolkit, the platform's driver binding and
// a video driver module. A .VDI file is a 256-byte header (magic words and
// version at 0xE0) followed by the driver image laid out below. The toolkit
// reads the file into a 16-byte-aligned heap block, fills the two callback
// slots and DriverState; the platform loads the native module embedded in the
// image and hands back its one entry function.
//
// Plain C layout, no toolkit types: drivers include this header and the
// framebuffer engine only.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vdi {

// .VDI and .FNT file headers (offsets in the file).
inline constexpr uint32_t kFileHeaderSize = 256;
inline constexpr uint32_t kMagicOffset = 0xE0;  // two magic words, then the version word
inline constexpr uint16_t kVdiMagic1 = 0x1966, kVdiMagic2 = 0x0104, kVdiVersion = 0x12;
inline constexpr uint16_t kFntMagic1 = 0x1965, kFntMagic2 = 0x1505, kFntVersion = 1;

// Function numbers of the entry point.
enum Function : uint16_t {
  kInit = 0x02,
  kDone = 0x04,
  kMaxX = 0x08,
  kMaxY = 0x0A,
  kMaxColor = 0x0C,
  kCharWidth = 0x0E,
  kCharHeight = 0x10,
  kViewMaxX = 0x12,
  kViewMaxY = 0x14,
  kImageSize = 0x16,
  kSetViewport = 0x18,
  kGetViewport = 0x1A,
  kSetLinePattern = 0x20,
  kSetMode = 0x28,
  kGetMode = 0x2A,
  kCaps = 0x2C,
  kCursorInit = 0x36,
  kCursorDone = 0x38,
  kCursorHide = 0x3C,
  kCursorShow = 0x3E,
  kText = 0x40,
  kBar = 0x42,
  kGetImage = 0x44,
  kPutImage = 0x46,
  kClear = 0x48,
  kLine = 0x4A,
  kInvertBar = 0x4E,
  kBitmap = 0x50,
  kCopyRect = 0x56,
  // Private to the platform's binding and to tests; the toolkit never calls them.
  kHostAttach = 0x80,  // args[0]: const HostServices*; returns 0
  kSnapshot = 0x82,    // args[0]: const char* host path of a PNG file; returns 0 on success
  kFramebuffer =
      0x84,  // args[0]: uint8_t** pixels (one byte a pixel, colour 0..15), args[1]: int32_t* pitch
};

inline constexpr uint16_t kCapsCopyRect = 0x0001;

// Descriptor at image offset 0x00..0x37.
inline constexpr char kSignature[8] = {'O', 'M', 'B', 'X', 'V', 'D', 'I', 0};
inline constexpr uint16_t kBindVersion = 1;
struct Descriptor {
  char signature[8];
  uint16_t bindVersion;
  uint16_t reserved0;
  uint32_t moduleOffset;  // image offset of the native module (a shared object)
  uint32_t moduleSize;
  uint32_t fontOffset;  // image offset of the built-in font image (FontImage layout)
  uint32_t fontSize;
  uint16_t maxX, maxY;  // largest screen coordinates
  uint16_t maxColor;    // largest colour number
  uint16_t caps;        // kCapsCopyRect
  uint16_t charWidth, charHeight;
  char name[12];         // driver kind, for example "HEADLESS" or "SDL", zero padded
  uint8_t reserved1[4];  // pads the descriptor to the callback slots at 0x38
};
static_assert(sizeof(Descriptor) == 0x38);

// DriverState at image offset 0x40 (written by the toolkit, read by the driver).
struct DriverState {
  const uint8_t* fontImage;  // the loaded font image, or nullptr for the built-in font
  uint16_t zero0, zero1;
  uint16_t charHeight0, charHeight1;
  uint16_t zero2, zero3;
  int16_t curX, curY;  // current position, reset by SetViewport
  uint8_t maxColor;
};

inline constexpr uint32_t kHideMouseSlot = 0x38;  // 32-bit far-call tokens
inline constexpr uint32_t kShowMouseSlot = 0x3C;
inline constexpr uint32_t kDriverStateOffset = 0x40;
inline constexpr uint32_t kImageHeaderSize = 0x80;  // module data starts at or after this

// Font image (the body of a .FNT file, and the driver's built-in font):
// a 16-byte header, then glyphs 0..count-1 of height bytes each, one byte a
// row, the most significant bit leftmost.
struct FontHeader {
  uint8_t width;   // 1..8
  uint8_t height;  // 1..32
  uint16_t count;  // 256
  uint8_t reserved[12];
};
static_assert(sizeof(FontHeader) == 16);

// Services of the platform that a driver module may call. Handed over once,
// with kHostAttach, before kInit.
struct HostServices {
  uint32_t version;                 // 1
  void (*farCall)(uint32_t token);  // HideMouse / ShowMouse slots
  void (*setPollHook)(void (*hook)(void* ctx, uint32_t waitMs), void* ctx);
  bool (*postHostKey)(uint16_t hostKey, uint8_t mods);  // plat::HostKey values
  void (*postTypedChar)(uint8_t cp437);
  void (*setShiftFlags)(uint8_t flags);
  void (*postMouseMotion)(int16_t dx, int16_t dy);
  void (*postMouseButtons)(uint8_t buttons);
  void (*postUserBreak)();
  const char* (*programName)();             // for the window title
  const char* (*getEnv)(const char* name);  // nullptr when unset
};

using EntryFn = int32_t (*)(uint8_t* image, uint16_t function, const intptr_t* args);
inline constexpr const char* kEntrySymbol = "ombrix_vdi_entry";

}  // namespace vdi
