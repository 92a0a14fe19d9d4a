// The application lifecycle: the open's order and error codes, the client
// numbers and rectangles with and without scroll bars, the standard timers,
// the road of one command from scripted keys to the main handler, and the
// closing notice with the shutdown after it.
#include "app/application.h"

#include <filesystem>
#include <string>
#include <vector>

#include "config/ini.h"
#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/scrollbar.h"
#include "dispatch/dispatch.h"
#include "gfx/loader.h"
#include "menus/menubar.h"
#include "platform/machine/intr.h"
#include "tests/menus/menu_file.h"
#include "tests/support/toolkit_fixture.h"

using namespace tktest;

namespace {

const std::string kSnaps = SnapshotDir("app");

struct AtMain {
  Event e;
  bool menuClosed;
  bool captureReleased;
  std::vector<uint8_t> screen;
};
std::vector<AtMain> atMain;

void MainRec(Event e) {
  if (e.Class == NoEvent || e.Class == TimerEvent) return;
  atMain.push_back({e, Menu.OpenTitleIndex == 0, Dispatcher.CaptureClient == NoClient, Screen()});
}

class AppTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    static const ApplicationState freshApp;
    static const DispatcherState freshDispatcher;
    Application = freshApp;
    Dispatcher = freshDispatcher;
    WriteIni("STANDARD");
    ASSERT_TRUE(testsupport::WriteFile(dir.path() + "/TKTEST.rsc", menutest::TestMenu()));
    atMain.clear();
  }
  void TearDown() override {
    ReleaseCapture();
    if (Menu.OpenTitleIndex != 0) CloseTitle(Menu.OpenTitleIndex);
    ToolkitTest::TearDown();
  }
  void WriteIni(const std::string& font) {
    const std::string bin = std::string(OMBRIX_BIN_DIR) + "/";
    ASSERT_TRUE(testsupport::WriteFile(dir.path() + "/TKTEST.INI",
                                       "[paths]\nVDIDir=" + bin + "\nFontDir=" + bin +
                                           "\n[hardware]\nvideo=HEADLESS\nFont=" + font + "\n"));
  }
  // Takes and dispatches events until the script is done and the program
  // idle (the last command's key may still be on its way when the script
  // reports done, so a few idle rounds more).
  static void Pump(int limit = 2000) {
    int idle = 0;
    for (int i = 0; i < limit; ++i) {
      Event e{};
      GetEvent(e);
      const bool quiet = e.Class == NoEvent || e.Class == TimerEvent;
      idle = quiet && plat::ScriptDone() ? idle + 1 : 0;
      if (idle == 3) return;
      DispatchEvent(e);
    }
    ADD_FAILURE() << "the script did not finish";
  }
  static const Client& Slot(int n) { return Dispatcher.Clients[n]; }
  static Rect RectOf(int n) { return GetClientRect(static_cast<int16_t>(n)); }
};

