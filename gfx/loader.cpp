// Loading of the video driver and the font, the colour scheme and the cell
// size, and CloseGraphics. Both files are read as 256-byte records: the first
// record is the header, the rest is the image, read unchanged into a
// 16-byte-aligned heap block. The driver's native module is then bound by the
// platform; its image holds the two mouse callback slots and DriverState.
#include "gfx/loader.h"

#include <cstring>
#include <string>

#include "base/errors.h"
#include "config/ini.h"
#include "input/event.h"
#include "input/mouse.h"
#include "input/timer.h"
#include "platform/exitchain.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/vdibind.h"
#include "video/vdi.h"

namespace ombrix {

plat::FixedTable<uint8_t, 0, 28> ColorScheme;
uint8_t CharWidth = 8;
uint8_t CharHeight = 16;
bool DriverLoaded = false;
const uint8_t* FontImage = nullptr;

namespace {

struct ColorEntry {
  const char* name;
  uint8_t full;  // VdiMaxColor 15 or more
  uint8_t few;   // fewer colours
};

constexpr ColorEntry kColors[kColorCount] = {
    {"DlgFrame", 7, 0},       {"ScrnBkGnd", 0, 0},       {"MenueFrame", 9, 1},
    {"DlgBkGnd", 11, 1},      {"DlgMsg", 8, 0},          {"DlgText", 0, 0},
    {"ErrorBkGnd", 12, 1},    {"ErrorText", 15, 0},      {"DlgFrame", 7, 0},
    {"HighText", 15, 0},      {"HighBkGnd", 4, 1},       {"DlgListHiBkGnd", 0, 0},
    {"DlgListHiText", 15, 1}, {"DlgListBkGnd", 15, 1},   {"DlgListText", 0, 0},
    {"MenueBkGnd", 11, 0},    {"MenueText", 1, 1},       {"SystemText", 6, 1},
    {"DlgEditBkGnd", 15, 1},  {"DisableText", 7, 2},     {"Elevator", 8, 0},
    {"WinFrame", 7, 1},       {"DlgItemColor", 0, 0},    {"DlgItemBkGnd", 15, 1},
    {"DlgButtonArea", 7, 1},  {"DlgButtonShadow", 8, 0}, {"DlgDisableCol", 7, 2},
    {"DlgCaptionBar", 1, 1},  {"DlgCaptionText", 11, 0},
};

constexpr uint32_t kRecord = 256;

struct GraphicsState {
  uint8_t* driverBlock = nullptr;  // the driver image, also its entry
  uint16_t driverBlockSize = 0;
  uint8_t* fontBlock = nullptr;
  uint16_t fontBlockSize = 0;
  bool driverStarted = false;  // VdiInit has run; VdiDone is owed
  bool cursorUp = false;       // VdiCursorInit has run; VdiCursorDone is owed
};
GraphicsState G;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PutWord32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Directory (or the current directory), separator, name and extension. A
// failing name lookup turns 5 into nameMissing and 6 into 2; 1 stays.
bool BuildFileName(std::string_view dirBlock, std::string_view dirKey, std::string_view nameBlock,
                   std::string_view nameKey, uint16_t nameMissing, const char* ext,
                   std::string& path) {
  std::string dir;
  if (!IniGetString(dirBlock, dirKey, dir)) dir = plat::CurrentDir();
  // The host layer separates with "/" as well as "\": neither gets a second one.
  if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) dir += '\\';
  std::string name;
  if (!IniGetString(nameBlock, nameKey, name)) {
    if (KernelError == 5) SetKernelError(nameMissing);
    if (KernelError == 6) SetKernelError(2);
    return false;
  }
  path = dir + name + ext;
  return true;
}

// Reads the header record; false when the file cannot hold a whole header.
bool ReadHeader(plat::File& f, uint8_t* header) {
  std::memset(header, 0, kRecord);
  uint16_t records = 0;
  uint32_t bytes = 0;
  if (plat::RecordRead(f, header, 1, records, bytes) != plat::kDosOk) {
    plat::FileClose(f);
    plat::RunError(plat::kRunErrDiskRead);
  }
  return records == 1;
}

// What tells a driver file and a font file apart, and the codes of their failures.
struct FileKind {
  uint16_t magic1, magic2;
  bool (*versionOk)(uint16_t version);
  uint16_t notFound, badMagic, badVersion;  // KernelError
};

bool DriverVersionOk(uint16_t v) { return vdi::VdiVersionAccepted(v); }
bool FontVersionOk(uint16_t v) { return v >= vdi::kFntVersion; }

constexpr FileKind kDriverFile{vdi::kVdiMagic1, vdi::kVdiMagic2, DriverVersionOk, 10, 11, 12};
constexpr FileKind kFontFile{vdi::kFntMagic1, vdi::kFntMagic2, FontVersionOk, 13, 14, 15};

// Opens the file and checks its header record (read into header); false
// with the reason in KernelError (the file closed again) when it cannot be
// opened or is not of the kind, or not of a version the kernel takes.
bool OpenChecked(const std::string& path, const FileKind& kind, plat::File& f, uint8_t* header) {
  if (plat::FileOpen(path, plat::OpenMode::Read, f, kRecord) != plat::kDosOk) {
    SetKernelError(kind.notFound);
    return false;
  }
  const bool whole = ReadHeader(f, header);
  const uint8_t* m = header + vdi::kMagicOffset;
  const bool magic = whole && Word(m) == kind.magic1 && Word(m + 2) == kind.magic2;
  if (magic && kind.versionOk(Word(m + 4))) return true;
  plat::FileClose(f);
  SetKernelError(magic ? kind.badVersion : kind.badMagic);
  return false;
}

// The block size (length div 256) x 256 must fit its 16 bits: a file of 64 KB
// or more is a range-check run-time error, as for any value out of its range.
uint16_t BlockSizeOf(plat::File& f) {
  uint32_t length = 0;
  if (plat::FileLength(f, length) != plat::kDosOk) {
    plat::FileClose(f);
    plat::RunError(plat::kRunErrDiskRead);
  }
  if (length >= vdi::kFileSizeLimit) {
    plat::FileClose(f);
    plat::RunError(plat::kRunErrRangeCheck);
  }
  return static_cast<uint16_t>(length / kRecord * kRecord);
}

// Reads the records after the header into block and closes the file; returns
// the image's length in bytes.
uint32_t ReadImage(plat::File& f, uint8_t* block, uint16_t blockSize) {
  uint16_t records = 0;
  uint32_t bytes = 0;
  const uint16_t count = static_cast<uint16_t>(blockSize / kRecord);
  if (plat::RecordRead(f, block, count, records, bytes) != plat::kDosOk) {
    plat::FileClose(f);
    plat::RunError(plat::kRunErrDiskRead);
  }
  plat::FileClose(f);
  return bytes;
}

// The driver reads glyphs through FontImage without knowing the block's
// size, so a font image shorter than its own header promises is refused; it
// must also have a glyph for each of the 256 characters.
bool FontImageValid(const uint8_t* image, uint32_t size) {
  if (size < sizeof(vdi::FontHeader)) return false;
  vdi::FontHeader h;
  std::memcpy(&h, image, sizeof h);
  if (h.width < 1 || h.width > vdi::kFontMaxWidth || h.height < 1 ||
      h.height > vdi::kFontMaxHeight || h.count < vdi::kFontMaxCount)
    return false;
  return sizeof h + static_cast<uint32_t>(h.count) * h.height <= size;
}

void ReadColors() {
  SetDefaultColors(VdiMaxColor());
  for (int i = 0; i < kColorCount; i++) {
    int32_t value = 0;
    if (IniGetNumber("colors", kColors[i].name, value) && value >= 0 && value <= 255)
      ColorScheme[i] = static_cast<uint8_t>(value);
  }
}

void BringUpMouse() {
  ResetMouse();
  if (Mouse.MousePresent) InstallMouseHandler();
  SetMouseLimits(0, 0, VdiMaxX(), VdiMaxY());
  SetMousePos(static_cast<int16_t>((VdiMaxX() + 1) / 2), static_cast<int16_t>((VdiMaxY() + 1) / 2));
  FlushEvents();
  VdiCursorInit(Mouse.DrawnX, Mouse.DrawnY);
  G.cursorUp = true;
  PointerDrawn();
  UnlockMouse();
}

vdi::DriverState* StateOf(uint8_t* image) {
  return reinterpret_cast<vdi::DriverState*>(image + vdi::kDriverStateOffset);
}

}  // namespace

