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
#include <initializer_list>
#include <type_traits>

namespace vdi {

// .VDI and .FNT file headers (offsets in the file).
inline constexpr uint32_t kFileHeaderSize = 256;
inline constexpr uint32_t kMagicOffset = 0xE0;  // two magic words, then the version word
inline constexpr uint16_t kVdiMagic1 = 0x1966, kVdiMagic2 = 0x0104, kVdiVersion = 0x12;
inline constexpr uint16_t kFntMagic1 = 0x1965, kFntMagic2 = 0x1505, kFntVersion = 1;
inline constexpr uint32_t kFileSizeLimit = 65536;  // both files are smaller than this

// A driver file's version is taken when its major number is ours and its
// minor number not lower: 0x12 to 0x1F.
constexpr bool VdiVersionAccepted(uint16_t version) {
  return (version >> 4) == (kVdiVersion >> 4) && version >= kVdiVersion;
}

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
  kHostAttach = 0x80,
  kSnapshot = 0x82,
  kFramebuffer = 0x84,
};

// ---- the table of operations ---------------------------------------------------
// One row per function: its number, the name of the toolkit's wrapper, the
// arguments in the order they fill args[0], args[1], ..., and what comes back.
// The toolkit's wrappers (video/vdi.cpp), the framebuffer engine's dispatch and
// the tests' recording drivers all read this table; a wrapper or a handler
// whose argument or result types differ from its row does not compile.

enum class ArgKind : uint8_t {
  kWord,     // a 16-bit value, signed or not: coordinates, sizes, the line pattern
  kByte,     // an 8-bit value: colours, modes, attributes
  kAddress,  // a pointer
};
enum class ResultKind : uint8_t {
  kNone,  // nothing (the entry returns 0)
  kWord,  // 16 bits, AX (a byte result is AL)
  kLong,  // 32 bits, DX:AX
};

inline constexpr int kMaxArgs = 7;  // VdiBitmap

struct Arg {
  const char* name = nullptr;
  ArgKind kind = ArgKind::kWord;
};

struct Operation {
  uint16_t function = 0;
  const char* name = nullptr;
  ResultKind result = ResultKind::kNone;
  bool toolkit = true;  // false: private to the binding and tests
  uint8_t argc = 0;
  Arg args[kMaxArgs] = {};

  constexpr Operation(uint16_t f, const char* n, ResultKind r, std::initializer_list<Arg> a,
                      bool forToolkit = true)
      : function(f), name(n), result(r), toolkit(forToolkit), argc(static_cast<uint8_t>(a.size())) {
    int i = 0;
    for (const Arg& x : a) args[i++] = x;  // more than kMaxArgs does not compile
  }
};

namespace table {
constexpr Arg W(const char* n) { return {n, ArgKind::kWord}; }
constexpr Arg B(const char* n) { return {n, ArgKind::kByte}; }
constexpr Arg A(const char* n) { return {n, ArgKind::kAddress}; }
inline constexpr ResultKind kNone = ResultKind::kNone, kWord = ResultKind::kWord,
                            kLong = ResultKind::kLong;

inline constexpr Operation kOperations[] = {
    {kInit, "VdiInit", kNone, {}},
    {kDone, "VdiDone", kNone, {}},
    {kMaxX, "VdiMaxX", kWord, {}},
    {kMaxY, "VdiMaxY", kWord, {}},
    {kMaxColor, "VdiMaxColor", kWord, {}},
    {kCharWidth, "VdiCharWidth", kWord, {}},
    {kCharHeight, "VdiCharHeight", kWord, {}},
    {kViewMaxX, "VdiViewMaxX", kWord, {}},
    {kViewMaxY, "VdiViewMaxY", kWord, {}},
    {kImageSize, "VdiImageSize", kLong, {W("x1"), W("y1"), W("x2"), W("y2")}},
    {kSetViewport, "VdiSetViewport", kNone, {W("x1"), W("y1"), W("x2"), W("y2")}},
    {kGetViewport, "VdiGetViewport", kNone, {A("words")}},  // 4 words x1, y1, x2, y2
    {kSetLinePattern, "VdiSetLinePattern", kNone, {W("pattern")}},
    {kSetMode, "VdiSetMode", kNone, {B("mode")}},
    {kGetMode, "VdiGetMode", kWord, {}},
    {kCaps, "VdiCaps", kWord, {}},
    {kCursorInit, "VdiCursorInit", kNone, {W("x"), W("y")}},
    {kCursorDone, "VdiCursorDone", kNone, {W("x"), W("y")}},
    {kCursorHide, "VdiCursorHide", kNone, {W("x"), W("y")}},
    {kCursorShow, "VdiCursorShow", kNone, {W("x"), W("y")}},
    {kText, "VdiText", kNone, {W("x"), W("y"), A("string"), B("colour"), B("attribute")}},
    {kBar, "VdiBar", kNone, {W("x1"), W("y1"), W("x2"), W("y2"), B("colour")}},
    {kGetImage, "VdiGetImage", kNone, {W("x1"), W("y1"), W("x2"), W("y2"), A("buffer")}},
    {kPutImage, "VdiPutImage", kNone, {W("x"), W("y"), A("buffer"), W("mode")}},
    {kClear, "VdiClear", kNone, {B("colour")}},
    {kLine, "VdiLine", kNone, {W("x1"), W("y1"), W("x2"), W("y2"), B("colour")}},
    {kInvertBar, "VdiInvertBar", kNone, {W("x1"), W("y1"), W("x2"), W("y2")}},
    {kBitmap,
     "VdiBitmap",
     kNone,
     {W("x"), W("y"), W("width"), W("height"), B("byte"), B("colour"), A("bits")}},
    {kCopyRect,
     "VdiCopyRect",
     kNone,
     {W("sx"), W("sy"), W("tx"), W("ty"), W("width"), W("height")}},
    // Once, before kInit: the platform's services (a const HostServices*).
    {kHostAttach, "HostAttach", kNone, {A("services")}, false},
    // The screen to a PNG file (a host path); 0 on success.
    {kSnapshot, "Snapshot", kWord, {A("path")}, false},
    // The pixels (uint8_t**: one byte a pixel, colours 0..15) and the pitch (int32_t*).
    {kFramebuffer, "Framebuffer", kNone, {A("pixels"), A("pitch")}, false},
};
}  // namespace table

