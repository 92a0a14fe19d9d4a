// The window stack on the HEADLESS driver of the build: strip arithmetic,
// the order of saving and restoring, viewports, the fill and frame, screens
// restored pixel for pixel from every medium, and the stops.
#include "mem/winstack.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "app/kernel.h"
#include "base/errors.h"
#include "config/ini.h"
#include "gfx/draw.h"
#include "gfx/loader.h"
#include "input/mouse.h"
#include "mem/vm.h"
#include "mem_util.h"
#include "platform/runtime/exitchain.h"
#include "video/vdi.h"

using namespace ombrix;

namespace {

using namespace mtest;  // Medium, Steer, SwapFiles and the other helpers

// Records the image calls and passes every call on to the real driver.
struct ImageCall {
  // The driver function number, kGetImage or kPutImage, which tells a save from a restore.
  uint16_t fn;
  // Rows as handed to the driver. A put passes only its top row, so y2 is 0 there and means
  // nothing.
  int16_t y1, y2;
};
// Shared by all tests in order of the calls, so SetUp empties it and a test clears it between
// opening and closing.
std::vector<ImageCall> gImageCalls;
vdi::EntryFn gRealEntry = nullptr;

// Takes the place of the driver's entry once Record() has run. Row numbers come from args[1] and
// args[3]; the call is noted first and then passed on unchanged, so the screen behaves as without
// recording. gRealEntry must be set before this is installed.
int32_t RecordingEntry(uint8_t* image, uint16_t fn, const intptr_t* args) {
  if (fn == vdi::kGetImage)
    gImageCalls.push_back({fn, static_cast<int16_t>(args[1]), static_cast<int16_t>(args[3])});
  if (fn == vdi::kPutImage) gImageCalls.push_back({fn, static_cast<int16_t>(args[1]), 0});
  return gRealEntry(image, fn, args);
}

// Asks the driver for its framebuffer, one byte per pixel; the driver fills both variables through
// the addresses passed as integers. The memory stays the driver's, and writes through the pointer
// bypass viewport and drawing mode. Each index y * 640 + x in these tests rests on the pitch
// checked here.
uint8_t* Pixels() {
  uint8_t* px = nullptr;
  int32_t pitch = 0;
  VdiCall(vdi::kFramebuffer, {reinterpret_cast<intptr_t>(&px), reinterpret_cast<intptr_t>(&pitch)});
  EXPECT_EQ(pitch, 640);
  return px;
}

// Returns a copy, so a picture taken before a window opens stays as it was while drawing goes on.
std::vector<uint8_t> Screen() {
  const uint8_t* px = Pixels();
  return std::vector<uint8_t>(px, px + 640 * 480);
}

// A pattern in which every pixel differs from its neighbours in most places,
// so a strip put back one row or column off shows.
void Paint(uint32_t seed) {
  // Written straight into the framebuffer, so a visible pointer must be hidden around the call.
  uint8_t* px = Pixels();
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // With seed 0, pixel (0, 0) gets 0, (1, 0) gets 3 and (0, 1) gets 12. The mask keeps values
      // within 0 to 15, which is all that the 4 bits per pixel of a saved image can hold.
      uint32_t v =
          (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u) ^ seed;
      px[y * 640 + x] = static_cast<uint8_t>((v >> 7) & 15);
    }
}

// Both pictures must have the same size, as two results of Screen() do. A count keeps the failure
// message to one number.
int CountDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// Wraps the four coordinates x1, y1, x2, y2, since a bare array could not be returned or compared
// with EXPECT_EQ.
struct Viewport {
  int16_t v[4];
  bool operator==(const Viewport& o) const { return std::memcmp(v, o.v, sizeof v) == 0; }
};
// Lets a failed EXPECT_EQ print the coordinates instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Viewport& p) {
  return os << "(" << p.v[0] << ", " << p.v[1] << ", " << p.v[2] << ", " << p.v[3] << ")";
}
Viewport CurrentViewport() {
  Viewport p;
  VdiGetViewport(p.v);
  return p;
}

// Copies the bytes of the entry's field, which must hold its four 16-bit values in the same order
// as Viewport.
Viewport SavedViewport(const WindowEntry& e) {
  Viewport p;
  std::memcpy(p.v, &e.savedViewport, sizeof p.v);
  return p;
}