const char* ColorSchemeName(int index) {
  return index >= 0 && index < kColorCount ? kColors[index].name : "";
}

void SetDefaultColors(int16_t maxColor) {
  for (int i = 0; i < kColorCount; i++)
    ColorScheme[i] = maxColor >= 15 ? kColors[i].full : kColors[i].few;
}

// Forgets everything without releasing: the start-up state (tests also call
// it after recreating the heap arena).
void GraphicsKernelInit() {
  SetStandbyVideoDriver();
  FontImage = nullptr;
  DriverLoaded = false;
  G = GraphicsState{};
}

bool LoadFont() {
  std::string path;
  if (!BuildFileName("Paths", "FontDir", "Hardware", "Font", 4, ".FNT", path)) return false;
  plat::File f;
  uint8_t header[kRecord];
  if (!OpenChecked(path, kFontFile, f, header)) return false;
  const uint16_t blockSize = BlockSizeOf(f);
  auto* block = static_cast<uint8_t*>(plat::HeapTryReserve(blockSize));
  if (!block) {
    plat::FileClose(f);
    StopProgram(53);
  }
  const uint32_t imageSize = ReadImage(f, block, blockSize);
  if (!FontImageValid(block, imageSize)) {
    plat::HeapRelease(block);
    SetKernelError(14);
    return false;
  }
  // The previous font stays while a driver may still draw with it.
  if (G.fontBlock && !DriverLoaded) plat::HeapRelease(G.fontBlock);
  G.fontBlock = block;
  G.fontBlockSize = blockSize;
  FontImage = block;
  return true;
}