TEST_F(AppTest, WithScrollBarsClientsZeroToThreeAndTheirRectangles) {
  ASSERT_EQ(OpenMainApplication(MainRec, WithScrollBars, "TKTEST"), 0);
  const int w = CharWidth, h = CharHeight, mx = VdiMaxX(), my = VdiMaxY();
  EXPECT_EQ(Dispatcher.MenuManClient, 0);
  EXPECT_EQ(Dispatcher.MainClient, 1);
  EXPECT_EQ(Application.VScrollClient, 2);
  EXPECT_EQ(Application.HScrollClient, 3);
  EXPECT_EQ(Slot(0).Name, "MenuMan");
  EXPECT_EQ(Slot(0).Kind, KindMenu);
  EXPECT_EQ(Slot(1).Name, "TKTEST");
  EXPECT_EQ(Slot(1).Kind, KindApplication);
  EXPECT_EQ(Slot(1).Flags, WithScrollBars);
  EXPECT_EQ(Slot(2).Name, "VScrollBar");
  EXPECT_EQ(Slot(3).Name, "HScrollBar");
  EXPECT_EQ(Slot(2).Kind, KindWindow);
  EXPECT_EQ(Slot(4).Kind, KindFree);
  EXPECT_EQ(RectOf(0), (Rect{0, 0, int16_t(mx), int16_t(h + 7)}));
  EXPECT_EQ(RectOf(1), (Rect{0, int16_t(h + 8), int16_t(mx - 2 * w - 3), int16_t(my - 2 * w - 3)}));
  EXPECT_EQ(RectOf(2),
            (Rect{int16_t(mx - 2 * w - 1), int16_t(h + 10), int16_t(mx - 1), int16_t(my - 2 * w)}));
  EXPECT_EQ(RectOf(3), (Rect{1, int16_t(my - 2 * w), int16_t(mx - 2 * w - 2), int16_t(my)}));
  ASSERT_NE(Application.VScrollItem, nullptr);
  ASSERT_NE(Application.HScrollItem, nullptr);
  EXPECT_EQ(Application.VScrollItem->Id, kVScrollItemId);
  EXPECT_EQ(Application.HScrollItem->Id, kHScrollItemId);
  EXPECT_EQ(Application.VScrollItem->Range, kScrollRange);
  EXPECT_EQ(Application.VScrollItem->Length, my - h - 2 * w - 12);
  EXPECT_EQ(Application.HScrollItem->Length, mx - 2 * w - 4);
  EXPECT_EQ(Dispatcher.FocusClient, 1);
  EXPECT_EQ(GetViewport(), RectOf(1));
  ASSERT_TRUE(Snap(kSnaps + "app_scrollbars.png"));
  // A pointer movement onto the vertical strip hands it the focus.
  Event move{};
  move.Class = MouseEvent;
  move.Code = MouseMoved;
  move.X = static_cast<int16_t>(mx - 4);
  move.Y = 200;
  DispatchEvent(move);
  EXPECT_EQ(Dispatcher.FocusClient, 2);
  // and the event to the scroll bar, which tells the main handler (its
  // dialog's handler) only through notifications.
  for (const AtMain& m : atMain) {
    EXPECT_EQ(m.e.Class, NotifyEvent);
    EXPECT_EQ(m.e.ItemId, kVScrollItemId);
  }
}

TEST_F(AppTest, WithoutScrollBarsMenuManagerAndMainClientOnly) {
  ASSERT_EQ(OpenMainApplication(MainRec, 0, "TKTEST"), 0);
  EXPECT_EQ(Dispatcher.MenuManClient, 0);
  EXPECT_EQ(Dispatcher.MainClient, 1);
  EXPECT_EQ(Slot(2).Kind, KindFree);
  EXPECT_EQ(Application.VScrollDialog, nullptr);
  EXPECT_EQ(RectOf(1), (Rect{0, int16_t(CharHeight + 8), VdiMaxX(), VdiMaxY()}));
  EXPECT_EQ(AppName, "TKTEST");
  // The standard timers: id 0 every 400 ms, id 1 every 50 ms, both periodic.
  ASSERT_NE(Application.BlinkTimerSlot, -1);
  ASSERT_NE(Application.RepeatTimerSlot, -1);
  const TimerSlotRec& blink = Timers.Slots[Application.BlinkTimerSlot];
  const TimerSlotRec& repeat = Timers.Slots[Application.RepeatTimerSlot];
  EXPECT_EQ(blink.Id, kBlinkTimerId);
  EXPECT_EQ(blink.Mode, Periodic);
  EXPECT_EQ(blink.Interval, MsToTicks(400));
  EXPECT_EQ(repeat.Id, kRepeatTimerId);
  EXPECT_EQ(repeat.Interval, MsToTicks(50));
  EXPECT_EQ(repeat.Mode, Periodic);
  // The first key goes to the main handler.
  Event key{};
  key.Class = CharKey;
  key.Code = 'q';
  DispatchEvent(key);
  ASSERT_EQ(atMain.size(), 1u);
  EXPECT_EQ(atMain[0].e.Code, 'q');
}