// Gives each test its own directory, driver, memory manager and empty stack. The order matters:
// the INI file names the driver and must exist before LoadVideoDriver, and TEMP and the limits are
// set before InitVirtualMemory.
class WinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buf[PATH_MAX];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    oldCwd = buf;
    temp = dir / "temp";
    ASSERT_EQ(mkdir(temp.c_str(), 0755), 0);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    DoneVirtualMemory();
    // The 128 EMS pages are the total that the stop tests look for in the probe's line.
    mtest::SetUpPlatform(128, 450000);
    MouseKernelInit();
    GraphicsKernelInit();
    KernelError = 0;
    SetProgramDirForTests(dir.path() + "/");
    SetAppName("MEMWIN");
    testsupport::WriteFile(dir / "MEMWIN.INI", std::string("[paths]\nVDIDir=") + OMBRIX_BIN_DIR +
                                                   "/\n[hardware]\nvideo=HEADLESS\n");
    ASSERT_TRUE(LoadVideoDriver()) << "HEADLESS.VDI in " << OMBRIX_BIN_DIR << ": " << KernelError;
    HideMouse();  // the pointer stays off unless a test shows it
    ResetWindowStack();
    setenv("TEMP", temp.c_str(), 1);
    Vm.HeapMin = Vm.DiskMin = 262144;
    Vm.EMSPagesMin = 4;
    InitVirtualMemory();
    gImageCalls.clear();
  }
  void TearDown() override {
    // The real entry goes back before gRealEntry is cleared; otherwise the next driver call, at
    // the latest in CloseGraphics, would jump through a null pointer.
    if (gRealEntry != nullptr) SetVideoDriverEntry(gRealEntry, VideoDriver.image);
    gRealEntry = nullptr;
    DoneVirtualMemory();
    CloseGraphics();
    unsetenv("TEMP");
    // Leaves the temporary directory before the dir member is destroyed, which happens after
    // TearDown.
    EXPECT_EQ(chdir(oldCwd.c_str()), 0);
  }
  // Call it after the viewport is set and before the window opens, so that only the window's own
  // image calls are counted.
  void Record() {
    gRealEntry = VideoDriver.entry;
    SetVideoDriverEntry(RecordingEntry, VideoDriver.image);
  }
  // Strips are numbered from 1: an empty stack has Level 1, and Level is the index the next strip
  // will get.
  const WindowEntry& Entry(int i) { return WindowStack.Entries[i]; }

  testsupport::TempDir dir;
  std::string oldCwd, temp;
};

TEST_F(WinTest, FourHundredEightyRowsGoIntoThreeStrips) {
  // An unusual viewport, so that putting back some default instead would show.
  SetViewport(5, 6, 300, 400);
  const Viewport before = CurrentViewport();
  Record();
  OpenSavedWindow(0, 0, 639, 479);
  ASSERT_EQ(WindowStack.Level, 4);
  const int16_t ys[3] = {0, 204, 408};
  // A row of 640 pixels takes 320 bytes, and each image has 4 bytes more. 204 rows make 65284
  // bytes; 205 would make 65604, too many for a 16-bit size. The last strip has the remaining 72
  // rows: 72 * 320 + 4 = 23044.
  const uint16_t sizes[3] = {65284, 65284, 23044};
  for (int i = 1; i <= 3; ++i) {
    const WindowEntry& e = Entry(i);
    EXPECT_EQ(e.strip, i - 1);
    EXPECT_EQ(e.x, 0);
    EXPECT_EQ(e.y, ys[i - 1]);
    // Each strip carries the size of the whole window, without the 4 extra bytes per image.
    EXPECT_EQ(e.totalSize, 480 * 320);
    EXPECT_EQ(SavedViewport(e), before);
    ASSERT_NE(e.block, -1);
    EXPECT_EQ(Vm.Blocks[e.block].size, sizes[i - 1]);
  }
  ASSERT_EQ(gImageCalls.size(), 3u);
  EXPECT_EQ(gImageCalls[0].y1, 0);
  EXPECT_EQ(gImageCalls[0].y2, 203);
  EXPECT_EQ(gImageCalls[1].y1, 204);
  EXPECT_EQ(gImageCalls[1].y2, 407);
  EXPECT_EQ(gImageCalls[2].y1, 408);
  EXPECT_EQ(gImageCalls[2].y2, 479);
  gImageCalls.clear();
  CloseWindow();
  ASSERT_EQ(gImageCalls.size(), 3u);  // third, second, first
  EXPECT_EQ(gImageCalls[0].y1, 408);
  EXPECT_EQ(gImageCalls[1].y1, 204);
  EXPECT_EQ(gImageCalls[2].y1, 0);
  for (const ImageCall& c : gImageCalls) EXPECT_EQ(c.fn, vdi::kPutImage);
  EXPECT_EQ(WindowStack.Level, 1);
  EXPECT_EQ(CurrentViewport(), before);
  // Closing must also give back the memory block of each strip.
  for (const VmBlock& b : Vm.Blocks) EXPECT_EQ(b.kind, VmFreeEntry);
}

