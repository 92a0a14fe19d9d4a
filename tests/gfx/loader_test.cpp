// Driver and font loading with real files: the HEADLESS drivers of the build
// copied into a temporary folder (patched copies for the bad headers), font
// files written here, an INI file pointing at them.
#include "gfx/loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "abi/vdi_abi.h"
#include "config/ini.h"
#include "input/event.h"
#include "input/mouse.h"
#include "input/timer.h"
#include "platform/machine/hostinput.h"
#include "platform/machine/intr.h"
#include "platform/runtime/heap.h"
#include "tests/support/test_support.h"
#include "video/vdi.h"

using namespace ombrix;

namespace {

// The build's output folder, from which the tests take HEADLESS.VDI, HEADL4.VDI and STANDARD.FNT.
const std::string kBin = OMBRIX_BIN_DIR;

// Stores v low byte first, as the file headers hold their words: 0x1966 at 0xE0 gives 0x66 there
// and 0x19 at 0xE1. Both bytes must already lie inside the string, as nothing here makes it
// longer.
void PutWord(std::string& bytes, std::size_t at, uint16_t v) {
  bytes[at] = static_cast<char>(v & 0xFF);
  bytes[at + 1] = static_cast<char>(v >> 8);
}

// The descriptor's checksum made to fit a changed driver file, as vdipack writes it.
void Reseal(std::string& f) {
  // f must be longer than the file header: the image size is an unsigned difference and would wrap
  // for a shorter string.
  const auto* bytes = reinterpret_cast<const uint8_t*>(f.data());
  const uint32_t sum =
      vdi::FileChecksum(bytes, bytes + vdi::kFileHeaderSize, f.size() - vdi::kFileHeaderSize);
  // Stored after the sum is taken, so the old checksum is still in the file while FileChecksum
  // runs. The result fits only because that field does not count towards the sum.
  std::memcpy(&f[vdi::kFileHeaderSize + vdi::kChecksumOffset], &sum, sizeof sum);
}

// A font file: header record, then a FontHeader and glyphs of the given height.
std::string FontFile(uint16_t magic1, uint16_t magic2, uint16_t version, uint8_t height,
                     std::size_t glyphBytes) {
  // The header record is 256 zero bytes except for the two magic words and the version, which
  // stand at the same offsets as in a driver file. What follows it is the image that LoadFont
  // keeps in memory.
  std::string f(256, '\0');
  PutWord(f, 0xE0, magic1);
  PutWord(f, 0xE2, magic2);
  PutWord(f, 0xE4, version);
  // Byte 1 of the image is the cell height, which the tests expect back as CharHeight. Glyph data
  // starts right after these 16 bytes.
  std::string img(16, '\0');
  img[0] = 8;
  img[1] = static_cast<char>(height);
  PutWord(img, 2, 256);
  // A running pattern (0, 7, 14, ...) instead of zeros, so that an image loaded at a wrong offset
  // fails the comparison. glyphBytes is independent of the height, which lets a test build a font
  // whose glyphs are cut short.
  for (std::size_t i = 0; i < glyphBytes; i++) img += static_cast<char>(i * 7);
  return f + img;
}

// A font LoadFont accepts, with height bytes for each of 256 glyphs: at 16 rows that is 4096 bytes
// of glyphs and, with the header and the 16 bytes before them, a file of 4368 bytes.
std::string GoodFont(uint8_t height = 16) {
  return FontFile(vdi::kFntMagic1, vdi::kFntMagic2, 1, height, 256u * height);
}

// Every test gets a fresh folder with an intact vdi/HEADLESS.VDI, but no INI file and no font: a
// test calls Ini and Font for those. The folder is also the program directory, so the toolkit
// finds KTEST.INI there.
class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::PlatformInit();
    // A new arena for each test, so that blocks left by an earlier one do not count. The heap
    // comes before GraphicsKernelInit, the order the out-of-heap tests repeat when they shrink it.
    plat::HeapInit(plat::kDefaultHeapSize);
    MouseKernelInit();
    GraphicsKernelInit();
    // KeyboardExtended and KernelError are globals that outlive a test, so they are put back by
    // hand.
    KeyboardExtended = false;
    SetProgramDirForTests(dir.path() + "/");
    SetAppName("KTEST");
    KernelError = 0;
    std::filesystem::create_directory(dir / "vdi");
    driver = testsupport::ReadFile(kBin + "/HEADLESS.VDI");
    // Tests patch the driver at fixed offsets, which needs a file of some length. A fatal failure
    // in SetUp keeps the test body from running on an empty string.
    ASSERT_GT(driver.size(), 0x180u) << "HEADLESS.VDI missing in " << kBin;
    testsupport::WriteFile(dir / "vdi/HEADLESS.VDI", driver);
  }
  // Takes the timer and mouse hooks out even when a test stopped at a failed ASSERT. A test that
  // has already closed graphics may still end here, as a second close changes nothing.
  void TearDown() override { CloseGraphics(); }

  // VDIDir ends in a separator and FontDir does not, so both ways of joining a path are used. The
  // extra text lands inside [hardware]: a keyboard line can be given as it is, while colours must
  // bring their own [colors] line.
  void Ini(const std::string& extra, const std::string& video = "HEADLESS") {
    testsupport::WriteFile(dir / "KTEST.INI",
                           "[paths]\nVDIDir=" + dir.path() + "/vdi/\nFontDir=" + dir.path() +
                               "/fnt\n[hardware]\nvideo=" + video + "\nFont=TEST\n" + extra);
  }
  // Stored as TEST.FNT, the name Ini gives. Until this is called the font folder does not exist
  // and LoadFont finds no file. A second call replaces the font.
  void Font(const std::string& bytes) {
    std::filesystem::create_directories(dir / "fnt");
    testsupport::WriteFile(dir / "fnt/TEST.FNT", bytes);
  }
  // A view into the loaded image, not a copy: use it only between a successful load and
  // CloseGraphics, which sets the image pointer to null.
  vdi::DriverState& State() {
    return *reinterpret_cast<vdi::DriverState*>(VideoDriver.image + vdi::kDriverStateOffset);
  }
  // Puts the 32-bit value together from the highest byte down, so the slot needs no alignment:
  // bytes 78 56 34 12 give 0x12345678.
  static uint32_t Slot(uint32_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = (v << 8) | VideoDriver.image[at + i];
    return v;
  }

  testsupport::TempDir dir;
  // The driver file as built. Tests change copies of it, so that each case starts from intact
  // bytes.
  std::string driver;
};