TEST_F(AppTest, SecondOpenReturns30AndChangesNothing) {
  ASSERT_EQ(OpenMainApplication(MainRec, WithScrollBars, "TKTEST"), 0);
  Event alt{};
  alt.Class = AltKey;
  alt.Code = 'D';
  DispatchEvent(alt);  // a pull-down open, the capture held
  const DispatcherState d = Dispatcher;
  const MenuData m = Menu;
  const std::vector<uint8_t> screen = Screen();
  EXPECT_EQ(OpenMainApplication(MainRec, NoHelp, "OTHER"), kErrAlreadyOpen);
  EXPECT_EQ(Application.AppFlags, WithScrollBars);
  EXPECT_EQ(Application.Name, "TKTEST");
  EXPECT_EQ(AppName, "TKTEST");
  EXPECT_EQ(Dispatcher.CaptureClient, d.CaptureClient);
  EXPECT_EQ(Dispatcher.MainClient, d.MainClient);
  EXPECT_EQ(Dispatcher.FocusClient, d.FocusClient);
  for (int n = 0; n < kClientSlots; ++n) EXPECT_EQ(Slot(n).Kind, d.Clients[n].Kind) << n;
  EXPECT_EQ(Menu.OpenTitleIndex, m.OpenTitleIndex);
  EXPECT_EQ(Menu.MenuRoot, m.MenuRoot);
  EXPECT_EQ(Menu.AppFlags, m.AppFlags);
  EXPECT_EQ(Screen(), screen);
}

TEST_F(AppTest, MissingFontReturnsItsCodeBeforeAnyDriverIsLoaded) {
  CloseGraphics();
  WriteIni("NOSUCH");
  EXPECT_EQ(OpenMainApplication(MainRec, 0, "TKTEST"), 13);
  EXPECT_FALSE(DriverLoaded);
  EXPECT_EQ(Dispatcher.MenuManClient, NoClient);
  EXPECT_EQ(Dispatcher.MainClient, NoClient);
  EXPECT_EQ(Slot(0).Kind, KindFree);
  EXPECT_TRUE(Application.AppOpen);  // the guard was passed: no second try
  EXPECT_EQ(OpenMainApplication(MainRec, NoFontFile, "TKTEST"), kErrAlreadyOpen);
}

TEST_F(AppTest, NoFontFileReadsNoFont) {
  CloseGraphics();
  WriteIni("NOSUCH");  // would fail if it were read
  EXPECT_EQ(OpenMainApplication(MainRec, NoFontFile, "TKTEST"), 0);
  EXPECT_TRUE(DriverLoaded);
  EXPECT_EQ(Dispatcher.MainClient, 1);
}

TEST_F(AppTest, MissingMenuReturns20WithMainClientTimersAndAnEmptyBar) {
  std::filesystem::remove(dir.path() + "/TKTEST.rsc");
  EXPECT_EQ(OpenMainApplication(MainRec, NoHelp, "TKTEST"), kErrNoMenu);
  EXPECT_EQ(Menu.MenuRoot, nullptr);
  EXPECT_EQ(Dispatcher.MenuManClient, 0);
  EXPECT_EQ(Dispatcher.MainClient, 1);
  EXPECT_EQ(Dispatcher.FocusClient, 1);
  EXPECT_NE(Application.BlinkTimerSlot, -1);
  EXPECT_NE(Application.RepeatTimerSlot, -1);
  // The bar: its frame lines and nothing but background between them.
  for (int x = 0; x < 640; x += 7) {
    EXPECT_EQ(Pixel(x, 0), ColorScheme[MenueFrame]) << x;
    EXPECT_EQ(Pixel(x, CharHeight + 7), ColorScheme[MenueFrame]) << x;
    for (int y = 2; y <= CharHeight + 5; ++y) ASSERT_EQ(Pixel(x, y), ColorScheme[MenueBkGnd]);
  }
  ASSERT_TRUE(Snap(kSnaps + "app_nomenu.png"));
}

// The INI file saved (by a rename, as editors do) while the application
// starts: the whole start reads the version it found first. The feed saves
// the new version just after the first reading opened the old one.
std::string SavedIni;  // the path the feed saves the new version under
void SaveNewVersionAtFirstReading(const std::string&, bool opened, plat::FileStamp&) {
  if (!opened || SavedIni.empty()) return;
  std::filesystem::rename(SavedIni + ".new", SavedIni);
  SavedIni.clear();
}