TEST_F(WinTest, HundredRowsOfHundredBytesFitOneStrip) {
  // 200 pixels across take 100 bytes, and rows 10 to 109 are 100 rows.
  OpenSavedWindow(10, 10, 209, 109);
  ASSERT_EQ(WindowStack.Level, 2);
  EXPECT_EQ(Entry(1).strip, 0);
  EXPECT_EQ(Vm.Blocks[Entry(1).block].size, 100 * 100 + 4);
  EXPECT_EQ(Entry(1).totalSize, 100 * 100);
  CloseWindow();
  EXPECT_EQ(WindowStack.Level, 1);
}

TEST_F(WinTest, ViewportIsTheInsideOfTheFrame) {
  CharHeight = 16;
  SetViewport(0, 0, 639, 479);
  OpenWindow(10, 20, 210, 120, 2, 4);
  // Window rows count from the desktop, which starts at screen row 16 + 9 = 25. The frame lies on
  // rows 45 and 145 and columns 10 and 210; the viewport is one pixel further in on each side.
  EXPECT_EQ(CurrentViewport(), (Viewport{{11, 46, 209, 144}}));
  CloseWindow();
  EXPECT_EQ(CurrentViewport(), (Viewport{{0, 0, 639, 479}}));
}

TEST_F(WinTest, FillAndFrameColours) {
  const int top = CharHeight + 9;  // desktop row 0 on the screen
  // Flag 1 takes the dialog background from the colour scheme instead of the colour passed; flag 2
  // saves what lies under the window. The 3 in the table combines both.
  struct Case {
    uint16_t flags;
    uint8_t colour;
    uint8_t mode;  // the drawing mode in force: the fill uses it, the frame always mode 0
    uint8_t expectedFill;
    bool saves;
  };
  const Case cases[] = {{1, 5, 0, ColorScheme[DlgBkGnd], false},
                        {0, 5, 0, 5, false},
                        {3, 5, 0, ColorScheme[DlgBkGnd], true},
                        {2, 12, 0, 12, true},
                        {2, 12, 1, 12, true}};
  for (const Case& c : cases) {
    // Painting anew also wipes out the window of a case that saved nothing.
    Paint(c.flags);
    // The middle of the window, far from its frame.
    const int at = (top + 100) * 640 + 200;
    const uint8_t under = Pixels()[at];
    VdiSetMode(c.mode);
    OpenWindow(100, 50, 300, 150, c.flags, c.colour);
    EXPECT_EQ(VdiGetMode(), c.mode);
    VdiSetMode(0);
    const uint8_t* px = Pixels();
    // Mode 1 combines by exclusive or: over a pixel of 9, colour 12 gives 5.
    EXPECT_EQ(px[at], c.mode == 0 ? c.expectedFill : (under ^ c.expectedFill)) << c.flags;
    // One point each on the top edge, the lower left corner and the right edge.
    EXPECT_EQ(px[(top + 50) * 640 + 150], ColorScheme[DlgFrame]) << c.flags;
    EXPECT_EQ(px[(top + 150) * 640 + 100], ColorScheme[DlgFrame]) << c.flags;
    EXPECT_EQ(px[(top + 100) * 640 + 300], ColorScheme[DlgFrame]) << c.flags;
    EXPECT_EQ(WindowStack.Level, c.saves ? 2 : 1) << c.flags;
    if (c.saves) CloseWindow();
  }
}

TEST_F(WinTest, CloseWithNothingSavedChangesNothing) {
  Paint(7);
  SetViewport(3, 4, 100, 200);
  const std::vector<uint8_t> before = Screen();
  CloseWindow();
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(CurrentViewport(), (Viewport{{3, 4, 100, 200}}));
  EXPECT_EQ(WindowStack.Level, 1);
}