using table::kOperations;
inline constexpr int kOperationCount = sizeof kOperations / sizeof kOperations[0];

// The row of a function number, nullptr for none.
constexpr const Operation* Find(uint16_t function) {
  for (const Operation& op : kOperations)
    if (op.function == function) return &op;
  return nullptr;
}

// The row of F, checked at compile time: a number without a row does not compile.
template <uint16_t F>
inline constexpr const Operation& kOp = *Find(F);

namespace table {
constexpr bool NumbersUnique() {
  for (int i = 0; i < kOperationCount; ++i)
    for (int j = i + 1; j < kOperationCount; ++j)
      if (kOperations[i].function == kOperations[j].function) return false;
  return true;
}
static_assert(NumbersUnique(), "two rows of the operation table share a function number");
}  // namespace table

// Whether a C++ type carries an argument or a result of the given kind. A
// word is int16_t or uint16_t, a byte uint8_t, an address any pointer; a
// result in AX may also be taken as its low byte (AL).
template <typename T>
constexpr bool Carries(ArgKind k) {
  if constexpr (std::is_pointer_v<T>) return k == ArgKind::kAddress;
  if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, uint16_t>)
    return k == ArgKind::kWord;
  if constexpr (std::is_same_v<T, uint8_t>) return k == ArgKind::kByte;
  return false;
}
template <typename T>
constexpr bool Yields(ResultKind k) {
  if constexpr (std::is_void_v<T>) return k == ResultKind::kNone;
  if constexpr (std::is_same_v<T, int32_t>) return k == ResultKind::kLong;
  if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, uint16_t> ||
                std::is_same_v<T, uint8_t>)
    return k == ResultKind::kWord;
  return false;
}

// True when the types R(P...) are those of the row: argument count, each
// argument's kind and the result's.
template <typename R, typename... P>
constexpr bool Matches(const Operation& op) {
  if (op.argc != sizeof...(P) || !Yields<R>(op.result)) return false;
  int i = 0;
  return (Carries<P>(op.args[i++].kind) && ...);
}

// An argument into its slot and back out of it.
template <typename T>
constexpr intptr_t ToSlot(T v) {
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<intptr_t>(v);
  else
    return static_cast<intptr_t>(v);
}
template <typename T>
constexpr T FromSlot(intptr_t slot) {
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<T>(slot);
  else
    return static_cast<T>(slot);
}

// What the entry returned, as the row's result kind says: AX as a signed word
// (a narrower type takes its low bits), DX:AX whole.
template <typename R>
constexpr R FromResult(int32_t raw) {
  if constexpr (std::is_void_v<R>)
    return;
  else if constexpr (std::is_same_v<R, int32_t>)
    return raw;
  else
    return static_cast<R>(static_cast<int16_t>(raw & 0xFFFF));
}

inline constexpr uint16_t kCapsCopyRect = 0x0001;
inline constexpr uint16_t kCapsKnown = kCapsCopyRect;  // every capability bit defined

// ---- the descriptor -------------------------------------------------------------

// What a driver image may declare: the framebuffer engine honours exactly
// these displays and fonts, and the binding refuses anything else.
inline constexpr uint16_t kScreenMaxX = 639;                 // largest maxX (a 640-pixel row)
inline constexpr uint16_t kScreenMaxY = 479;                 // largest maxY
inline constexpr uint16_t kScreenMinMax = 1;                 // smallest maxX and maxY
inline constexpr uint16_t kMaxColor16 = 15, kMaxColor4 = 3;  // the two colour counts
inline constexpr uint8_t kFontMaxWidth = 8, kFontMaxHeight = 32;
inline constexpr uint16_t kFontMaxCount = 256;

