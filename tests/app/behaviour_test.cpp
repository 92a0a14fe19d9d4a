// What a shipping application needs of the toolkit's behaviour: its timers
// reach the background handler in every modal loop, the closing notice can
// be left out, and a focus asked for before a dialog runs is kept.
#include <string>
#include <vector>

#include "app/application.h"
#include "dialogs/background.h"
#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/editline.h"
#include "dialogs/msgbox.h"
#include "dispatch/dispatch.h"
#include "help/help.h"
#include "menus/menubar.h"
#include "tests/menus/menu_file.h"
#include "tests/support/toolkit_fixture.h"

using namespace tktest;

namespace {

constexpr uint16_t kClockTimer = 7;

struct Seen {
  std::vector<uint16_t> background;  // TimerIds the background handler got
  int mainTimers = 0;                // the clock's events at the main handler
  std::vector<Rect> dialogViewports;
} seen;

void MainHandler(Event e) {
  if (e.Class == TimerEvent && e.TimerId == kClockTimer) ++seen.mainTimers;
}

// Leaves another viewport and drawing mode behind, as drawing does.
void Clock(Event e) {
  seen.background.push_back(e.TimerId);
  SetViewport(0, 0, 5, 5);
  VdiSetMode(2);
}

void RecordingDialogHandler(Event e) {
  seen.dialogViewports.push_back(GetViewport());
  StdDialogHandler(e);
}

class BehaviourTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    static const ApplicationState freshApp;
    static const DispatcherState freshDispatcher;
    Application = freshApp;
    Dispatcher = freshDispatcher;
    ASSERT_TRUE(testsupport::WriteFile(dir.path() + "/TKTEST.rsc", menutest::TestMenu()));
    ASSERT_TRUE(testsupport::WriteFile(dir.path() + "/ONLINE.HLP", "[Uhr]\r\nText\r\n"));
    SetDialogHelpEntry(OnlineHelp);
    seen = Seen{};
  }
  void TearDown() override {
    SetBackgroundHandler(nullptr);
    SetDialogHelpEntry(nullptr);
    ReleaseCapture();
    if (Menu.OpenTitleIndex != 0) CloseTitle(Menu.OpenTitleIndex);
    ToolkitTest::TearDown();
  }
  // The main loop until the script is done and the program idle.
  static void Pump() {
    int idle = 0;
    for (int i = 0; i < 5000 && idle < 3; ++i) {
      Event e{};
      GetEvent(e);
      idle = (e.Class == NoEvent || e.Class == TimerEvent) && plat::ScriptDone() ? idle + 1 : 0;
      DispatchEvent(e);
    }
    EXPECT_TRUE(plat::ScriptDone());
  }
};

// A 1000 ms clock (18 ticks) runs on under whatever is open: three seconds
// are ticks 1 to 54, three events, all at the background handler and none
// lost; the standard timers (the edit line's blink, auto-repeat) stay with
// the loops. The loop's viewport and drawing mode survive the handler.
TEST_F(BehaviourTest, TheClockTicksUnderEveryModalLoop) {
  ASSERT_EQ(OpenMainApplication(MainHandler, NoFontFile | NoClosingNotice, "TKTEST"), 0);
  SetBackgroundHandler(Clock);
  struct Case {
    const char* name;
    void (*open)();
  } cases[] = {
      {"pull-down",
       [] {
         RunScript("key alt+d\nwait 3000\nkey esc\n");
         Pump();
       }},
      {"message box",
       [] {
         RunScript("wait 3000\nkey enter\n");
         MessageBox(100, 100, "Hallo");
       }},
      {"dialog with an edit line",
       [] {
         Dialog d(30 * CharWidth, 6 * CharHeight, 0, RecordingDialogHandler);
         d.Insert(new DlgEditLine(CharWidth, CharHeight, 10, 10, 1, ""));
         d.Draw();
         RunScript("wait 3000\nkey enter\n");
         d.Run();
         d.Done(false);
       }},
      {"help window",
       [] {
         RunScript("wait 3000\nkey enter\n");
         OnlineHelp("Uhr");
       }},
      {"the keyword dialog from the menu's help title",
       [] {
         RunScript("key f1\nwait 3000\nkey enter\n");
         Pump();
       }},
  };
  ASSERT_TRUE(testsupport::WriteFile(dir.path() + "/TKTEST.HLP", "[Eins]\r\nx\r\n"));
  const uint8_t mode = VdiGetMode();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen = Seen{};
    const int16_t slot = CreateTimer(kClockTimer, Periodic, 1000);  // a second from now
    ASSERT_NE(slot, -1);
    const Rect outer = GetViewport();
    c.open();
    KillTimer(kClockTimer, slot);
    EXPECT_EQ(seen.background, (std::vector<uint16_t>{kClockTimer, kClockTimer, kClockTimer}));
    EXPECT_EQ(seen.mainTimers, 0);
    EXPECT_EQ(GetViewport(), outer);
    EXPECT_EQ(VdiGetMode(), mode);
    for (const Rect& v : seen.dialogViewports) EXPECT_EQ(v, seen.dialogViewports.front());
  }
  // In the main loop the clock's events go to the focus client, as before.
  seen = Seen{};
  const int16_t slot = CreateTimer(kClockTimer, Periodic, 1000);
  RunScript("wait 3000\n");
  Pump();
  EXPECT_EQ(seen.mainTimers, 3);
  EXPECT_TRUE(seen.background.empty());
  KillTimer(kClockTimer, slot);
}

