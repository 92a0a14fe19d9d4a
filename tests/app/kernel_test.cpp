// Kernel start-up and the exit report, each end in a child process whose
// standard output (and error output) is captured; and one drawing run on the
// real headless driver that ends in a snapshot.
#include "app/kernel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "config/ini.h"
#include "gfx/draw.h"
#include "gfx/loader.h"
#include "input/event.h"
#include "input/mouse.h"
#include "input/timer.h"
#include "platform/dos/console.h"
#include "platform/runtime/exitchain.h"
#include "platform/runtime/fixedtable.h"
#include "platform/session/script.h"
#include "tests/support/test_support.h"
#include "video/vdi.h"

using namespace ombrix;

namespace {

const std::string kBin = OMBRIX_BIN_DIR;

TEST(HexWord, Digits) {
  const struct {
    uint16_t value;
    const char* text;
  } cases[] = {{0, "0000"},      {65535, "FFFF"},  {2748, "0ABC"},   {0x0A1B, "0A1B"},
               {0x0042, "0042"}, {0x1000, "1000"}, {0xBEEF, "BEEF"}, {9, "0009"}};
  for (const auto& c : cases) EXPECT_EQ(HexWord(c.value), c.text) << c.value;
}

// Output of a child: its standard output and error output together.
template <typename Fn>
testsupport::ChildResult Child(Fn&& body) {
  return testsupport::RunChild(body, {.withStderr = true});
}

TEST(ExitReport, StopWith43) {
  auto r = Child([] {
    KernelInit();
    StopProgram(43);
  });
  EXPECT_EQ(r.code, 43);
  // The u-umlaut arrives as UTF-8.
  EXPECT_EQ(r.out,
            "Interner Fehler Nummer 43\nFensterstack ist \xC3\xBC"
            "bergelaufen.\n");
}

TEST(ExitReport, StopWithUnknownCode) {
  auto r = Child([] {
    KernelInit();
    StopProgram(99);
  });
  EXPECT_EQ(r.code, 99);
  EXPECT_EQ(r.out, "Interner Fehler Nummer 99\nUnbekannter Fehler.\n");
}

TEST(ExitReport, UserBreak) {
  auto r = Child([] {
    KernelInit();
    plat::RequestBreak();
    plat::CheckBreak();
  });
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out, "Interner Fehler Nummer 255\nBenutzer Abbruch des Programms durch CTRL-C.\n");
}

TEST(ExitReport, RunTimeErrorAtAddress) {
  const void* at = reinterpret_cast<const void*>(&HexWord);
  const plat::FaultAddr want = plat::FaultAddrOf(at);
  auto r = Child([at] {
    KernelInit();
    plat::RunErrorAt(201, at);
  });
  EXPECT_EQ(r.code, 201);
  EXPECT_EQ(r.out,
            "Laufzeitfehler Nummer 201 bei " + HexWord(want.seg) + ":" + HexWord(want.ofs) + "\n");
}

// A failed range check: one line with the fault address, nothing from the run time itself.
TEST(ExitReport, RangeCheck) {
  auto r = Child([] {
    KernelInit();
    plat::FixedTable<int, 0, 3> table;
    volatile int index = 4;
    table[index] = 1;
  });
  EXPECT_EQ(r.code, 201);
  const std::string head = "Laufzeitfehler Nummer 201 bei ";
  ASSERT_EQ(r.out.size(), head.size() + 10) << r.out;
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  const std::string at = r.out.substr(head.size());
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 7, 8})
    EXPECT_TRUE(std::isdigit(at[i]) || (at[i] >= 'A' && at[i] <= 'F')) << r.out;
  EXPECT_EQ(at[4], ':');
  EXPECT_EQ(at[9], '\n');
}

TEST(ExitReport, StandbyDriverStops50) {
  auto r = Child([] {
    KernelInit();
    VdiMaxX();
  });
  EXPECT_EQ(r.code, 50);
  EXPECT_EQ(r.out, "Interner Fehler Nummer 50\nGraphiktreiber nicht geladen.\n");
}

TEST(ExitReport, NormalEndWritesNothing) {
  auto r = Child([] {
    KernelInit();
    plat::Halt(0);
  });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
}

// The procedure registered before the kernel's runs after it, and sees the
// graphics already shut down.
plat::ExitProcFn gPrevious = nullptr;
void EarlierExitProc() {
  plat::ConsoleWriteLn(std::string("earlier: driver ") + (DriverLoaded ? "loaded" : "closed") +
                       (Timers.HookInstalled ? ", tick hooked" : ", tick free"));
  plat::SetExitProc(gPrevious);
}

void LoadDriverIn(const testsupport::TempDir& dir) {
  SetProgramDirForTests(dir.path() + "/");
  SetAppName("KTEST");
  testsupport::WriteFile(dir / "KTEST.INI",
                         "[paths]\nVDIDir=" + kBin + "\n[hardware]\nvideo=HEADLESS\n");
  if (!LoadVideoDriver()) std::exit(90 + TakeKernelError());
}