TEST_F(GraphicsTest, LoadsTheRealDriver) {
  Ini("");
  ASSERT_TRUE(LoadVideoDriver()) << KernelError;
  EXPECT_TRUE(DriverLoaded);
  // VdiStandbyEntry is the entry in force while no driver is bound, so any other value shows that
  // the driver's own was taken.
  EXPECT_NE(VideoDriver.entry, &VdiStandbyEntry);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(VideoDriver.image) % 16, 0u);
  EXPECT_EQ(CharWidth, VdiCharWidth());
  EXPECT_EQ(CharHeight, VdiCharHeight());
  EXPECT_EQ(VdiMaxX(), 639);
  EXPECT_EQ(VdiMaxY(), 479);
  // The image is the file after its header, with the two slots and DriverState filled.
  EXPECT_EQ(std::memcmp(VideoDriver.image, driver.data() + 256, vdi::kHideMouseSlot), 0);
  EXPECT_EQ(Slot(vdi::kHideMouseSlot), HideMouseToken());
  EXPECT_EQ(Slot(vdi::kShowMouseSlot), ShowMouseToken());
  // No font was loaded before the driver, so DriverState carries none.
  EXPECT_EQ(State().fontImage, nullptr);
  // The fields are joined with OR, so a single bit set in one of them fails the check.
  EXPECT_EQ(State().zero0 | State().zero1 | State().zero2 | State().zero3, 0);
  EXPECT_EQ(State().charHeight0, CharHeight);
  EXPECT_EQ(State().charHeight1, CharHeight);
  EXPECT_EQ(State().curX | State().curY, 0);
  EXPECT_EQ(State().maxColor, 15);
  // Mouse up at the centre, visible and unlocked; the tick hooked; standard keyboard.
  EXPECT_EQ(Mouse.MouseX, 320);
  // Half the number of rows, 480 / 2, not half the highest coordinate, which would give 239. The
  // column is 320 instead of 319 for the same reason.
  EXPECT_EQ(Mouse.MouseY, 240);
  EXPECT_EQ(Mouse.HideCount, 0);
  EXPECT_EQ(Mouse.MouseLock, 0);
  EXPECT_EQ(Mouse.MouseXMax, 639);
  EXPECT_EQ(Mouse.MouseYMax, 479);
  EXPECT_TRUE(Timers.HookInstalled);
  EXPECT_FALSE(KeyboardExtended);
  // The sixteen-colour defaults.
  const uint8_t full[kColorCount] = {7,  0, 9, 11, 8, 0, 12, 15, 7,  15, 4, 0, 15, 15, 0,
                                     11, 1, 6, 15, 7, 8, 7,  0,  15, 7,  8, 7, 1,  11};
  for (int i = 0; i < kColorCount; i++) EXPECT_EQ(ColorScheme[i], full[i]) << ColorSchemeName(i);
}