TEST_F(WinTest, ClosingRestoresTheScreenPixelForPixelFromEveryMedium) {
  // The last screen row in desktop coordinates: 479 - 25 = 454. That makes 455 rows, in strips of
  // 204, 204 and 47.
  const int16_t desktopMaxY = static_cast<int16_t>(VdiMaxY() - (CharHeight + 9));
  for (Medium m : {Medium::Heap, Medium::Ems, Medium::Disk}) {
    Steer(m);
    Paint(static_cast<uint32_t>(m) + 11);
    SetViewport(0, 0, 639, 479);
    const std::vector<uint8_t> start = Screen();
    OpenSavedWindow(0, 0, 639, desktopMaxY);  // the whole desktop: three strips
    ASSERT_EQ(WindowStack.Level, 4) << MediumName(m);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Vm.Blocks[Entry(i).block].kind, KindOf(m));
    const std::vector<uint8_t> one = Screen();
    OpenSavedWindow(33, 17, 401, 333);  // an odd-sized one on top
    OpenWindow(50, 50, 80, 80, 1, 0);   // not saved
    EXPECT_NE(Screen(), one);
    // The unsaved window has no entry, so this closes the odd-sized one; the unsaved one lies
    // wholly inside it and vanishes too.
    CloseWindow();
    EXPECT_EQ(CountDiff(Screen(), one), 0) << MediumName(m);
    CloseWindow();
    EXPECT_EQ(CountDiff(Screen(), start), 0) << MediumName(m);
    EXPECT_EQ(CurrentViewport(), (Viewport{{0, 0, 639, 479}}));
    EXPECT_TRUE(SwapFiles(temp).empty()) << MediumName(m);
    for (const VmBlock& b : Vm.Blocks) EXPECT_EQ(b.kind, VmFreeEntry);
  }
}

// A saved window that reaches above the desktop, over the painted menu bar:
// a bar drawn inside it up there (screen rows 6 to 11) comes off again with
// the rest, although the desktop viewport is in force while it is put back.
TEST_F(WinTest, WindowReachingAboveTheDesktopIsRestoredWhole) {
  ASSERT_EQ(CharHeight, 16);
  Paint(21);
  SetViewport(0, 0, 639, 479);
  VdiBar(0, 0, 639, CharHeight + 8, ColorScheme[MenueBkGnd]);  // the menu bar
  const std::vector<uint8_t> start = Screen();
  OpenSavedWindow(10, -20, 200, 100);
  EXPECT_EQ(CurrentViewport(), (Viewport{{11, 6, 199, 124}}));
  // Coordinates count from the viewport's corner (11, 6), so the bar covers columns 11 to 61 and
  // rows 6 to 11.
  VdiBar(0, 0, 50, 5, 14);
  ASSERT_EQ(Pixels()[6 * 640 + 11], 14);  // the bar's corners, above the desktop
  ASSERT_EQ(Pixels()[11 * 640 + 61], 14);
  CloseWindow();
  EXPECT_EQ(CountDiff(Screen(), start), 0);
  EXPECT_EQ(CurrentViewport(), (Viewport{{0, 0, 639, 479}}));
}

TEST_F(WinTest, VisiblePointerIsNeitherSavedNorLost) {
  // Undoes the HideMouse of SetUp, which brings HideCount to 0.
  ShowMouse();
  ASSERT_EQ(Mouse.HideCount, 0);
  HideMouse();
  Paint(99);
  ShowMouse();  // the pointer drawn over the pattern
  SetMousePos(150, 120);
  const std::vector<uint8_t> start = Screen();
  OpenSavedWindow(100, 50, 400, 300);
  SetMousePos(200, 200);  // moves over the window
  // Back at the old place, since the pointer is part of both pictures compared.
  SetMousePos(150, 120);
  CloseWindow();
  EXPECT_EQ(CountDiff(Screen(), start), 0);
  HideMouse();
}

// ---- Stops ----

plat::ExitProcFn ProbeNext = nullptr;
// Runs as the child ends, prints how many EMS pages are free and puts the procedure it displaced
// back in the chain.
void ProbeExitProc() {
  const mtest::EmsPages p = mtest::EmsQuery();
  std::printf("[ems %d of %d free]\n", p.free, p.total);
  std::fflush(stdout);
  plat::SetExitProc(ProbeNext);
}

// In a child: the kernel's start-up and exit procedure, the driver loaded
// again, the probe, then a fresh manager and an empty stack.
void ChildStart(const std::string& dir) {
  DoneVirtualMemory();
  KernelInit();
  SetProgramDirForTests(dir + "/");
  // No test expects code 90, so a missing driver cannot pass for one of the stops.
  if (!LoadVideoDriver()) std::exit(90);
  HideMouse();
  ProbeNext = plat::GetExitProc();
  plat::SetExitProc(ProbeExitProc);
  InitVirtualMemory();
  ResetWindowStack();
}

