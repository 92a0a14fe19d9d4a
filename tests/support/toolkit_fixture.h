// Shared fixture of the toolkit's upper layers (dialogs, menus, help, the
// application): the real platform on the virtual clock, the kernel in its
// start-up state, the headless driver loaded from the build's bin folder,
// virtual memory and the window stack ready, as a program finds them after
// loading its driver. Scripted input drives the modal loops; the screen is
// read back as one byte a pixel.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/ini.h"
#include "gfx/draw.h"
#include "gfx/loader.h"
#include "input/event.h"
#include "input/mouse.h"
#include "input/timer.h"
#include "mem/vm.h"
#include "mem/winstack.h"
#include "platform/machine/intr.h"
#include "platform/runtime/heap.h"
#include "platform/session/script.h"
#include "tests/support/test_support.h"
#include "video/vdi.h"

namespace tktest {

using namespace ombrix;

inline constexpr int kScreenW = 640, kScreenH = 480;

// The headless driver's pixels (colour numbers), row after row, pitch 640.
inline uint8_t* Pixels() {
  uint8_t* px = nullptr;
  int32_t pitch = 0;
  VdiCall(vdi::kFramebuffer, {reinterpret_cast<intptr_t>(&px), reinterpret_cast<intptr_t>(&pitch)});
  return px;
}
inline uint8_t Pixel(int x, int y) { return Pixels()[y * kScreenW + x]; }
inline std::vector<uint8_t> Screen() {
  const uint8_t* px = Pixels();
  return std::vector<uint8_t>(px, px + kScreenW * kScreenH);
}
// Writes the screen to a PNG file (tests keep the pictures a person looks at).
inline bool Snap(const std::string& hostPath) {
  return VdiCall(vdi::kSnapshot, {reinterpret_cast<intptr_t>(hostPath.c_str())}) == 0;
}
// Events as the event source delivers them, for calling handlers directly.
inline Event MouseAt(int x, int y, uint8_t code = LeftDown) {
  Event e{};
  e.Class = MouseEvent;
  e.Code = code;
  e.X = static_cast<int16_t>(x);
  e.Y = static_cast<int16_t>(y);
  return e;
}
inline Event KeyOf(uint8_t cls, uint8_t code) {
  Event e{};
  e.Class = cls;
  e.Code = code;
  return e;
}
inline Event CommandOf(uint16_t command) {
  Event e{};
  e.Class = CommandEvent;
  e.Command = command;
  return e;
}

// A keyboard vector that keeps the screen (without the pointer) each time a
// program reads a key from the BIOS, then calls the vector it replaced: a test
// keeps GetIntVec(plat::kIntKeyboard) in previousKeyboard, installs KeyProbe
// with SetIntVec and RegisterFar, clears seenAtKey, and puts the old vector back.
inline plat::FarToken previousKeyboard = 0;
inline std::vector<std::vector<uint8_t>> seenAtKey;
inline void KeyProbe(plat::Regs& r) {
  if (r.ah() == 0x00 || r.ah() == 0x10) {
    HideMouse();
    seenAtKey.push_back(Screen());
    ShowMouse();
  }
  plat::CallFar(previousKeyboard, r);
}

// The folder for pictures a person looks at: snapshots/<topic>/ in the build
// folder, made on first use (a folder that cannot be made only costs them).
inline std::string SnapshotDir(const std::string& topic) {
  const std::string dir = std::string(OMBRIX_BIN_DIR) + "/../snapshots/" + topic + "/";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}
// Makes text the running input script; its commands are carried out as the
// program under test takes input (GetEvent), one when the program is idle.
inline void RunScript(const std::string& text) {
  std::string error;
  ASSERT_TRUE(plat::ScriptLoadText(text, error)) << error;
}

class ToolkitTest : public ::testing::Test {
 protected:
  // Extra INI text after the paths and hardware blocks (colours, memory).
  virtual std::string IniExtra() { return ""; }
  virtual uint32_t HeapSize() { return 450000; }

  void SetUp() override {
    char buf[PATH_MAX];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    oldCwd = buf;
    temp = dir.path() + "/temp";
    ASSERT_EQ(::mkdir(temp.c_str(), 0755), 0);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    DoneVirtualMemory();
    setenv("OMBRIX_EMS", "128", 1);
    setenv("OMBRIX_HEAP", std::to_string(HeapSize()).c_str(), 1);
    plat::PlatformResetForTests();
    plat::PlatformInit();
    plat::HeapInit(HeapSize());
    MouseKernelInit();
    GraphicsKernelInit();
    KernelError = 0;
    SetProgramDirForTests(dir.path() + "/");
    SetAppName("TKTEST");
    testsupport::WriteFile(dir.path() + "/TKTEST.INI",
                           std::string("[paths]\nVDIDir=") + OMBRIX_BIN_DIR +
                               "/\n[hardware]\nvideo=HEADLESS\n" + IniExtra());
    ASSERT_TRUE(LoadVideoDriver()) << "HEADLESS.VDI in " << OMBRIX_BIN_DIR << ": " << KernelError;
    ResetWindowStack();
    setenv("TEMP", temp.c_str(), 1);
    InitVirtualMemory();
    SetDesktopViewport();
  }
  void TearDown() override {
    std::string error;
    plat::ScriptLoadText("", error);  // no script left for the next test
    DoneVirtualMemory();
    CloseGraphics();
    unsetenv("TEMP");
    EXPECT_EQ(chdir(oldCwd.c_str()), 0);
  }

  testsupport::TempDir dir;
  std::string oldCwd, temp;
};

}  // namespace tktest