// Input that waited before the driver came up is gone: keystrokes, posted
// events and mouse records.
TEST_F(GraphicsTest, LoadingTheDriverFlushesPendingInput) {
  Ini("");
  // Input is left in three separate places: the BIOS keyboard buffer, the toolkit's event queue
  // and the mouse ring.
  plat::PostKeystroke('x', 45);
  Event posted{};
  posted.Class = CommandEvent;
  posted.Command = 101;
  PutEvent(posted);
  // Written straight into the ring, then the write index moves on modulo 16, so that slot 15 is
  // followed by slot 0. Without the new index the record would not count as waiting.
  Mouse.MouseQueue[Mouse.QueueWrite] = MouseRecord{LeftDown, 5, 6};
  Mouse.QueueWrite = static_cast<uint8_t>((Mouse.QueueWrite + 1) % 16);
  ASSERT_TRUE(LoadVideoDriver()) << KernelError;
  Event e{};
  GetEvent(e);
  EXPECT_EQ(e.Class, NoEvent);
}

TEST_F(GraphicsTest, FewerColoursDefaults) {
  // Only HEADLESS.VDI is copied by SetUp, so this driver is added beside it.
  testsupport::WriteFile(dir / "vdi/HEADL4.VDI", testsupport::ReadFile(kBin + "/HEADL4.VDI"));
  Ini("", "HEADL4");
  ASSERT_TRUE(LoadVideoDriver()) << KernelError;
  EXPECT_EQ(VdiMaxColor(), 3);
  EXPECT_EQ(State().maxColor, 3);
  // A highest colour of 3 selects another set of defaults, whose values all fit the four colours.
  const uint8_t few[kColorCount] = {0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0,
                                    0, 1, 1, 1, 2, 0, 1, 0, 1, 1, 0, 2, 1, 0};
  for (int i = 0; i < kColorCount; i++) EXPECT_EQ(ColorScheme[i], few[i]) << ColorSchemeName(i);
}

TEST_F(GraphicsTest, DriverHeaderCases) {
  // The versions taken run from 0x12 to 0x1F, tested at both ends and just outside them. 0x112 is
  // refused although its low byte is 0x12, so the whole word counts. A wrong or swapped magic word
  // gives 11, a wrong version 12.
  const struct {
    const char* what;
    uint16_t magic1, magic2, version;
    bool loads;
    uint16_t code;
  } cases[] = {
      {"version 0x12", 0x1966, 0x0104, 0x12, true, 0},
      {"version 0x1F", 0x1966, 0x0104, 0x1F, true, 0},
      {"version 0x11", 0x1966, 0x0104, 0x11, false, 12},
      {"version 0x20", 0x1966, 0x0104, 0x20, false, 12},
      {"version 0x02", 0x1966, 0x0104, 0x02, false, 12},
      {"version 0x112", 0x1966, 0x0104, 0x112, false, 12},
      {"swapped magic words", 0x0104, 0x1966, 0x12, false, 11},
      {"first magic wrong", 0x1965, 0x0104, 0x12, false, 11},
      {"second magic wrong", 0x1966, 0x1505, 0x12, false, 11},
  };
  Ini("");
  // Measured once for the whole table, so a block or file descriptor that one case keeps also
  // fails the cases after it.
  const uint32_t freeBefore = plat::HeapMemAvail();
  const int fdsBefore = testsupport::OpenDescriptors();
  for (const auto& c : cases) {
    // Each case patches a fresh copy. Without the new checksum even version 0x1F would be refused,
    // and every bad header would give 11 whatever its own fault.
    std::string bytes = driver;
    PutWord(bytes, 0xE0, c.magic1);
    PutWord(bytes, 0xE2, c.magic2);
    PutWord(bytes, 0xE4, c.version);
    Reseal(bytes);  // as packed with these words
    testsupport::WriteFile(dir / "vdi/HEADLESS.VDI", bytes);
    KernelError = 0;
    EXPECT_EQ(LoadVideoDriver(), c.loads) << c.what;
    // A successful load leaves the codes of its failed optional lookups.
    if (!c.loads) {
      EXPECT_EQ(KernelError, c.code) << c.what;
    }
    EXPECT_EQ(DriverLoaded, c.loads) << c.what;
    // Also called after a refused load, where it must find nothing to release.
    CloseGraphics();
    EXPECT_EQ(plat::HeapMemAvail(), freeBefore) << c.what;
    EXPECT_EQ(testsupport::OpenDescriptors(), fdsBefore) << c.what;
  }
}

