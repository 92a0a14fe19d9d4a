// Loading of the video driver and the font, the colour scheme and the cell
// size, and CloseGraphics. Both files are read as 256-byte records: the first
// record is the header, the rest is the image, read unchanged into a
// 16-byte-aligned heap block. The driver's native module is then bound by the
// platform; its image holds the two mouse callback slots and DriverState.
#include "gfx/loader.h"

#include <cstring>
#include <string>

#include "abi/le.h"
#include "base/errors.h"
#include "config/ini.h"
#include "input/event.h"
#include "input/mouse.h"
#include "input/timer.h"
#include "platform/binding/vdibind.h"
#include "platform/dos/files.h"
#include "platform/runtime/exitchain.h"
#include "platform/runtime/heap.h"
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
GraphicsState Graphics;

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
    SetErrorPath(static_cast<ErrorCode>(KernelError), IniFileName());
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

// Where a driver file and a font file are named, what tells them apart, and
// the codes of their failures.
struct FileKind {
  const char *dirBlock, *dirKey, *nameBlock, *nameKey;  // INI places of folder and name
  uint16_t nameMissing;                                 // KernelError for a missing name
  const char* ext;
  uint16_t magic1, magic2;
  bool (*versionOk)(uint16_t version);
  uint16_t notFound, badMagic, badVersion;  // KernelError
  ErrorCode noMemory;                       // StopProgram when the image finds no room
};

bool DriverVersionOk(uint16_t v) { return vdi::VdiVersionAccepted(v); }
bool FontVersionOk(uint16_t v) { return v >= vdi::kFntVersion; }

constexpr FileKind kDriverFile{.dirBlock = "paths",
                               .dirKey = "VDIDir",
                               .nameBlock = "hardware",
                               .nameKey = "video",
                               .nameMissing = 3,
                               .ext = ".VDI",
                               .magic1 = vdi::kVdiMagic1,
                               .magic2 = vdi::kVdiMagic2,
                               .versionOk = DriverVersionOk,
                               .notFound = 10,
                               .badMagic = 11,
                               .badVersion = 12,
                               .noMemory = 52};
constexpr FileKind kFontFile{.dirBlock = "Paths",
                             .dirKey = "FontDir",
                             .nameBlock = "Hardware",
                             .nameKey = "Font",
                             .nameMissing = 4,
                             .ext = ".FNT",
                             .magic1 = vdi::kFntMagic1,
                             .magic2 = vdi::kFntMagic2,
                             .versionOk = FontVersionOk,
                             .notFound = 13,
                             .badMagic = 14,
                             .badVersion = 15,
                             .noMemory = 53};