// The default keeps the closing notice, and the clock runs under it too.
TEST_F(BehaviourTest, TheClockTicksUnderTheClosingNotice) {
  ASSERT_EQ(OpenMainApplication(MainHandler, NoFontFile, "TKTEST"), 0);
  SetBackgroundHandler(Clock);
  ASSERT_NE(CreateTimer(kClockTimer, Periodic, 1000), -1);
  RunScript("wait 3000\nkey enter\n");
  CloseMainApplication();
  EXPECT_TRUE(plat::ScriptDone());  // the notice took the Enter
  EXPECT_EQ(seen.background, (std::vector<uint16_t>{kClockTimer, kClockTimer, kClockTimer}));
}

// The closing notice left out: CloseMainApplication takes no key (the
// script's Enter stays unread) and still shuts everything down.
TEST_F(BehaviourTest, NoClosingNoticeClosesWithoutTheNotice) {
  ASSERT_EQ(OpenMainApplication(MainHandler, NoFontFile | NoClosingNotice, "TKTEST"), 0);
  RunScript("key enter\n");
  CloseMainApplication();
  EXPECT_FALSE(plat::ScriptDone());
  EXPECT_FALSE(DriverLoaded);
  EXPECT_FALSE(Vm.SetUp);
}

// FocusItem before Run names the item Run starts with, asked before or
// after Draw (before Draw it draws nothing on the screen beneath); without
// it, and on a second Run, the first item (a label) has the focus and the
// typed name goes nowhere.
TEST_F(BehaviourTest, AFocusAskedForBeforeRunIsKept) {
  ASSERT_EQ(OpenMainApplication(MainHandler, NoFontFile | NoClosingNotice, "TKTEST"), 0);
  enum When { None, BeforeDraw, AfterDraw };
  for (const When when : {None, BeforeDraw, AfterDraw}) {
    SCOPED_TRACE(when);
    HideMouse();
    const std::vector<uint8_t> beneath = Screen();
    ShowMouse();
    Dialog d(30 * CharWidth, 6 * CharHeight, 0, StdDialogHandler);
    d.Insert(new DlgStaticText(CharWidth, CharHeight, 1, "Name:"));
    d.Insert(new DlgEditLine(CharWidth, 3 * CharHeight, 12, 12, 2, ""));
    if (when == BeforeDraw) d.FocusItem(2);
    d.Draw();
    if (when == AfterDraw) d.FocusItem(2);
    RunScript("type Hans\nkey enter\n");
    d.Run();
    auto* name = static_cast<DlgEditLine*>(d.ItemById(2));
    EXPECT_EQ(std::string(name->GetText()), when == None ? "" : "Hans");
    RunScript("type Ute\nkey enter\n");
    d.Run();  // nothing asked since the last Run: the label again
    EXPECT_EQ(std::string(name->GetText()), when == None ? "" : "Hans");
    d.Done(false);
    HideMouse();
    EXPECT_TRUE(Screen() == beneath) << "the screen beneath was not restored";
    ShowMouse();
  }
}

}  // namespace