// A damaged descriptor or module cannot be bound: no valid driver, and nothing kept.
TEST_F(GraphicsTest, UnbindableImageIsInvalid) {
  Ini("");
  const uint32_t freeBefore = plat::HeapMemAvail();
  // The cut files end at telling places: after the header with no image at all, at 0xE6 just
  // behind the version word, so that magic and version are still right, and 0x60 bytes into the
  // image.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"signature",
       [&] {
         std::string b = driver;
         b[256] = 'X';
         return b;
       }()},
      {"a byte of the module",
       [&] {
         std::string b = driver;
         // The module's place is read from the descriptor, so the changed byte lies 0x800 bytes
         // into the module wherever the packer put it.
         uint32_t moduleOffset;
         std::memcpy(&moduleOffset, &b[256 + 0x0C], 4);
         b[256 + moduleOffset + 0x800] ^= 0x10;
         return b;
       }()},
      {"header only", driver.substr(0, 256)},
      {"short header", driver.substr(0, 0xE6)},
      {"image cut", driver.substr(0, 256 + 0x60)},
  };
  for (const auto& c : cases) {
    testsupport::WriteFile(dir / "vdi/HEADLESS.VDI", c.bytes);
    KernelError = 0;
    EXPECT_FALSE(LoadVideoDriver()) << c.what;
    EXPECT_EQ(KernelError, 11) << c.what;
    EXPECT_EQ(VideoDriver.entry, &VdiStandbyEntry) << c.what;
    // Checked without CloseGraphics, so the failed load itself must have given the block back.
    EXPECT_EQ(plat::HeapMemAvail(), freeBefore) << c.what;
  }
}

// One bit changed anywhere in the driver file, in each of its parts, or a
// byte added at its end: no valid driver (error 11), and nothing kept. The
// checksum covers the bytes the loader reads and ignores (the header's
// banner, the slots and DriverState that it fills) as well as those it uses
// (the font's glyphs, which no other check reads).
TEST_F(GraphicsTest, ABitChangedAnywhereInTheDriverFileIsRefused) {
  Ini("");
  vdi::Descriptor d;
  std::memcpy(&d, &driver[vdi::kFileHeaderSize], sizeof d);
  const std::size_t image = vdi::kFileHeaderSize, module = image + d.moduleOffset,
                    font = image + d.fontOffset;
  // The font is the last part of the file. The table relies on this: the file's last byte is a
  // glyph row, and a byte added at the end belongs to no part.
  ASSERT_EQ(font + d.fontSize, driver.size());
  // Some changes only the checksum can catch: the version goes from 0x12 to 0x13, which is in the
  // accepted range, and a glyph row has no wrong value. With 16 rows a glyph, 'A' * 16 + 5 is
  // 1045, the sixth row of the letter A.
  const struct {
    const char* what;
    std::size_t at;
  } cases[] = {
      {"the header's banner", 0x02},
      {"the header before the magic words", 0xD0},
      {"a magic word", vdi::kMagicOffset},
      {"the version (0x13 is taken)", vdi::kMagicOffset + 4},
      {"the header after the version", 0xF0},
      {"the descriptor's signature", image + 1},
      {"the module's size", image + offsetof(vdi::Descriptor, moduleSize)},
      {"the checksum itself", image + vdi::kChecksumOffset + 3},
      {"a callback slot", image + vdi::kHideMouseSlot},
      {"DriverState", image + vdi::kDriverStateOffset + 9},
      {"the image header's rest", image + vdi::kImageHeaderSize - 1},
      {"the module's ELF header", module + 0x20},
      {"the module's middle", module + d.moduleSize / 2},
      {"the module's last byte", module + d.moduleSize - 1},
      {"the font header", font + 3},
      {"a glyph", font + sizeof(vdi::FontHeader) + 'A' * 16 + 5},
      {"the last glyph row", driver.size() - 1},
      {"a byte added at the end", driver.size()},
  };
  const uint32_t freeBefore = plat::HeapMemAvail();
  for (const auto& c : cases) {
    std::string bytes = driver;
    // An offset equal to the file size stands for the added byte, as there is nothing at that
    // place to change.
    if (c.at == bytes.size())
      bytes += '\0';
    else
      bytes[c.at] = static_cast<char>(bytes[c.at] ^ 0x01);
    testsupport::WriteFile(dir / "vdi/HEADLESS.VDI", bytes);
    KernelError = 0;
    EXPECT_FALSE(LoadVideoDriver()) << c.what;
    EXPECT_EQ(KernelError, 11) << c.what;
    EXPECT_FALSE(DriverLoaded) << c.what;
    EXPECT_EQ(plat::HeapMemAvail(), freeBefore) << c.what;
    CloseGraphics();
  }
  // The file as packed still loads.
  testsupport::WriteFile(dir / "vdi/HEADLESS.VDI", driver);
  // Shows that the refusals came from the changed bytes and not from the folder or the INI file.
  EXPECT_TRUE(LoadVideoDriver());
}

