// Fixture of the dialog tests: the toolkit fixture with the pointer image
// hidden (pixel checks see only the items; mouse events still arrive), a
// handler that records what reaches it as tables, a fake edit-like item, and
// helpers that turn points of a dialog's inner area into script commands.
#pragma once
#include <sys/stat.h>

#include <string>
#include <vector>

#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/item.h"
#include "tests/support/toolkit_fixture.h"

namespace dlgtest {

using namespace tktest;

inline const std::string kSnapDir = SnapshotDir("dialogs");

// One notification as the handler saw it.
struct Note {
  int16_t id;
  uint16_t code;
  friend bool operator==(const Note&, const Note&) = default;
};
inline std::ostream& operator<<(std::ostream& os, const Note& n) {
  return os << "(" << n.id << ", " << n.code << ")";
}
using Notes = std::vector<Note>;

struct Recorder {
  Notes notes;                     // NotifyEvents, in order
  std::vector<Event> others;       // every other event except NoEvent
  void (*extra)(Event) = nullptr;  // a test's own reaction, after recording
};
inline Recorder Rec;

// Records, then ends the dialog as StdDialogHandler does.
inline void RecordingHandler(Event e) {
  if (e.Class == NotifyEvent) {
    Rec.notes.push_back({e.ItemId, e.NotifyCode});
  } else if (e.Class != NoEvent) {
    Rec.others.push_back(e);
  }
  if (Rec.extra != nullptr) Rec.extra(e);
  StdDialogHandler(e);
}

// Counts the mouse presses among the recorded events.
inline std::vector<Event> Presses() {
  std::vector<Event> out;
  for (const Event& e : Rec.others)
    if ((e.Class == MouseEvent || e.Class == CaptionEvent) && (e.Code & LeftDown) != 0)
      out.push_back(e);
  return out;
}

// An edit-like item: takes the focus, records the keys it is given and sends
// NotifyEditDone on Enter, as an edit line does.
struct FakeEdit : DlgItem {
  std::vector<Event> seen;
  FakeEdit(int16_t x, int16_t y, int16_t id) : DlgItem(x, y, id) {
    Bounds = {x, y, static_cast<int16_t>(x + 80), static_cast<int16_t>(y + 20)};
  }
  void Draw() override { MarkDrawn(); }
  void HandleEvent(Event e) override {
    if (e.Class != NoEvent) seen.push_back(e);
    if (e.Class == CtrlKey && e.Code == 'm') Notify(NotifyEditDone);
  }
};

// Script text for a point of the dialog's inner area.
inline std::string Pt(const Dialog& d, int x, int y) {
  return std::to_string(d.ClientRect.x1 + x) + " " + std::to_string(d.ClientRect.y1 + y);
}

class DialogTest : public ToolkitTest {
 protected:
  void SetUp() override {
    setenv("OMBRIX_SCRIPT_TIMEOUT", "3", 1);  // a loop that never ends fails soon
    ToolkitTest::SetUp();
    HideMouse();
    Rec = Recorder{};
    savedHelp = DialogHelpEntry;
    DialogHelpEntry = nullptr;  // tests that route F1 install their own
  }
  void TearDown() override {
    DialogHelpEntry = savedHelp;
    ToolkitTest::TearDown();
  }
  // The screen position of a point of the dialog's inner area, as a pixel.
  static uint8_t In(const Dialog& d, int x, int y) {
    return Pixel(d.ClientRect.x1 + x, d.ClientRect.y1 + y);
  }
  static uint8_t C(ColorName n) { return ColorScheme[n]; }

 private:
  HelpEntryProc savedHelp = nullptr;
};

}  // namespace dlgtest