// Descriptor at image offset 0x00..0x37.
inline constexpr char kSignature[8] = {'O', 'M', 'B', 'X', 'V', 'D', 'I', 0};
inline constexpr uint16_t kBindVersion = 3;  // 3: the whole file's checksum at 0x28
struct Descriptor {
  char signature[8];
  uint16_t bindVersion;
  uint16_t reserved0;
  uint32_t moduleOffset;  // image offset of the native module (a shared object)
  uint32_t moduleSize;
  uint32_t fontOffset;  // image offset of the built-in font image (FontImage layout)
  uint32_t fontSize;
  uint16_t maxX, maxY;             // largest screen coordinates
  uint16_t maxColor;               // largest colour number: 15 or 3
  uint16_t caps;                   // kCapsCopyRect
  uint16_t charWidth, charHeight;  // the built-in font's cell
  uint32_t checksum;               // FileChecksum: every byte of the file
  uint8_t reserved1[12];           // zero; pads the descriptor to the callback slots at 0x38
};
static_assert(sizeof(Descriptor) == 0x38);

// CRC-32 (the polynomial of zip and PNG). A run goes on from the CRC of the
// bytes before it (0 for none), so a file is summed in parts. Eight bytes a
// step through eight tables (v[0] the byte-wise one, v[k] the CRC of a byte
// followed by k zero bytes): a whole driver file is summed at every binding.
namespace table {
constexpr uint32_t CrcEntry(uint32_t n) {
  for (int k = 0; k < 8; ++k) n = (n & 1) ? 0xEDB88320u ^ (n >> 1) : n >> 1;
  return n;
}
struct CrcTable {
  uint32_t v[8][256];
  constexpr CrcTable() : v() {
    for (uint32_t n = 0; n < 256; ++n) v[0][n] = CrcEntry(n);
    for (int k = 1; k < 8; ++k)
      for (uint32_t n = 0; n < 256; ++n) v[k][n] = (v[k - 1][n] >> 8) ^ v[0][v[k - 1][n] & 0xFF];
  }
};
inline constexpr CrcTable kCrc;
constexpr uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
}  // namespace table
constexpr uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t before = 0) {
  const auto& t = table::kCrc.v;
  uint32_t c = before ^ 0xFFFFFFFFu;
  size_t i = 0;
  for (; size - i >= 8; i += 8) {
    const uint32_t lo = c ^ table::Le32(bytes + i), hi = table::Le32(bytes + i + 4);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
  }
  for (; i < size; ++i) c = t[0][(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The descriptor's checksum: CRC-32 of every byte of the .VDI file (the
// 256-byte header and the whole image: descriptor, slots, module, font and
// any byte between or after them), the checksum's own four bytes counted as
// zero. Whatever the loader or the binding reads of the file is covered, so
// damage anywhere is found before the system's loader reads the module.
// image is at least kChecksumOffset + 4 bytes long.
inline constexpr uint32_t kChecksumOffset = offsetof(Descriptor, checksum);
static_assert(kChecksumOffset == 0x28);
constexpr uint32_t FileChecksum(const uint8_t* header, const uint8_t* image, size_t imageSize) {
  constexpr uint8_t kZero[4] = {};
  uint32_t c = Crc32(header, kFileHeaderSize);
  c = Crc32(image, kChecksumOffset, c);
  c = Crc32(kZero, sizeof kZero, c);
  return Crc32(image + kChecksumOffset + 4, imageSize - kChecksumOffset - 4, c);
}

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
  uint8_t width;   // 1..kFontMaxWidth
  uint8_t height;  // 1..kFontMaxHeight
  uint16_t count;  // 1..kFontMaxCount glyphs, 256 in the fonts the tools build
  uint8_t reserved[12];
};
static_assert(sizeof(FontHeader) == 16);

// Services of the platform that a driver module may call. Handed over once,
// with kHostAttach, before kInit.
inline constexpr uint32_t kHostServicesVersion = 2;  // 2: setClipboardWriter, textEntryTaps
struct HostServices {
  uint32_t version;                 // kHostServicesVersion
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
  // Version 2 up: a driver with a clipboard offers its writer (UTF-8, ended
  // by a zero byte), nullptr takes it back; the toolkit copies text through it.
  void (*setClipboardWriter)(void (*writer)(const char* utf8));
  // Version 2 up: presses an edit line took so far (an on-screen keyboard
  // comes up when a tap moves it on).
  uint32_t (*textEntryTaps)();
};

using EntryFn = int32_t (*)(uint8_t* image, uint16_t function, const intptr_t* args);
inline constexpr const char* kEntrySymbol = "ombrix_vdi_entry";

}  // namespace vdi