// A FIFO or a device in the driver file's place: no driver file (10, as a
// missing one), at once, and nothing kept.
TEST_F(GraphicsTest, AFifoOrADeviceIsNoDriverFile) {
  Ini("");
  for (const auto& kind : testsupport::kSpecialFiles) {
    ASSERT_TRUE(testsupport::MakeSpecialFile(dir / "vdi/HEADLESS.VDI", kind));
    const uint32_t freeBefore = plat::HeapMemAvail();
    // Opening a FIFO that has no writer can block for good, so the load runs in a child process
    // with five seconds to end. The heap is compared inside the child, since its changes do not
    // reach this process.
    const testsupport::ChildResult r = testsupport::RunChildWithin(5, [&] {
      KernelError = 0;
      const bool loaded = LoadVideoDriver();
      std::printf("%d %u %d", loaded, KernelError, plat::HeapMemAvail() == freeBefore);
    });
    EXPECT_TRUE(r.exited) << kind.what << ": did not end (signal " << r.code << ")";
    // Not loaded, error 10, and the free heap unchanged.
    EXPECT_EQ(r.out, "0 10 1") << kind.what;
  }
}

TEST_F(GraphicsTest, NameAndDirectoryLookups) {
  // The INI file exists but has no [hardware] block, which gives 2 for the driver and the font
  // alike.
  testsupport::WriteFile(dir / "KTEST.INI", "[paths]\n[other]\n");
  EXPECT_FALSE(LoadVideoDriver());
  EXPECT_EQ(TakeKernelError(), 2);
  EXPECT_FALSE(LoadFont());
  EXPECT_EQ(TakeKernelError(), 2);
  // A blank before the equals sign keeps "video" from being found, which gives 3. "Font" is found
  // but its value is only a blank, which gives 4.
  testsupport::WriteFile(dir / "KTEST.INI", "[hardware]\nvideo =HEADLESS\nFont= \n");
  EXPECT_FALSE(LoadVideoDriver());
  EXPECT_EQ(TakeKernelError(), 3);
  EXPECT_FALSE(LoadFont());
  EXPECT_EQ(TakeKernelError(), 4);
  std::filesystem::remove(dir / "KTEST.INI");
  EXPECT_FALSE(LoadVideoDriver());
  EXPECT_EQ(TakeKernelError(), 1);
  EXPECT_FALSE(LoadFont());
  EXPECT_EQ(TakeKernelError(), 1);
  // Both names are now found in the INI file but neither file exists, so each loader reports its
  // own code: 10 for the driver, 13 for the font.
  Ini("", "NOSUCH");
  EXPECT_FALSE(LoadVideoDriver());
  EXPECT_EQ(TakeKernelError(), 10);
  EXPECT_FALSE(LoadFont());
  EXPECT_EQ(TakeKernelError(), 13);
}