// Opens the file and checks its header record (read into header); false
// with the reason in KernelError (the file closed again) when it cannot be
// opened or is not of the kind, or not of a version the kernel takes.
bool OpenChecked(const std::string& path, const FileKind& kind, plat::File& f, uint8_t* header) {
  if (plat::FileOpen(path, plat::OpenMode::Read, f, kRecord) != plat::kDosOk) {
    SetKernelError(kind.notFound);
    SetErrorPath(kind.notFound, path);
    return false;
  }
  const bool whole = ReadHeader(f, header);
  const uint8_t* m = header + vdi::kMagicOffset;
  const bool magic = whole && le::Get16(m) == kind.magic1 && le::Get16(m + 2) == kind.magic2;
  if (magic && kind.versionOk(le::Get16(m + 4))) return true;
  plat::FileClose(f);
  SetKernelError(magic ? kind.badVersion : kind.badMagic);
  SetErrorPath(static_cast<ErrorCode>(KernelError), path);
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

// A file's image in its heap block: the block, its size, the bytes read.
struct FileImage {
  uint8_t* block;
  uint16_t blockSize;
  uint32_t size;
  std::string path;         // the host path it was read from, for the start-up report
  uint8_t header[kRecord];  // the file's header record (the binding checks it with the image)
};

// The steps a driver and a font file share: the name from the INI file, open
// and check the header, the image into a heap block of (length div 256) x 256
// bytes, the file closed. False with the reason in KernelError; no room for
// the block stops the program with the kind's code.
bool ReadImageFile(const FileKind& kind, FileImage& out) {
  std::string& path = out.path;
  if (!BuildFileName(kind.dirBlock, kind.dirKey, kind.nameBlock, kind.nameKey, kind.nameMissing,
                     kind.ext, path))
    return false;
  plat::File f;
  if (!OpenChecked(path, kind, f, out.header)) return false;
  out.blockSize = BlockSizeOf(f);
  out.block = static_cast<uint8_t*>(plat::HeapTryReserve(out.blockSize));
  if (!out.block) {
    plat::FileClose(f);
    StopProgram(kind.noMemory);
  }
  out.size = ReadImage(f, out.block, out.blockSize);
  return true;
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
  Graphics.cursorUp = true;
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
  Graphics = GraphicsState{};
}

bool LoadFont() {
  FileImage font{};
  if (!ReadImageFile(kFontFile, font)) return false;
  if (!FontImageValid(font.block, font.size)) {
    plat::HeapRelease(font.block);
    SetKernelError(14);
    SetErrorPath(14, font.path);
    return false;
  }
  // The previous font stays while a driver may still draw with it.
  if (Graphics.fontBlock && !DriverLoaded) plat::HeapRelease(Graphics.fontBlock);
  Graphics.fontBlock = font.block;
  Graphics.fontBlockSize = font.blockSize;
  FontImage = font.block;
  return true;
}

bool LoadVideoDriver() {
  if (DriverLoaded) CloseGraphics();
  // 1-4: open and check the header, the image into an aligned heap block.
  FileImage driver{};
  if (!ReadImageFile(kDriverFile, driver)) return false;
  uint8_t* image = driver.block;
  // A module that the platform cannot bind is no valid driver.
  vdi::EntryFn entry = nullptr;
  if (driver.size >= vdi::kImageHeaderSize)
    entry = plat::BindVideoDriver(driver.header, image, driver.size);
  if (!entry) {
    plat::HeapRelease(image);
    SetKernelError(11);
    SetErrorPath(11, driver.path);
    return false;
  }
  Graphics.driverBlock = image;
  Graphics.driverBlockSize = driver.blockSize;
  // 5: the drawing bracket as far-call tokens.
  le::Put32(image + vdi::kHideMouseSlot, HideMouseToken());
  le::Put32(image + vdi::kShowMouseSlot, ShowMouseToken());
  // The driver takes its cell size from the font at VdiInit, so the font goes in first.
  vdi::DriverState* state = StateOf(image);
  *state = vdi::DriverState{};
  state->fontImage = FontImage;
  // 6: start the driver.
  SetVideoDriverEntry(entry, image);
  VdiInit();
  Graphics.driverStarted = true;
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
  if (Mouse.MouseHandlerInstalled || Graphics.cursorUp) {
    LockMouse();
    if (Graphics.cursorUp && Graphics.driverStarted) VdiCursorDone(Mouse.DrawnX, Mouse.DrawnY);
    Graphics.cursorUp = false;
    PointerTakenDown();
    if (Mouse.MouseHandlerInstalled) {
      RemoveMouseHandler();
      ResetMouse();
    }
  }
  if (Graphics.driverStarted) {
    VdiDone();
    Graphics.driverStarted = false;
  }
  if (Graphics.driverBlock) {
    SetStandbyVideoDriver();
    plat::UnbindVideoDriver(Graphics.driverBlock);
    plat::HeapRelease(Graphics.driverBlock);
    Graphics.driverBlock = nullptr;
    Graphics.driverBlockSize = 0;
  }
  DriverLoaded = false;
  RemoveTimerHook();  // nothing when it is not installed
}

}  // namespace ombrix
