// The menu manager: opening and closing pull-downs by mouse and keys, the
// highlight's walk, choosing entries (the command reaches the main client
// after the menu is gone), help from the bar and from a pull-down, NoHelp.
#include "menus/menuman.h"

#include <filesystem>
#include <string>
#include <vector>

#include "dispatch/dispatch.h"
#include "menus/menubar.h"
#include "tests/menus/menu_file.h"
#include "tests/support/toolkit_fixture.h"

using namespace tktest;

namespace {

// One call of the main client's handler, with the menu and screen state at that moment. Tests need
// it because DispatchEvent has finished by the time they look, and the state may have changed
// since.
struct AtMain {
  Event e;
  bool menuClosed;       // no title open when the main handler ran
  bool captureReleased;  // and no capture held
  std::vector<uint8_t> screen;
};
// Shared by all tests of the fixture: SetUp empties it last, and a test that loops over cases
// empties it itself where it counts events per case.
std::vector<AtMain> atMain;

// Runs inside DispatchEvent, so the flags and the screen copy show whether the menu was already
// gone when the event arrived.
void MainRec(Event e) {
  atMain.push_back({e, Menu.OpenTitleIndex == 0, Dispatcher.CaptureClient == NoClient, Screen()});
}

// Enter has the class CtrlKey but Esc has CharKey; the F1 test relies on this when it looks for an
// unused Enter by class.
const Event kEnter = KeyOf(CtrlKey, 109), kEsc = KeyOf(CharKey, 27), kUp = KeyOf(FuncKey, KeyUp),
            kDown = KeyOf(FuncKey, KeyDown), kLeft = KeyOf(FuncKey, KeyLeft),
            kRight = KeyOf(FuncKey, KeyRight), kF1 = KeyOf(FuncKey, KeyF1);
// Adds the movement bit to a copy and keeps the button bits, so a press stays a press.
Event Moved(Event e) {
  e.Code |= MouseMoved;
  return e;
}
Event Alt(char c) { return KeyOf(AltKey, static_cast<uint8_t>(c)); }
Event Char(char c) { return KeyOf(CharKey, static_cast<uint8_t>(c)); }

class MenuManTest : public ToolkitTest {
 protected:
  // SetUp passes the result to both Menu.AppFlags and RegisterClient. GoogleTest calls SetUp after
  // construction, so an override in a derived fixture takes effect.
  virtual uint16_t Flags() { return 0; }
  // The order matters: the resource file must exist before OpenMenuManager loads it, and the menu
  // manager must register before the main client, because tests rely on the numbers 0 and 1.
  void SetUp() override {
    ToolkitTest::SetUp();
    ASSERT_TRUE(testsupport::WriteFile(dir.path() + "/TKTEST.rsc", menutest::TestMenu()));
    // The dispatcher is a global that outlives a test, so each test starts by copying an untouched
    // state over it.
    static const DispatcherState fresh;
    Dispatcher = fresh;
    ClearClients();
    ResetMenuState();
    Menu.AppFlags = Flags();
    ASSERT_TRUE(OpenMenuManager("TKTEST"));
    ASSERT_EQ(Dispatcher.MenuManClient, 0);
    Dispatcher.MainClient = RegisterClient(MainRec, KindApplication, Flags(), "TKTEST", 0,
                                           static_cast<int16_t>(CharHeight + 8), 639, 479);
    ASSERT_EQ(Dispatcher.MainClient, 1);
    Dispatcher.FocusClient = Dispatcher.MainClient;
    DrawMenuBar(Menu.MenuRoot);
    atMain.clear();
  }
  // Capture and pull-down go first, while the toolkit of the base fixture is still up. Title
  // numbers start at 1, so 0 means there is nothing to close.
  void TearDown() override {
    ReleaseCapture();
    if (Menu.OpenTitleIndex != 0) CloseTitle(Menu.OpenTitleIndex);
    ToolkitTest::TearDown();
  }
  // A point inside title k on the bar and inside entry i of title k's pull-down.
  static Event OnTitle(int16_t k) {
    // Start counts character columns, so one column further in, times CharWidth, gives a pixel
    // inside the title. With Start 2 and CharWidth 8, x is 24.
    const TitleSpan s = TitleColumns(Menu.MenuRoot, k);
    return MouseAt((s.Start + 1) * CharWidth, 4 + CharHeight / 2);
  }
  static Event OnEntry(int16_t k, int16_t i) {
    const PullDownGeometry g = PullDownOf(Menu.MenuRoot, k);
    // Entries count from 1, one character row each. With CharHeight 16, entry 1 gives y = 16 + 13
    // + 8 = 37 and entry 5 gives 101, each in the middle of its row.
    return MouseAt((g.Left + 2) * CharWidth, CharHeight * i + 13 + CharHeight / 2);
  }
  // Hands the events straight to the dispatcher, one after the other; each is fully handled before
  // the next is sent.
  static void Send(const std::vector<Event>& events) {
    for (const Event& e : events) DispatchEvent(e);
  }
  bool Captured() const { return Dispatcher.CaptureClient == Dispatcher.MenuManClient; }
};

// A step that lands on a separator moves on by one entry, but only once. Down from 2 passes 3 and
// rests on separator 4; Up from 5 passes 4 and rests on 3. The disabled entry 2 is a normal stop.
TEST_F(MenuManTest, UpAndDownWrapAndSkipOneSeparator) {
  DispatchEvent(Alt('D'));
  ASSERT_EQ(Menu.OpenTitleIndex, 1);
  ASSERT_TRUE(Captured());
  ASSERT_EQ(Menu.HighlightedEntry, 1);
  struct Step {
    Event key;
    int16_t highlighted;
  };
  // Datei: 1 Neu, 2 Laden (disabled), 3 and 4 separators, 5 Ende.
  const Step steps[] = {{kDown, 2}, {kDown, 4}, {kDown, 5}, {kDown, 1}, {kUp, 5},
                        {kUp, 3},   {kUp, 2},   {kUp, 1},   {kUp, 5}};
  for (const Step& s : steps) {
    DispatchEvent(s.key);
    EXPECT_EQ(Menu.HighlightedEntry, s.highlighted) << "after key " << int(s.key.Code);
    // The highlight is held twice, as a number and as a record pointer, and both must move
    // together.
    EXPECT_EQ(Menu.CurrentEntry, EntryRecord(Menu.OpenTitleRecord, s.highlighted));
  }
  EXPECT_TRUE(atMain.empty());
}

// One row of the table: events sent to a closed menu, then the state expected after the last of
// them.
struct ChooseCase {
  const char* what;
  std::vector<Event> events;
  int command;  // reaching the main client, -1 none
  int16_t openAfter;
  bool capturedAfter;
  int16_t highlightedAfter;
};

TEST_F(MenuManTest, ChoosingAndLeavingTable) {
  // Opening a title highlights its entry 1, so rows that leave a pull-down open without moving in
  // it expect 1. Rows that end closed expect 0.
  const ChooseCase cases[] = {
      {"Enter on entry 1", {Alt('D'), kEnter}, 101, 0, false, 0},
      {"entry hot key, lower case", {Alt('D'), Char('e')}, 103, 0, false, 0},
      {"hot key of a disabled entry highlights only", {Alt('D'), Char('l')}, -1, 1, true, 2},
      {"click on a disabled entry, then Enter", {Alt('D'), OnEntry(1, 2), kEnter}, -1, 1, true, 2},
      {"click on a separator changes nothing", {Alt('D'), OnEntry(1, 3)}, -1, 1, true, 1},
      {"click on an entry", {OnTitle(1), OnEntry(1, 5)}, 103, 0, false, 0},
      {"Enter on the second of two separators", {Alt('D'), kDown, kDown, kEnter}, -1, 1, true, 4},
      {"Esc closes", {Alt('D'), kEsc}, -1, 0, false, 0},
      {"right button closes", {Alt('D'), MouseAt(300, 300, RightDown)}, -1, 0, false, 0},
      {"Alt letter of another title switches", {Alt('D'), Alt('B')}, -1, 2, true, 1},
      {"Alt letter of no title is ignored while open", {Alt('D'), Alt('Z')}, -1, 1, true, 1},
      {"Right from the last title opens the first", {Alt('A'), kRight}, -1, 1, true, 1},
      {"Left from the first title opens the last", {Alt('D'), kLeft}, -1, 3, true, 1},
      {"Right from the first opens the second", {Alt('D'), kRight}, -1, 2, true, 1},
      {"click on a title opens it with the capture", {OnTitle(2)}, -1, 2, true, 1},
      {"click on another title switches", {OnTitle(2), OnTitle(3)}, -1, 3, true, 1},
      {"click on the open title keeps it open", {OnTitle(2), OnTitle(2)}, -1, 2, true, 1},
      {"a press with the movement bit is a click", {Moved(OnTitle(1))}, -1, 1, true, 1},
      {"a mere movement over the bar does nothing", {MouseAt(20, 8, MouseMoved)}, -1, 0, false, 0},
  };
  for (const ChooseCase& c : cases) {
    SCOPED_TRACE(c.what);
    atMain.clear();
    Send(c.events);
    // Only command events count here; a row does not fail because some other event reached the
    // main client.
    int command = -1;
    for (const AtMain& m : atMain) {
      if (m.e.Class == CommandEvent) {
        command = m.e.Command;
        EXPECT_TRUE(m.menuClosed);
        EXPECT_TRUE(m.captureReleased);
      }
    }
    EXPECT_EQ(command, c.command);
    EXPECT_EQ(Menu.OpenTitleIndex, c.openAfter);
    EXPECT_EQ(Captured(), c.capturedAfter);
    EXPECT_EQ(Menu.HighlightedEntry, c.highlightedAfter);
    // The next row must start with the menu closed and no capture, as SetUp left it.
    ReleaseCapture();
    if (Menu.OpenTitleIndex != 0) CloseTitle(Menu.OpenTitleIndex);
  }
}

TEST_F(MenuManTest, CommandArrivesWithTheBackgroundRestored) {
  const std::vector<uint8_t> before = Screen();
  DispatchEvent(Alt('D'));
  ASSERT_TRUE(Snap(SnapshotDir("app") + "menuman_pulldown.png"));
  // Proves that the pull-down changed pixels; without this the comparison with the restored screen
  // would show nothing.
  EXPECT_NE(Screen(), before);
  DispatchEvent(kEnter);
  ASSERT_EQ(atMain.size(), 1u);
  EXPECT_EQ(atMain[0].e.Class, CommandEvent);
  EXPECT_EQ(atMain[0].e.Command, 101);
  EXPECT_EQ(atMain[0].screen, before);
  EXPECT_EQ(Dispatcher.FocusClient, Dispatcher.MainClient);
}

TEST_F(MenuManTest, ClickBelowThePullDownClosesItAndReachesTheMainClient) {
  const std::vector<uint8_t> before = Screen();
  DispatchEvent(Alt('D'));
  const Rect frame = PullDownOf(Menu.MenuRoot, 1).Frame;
  DispatchEvent(MouseAt(frame.x1 + 5, frame.y2 + 40));
  ASSERT_EQ(atMain.size(), 1u);
  EXPECT_EQ(atMain[0].e.Class, MouseEvent);
  EXPECT_EQ(atMain[0].e.Code, LeftDown);
  EXPECT_EQ(atMain[0].e.X, frame.x1 + 5);  // relative to the main client at x 0
  // The main client starts at y = CharHeight + 8, which is taken off the screen position. With
  // CharHeight 16 and y2 = 100, the click at 140 arrives as 116.
  EXPECT_EQ(atMain[0].e.Y, frame.y2 + 40 - (CharHeight + 8));
  EXPECT_TRUE(atMain[0].menuClosed);
  EXPECT_EQ(atMain[0].screen, before);
  EXPECT_FALSE(Captured());
}

TEST_F(MenuManTest, ClickOnTheBarBesideTheTitlesTakesNoCapture) {
  DispatchEvent(MouseAt(400, 8));
  EXPECT_EQ(Menu.OpenTitleIndex, 0);
  EXPECT_FALSE(Captured());
  EXPECT_TRUE(atMain.empty());  // the menu manager had it
  // The click gives the focus to the menu manager, client 0, yet the plain character sent next
  // still reaches the main client.
  EXPECT_EQ(Dispatcher.FocusClient, 0);
  DispatchEvent(Char('x'));
  ASSERT_EQ(atMain.size(), 1u);
  EXPECT_EQ(atMain[0].e.Class, CharKey);
}

// With the menu closed the unmatched letter is passed on; with a pull-down open the same key is
// swallowed, as the table above shows.
TEST_F(MenuManTest, AltLetterOfNoTitleReachesTheMainClient) {
  DispatchEvent(Alt('Z'));
  ASSERT_EQ(atMain.size(), 1u);
  EXPECT_EQ(atMain[0].e.Class, AltKey);
  EXPECT_EQ(atMain[0].e.Code, 'Z');
  EXPECT_EQ(Menu.OpenTitleIndex, 0);
}

// F1 in a pull-down shows the label of the first entry in menu order with the
// current entry's command: "Neu" for "Hilfe zu Neu" (both 101). The help
// window takes the scripted Enter only when it finds the topic.
TEST_F(MenuManTest, F1InAPullDownShowsTheFirstLabelOfTheCommand) {
  struct Case {
    const char* topics;
    bool shown;
  };
  const Case cases[] = {{"[Neu]\nEin neues Dokument.\n", true},
                        {"[Hilfe zu Neu]\nFalsch.\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topics);
    ASSERT_TRUE(testsupport::WriteFile(dir.path() + "/ONLINE.HLP", c.topics));
    Send({Alt('B'), kDown});
    // Entry 2 is "Hilfe zu Neu" itself, so a lookup by its own label would find the second topic
    // and fail that case.
    ASSERT_EQ(Menu.HighlightedEntry, 2);
    RunScript("key enter\n");
    DispatchEvent(kF1);
    EXPECT_EQ(plat::ScriptDone(), c.shown);
    EXPECT_EQ(Menu.OpenTitleIndex, 2);  // the pull-down stays open
    EXPECT_TRUE(atMain.empty());
    Event left{};
    // An Enter the help window did not take is still waiting. Reading it here proves that and
    // keeps it out of the next case; the limit of 20 ends the loop when no key comes.
    for (int i = 0; i < 20 && left.Class != CtrlKey; ++i) GetEvent(left);
    EXPECT_EQ(left.Class == CtrlKey, !c.shown);
    ReleaseCapture();
    CloseTitle(Menu.OpenTitleIndex);
  }
}

TEST_F(MenuManTest, F1OnTheBarOpensTheKeywordDialog) {
  ASSERT_TRUE(testsupport::WriteFile(dir.path() + "/TKTEST.HLP", "[Eins]\nx\n[Zwei]\ny\n"));
  // The help title is numbered after the three titles of the file, and F1 maps to it as a hot key
  // would.
  const int16_t help = Menu.HelpTitleIndex;
  EXPECT_EQ(help, 4);
  EXPECT_EQ(MenuKeyTitle(Menu.MenuRoot, kF1), help);
  const std::vector<uint8_t> before = Screen();
  // The script has to be ready before F1 is sent, since the dialog opens, takes its Enter and
  // closes within that one DispatchEvent.
  RunScript("snap " + SnapshotDir("app") + "menuman_keywords.png\nkey enter\n");
  DispatchEvent(kF1);
  EXPECT_TRUE(plat::ScriptDone());
  EXPECT_TRUE(atMain.empty());
  EXPECT_EQ(Menu.OpenTitleIndex, 0);
  EXPECT_FALSE(Captured());
  EXPECT_EQ(Screen(), before);
  // The help title by mouse: the same dialog, no capture left behind.
  RunScript("key enter\n");
  DispatchEvent(OnTitle(help));
  EXPECT_TRUE(plat::ScriptDone());
  EXPECT_EQ(Menu.OpenTitleIndex, 0);
  EXPECT_FALSE(Captured());
}

// Runs the same SetUp with the no-help flag.
class MenuManNoHelpTest : public MenuManTest {
  uint16_t Flags() override { return kMenuNoHelpFlag; }
};

TEST_F(MenuManNoHelpTest, NoHelpTitleAndF1GoesToTheMainClient) {
  EXPECT_EQ(MenuKeyTitle(Menu.MenuRoot, kF1), -1);
  // Where the help title would stand, the bar shows only its background.
  const int16_t cols = MenuColumns();
  // Checks the columns from cols - 10 to cols - 2. With 80 columns and CharWidth 8, that is x from
  // 560 to 631.
  for (int x = (cols - 10) * CharWidth; x < (cols - 1) * CharWidth; ++x) {
    for (int y = 4; y < CharHeight + 4; ++y) ASSERT_EQ(Pixel(x, y), ColorScheme[MenueBkGnd]);
  }
  DispatchEvent(kF1);
  ASSERT_EQ(atMain.size(), 1u);
  EXPECT_EQ(atMain[0].e.Class, FuncKey);
  EXPECT_EQ(Menu.OpenTitleIndex, 0);
  // Inside a pull-down F1 still asks the online help (nothing without the file).
  Send({Alt('D'), kF1});
  EXPECT_EQ(Menu.OpenTitleIndex, 1);
  // Still 1 from the F1 before: the second F1 stayed with the open pull-down.
  EXPECT_EQ(atMain.size(), 1u);
}

}  // namespace

namespace {

// The first entry of the command gets or loses its mark; separators (command
// 0 in the file) are no entries of a command.
TEST_F(MenuManTest, SetMenuEntryCheckedMarksTheFirstEntryOfTheCommand) {
  // Command 101 belongs to entry 1 of the first title and entry 2 of the second, while 301 is
  // entry 1 of the third and comes already marked from the file.
  MenuRecord* file = TitleRecord(Menu.MenuRoot, 1);
  MenuRecord* edit = TitleRecord(Menu.MenuRoot, 2);
  MenuRecord* view = TitleRecord(Menu.MenuRoot, 3);
  EXPECT_TRUE(SetMenuEntryChecked(101, true));
  EXPECT_TRUE(EntryRecord(file, 1)->IsChecked());
  EXPECT_FALSE(EntryRecord(edit, 2)->IsChecked()) << "only the first entry of 101";
  EXPECT_TRUE(EntryRecord(view, 1)->IsChecked());
  EXPECT_TRUE(SetMenuEntryChecked(301, false));
  EXPECT_FALSE(EntryRecord(view, 1)->IsChecked());
  // Taking the mark away must leave the entry's other flag bits alone.
  EXPECT_FALSE(EntryRecord(view, 1)->IsSeparator());
  EXPECT_FALSE(SetMenuEntryChecked(999, true));
  // Separators carry command 0, so a plain search would find entry 3 of the first title; the call
  // must report failure instead.
  EXPECT_FALSE(SetMenuEntryChecked(0, true));
  EXPECT_FALSE(EntryRecord(file, 3)->IsChecked()) << "a separator stays as it is";
}

}  // namespace