TEST_F(AppTest, OneStartReadsOneVersionOfTheIniFile) {
  const std::string bin = std::string(OMBRIX_BIN_DIR) + "/";
  const auto version = [&](int bar, int desk) {
    return "[paths]\nVDIDir=" + bin + "\n[hardware]\nvideo=HEADLESS\n[colors]\n" +
           ColorSchemeName(MenueBkGnd) + "=" + std::to_string(bar) + "\n" +
           ColorSchemeName(ScrnBkGnd) + "=" + std::to_string(desk) + "\n";
  };
  SavedIni = dir.path() + "/TKTEST.INI";
  ASSERT_TRUE(testsupport::WriteFile(SavedIni, version(4, 1)));
  ASSERT_TRUE(testsupport::WriteFile(SavedIni + ".new", version(2, 5)));
  SetIniStampFeedForTests(SaveNewVersionAtFirstReading);
  const ErrorCode opened = OpenMainApplication(MainRec, NoFontFile | NoHelp, "TKTEST");
  SetIniStampFeedForTests(nullptr);
  ASSERT_EQ(opened, 0);
  EXPECT_TRUE(SavedIni.empty()) << "the new version was not saved during the start";
  EXPECT_EQ(ColorScheme[MenueBkGnd], 4);
  EXPECT_EQ(ColorScheme[ScrnBkGnd], 1);
  EXPECT_EQ(Pixel(300, 4), 4);  // the menu bar as drawn
}

// Alt with a title's letter, Down, Enter: the command reaches the main handler
// with the pull-down closed, the capture released and the screen as before.
TEST_F(AppTest, RoadOfOneCommand) {
  ASSERT_EQ(OpenMainApplication(MainRec, 0, "TKTEST"), 0);
  const std::vector<uint8_t> before = Screen();
  RunScript("key alt+b\nsnap " + kSnaps + "app_pulldown.png\nkey down\nkey enter\n");
  Pump();
  ASSERT_EQ(atMain.size(), 1u);
  EXPECT_EQ(atMain[0].e.Class, CommandEvent);
  EXPECT_EQ(atMain[0].e.Command, 101);  // "Hilfe zu Neu"
  EXPECT_TRUE(atMain[0].menuClosed);
  EXPECT_TRUE(atMain[0].captureReleased);
  EXPECT_EQ(atMain[0].screen, before);
  EXPECT_EQ(Dispatcher.FocusClient, Dispatcher.MainClient);
}

// A second window over the main area, as an application opens one: a
// scripted click inside it reaches its handler in its coordinates.
std::vector<Event> atSecond;
void SecondRec(Event e) {
  if (e.Class == MouseEvent) atSecond.push_back(e);
}

TEST_F(AppTest, AClickInAClientWindowOverTheMainAreaReachesIt) {
  ASSERT_EQ(OpenMainApplication(MainRec, 0, "TKTEST"), 0);
  atSecond.clear();
  ASSERT_EQ(OpenClientWindow(SecondRec, 0, "Zweites", 380, 300, 620, 460), 2);
  RunScript("click 450 376\nclick 300 376\n");
  Pump();
  std::vector<Event> pressedMain;
  for (const AtMain& m : atMain)
    if (m.e.Class == MouseEvent && (m.e.Code & LeftDown) != 0) pressedMain.push_back(m.e);
  std::vector<Event> pressedSecond;
  for (const Event& e : atSecond)
    if ((e.Code & LeftDown) != 0) pressedSecond.push_back(e);
  ASSERT_EQ(pressedSecond.size(), 1u);
  EXPECT_EQ(pressedSecond[0].X, 450 - 381);
  EXPECT_EQ(pressedSecond[0].Y, 376 - 301);
  ASSERT_EQ(pressedMain.size(), 1u);  // the click beside the window
  EXPECT_EQ(pressedMain[0].X, 300);
  EXPECT_EQ(Dispatcher.FocusClient, Dispatcher.MainClient);
}

