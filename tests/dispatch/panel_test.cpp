// The panel: items on a client without a modal loop, fed by DispatchEvent.
// A list box on the main client and one on a client window: keys and clicks
// in client coordinates, the first drawing and a Reload from a foreign
// viewport in the client's area, the press held through the capture (arrow
// repeat on timer 1, release outside), Tab between items, the handler's
// notifications, and the rules of attaching.
#include "dispatch/panel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/controls.h"
#include "dialogs/listbox.h"
#include "dispatch/dispatch.h"
#include "gfx/draw.h"
#include "input/timer.h"
#include "menus/menubar.h"
#include "tests/support/toolkit_fixture.h"

using namespace tktest;

namespace {

// Right of x = 599 lies no client, like an uncovered strip of the screen.
constexpr Rect kMain{0, 24, 599, 479}, kWin{300, 100, 580, 400};
constexpr int16_t kListId = 7, kButtonId = 8;

std::vector<Event> seen;  // every event the panel's handler got
void Handler(Event e) {
  if (e.Class != NoEvent && e.Class != TimerEvent) seen.push_back(e);
}
std::vector<uint16_t> Codes(int16_t id) {
  std::vector<uint16_t> codes;
  for (const Event& e : seen)
    if (e.Class == NotifyEvent && e.ItemId == id) codes.push_back(e.NotifyCode);
  return codes;
}

int entries = 20;
int nextEntry = 0;
void NextEntry(BoundedString<kListEntryMax>& text, bool& done) {
  done = nextEntry >= entries;
  if (!done) text = "Eintrag " + std::to_string(nextEntry++);
}
void FirstEntry(BoundedString<kListEntryMax>& text, bool& done) {
  nextEntry = 0;
  NextEntry(text, done);
}

class PanelTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    static const DispatcherState fresh;
    Dispatcher = fresh;
    ClearClients();
    ResetMenuState();
    seen.clear();
    entries = 20;
    ASSERT_EQ(RegisterClient(Handler, KindMenu, 0, "Bar", 0, 0, 639, 23), 0);
    SetMainClient(RegisterClient(Handler, KindApplication, 0, "Main", kMain.x1, kMain.y1, kMain.x2,
                                 kMain.y2));
    SetFocusClient(GetMainClient());
    ASSERT_GE(CreateTimer(1, Periodic, 50), 0);
  }
  // A panel with a list box of 8 rows at (8, 8) of the client.
  DlgListBox* AddList(Panel& p) {
    auto* lb = new DlgListBox(8, 8, 12, 8, kListId, FirstEntry, NextEntry);
    p.Insert(lb);
    return lb;
  }
  // Screen point of row k's middle, for a list at (8, 8) on a client at origin.
  static std::pair<int16_t, int16_t> RowPoint(const Rect& client, int k) {
    return {int16_t(client.x1 + 8 + 3 * CharWidth),
            int16_t(client.y1 + 8 + CharHeight * k + CharHeight / 2)};
  }
  static void Mouse(int16_t x, int16_t y, uint8_t code) { DispatchEvent(MouseAt(x, y, code)); }
  static void Key(uint8_t cls, uint8_t code) { DispatchEvent(KeyOf(cls, code)); }
};

// The first drawing lands in the client's area whatever the viewport was,
// and so does a Reload from a handler that drew elsewhere.
TEST_F(PanelTest, DrawsInItsClientsAreaWhateverTheViewport) {
  Panel p(GetMainClient(), Handler);
  DlgListBox* lb = AddList(p);
  SetViewport(0, 0, 639, 479);  // the whole screen, as after a dialog
  p.Draw();
  // The frame's top-left corner is at the client's (8, 8), nothing at the screen's.
  EXPECT_EQ(Pixel(kMain.x1 + 8, kMain.y1 + 8), ColorScheme[DlgItemColor]);
  EXPECT_EQ(Pixel(8, 8), ColorScheme[ScrnBkGnd]) << "nothing at the screen's (8, 8)";
  const std::vector<uint8_t> drawn = Screen();
  SetViewport(100, 10, 200, 60);
  lb->Reload();
  EXPECT_EQ(Screen(), drawn) << "the same 20 entries drawn again in the same place";
  EXPECT_EQ(GetViewport(), (Rect{100, 10, 200, 60})) << "the caller's viewport comes back";
  p.Done(false);
}