TEST_F(GraphicsTest, DirectoryWithOrWithoutSeparatorOrNone) {
  // A backslash serves as a separator as well as a slash. The INI line names the driver in lower
  // case, and HEADLESS.VDI must still be found.
  for (const std::string& d : {dir.path() + "/vdi", dir.path() + "/vdi/", dir.path() + "/vdi\\"}) {
    testsupport::WriteFile(dir / "KTEST.INI",
                           "[paths]\nVDIDir=" + d + "\n[hardware]\nvideo=headless\n");
    EXPECT_TRUE(LoadVideoDriver()) << d << " " << KernelError;
    CloseGraphics();
  }
  // Without VDIDir the driver is taken from the current directory.
  testsupport::WriteFile(dir / "KTEST.INI", "[hardware]\nvideo=HEADLESS\n");
  // The current directory belongs to the whole process, so it is put back right after the load,
  // before the result is checked.
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir / "vdi");
  KernelError = 0;
  const bool loaded = LoadVideoDriver();
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(loaded) << KernelError;
}

// Optional lookups that fail leave their code although the load succeeds.
TEST_F(GraphicsTest, SuccessfulLoadLeavesLookupCodes) {
  // The keyboard line is given so that its lookup succeeds and the code left over comes from the
  // colours. An empty [colors] block leaves 5, as the entries are missing; a missing block leaves
  // 6.
  Ini("keyboard=standard\n[colors]\n");
  ASSERT_TRUE(LoadVideoDriver());
  EXPECT_EQ(KernelError, 5);
  CloseGraphics();
  KernelError = 0;
  Ini("keyboard=standard\n");
  ASSERT_TRUE(LoadVideoDriver());
  EXPECT_EQ(KernelError, 6);  // no "colors" block
}

// A driver file that opens but cannot be read: run-time error 100.
TEST_F(GraphicsTest, ReadErrorIsRunTimeError100) {
  Ini("");
  std::filesystem::remove(dir / "vdi/HEADLESS.VDI");
  // This file counts as a regular one and opens, but reading it from the start fails, as nothing
  // is mapped at address 0. It therefore passes the check that turns away FIFOs and devices.
  std::filesystem::create_symlink("/proc/self/mem", dir / "vdi/HEADLESS.VDI");
  // The load runs in a child process, because a run-time error ends the program. Exit code 7 would
  // mean that LoadVideoDriver returned.
  EXPECT_EXIT(
      {
        LoadVideoDriver();
        std::exit(7);
      },
      ::testing::ExitedWithCode(100), "");
}

TEST_F(GraphicsTest, ColourEntries) {
  // The numbers 0 and 255 are the ends of the accepted range, while 256, -1 and the letter x leave
  // the default in place. A dollar sign marks hexadecimal, so $0A is 10, and keywords match in
  // either case.
  Ini("[colors]\ndlgframe=3\nHighBkGnd=256\nMenueFrame=-1\nDlgBkGnd=0\nDlgMsg=255\n"
      "ErrorText=$0A\nDlgText=x\n");
  ASSERT_TRUE(LoadVideoDriver());
  EXPECT_EQ(ColorScheme[DlgFrame], 3);
  // The INI text has no line for DlgFrame2: the DlgFrame entry sets both.
  EXPECT_EQ(ColorScheme[DlgFrame2], 3);
  EXPECT_EQ(ColorScheme[HighBkGnd], 4);
  EXPECT_EQ(ColorScheme[MenueFrame], 9);
  EXPECT_EQ(ColorScheme[DlgBkGnd], 0);
  EXPECT_EQ(ColorScheme[DlgMsg], 255);
  EXPECT_EQ(ColorScheme[ErrorText], 10);
  EXPECT_EQ(ColorScheme[DlgText], 0);
}

TEST_F(GraphicsTest, KeyboardSetting) {
  // The value must be the whole word in any case, with a comment after it allowed. A blank before
  // the equals sign hides the keyword, which then counts as not set.
  const struct {
    const char* line;
    bool extended;
  } cases[] = {{"keyboard=EXTENDED", true},
               {"keyboard=extended", true},
               {"Keyboard=ExTeNdEd ; comment", true},
               {"keyboard=EXTEND", false},
               {"keyboard=", false},
               {"keyboard = EXTENDED", false},
               {"", false}};
  for (const auto& c : cases) {
    Ini(c.line + std::string("\n"));
    // Starts at the opposite value, so the load has to set the flag in both directions, even when
    // the INI file has no keyboard line.
    KeyboardExtended = !c.extended;
    ASSERT_TRUE(LoadVideoDriver());
    EXPECT_EQ(KeyboardExtended, c.extended) << c.line;
    CloseGraphics();
  }
}