TEST_F(AppTest, CloseShowsTheNoticeThenShutsDown) {
  ASSERT_EQ(OpenMainApplication(MainRec, WithScrollBars, "TKTEST"), 0);
  const int16_t blink = Application.BlinkTimerSlot, repeat = Application.RepeatTimerSlot;
  RunScript("snap " + kSnaps + "closing_notice.png\nkey enter\n");
  CloseMainApplication();
  EXPECT_TRUE(plat::ScriptDone());  // Enter chose the default button
  EXPECT_EQ(Timers.Slots[blink].Mode, TimerFree);
  EXPECT_EQ(Timers.Slots[repeat].Mode, TimerFree);
  EXPECT_FALSE(DriverLoaded);
  EXPECT_EQ(Application.VScrollItem, nullptr);
  EXPECT_TRUE(Application.AppOpen);
  EXPECT_EQ(Dispatcher.MainClient, 1);  // the client table stays
  // The strips' clients stay registered; their handlers find no item now.
  Event e{};
  e.Class = MouseEvent;
  e.Code = LeftDown;
  VScrollBarHandler(e);
  HScrollBarHandler(e);
  EXPECT_TRUE(atMain.empty());
}

TEST_F(AppTest, ClosingNoticeLines) {
  ASSERT_EQ(std::size(kClosingNotice), 13u);
  EXPECT_EQ(std::string(kClosingNotice[3].Text),
            std::string("zur Verf\201gung.") + std::string(26, ' '));
  EXPECT_EQ(std::string(kClosingNotice[8].Text), "Varnhold");
  for (int i = 0; i < kNoticeLines; ++i) {
    const NoticeLine& l = kClosingNotice[i];
    const bool contact = i >= 8;
    EXPECT_EQ(l.Row, contact ? i + 2 : i + 1);
    EXPECT_EQ(l.Column, contact ? 5 : 1);
    EXPECT_EQ(l.Colour, contact ? 8 : 0);
  }
}

int Count(const std::vector<uint8_t>& s, int x1, int y1, int x2, int y2, uint8_t colour) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += s[y * kScreenW + x] == colour;
  return n;
}

// Each line of the closing notice stands at its column and row of the
// centred 67 x 19 cell dialog, in its colour, with nothing of that colour in
// the cell before it and the cell after it. Afterwards no window is left and
// the virtual memory is done.
TEST_F(AppTest, TheClosingNoticeShowsItsLinesWhereTheTableSays) {
  ASSERT_EQ(OpenMainApplication(MainRec, 0, "TKTEST"), 0);
  previousKeyboard = plat::GetIntVec(plat::kIntKeyboard);
  plat::SetIntVec(plat::kIntKeyboard, plat::RegisterFar(KeyProbe));
  seenAtKey.clear();
  const int cw = CharWidth, ch = CharHeight, w = 67 * cw, h = 19 * ch;
  const int ox = VdiMaxX() / 2 - w / 2 + 1, oy = VdiMaxY() / 2 - h / 2 - ch - 8 + ch + 10;
  RunScript("key enter\n");
  CloseMainApplication();  // no driver calls after it
  plat::SetIntVec(plat::kIntKeyboard, previousKeyboard);
  ASSERT_EQ(seenAtKey.size(), 1u);
  const std::vector<uint8_t>& s = seenAtKey[0];
  for (const NoticeLine& l : kClosingNotice) {
    SCOPED_TRACE(l.Text);
    std::string text = l.Text;
    text.erase(text.find_last_not_of(' ') + 1);
    const int x1 = ox + l.Column * cw + 8, x2 = x1 + static_cast<int>(text.size()) * cw - 1;
    const int y1 = oy + l.Row * ch + 2, y2 = y1 + ch - 1;
    EXPECT_GT(Count(s, x1, y1, x2, y2, l.Colour), static_cast<int>(text.size()));
    EXPECT_EQ(Count(s, x1 - cw, y1, x1 - 1, y2, l.Colour), 0);
    EXPECT_EQ(Count(s, x2 + 1, y1, x2 + cw, y2, l.Colour), 0);
  }
  EXPECT_EQ(WindowStack.Level, 1);
  EXPECT_FALSE(Vm.SetUp);
}