TEST(ExitReport, GraphicsShutDownBeforeReportAndChainGoesOn) {
  testsupport::TempDir dir;
  // A negative code stands for a return from main: exit without Halt.
  for (int code : {0, 43, -1}) {
    auto r = Child([&dir, code] {
      gPrevious = plat::GetExitProc();
      plat::SetExitProc(EarlierExitProc);
      KernelInit();
      LoadDriverIn(dir);
      if (code < 0) std::exit(0);
      plat::Halt(static_cast<uint16_t>(code));
    });
    EXPECT_EQ(r.code, code < 0 ? 0 : code);
    std::string want = "earlier: driver closed, tick free\n";
    if (code > 0)
      want =
          "Interner Fehler Nummer 43\nFensterstack ist \xC3\xBC"
          "bergelaufen.\n" +
          want;
    EXPECT_EQ(r.out, want);
  }
}

TEST(KernelInit, StartUpState) {
  auto r = Child([] {
    KernelInit();
    KernelInit();  // a second call changes nothing
    std::string bad;
    if (Mouse.MouseLock != 1) bad += "lock ";
    if (Mouse.HideCount != 1) bad += "hide ";
    if (Mouse.MousePresent || Mouse.MouseHandlerInstalled) bad += "mouse ";
    if (VideoDriver.entry != &VdiStandbyEntry || VideoDriver.image) bad += "entry ";
    if (FontImage || DriverLoaded) bad += "graphics ";
    if (Timers.HookInstalled) bad += "timer ";
    if (KeyboardExtended) bad += "keyboard ";
    if (plat::GetExitProc() != &KernelExitProc) bad += "exitproc ";
    if (ProgramDir.empty() || ProgramDir.back() != '/') bad += "programdir ";
    std::printf("%s", bad.c_str());
    std::fflush(stdout);
    plat::Halt(0);
  });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
}

// The real driver draws a frame, a clipped line and a text; the snapshot is
// checked pixel by pixel. OMBRIX_KEEP_SNAPSHOT names a copy to keep.
TEST(KernelProgram, DrawsAndSnapshots) {
  testsupport::TempDir dir;
  const std::string png = dir / "kernel.png";
  auto r = Child([&] {
    KernelInit();
    LoadDriverIn(dir);
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    VdiCall(vdi::kFramebuffer,
            {reinterpret_cast<intptr_t>(&pixels), reinterpret_cast<intptr_t>(&pitch)});
    auto px = [&](int x, int y) { return pixels[y * pitch + x]; };
    HideMouse();  // the pointer stays out of the picture
    SetViewport(0, 0, 639, 479);
    ClearViewport();
    DrawFrame(20, 30, 200, 130, 14);
    SetViewport(300, 200, 499, 299);
    DrawLine(-50, -50, 250, 100, 12);  // clipped at both ends
    SetViewport(0, 0, 639, 479);
    WriteAt(
        "Gr\x81\xE1"
        "e",
        2, 10, 15);
    std::string bad;
    if (px(20, 30) != 14 || px(200, 130) != 14 || px(110, 30) != 14 || px(20, 80) != 14)
      bad += "frame ";
    if (px(21, 31) != 0 || px(19, 30) != 0) bad += "frame-inside ";
    // Clipped to (50, 0)-(199, 74) in the viewport, (350, 200)-(499, 274) on the screen.
    if (px(350, 200) != 12 || px(499, 274) != 12) bad += "clip-ends ";
    if (px(349, 199) != 0 || px(500, 275) != 0 || px(348, 199) != 0) bad += "clip-outside ";
    int textPixels = 0;
    for (int y = 10 * CharHeight + 2; y < 11 * CharHeight + 2; y++)
      for (int x = 2 * CharWidth + 8; x < 7 * CharWidth + 8; x++) textPixels += px(x, y) == 15;
    if (textPixels < 20) bad += "text ";
    // Inverting twice restores the screen.
    std::string before(reinterpret_cast<char*>(pixels), static_cast<std::size_t>(pitch) * 480);
    InvertFrame(10, 20, 300, 200, 3);
    if (std::memcmp(before.data(), pixels, before.size()) == 0) bad += "invert-nothing ";
    InvertFrame(10, 20, 300, 200, 3);
    if (std::memcmp(before.data(), pixels, before.size()) != 0) bad += "invert-twice ";
    if (!plat::TakeSnapshot(png.c_str())) bad += "snapshot ";
    std::printf("%s", bad.c_str());
    std::fflush(stdout);
    ShowMouse();
    plat::Halt(0);
  });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  const std::string bytes = testsupport::ReadFile(png);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  if (const char* keep = std::getenv("OMBRIX_KEEP_SNAPSHOT")) testsupport::WriteFile(keep, bytes);
}

}  // namespace