TEST_F(GraphicsTest, CloseGraphicsTwiceAndWithoutDriver) {
  CloseGraphics();  // nothing loaded: nothing to do
  // Locked and hidden once is the mouse's resting state without a driver. A load brings both
  // counts to 0, and each close must end at 1 again, not count further.
  EXPECT_EQ(Mouse.MouseLock, 1);
  EXPECT_EQ(Mouse.HideCount, 1);
  const uint32_t freeBefore = plat::HeapMemAvail();
  Ini("");
  ASSERT_TRUE(LoadVideoDriver());
  // Taken while the tick is hooked, to show below that closing puts another vector in its place.
  const plat::FarToken tick = plat::GetIntVec(plat::kIntTimerTick);
  CloseGraphics();
  EXPECT_FALSE(DriverLoaded);
  EXPECT_EQ(VideoDriver.entry, &VdiStandbyEntry);
  EXPECT_EQ(VideoDriver.image, nullptr);
  EXPECT_FALSE(Timers.HookInstalled);
  EXPECT_NE(plat::GetIntVec(plat::kIntTimerTick), tick);
  EXPECT_FALSE(Mouse.MouseHandlerInstalled);
  EXPECT_EQ(Mouse.HideCount, 1);
  EXPECT_EQ(Mouse.MouseLock, 1);
  EXPECT_EQ(plat::HeapMemAvail(), freeBefore);
  // The second close must leave the vector alone: the hook is already out, so there is nothing to
  // restore.
  const plat::FarToken vector = plat::GetIntVec(plat::kIntTimerTick);
  CloseGraphics();
  EXPECT_EQ(Mouse.MouseLock, 1);
  EXPECT_EQ(Mouse.HideCount, 1);
  EXPECT_EQ(plat::GetIntVec(plat::kIntTimerTick), vector);
  EXPECT_EQ(plat::HeapMemAvail(), freeBefore);
}

TEST_F(GraphicsTest, FontHeaderCases) {
  Ini("");
  // Fonts have no upper version limit: 0xFFFF loads and only 0 gives 15. A file too short for its
  // header or glyphs gives 14, the code for wrong magic words; the cut case has 4000 of the 4096
  // glyph bytes.
  const struct {
    const char* what;
    std::string bytes;
    bool loads;
    uint16_t code;
  } cases[] = {
      {"version 1", GoodFont(), true, 0},
      {"version 0xFFFF", FontFile(0x1965, 0x1505, 0xFFFF, 16, 4096), true, 0},
      {"version 0", FontFile(0x1965, 0x1505, 0, 16, 4096), false, 15},
      {"swapped magic words", FontFile(0x1505, 0x1965, 1, 16, 4096), false, 14},
      {"driver magic", FontFile(0x1966, 0x0104, 1, 16, 4096), false, 14},
      {"glyphs cut short", FontFile(0x1965, 0x1505, 1, 16, 4000), false, 14},
      {"header only", GoodFont().substr(0, 256), false, 14},
      {"short file", GoodFont().substr(0, 100), false, 14},
  };
  const int fdsBefore = testsupport::OpenDescriptors();
  for (const auto& c : cases) {
    Font(c.bytes);
    // Cleared by hand, so that the font of an earlier case cannot pass for one loaded now.
    FontImage = nullptr;
    KernelError = 0;
    EXPECT_EQ(LoadFont(), c.loads) << c.what;
    EXPECT_EQ(KernelError, c.code) << c.what;
    EXPECT_EQ(FontImage != nullptr, c.loads) << c.what;
    if (c.loads) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(FontImage) % 16, 0u);
      // The font in memory is the file without its 256-byte header record.
      EXPECT_EQ(std::memcmp(FontImage, c.bytes.data() + 256, c.bytes.size() - 256), 0) << c.what;
    }
    EXPECT_EQ(testsupport::OpenDescriptors(), fdsBefore) << c.what;
  }
}