// A click on "Ja, ich werde bestellen!" ends the notice as Enter does (the
// Enter after it is left in the script).
TEST_F(AppTest, AClickOnTheNoticeButtonEndsIt) {
  ASSERT_EQ(OpenMainApplication(MainRec, 0, "TKTEST"), 0);
  const int cw = CharWidth, ch = CharHeight, w = 67 * cw, h = 19 * ch;
  const int ox = VdiMaxX() / 2 - w / 2 + 1, oy = VdiMaxY() / 2 - h / 2 - ch - 8 + ch + 10;
  RunScript("click " + std::to_string(ox + 4 * cw + 59 * cw / 2) + " " +
            std::to_string(oy + 16 * ch + ch) + "\nkey enter\n");
  CloseMainApplication();
  EXPECT_FALSE(plat::ScriptDone());
  EXPECT_FALSE(DriverLoaded);
}

// A driver that cannot be loaded: its code comes back, nothing after it is
// done, and the guard stays passed.
TEST_F(AppTest, MissingDriverReturnsItsCodeAndASecondOpenReturns30) {
  CloseGraphics();
  ASSERT_TRUE(testsupport::WriteFile(
      dir.path() + "/TKTEST.INI",
      "[paths]\nVDIDir=" + std::string(OMBRIX_BIN_DIR) + "/\n[hardware]\nvideo=NOSUCH\n"));
  const ErrorCode code = OpenMainApplication(MainRec, NoFontFile, "TKTEST");
  EXPECT_NE(code, 0);
  EXPECT_NE(code, kErrAlreadyOpen);
  EXPECT_FALSE(DriverLoaded);
  EXPECT_EQ(Dispatcher.MainClient, NoClient);
  EXPECT_TRUE(Application.AppOpen);
  EXPECT_EQ(OpenMainApplication(MainRec, NoFontFile, "TKTEST"), kErrAlreadyOpen);
}

// Each strip hands the pointer to its own scroll bar, which tells the main
// handler through notifications with its id.
TEST_F(AppTest, EachStripReachesItsOwnScrollBar) {
  ASSERT_EQ(OpenMainApplication(MainRec, WithScrollBars, "TKTEST"), 0);
  const struct {
    int client;
    int16_t id;
  } strips[] = {{2, kVScrollItemId}, {3, kHScrollItemId}};
  for (const auto& s : strips) {
    const Rect r = RectOf(s.client);
    atMain.clear();
    DispatchEvent(MouseAt((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2, MouseMoved));
    ASSERT_FALSE(atMain.empty()) << s.client;
    for (const AtMain& m : atMain) {
      EXPECT_EQ(m.e.Class, NotifyEvent);
      EXPECT_EQ(m.e.ItemId, s.id);
    }
  }
}

// The notice's button: the default button "Ja, ich werde bestellen!" at
// (4, 16) cells, 59 x 2 cells, as the same button in a dialog of the same
// size, run the same way, shows it.
TEST_F(AppTest, TheNoticeButtonShowsItsText) {
  ASSERT_EQ(OpenMainApplication(MainRec, 0, "TKTEST"), 0);
  const int cw = CharWidth, ch = CharHeight;
  previousKeyboard = plat::GetIntVec(plat::kIntKeyboard);
  plat::SetIntVec(plat::kIntKeyboard, plat::RegisterFar(KeyProbe));
  seenAtKey.clear();
  Dialog d(static_cast<int16_t>(67 * cw), static_cast<int16_t>(19 * ch), 0, StdDialogHandler);
  DlgButton* b = new DlgButton(static_cast<int16_t>(4 * cw), static_cast<int16_t>(16 * ch),
                               static_cast<int16_t>(59 * cw), static_cast<int16_t>(2 * ch),
                               kNoticeButtonId, "Ja, ich werde bestellen!");
  d.Insert(b);
  b->SetDefault();
  d.Draw();
  const int x1 = d.ClientRect.x1 + 4 * cw, y1 = d.ClientRect.y1 + 16 * ch;
  RunScript("key enter\n");
  d.Run();
  d.Done(false);
  RunScript("key enter\n");
  CloseMainApplication();
  plat::SetIntVec(plat::kIntKeyboard, previousKeyboard);
  ASSERT_EQ(seenAtKey.size(), 2u);
  for (int y = y1; y <= y1 + 2 * ch; ++y)
    for (int x = x1; x <= x1 + 59 * cw; ++x)
      ASSERT_EQ(seenAtKey[1][y * kScreenW + x], seenAtKey[0][y * kScreenW + x]) << x << ", " << y;
}

}  // namespace