// Keys go to the focus item, the handler then gets every event; a click
// arrives in client coordinates and chooses the row under it.
TEST_F(PanelTest, KeysAndClicksReachTheListThroughTheDispatcher) {
  Panel p(GetMainClient(), Handler);
  DlgListBox* lb = AddList(p);
  p.Draw();
  EXPECT_TRUE(lb->Flags & DlgItem::Focused) << "the first item took the focus";
  Key(FuncKey, KeyDown);
  Key(FuncKey, KeyDown);
  EXPECT_EQ(lb->SelectedIndex(), 2);
  Key(CtrlKey, 'm');
  EXPECT_EQ(lb->GetSelection().view(), "Eintrag 2");
  EXPECT_EQ(Codes(kListId), (std::vector<uint16_t>{NotifyFocusGained, NotifyListMoved,
                                                   NotifyListMoved, NotifyListChosen}));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().Class, CtrlKey) << "Enter stays a key for the handler";
  const auto [x, y] = RowPoint(kMain, 5);
  Mouse(x, y, LeftDown);
  EXPECT_EQ(Dispatcher.CaptureClient, GetMainClient()) << "the press holds the capture";
  Mouse(x, y, LeftUp);
  EXPECT_EQ(Dispatcher.CaptureClient, NoClient);
  EXPECT_EQ(lb->SelectedIndex(), 5);
  EXPECT_EQ(lb->GetSelection().view(), "Eintrag 5");
  p.Done(false);
  EXPECT_EQ(PanelOf(GetMainClient()), nullptr) << "Done detaches";
}

// A panel with a help topic hands F1 to the dialogs' help entry with that
// topic, as a running dialog does; without one F1 goes to the focus item
// and on to the handler.
std::vector<std::string> helpAsked;
void RecordHelp(std::string_view topic) { helpAsked.emplace_back(topic); }

TEST_F(PanelTest, F1ShowsThePanelsHelpTopic) {
  const HelpEntryProc before = DialogHelpEntry;
  SetDialogHelpEntry(RecordHelp);
  helpAsked.clear();
  Panel p(GetMainClient(), Handler);
  AddList(p);
  p.Draw();
  Key(FuncKey, KeyF1);
  EXPECT_TRUE(helpAsked.empty()) << "no topic: no help";
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().Class, FuncKey) << "F1 is the handler's key";
  p.SetHelpTopic(u8"Liste der Einträge");
  Key(FuncKey, KeyF1);
  EXPECT_EQ(helpAsked, (std::vector<std::string>{"Liste der Eintr\204ge"}));
  p.Done(false);
  SetDialogHelpEntry(before);
}

// On a client window: positions relative to the window, keys once the
// pointer went there; the main client's events do not reach this panel.
TEST_F(PanelTest, OnAClientWindowTheCoordinatesAreTheWindows) {
  const int16_t win = OpenClientWindow(Handler, ClientNoFrame, "Liste", kWin);
  ASSERT_GT(win, 1);
  Panel p(win, Handler);
  DlgListBox* lb = AddList(p);
  p.Draw();
  EXPECT_EQ(Pixel(kWin.x1 + 8, kWin.y1 + 8), ColorScheme[DlgItemColor]);
  Key(FuncKey, KeyDown);
  EXPECT_EQ(lb->SelectedIndex(), 0) << "the focus is still the main client's";
  const auto [x, y] = RowPoint(kWin, 3);
  Mouse(x, y, LeftDown);
  Mouse(x, y, LeftUp);
  EXPECT_EQ(lb->SelectedIndex(), 3);
  Key(FuncKey, KeyDown);
  EXPECT_EQ(lb->SelectedIndex(), 4) << "keys follow the pointer to the window";
  p.Done(false);
}