TEST_F(GraphicsTest, RealFontOfTheBuildLoads) {
  Ini("");
  // Copied under the name TEST.FNT, since that is the font the INI file asks for.
  Font(testsupport::ReadFile(kBin + "/STANDARD.FNT"));
  ASSERT_TRUE(LoadFont()) << KernelError;
  ASSERT_TRUE(LoadVideoDriver()) << KernelError;
  EXPECT_EQ(State().fontImage, FontImage);
  EXPECT_EQ(CharHeight, FontImage[1]);
}

// The font goes into DriverState before VdiInit, so the cell follows it.
TEST_F(GraphicsTest, LoadedFontReachesTheDriver) {
  Ini("");
  Font(GoodFont(14));
  // The font must be loaded first: the driver reads it from DriverState when it starts and takes
  // its cell height from there.
  ASSERT_TRUE(LoadFont());
  ASSERT_TRUE(LoadVideoDriver());
  EXPECT_EQ(State().fontImage, FontImage);
  EXPECT_EQ(CharHeight, 14);
  EXPECT_EQ(State().charHeight0, 14);
}

TEST_F(GraphicsTest, NoHeapForDriverStops52) {
  Ini("");
  // The arena is shrunk only in the child process, so this test's own heap stays as SetUp made it.
  // 1024 bytes cannot hold the image, whose module alone is longer than 0x800 bytes.
  EXPECT_EXIT(
      {
        plat::HeapInit(1024);
        GraphicsKernelInit();
        LoadVideoDriver();
        std::exit(7);
      },
      ::testing::ExitedWithCode(52), "");
}

TEST_F(GraphicsTest, NoHeapForFontStops53) {
  Ini("");
  Font(GoodFont());
  // The font needs 16 + 4096 = 4112 bytes, more than the 1024 of the arena.
  EXPECT_EXIT(
      {
        plat::HeapInit(1024);
        GraphicsKernelInit();
        LoadFont();
        std::exit(7);
      },
      ::testing::ExitedWithCode(53), "");
}

// 65535 bytes still load; 65536 are a run-time error (the block size leaves its 16 bits).
TEST_F(GraphicsTest, FileSizeLimit) {
  Ini("");
  std::string big = driver;
  // Pads the file with zeros after the font. The new checksum makes the longer file acceptable,
  // where a byte added without it is refused.
  big.resize(65535, '\0');
  Reseal(big);
  testsupport::WriteFile(dir / "vdi/HEADLESS.VDI", big);
  EXPECT_TRUE(LoadVideoDriver()) << KernelError;
  CloseGraphics();
  // Not resealed: the size alone must stop the load, before a wrong checksum could turn it into
  // the ordinary error 11.
  big.resize(65536, '\0');
  testsupport::WriteFile(dir / "vdi/HEADLESS.VDI", big);
  EXPECT_EXIT(
      {
        LoadVideoDriver();
        std::exit(7);
      },
      ::testing::ExitedWithCode(201), "");
  std::string font = GoodFont();
  font.resize(65536, '\0');
  Font(font);
  EXPECT_EXIT(
      {
        LoadFont();
        std::exit(7);
      },
      ::testing::ExitedWithCode(201), "");
}

}  // namespace

namespace {

// A failing load keeps the file it looked for with its code: the font, the
// driver, and the INI file for a name that is not there.
TEST_F(GraphicsTest, FailuresKeepTheFileLookedFor) {
  Ini("");
  EXPECT_FALSE(LoadFont());
  EXPECT_EQ(KernelError, 13);
  // FontDir has no separator at its end, so one was added. VDIDir below already has one and must
  // not get a second.
  EXPECT_EQ(ErrorPath(13), dir.path() + "/fnt/TEST.FNT");
  Ini("", "NIX");
  EXPECT_FALSE(LoadVideoDriver());
  EXPECT_EQ(ErrorPath(10), dir.path() + "/vdi/NIX.VDI");
  EXPECT_EQ(ErrorPath(13), "") << "only the last failure has a file";
  // Without a video keyword there is no driver name to look for, so the file kept with error 3 is
  // the INI file itself.
  testsupport::WriteFile(dir / "KTEST.INI", "[hardware]\nFont=X\n");
  EXPECT_FALSE(LoadVideoDriver());
  EXPECT_EQ(KernelError, 3);
  EXPECT_EQ(ErrorPath(3), dir.path() + "/KTEST.INI");
}

}  // namespace