TEST_F(WinTest, FifteenStripsFitTheSixteenthStops43) {
  for (int i = 0; i < 15; ++i) OpenSavedWindow(i, i, 100 + i, 50 + i);
  // Each of these windows needs one strip, so entries 1 to 15 are taken.
  EXPECT_EQ(WindowStack.Level, 16);
  for (int i = 0; i < 15; ++i) CloseWindow();
  EXPECT_EQ(WindowStack.Level, 1);
  testsupport::ChildResult r = mtest::RunChild([&] {
    ChildStart(dir.path());
    for (int i = 0; i < 15; ++i) OpenSavedWindow(i, i, 100 + i, 50 + i);
    // Steered to EMS for the one window too many, after which all pages must be free again.
    Steer(Medium::Ems);
    OpenSavedWindow(0, 0, 10, 10);
    std::printf("[went on]\n");
  });
  EXPECT_EQ(r.code, 43) << r.out;
  // The literal is split because the letters b and e are hex digits and would be read as part of
  // the escape before them.
  EXPECT_NE(r.out.find("Interner Fehler Nummer 43\nFensterstack ist \xC3\xBC"
                       "bergelaufen."),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("[ems 128 of 128 free]"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("[went on]"), std::string::npos);
  EXPECT_TRUE(SwapFiles(temp).empty());
}

TEST_F(WinTest, StopsOfTheWindowStack) {
  const int16_t desktopMaxY = static_cast<int16_t>(VdiMaxY() - (CharHeight + 9));
  struct Case {
    const char* what;
    // A plain function pointer: the lambdas capture nothing, so the row limit and the directory
    // come in as arguments.
    void (*run)(int16_t maxY, const std::string& temp);
    int code;
  };
  const Case cases[] = {
      {"no block for a strip",
       [](int16_t, const std::string&) {
         Steer(Medium::Disk);
         // Disk is the medium steered to, and this limit rules it out as well.
         Vm.DiskMin = INT32_MAX;
         OpenSavedWindow(0, 0, 100, 100);
       },
       40},
      {"a disk strip without room for its buffer",
       [](int16_t maxY, const std::string&) {
         Steer(Medium::Disk);
         // Leaves about 30000 bytes of the largest free piece, while the first strip needs 65284.
         // It is not released, as the child ends with the stop.
         void* hog = plat::HeapTryReserve(plat::HeapMaxAvail() - 30000);
         (void)hog;
         OpenSavedWindow(0, 0, 639, maxY);
       },
       41},
      {"a full disk while saving",
       [](int16_t maxY, const std::string&) {
         Steer(Medium::Disk);
         // With the signal ignored, a write beyond the limit fails with an error instead of
         // killing the child, so the program's own stop is reached. The limit of 30000 bytes is
         // below the first strip's 65284.
         std::signal(SIGXFSZ, SIG_IGN);
         struct rlimit lim = {30000, 30000};
         setrlimit(RLIMIT_FSIZE, &lim);
         OpenSavedWindow(0, 0, 639, maxY);
       },
       42},
      {"a swap file deleted behind the program's back",
       [](int16_t maxY, const std::string& temp) {
         Steer(Medium::Disk);
         OpenSavedWindow(0, 0, 639, maxY);
         // The top strip was written back to its file when the next one was locked.
         std::remove((temp + "/" + Vm.Blocks[WindowStack.Entries[1].block].swapName).c_str());
         // Strips come back last to first, so the missing file is met only after the two lower
         // strips.
         CloseWindow();
       },
       44},
  };
  // Each stop ends its process, hence one child per case; the parent checks the exit code, the
  // message, the EMS pages and the swap files left behind.
  for (const Case& c : cases) {
    testsupport::ChildResult r = mtest::RunChild([&] {
      ChildStart(dir.path());
      c.run(desktopMaxY, temp);
      std::printf("[went on]\n");
    });
    EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find("Interner Fehler Nummer " + std::to_string(c.code) + "\n"),
              std::string::npos)
        << c.what << "\n"
        << r.out;
    EXPECT_NE(r.out.find("[ems 128 of 128 free]"), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_EQ(r.out.find("[went on]"), std::string::npos) << c.what;
    EXPECT_TRUE(SwapFiles(temp).empty()) << c.what;
  }
}

}  // namespace