// The down arrow held: one entry per tick of timer 1, as in a dialog; the
// release outside the client ends the press and gives the capture back.
TEST_F(PanelTest, HeldArrowRepeatsAndAReleaseOutsideEndsThePress) {
  const int16_t win = OpenClientWindow(Handler, ClientNoFrame, "Liste", kWin);
  Panel p(win, Handler);
  DlgListBox* lb = AddList(p);
  p.Draw();
  const DlgItem* down = lb->FirstChild->Next;
  const int16_t ax = int16_t(kWin.x1 + (down->Bounds.x1 + down->Bounds.x2) / 2);
  const int16_t ay = int16_t(kWin.y1 + (down->Bounds.y1 + down->Bounds.y2) / 2);
  Mouse(ax, ay, LeftDown);
  EXPECT_TRUE(down->Flags & DlgItem::Pressed);
  Event tick{};
  tick.Class = TimerEvent;
  tick.TimerId = 1;
  for (int i = 0; i < 3; i++) DispatchEvent(tick);
  EXPECT_EQ(lb->SelectedIndex(), 3);
  Mouse(20, 300, MouseMoved);  // outside the window: MouseOutside through the capture
  EXPECT_FALSE(down->Flags & DlgItem::Pressed);
  Mouse(20, 300, LeftUp);
  EXPECT_EQ(Dispatcher.CaptureClient, NoClient);
  EXPECT_EQ(lb->SelectedIndex(), 3) << "a release outside the arrow presses nothing";
  DispatchEvent(tick);
  EXPECT_EQ(lb->SelectedIndex(), 3) << "no repeat after the release";
  p.Done(false);
}

// Tab moves the focus between the panel's items; a button's press reaches
// the handler with the panel as DialogRef.
TEST_F(PanelTest, TabMovesTheFocusAndItemsNotifyTheHandler) {
  Panel p(GetMainClient(), Handler);
  DlgListBox* lb = AddList(p);
  auto* button = new DlgButton(300, 8, 80, 30, kButtonId, "Ok");
  p.Insert(button);
  p.Draw();
  Key(CtrlKey, 'i');
  EXPECT_FALSE(lb->Flags & DlgItem::Focused);
  EXPECT_TRUE(button->Flags & DlgItem::Focused);
  Key(CharKey, ' ');
  EXPECT_EQ(Codes(kButtonId), (std::vector<uint16_t>{NotifyFocusGained, NotifyPressed}));
  for (const Event& e : seen) {
    if (e.Class == NotifyEvent && e.ItemId == kButtonId) {
      EXPECT_EQ(e.DialogRef, &p);
    }
  }
  Key(CtrlKey, 'i');
  EXPECT_TRUE(lb->Flags & DlgItem::Focused);
  p.Done(false);
}

// A mouse event on no client reaches the main client in screen coordinates:
// its panel takes it for outside, so no item whose client coordinates happen
// to match is pressed.
TEST_F(PanelTest, AnEventOnNoClientPressesNoItemOfTheMainPanel) {
  Panel p(GetMainClient(), Handler);
  auto* button = new DlgButton(560, 150, 100, 100, kButtonId, "Ok");  // reaches past x = 599
  p.Insert(button);
  p.Draw();
  Mouse(620, 200, LeftDown);
  EXPECT_FALSE(button->Flags & DlgItem::Pressed);
  EXPECT_EQ(Dispatcher.CaptureClient, NoClient);
  Mouse(620, 200, LeftUp);
  EXPECT_TRUE(Codes(kButtonId).empty() ||
              Codes(kButtonId) == std::vector<uint16_t>{NotifyFocusGained});
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().Class, MouseOutside) << "the handler hears of it in screen coordinates";
  EXPECT_EQ(seen.back().X, 620);
  p.Done(false);
}

// A panel needs a registered client without one; a broken rule ends the
// program with run-time error 201 and says which.
TEST_F(PanelTest, AttachingToAnUnknownOrATakenClientIsRunTimeError201) {
  const auto unknown = [] { Panel p(6, Handler); };
  const auto twice = [] {
    Panel a(GetMainClient(), Handler);
    Panel b(GetMainClient(), Handler);
  };
  for (const auto& body : {std::function<void()>(unknown), std::function<void()>(twice)}) {
    const testsupport::ChildResult r = testsupport::RunChild(body, {.withStderr = true});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 201) << r.out;
    EXPECT_NE(r.out.find("Panel:"), std::string::npos) << r.out;
  }
}

}  // namespace