bool LoadVideoDriver() {
  if (DriverLoaded) CloseGraphics();
  std::string path;
  if (!BuildFileName("paths", "VDIDir", "hardware", "video", 3, ".VDI", path)) return false;
  // 1-2: open and check the header.
  plat::File f;
  uint8_t header[kRecord];  // the binding checks it with the image
  if (!OpenChecked(path, kDriverFile, f, header)) return false;
  // 3-4: the image into an aligned heap block.
  const uint16_t blockSize = BlockSizeOf(f);
  auto* image = static_cast<uint8_t*>(plat::HeapTryReserve(blockSize));
  if (!image) {
    plat::FileClose(f);
    StopProgram(52);
  }
  const uint32_t imageSize = ReadImage(f, image, blockSize);
  // A module that the platform cannot bind is no valid driver.
  vdi::EntryFn entry = nullptr;
  if (imageSize >= vdi::kImageHeaderSize) entry = plat::BindVideoDriver(header, image, imageSize);
  if (!entry) {
    plat::HeapRelease(image);
    SetKernelError(11);
    return false;
  }
  G.driverBlock = image;
  G.driverBlockSize = blockSize;
  // 5: the drawing bracket as far-call tokens.
  PutWord32(image + vdi::kHideMouseSlot, HideMouseToken());
  PutWord32(image + vdi::kShowMouseSlot, ShowMouseToken());
  // The driver takes its cell size from the font at VdiInit, so the font goes in first.
  vdi::DriverState* state = StateOf(image);
  *state = vdi::DriverState{};
  state->fontImage = FontImage;
  // 6: start the driver.
  SetVideoDriverEntry(entry, image);
  VdiInit();
  G.driverStarted = true;
  CharWidth = static_cast<uint8_t>(VdiCharWidth());
  CharHeight = static_cast<uint8_t>(VdiCharHeight());
  // 7-8: colours, then the cleared screen.
  ReadColors();
  VdiClear(ColorScheme[ScrnBkGnd]);
  // 9: the mouse.
  BringUpMouse();
  // 10: DriverState after the font address.
  DriverLoaded = true;
  state->zero0 = state->zero1 = 0;
  state->charHeight0 = state->charHeight1 = CharHeight;
  state->zero2 = state->zero3 = 0;
  state->curX = state->curY = 0;
  state->maxColor = static_cast<uint8_t>(VdiMaxColor());
  // 11: timers and the tick.
  ClearTimers();
  InstallTimerHook();
  // 12: the keyboard services.
  std::string keyboard;
  bool extended = IniGetString("hardware", "keyboard", keyboard);
  NationalUpCaseStr(keyboard);
  SetKeyboardExtended(extended && keyboard == "EXTENDED");
  return true;
}

// Each step only when its resource is in use, so a second call does nothing.
// The pointer is taken down also without a mouse handler (no mouse present):
// it was drawn all the same, and leaving the hide count at 0 would let a later
// HideMouse call the stand-by entry.
void CloseGraphics() {
  if (Mouse.MouseHandlerInstalled || G.cursorUp) {
    LockMouse();
    if (G.cursorUp && G.driverStarted) VdiCursorDone(Mouse.DrawnX, Mouse.DrawnY);
    G.cursorUp = false;
    PointerTakenDown();
    if (Mouse.MouseHandlerInstalled) {
      RemoveMouseHandler();
      ResetMouse();
    }
  }
  if (G.driverStarted) {
    VdiDone();
    G.driverStarted = false;
  }
  if (G.driverBlock) {
    SetStandbyVideoDriver();
    plat::UnbindVideoDriver(G.driverBlock);
    plat::HeapRelease(G.driverBlock);
    G.driverBlock = nullptr;
    G.driverBlockSize = 0;
  }
  DriverLoaded = false;
  RemoveTimerHook();  // nothing when it is not installed
}

}  // namespace ombrix
