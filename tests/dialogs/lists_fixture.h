// Fixture of the edit line and list box tests: the toolkit fixture with the
// two standard timers of a main application (0: 400 ms blink, 1: 50 ms
// repeat), a dialog handler that records every notification, scripted runs
// of a dialog that end when the script is done, and a switch to the driver
// variant without VdiCopyRect (HEADLNC.VDI), so both pictures can be compared.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/dialog.h"
#include "dialogs/item.h"
#include "platform/session/script.h"
#include "tests/support/toolkit_fixture.h"

namespace liststest {

using namespace ombrix;

struct Note {
  int16_t ItemId;
  uint16_t NotifyCode;
  friend bool operator==(const Note&, const Note&) = default;
};

// Every notification the dialog handler saw, in order.
inline std::vector<Note>& Notes() {
  static std::vector<Note> notes;
  return notes;
}

// Called with every event the dialog handler receives: a test looks at the
// screen in the middle of a scripted run (for instance at each timer event).
inline std::function<void(const Event&)>& Probe() {
  static std::function<void(const Event&)> probe;
  return probe;
}

// Records, then behaves as StdDialogHandler (Ok ends, Cancel cancels and ends).
inline void RecordingHandler(Event e) {
  if (e.Class == NotifyEvent) Notes().push_back({e.ItemId, e.NotifyCode});
  if (Probe()) Probe()(e);
  StdDialogHandler(e);
}

inline bool ScriptFinished() { return plat::ScriptDone(); }

// The notifications with this code, in order.
inline std::vector<int16_t> IdsWithCode(uint16_t code) {
  std::vector<int16_t> ids;
  for (const Note& n : Notes())
    if (n.NotifyCode == code) ids.push_back(n.ItemId);
  return ids;
}

inline std::string SnapDir() { return tktest::SnapshotDir("lists"); }

class ListsTest : public tktest::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    if (HasFatalFailure()) return;
    CreateStandardTimers();
    Notes().clear();
    Probe() = nullptr;
  }
  void TearDown() override {
    Probe() = nullptr;
    ToolkitTest::TearDown();
  }

  // As OpenMainApplication does: timer 0 every 400 ms, timer 1 every 50 ms.
  void CreateStandardTimers() {
    ASSERT_GE(CreateTimer(0, Periodic, 400), 0);
    ASSERT_GE(CreateTimer(1, Periodic, 50), 0);
  }

  // Loads another driver file of the bin folder (HEADLNC: no VdiCopyRect),
  // with the memory and window state a freshly loaded program has.
  void UseDriver(const std::string& name) {
    DoneVirtualMemory();
    testsupport::WriteFile(dir.path() + "/TKTEST.INI",
                           std::string("[paths]\nVDIDir=") + OMBRIX_BIN_DIR +
                               "/\n[hardware]\nvideo=" + name + "\n" + IniExtra());
    ASSERT_TRUE(LoadVideoDriver()) << name << ".VDI: " << KernelError;
    ResetWindowStack();
    InitVirtualMemory();
    SetDesktopViewport();
    CreateStandardTimers();
  }
  bool HasCopyRect() { return (VdiCaps() & 1) != 0; }

  // Runs the drawn dialog on the script until every command was carried out
  // and the program was idle again; Run focuses the first item anew.
  void RunScripted(Dialog& d, const std::string& script) {
    tktest::RunScript(script + "\nwait 0\n");
    d.StopCheck = ScriptFinished;
    d.Run();
  }

  // Screen position of an item coordinate of the dialog.
  static int16_t ScreenX(const Dialog& d, int x) {
    return static_cast<int16_t>(d.ClientRect.x1 + x);
  }
  static int16_t ScreenY(const Dialog& d, int y) {
    return static_cast<int16_t>(d.ClientRect.y1 + y);
  }
  static std::string At(const Dialog& d, int x, int y) {
    return std::to_string(ScreenX(d, x)) + " " + std::to_string(ScreenY(d, y));
  }

  // The pixels of a dialog-relative rectangle (inclusive), row after row.
  static std::vector<uint8_t> Area(const Dialog& d, const Rect& r) {
    std::vector<uint8_t> px;
    for (int y = r.y1; y <= r.y2; y++)
      for (int x = r.x1; x <= r.x2; x++) px.push_back(tktest::Pixel(ScreenX(d, x), ScreenY(d, y)));
    return px;
  }
};

}  // namespace liststest
