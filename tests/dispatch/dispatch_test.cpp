// The client table and DispatchEvent: routing by capture, hit test, menu key,
// command and focus; the viewport and coordinates a handler receives; the
// table's limits; client windows with and without a frame.
#include "dispatch/dispatch.h"

#include <filesystem>
#include <vector>

#include "dialogs/msgbox.h"
#include "menus/menubar.h"
#include "platform/machine/intr.h"
#include "tests/support/toolkit_fixture.h"

using namespace tktest;

namespace {

struct Received {
  int client;  // which recorder got it
  Event e;
  Rect viewport;
};
std::vector<Received> got;

template <int N>
void Rec(Event e) {
  got.push_back({N, e, GetViewport()});
}

// As at program start: no slot ever registered.
void FreshDispatcher() {
  static const DispatcherState fresh;
  Dispatcher = fresh;
}

// Slot 0 a bar over the top, slot 1 the main area, slot 2 a window at the
// right; x = 600 belongs to no client, like an uncovered frame line.
constexpr Rect kBar{0, 0, 639, 23}, kMain{0, 24, 599, 479}, kWin{601, 24, 639, 479};
enum { kBarRec = 0, kMainRec = 1, kWinRec = 2, kExtraRec = 3, kOtherRec = 4 };

class DispatchTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    FreshDispatcher();
    ClearClients();
    ResetMenuState();  // no menu loaded: no event is a menu key
    got.clear();
    ASSERT_EQ(RegisterClient(Rec<kBarRec>, KindMenu, 0, "Bar", kBar.x1, kBar.y1, kBar.x2, kBar.y2),
              0);
    Dispatcher.MenuManClient = 0;
    Dispatcher.MainClient = RegisterClient(Rec<kMainRec>, KindApplication, 0, "Main", kMain.x1,
                                           kMain.y1, kMain.x2, kMain.y2);
    ASSERT_EQ(Dispatcher.MainClient, 1);
    ASSERT_EQ(
        RegisterClient(Rec<kWinRec>, KindWindow, 0, "Win", kWin.x1, kWin.y1, kWin.x2, kWin.y2), 2);
    Dispatcher.FocusClient = Dispatcher.MainClient;
  }
};

struct RouteCase {
  const char* what;
  std::vector<Event> before;  // dispatched first, not checked
  Event e;
  int client;  // recorder expected to get e
  uint8_t cls;
  int16_t x, y;  // expected position (mouse classes only)
  Rect viewport;
  int16_t focusAfter;
};

TEST_F(DispatchTest, RoutesEachEventToOneClient) {
  const Event noEvent = KeyOf(NoEvent, 0);
  const RouteCase cases[] = {
      {"click on the bar: bar coordinates", {}, MouseAt(5, 6), kBarRec, MouseEvent, 5, 6, kBar, 0},
      {"key after a click on the bar goes to main (slot 0 is no focus)",
       {MouseAt(5, 6)},
       KeyOf(CharKey, 'a'),
       kMainRec,
       CharKey,
       0,
       0,
       kMain,
       1},
      {"edge x2, y2 of a client is inside",
       {},
       MouseAt(639, 479),
       kWinRec,
       MouseEvent,
       38,
       455,
       kWin,
       2},
      {"edge x1, y1 of a client is inside",
       {},
       MouseAt(601, 24),
       kWinRec,
       MouseEvent,
       0,
       0,
       kWin,
       2},
      {"no client there: main, screen coordinates, focus back to main",
       {MouseAt(620, 100)},
       MouseAt(600, 100),
       kMainRec,
       MouseEvent,
       600,
       100,
       kMain,
       1},
      {"command after a click on a window goes to main",
       {MouseAt(620, 100)},
       CommandOf(7),
       kMainRec,
       CommandEvent,
       0,
       0,
       kMain,
       1},
      {"key after click on window and command goes to main",
       {MouseAt(620, 100), CommandOf(7)},
       KeyOf(CharKey, 'b'),
       kMainRec,
       CharKey,
       0,
       0,
       kMain,
       1},
      {"NoEvent goes to the focus like a key",
       {MouseAt(620, 100)},
       noEvent,
       kWinRec,
       NoEvent,
       0,
       0,
       kWin,
       2},
      {"a mere movement onto a window moves the focus",
       {MouseAt(620, 100, MouseMoved)},
       KeyOf(FuncKey, KeyDown),
       kWinRec,
       FuncKey,
       0,
       0,
       kWin,
       2},
      {"an Alt letter without a loaded menu goes to the focus",
       {},
       KeyOf(AltKey, 'D'),
       kMainRec,
       AltKey,
       0,
       0,
       kMain,
       1},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.what);
    Dispatcher.FocusClient = Dispatcher.MainClient;
    for (const Event& b : c.before) DispatchEvent(b);
    got.clear();
    DispatchEvent(c.e);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].client, c.client);
    EXPECT_EQ(got[0].e.Class, c.cls);
    if (c.cls == MouseEvent) {
      EXPECT_EQ(got[0].e.X, c.x);
      EXPECT_EQ(got[0].e.Y, c.y);
    }
    if (c.cls == CommandEvent) {
      EXPECT_EQ(got[0].e.Command, 7);
    }
    EXPECT_EQ(got[0].viewport, c.viewport);
    EXPECT_EQ(Dispatcher.FocusClient, c.focusAfter);
  }
}

TEST_F(DispatchTest, CaptureTakesEverythingAndKeepsTheFocus) {
  SetCapture(0);
  DispatchEvent(MouseAt(300, 400));  // far below the bar
  DispatchEvent(MouseAt(10, 5));
  DispatchEvent(KeyOf(CharKey, 27));
  DispatchEvent(CommandOf(3));
  ASSERT_EQ(got.size(), 4u);
  for (const Received& r : got) {
    EXPECT_EQ(r.client, kBarRec);
    EXPECT_EQ(r.viewport, kBar);
  }
  EXPECT_EQ(got[0].e.Class, MouseOutside);
  EXPECT_EQ(got[0].e.X, 300);
  EXPECT_EQ(got[0].e.Y, 400);
  EXPECT_EQ(got[1].e.Class, MouseEvent);
  EXPECT_EQ(got[1].e.X, 10);
  EXPECT_EQ(got[1].e.Y, 5);
  EXPECT_EQ(got[2].e.Class, CharKey);
  EXPECT_EQ(got[3].e.Class, CommandEvent);
  EXPECT_EQ(Dispatcher.FocusClient, Dispatcher.MainClient);
  ReleaseCapture();
  EXPECT_EQ(Dispatcher.CaptureClient, NoClient);
  DispatchEvent(KeyOf(CharKey, 'x'));
  EXPECT_EQ(got.back().client, kMainRec);
}

TEST_F(DispatchTest, ALaterClientLiesAboveTheEarlierOnesAndNoMouseClientsAreSkipped) {
  // Slot 3 covers the window and part of the main area: it wins there. A
  // KindNoMouse client over the gap column is never hit.
  ASSERT_EQ(RegisterClient(Rec<kExtraRec>, KindWindow, 0, "Over", 590, 24, 639, 479), 3);
  ASSERT_EQ(RegisterClient(Rec<kExtraRec>, KindNoMouse, 0, "NoMouse", 600, 24, 600, 479), 4);
  EXPECT_EQ(FindClientAt(MouseAt(620, 100)), 3);
  EXPECT_EQ(FindClientAt(MouseAt(595, 100)), 3);
  EXPECT_EQ(FindClientAt(MouseAt(600, 100)), 3);
  EXPECT_EQ(FindClientAt(MouseAt(589, 100)), 1);
  Event key = KeyOf(CharKey, 'a');
  EXPECT_EQ(FindClientAt(key), NoClient);  // not a mouse event
}

// A framed window opened over the main area (and over the window at the
// right) gets the mouse inside its rectangle, in its own coordinates, and
// the keys after it; around it the main client and the bar are as before.
TEST_F(DispatchTest, AClientWindowOverTheMainClientGetsTheMouse) {
  const int16_t second = OpenClientWindow(Rec<kExtraRec>, 0, "Zweites", 380, 300, 620, 460);
  ASSERT_EQ(second, 3);
  const int16_t overBar = OpenClientWindow(Rec<kOtherRec>, 0, "Oben", 0, 0, 100, 100);
  ASSERT_EQ(overBar, 4);
  const Rect inside{381, 301, 619, 459};
  struct Case {
    const char* what;
    Event e;
    int client;
    int16_t x, y;
    Rect viewport;
    int16_t focusAfter;
  } cases[] = {
      {"a click inside the second window", MouseAt(450, 376), kExtraRec, 69, 75, inside, second},
      {"its top-left inner corner", MouseAt(381, 301), kExtraRec, 0, 0, inside, second},
      {"its bottom-right inner corner", MouseAt(619, 459), kExtraRec, 238, 158, inside, second},
      {"over the window at the right", MouseAt(610, 400), kExtraRec, 229, 99, inside, second},
      {"the main area beside it", MouseAt(379, 376), kMainRec, 379, 352, kMain, 1},
      {"the window at the right below it", MouseAt(620, 470), kWinRec, 19, 446, kWin, 2},
      {"the bar stays above a window over it", MouseAt(5, 6), kBarRec, 5, 6, kBar, 0},
      {"the window over the bar below the bar", MouseAt(50, 50), kOtherRec, 49, 49,
       Rect{1, 1, 99, 99}, overBar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dispatcher.FocusClient = Dispatcher.MainClient;
    got.clear();
    DispatchEvent(c.e);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].client, c.client);
    EXPECT_EQ(got[0].e.Class, MouseEvent);
    EXPECT_EQ(got[0].e.X, c.x);
    EXPECT_EQ(got[0].e.Y, c.y);
    EXPECT_EQ(got[0].viewport, c.viewport);
    EXPECT_EQ(Dispatcher.FocusClient, c.focusAfter);
  }
  // The focus follows: a key after a click in the window goes to it, a command to main.
  DispatchEvent(MouseAt(450, 376, MouseMoved));
  got.clear();
  DispatchEvent(KeyOf(CharKey, 'z'));
  DispatchEvent(CommandOf(5));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].client, kExtraRec);
  EXPECT_EQ(got[0].viewport, inside);
  EXPECT_EQ(got[1].client, kMainRec);
}

// Without a menu bar in slot 0, every slot from the first to the eighth gets
// the mouse over its own rectangle.
TEST_F(DispatchTest, EverySlotGetsTheMouseWithoutAMenuBar) {
  ClearClients();
  for (int16_t n = 0; n < kClientSlots; ++n) {
    const int16_t x1 = static_cast<int16_t>(n * 80);
    ASSERT_EQ(RegisterClient(Rec<kExtraRec>, n == 0 ? KindApplication : KindWindow, 0, "W", x1, 0,
                             static_cast<int16_t>(x1 + 79), 479),
              n);
  }
  for (int16_t n = 0; n < kClientSlots; ++n)
    EXPECT_EQ(FindClientAt(MouseAt(static_cast<int16_t>(n * 80 + 40), 200)), n);
}

TEST_F(DispatchTest, NinthClientIsRefusedAndChangesNothing) {
  for (int n = 3; n < kClientSlots; ++n) {
    EXPECT_EQ(RegisterClient(Rec<kExtraRec>, KindWindow, 0, "W", 0, 0, 9, 9), n);
  }
  const DispatcherState before = Dispatcher;
  EXPECT_EQ(RegisterClient(Rec<kExtraRec>, KindWindow, 0, "Ninth", 1, 2, 3, 4), NoClient);
  for (int n = 0; n < kClientSlots; ++n) {
    const Client &a = Dispatcher.Clients[n], &b = before.Clients[n];
    EXPECT_EQ(a.Kind, b.Kind);
    EXPECT_EQ(a.Id, b.Id);
    EXPECT_EQ(a.X1, b.X1);
    EXPECT_EQ(a.Name, b.Name.view());
  }
  EXPECT_EQ(OpenClientWindow(Rec<kExtraRec>, ClientNoFrame, "Tenth", 0, 0, 9, 9), NoClient);
}

TEST_F(DispatchTest, LookUpsFindOnlyRegisteredNumbers) {
  FreshDispatcher();  // as at program start: nothing ever registered
  const int16_t ids[] = {-1, 0, 3, 7, 8, kNeverRegistered};
  for (int16_t id : ids) {
    EXPECT_EQ(GetClientHandler(id), NILProc) << id;
    EXPECT_EQ(GetClientRect(id), (Rect{0, 0, 1, 1})) << id;
  }
  SetViewport(10, 20, 30, 40);
  SetClientClip(0);
  EXPECT_EQ(GetViewport(), (Rect{10, 20, 30, 40}));
  // Clearing frees the slots but the look-up still finds the old handler.
  ASSERT_EQ(
      RegisterClient(Rec<kMainRec>, KindApplication, 0x1234, std::string(40, 'n'), 1, 2, 3, 4), 0);
  EXPECT_EQ(Dispatcher.Clients[0].Name.size(), kClientNameMax);
  EXPECT_EQ(Dispatcher.Clients[0].Flags, 0x1234);
  // A capture held when the application closes must not outlive it: a reopened
  // application would otherwise see every event go to the old number.
  SetCapture(0);
  ClearClients();
  EXPECT_EQ(Dispatcher.Clients[0].Kind, KindFree);
  EXPECT_EQ(GetClientHandler(0), Rec<kMainRec>);
  EXPECT_EQ(GetClientRect(0), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(Dispatcher.MainClient, NoClient);
  EXPECT_EQ(Dispatcher.MenuManClient, NoClient);
  EXPECT_EQ(Dispatcher.CaptureClient, NoClient);
}

TEST_F(DispatchTest, ClipEventToClientTouchesOnlyMouseEvents) {
  Event e = MouseAt(601, 24);
  ClipEventToClient(2, e);
  EXPECT_EQ(e.Class, MouseEvent);
  EXPECT_EQ(e.X, 0);
  EXPECT_EQ(e.Y, 0);
  e = MouseAt(600, 24);
  ClipEventToClient(2, e);
  EXPECT_EQ(e.Class, MouseOutside);
  EXPECT_EQ(e.X, 600);
  Event k = KeyOf(CharKey, 'q');
  k.X = 5;
  ClipEventToClient(2, k);
  EXPECT_EQ(k.Class, CharKey);
  EXPECT_EQ(k.X, 5);
}

TEST_F(DispatchTest, KeyWithoutMainClientEndsInNILProcWithItsMessage) {
  Dispatcher.MainClient = NoClient;
  Dispatcher.FocusClient = 0;
  const std::vector<uint8_t> before = Screen();
  RunScript("snap " + SnapshotDir("app") + "nilproc.png\nkey enter\n");
  DispatchEvent(KeyOf(CharKey, 'a'));
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(plat::ScriptDone());  // the box took the Enter that confirms it
  Event next{};
  GetEvent(next);
  EXPECT_EQ(next.Class, NoEvent);
  EXPECT_EQ(Screen(), before);  // and restored the screen beneath it
}

TEST_F(DispatchTest, ClientWindowWithAndWithoutFrame) {
  FreshDispatcher();
  ClearClients();
  SetViewport(5, 5, 50, 50);
  HideMouse();
  VdiBar(0, 0, 639, 479, 12);  // viewport-relative, clipped: paint everything we can
  SetViewport(0, 0, 639, 479);
  VdiBar(0, 0, 639, 479, 12);
  ShowMouse();
  SetViewport(5, 5, 50, 50);
  const int16_t framed = OpenClientWindow(Rec<kWinRec>, 0, "Framed", 100, 100, 199, 149);
  const int16_t bare = OpenClientWindow(Rec<kWinRec>, ClientNoFrame, "Bare", 300, 100, 399, 149);
  EXPECT_EQ(framed, 0);
  EXPECT_EQ(bare, 1);
  EXPECT_EQ(GetViewport(), (Rect{5, 5, 50, 50}));
  EXPECT_EQ(GetClientRect(framed), (Rect{101, 101, 198, 148}));
  EXPECT_EQ(GetClientRect(bare), (Rect{300, 100, 399, 149}));
  EXPECT_EQ(Dispatcher.Clients[framed].Kind, KindWindow);
  EXPECT_EQ(Dispatcher.Clients[bare].Name, "Bare");
  EXPECT_EQ(Pixel(100, 100), ColorScheme[WinFrame]);
  EXPECT_EQ(Pixel(199, 149), ColorScheme[WinFrame]);
  EXPECT_EQ(Pixel(101, 101), ColorScheme[ScrnBkGnd]);
  EXPECT_EQ(Pixel(99, 100), 12);
  EXPECT_EQ(Pixel(300, 100), ColorScheme[ScrnBkGnd]);
  EXPECT_EQ(Pixel(399, 149), ColorScheme[ScrnBkGnd]);
  EXPECT_EQ(Pixel(400, 149), 12);
}

// A menu key for the tests' hook: Alt+M only.
bool AltM(const Event& e) { return e.Class == AltKey && e.Code == 'M'; }

// The hook of SetMenuManager: a menu key goes straight to the menu handler,
// whatever client has the focus, with the viewport and the focus left as
// they were; any other key goes to the focus. ClearClients keeps the hook.
TEST_F(DispatchTest, MenuKeysGoToTheMenuHandlerWhateverTheFocus) {
  RunScript("key enter\n");  // would end a NILProc box; nothing here reads it
  SetMenuManager(0, AltM, Rec<kOtherRec>);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "as set" : "after ClearClients and new clients");
    DispatchEvent(MouseAt(620, 100, MouseMoved));  // the focus on the window
    ASSERT_EQ(Dispatcher.FocusClient, 2);
    SetViewport(10, 20, 30, 40);
    got.clear();
    DispatchEvent(KeyOf(AltKey, 'M'));
    DispatchEvent(KeyOf(AltKey, 'N'));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].client, kOtherRec);
    EXPECT_EQ(got[0].viewport, (Rect{10, 20, 30, 40}));
    EXPECT_EQ(got[1].client, kWinRec);
    EXPECT_EQ(Dispatcher.FocusClient, 2);
    ClearClients();
    ASSERT_EQ(RegisterClient(Rec<kBarRec>, KindMenu, 0, "Bar", kBar.x1, kBar.y1, kBar.x2, kBar.y2),
              0);
    Dispatcher.MainClient = RegisterClient(Rec<kMainRec>, KindApplication, 0, "Main", kMain.x1,
                                           kMain.y1, kMain.x2, kMain.y2);
    ASSERT_EQ(
        RegisterClient(Rec<kWinRec>, KindWindow, 0, "Win", kWin.x1, kWin.y1, kWin.x2, kWin.y2), 2);
  }
  SetMenuManager(5, AltM, Rec<kOtherRec>);
  EXPECT_EQ(Dispatcher.MenuManClient, 5);
  EXPECT_FALSE(plat::ScriptDone());
}

// A focus number that no slot carries (here one never registered) falls back
// to the main client; no NILProc box comes up (the script's Enter stays).
TEST_F(DispatchTest, AFocusOnNoSlotFallsBackToTheMainClient) {
  Dispatcher.FocusClient = 6;
  RunScript("key enter\n");
  DispatchEvent(KeyOf(CharKey, 'a'));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].client, kMainRec);
  EXPECT_EQ(got[0].viewport, kMain);
  EXPECT_FALSE(plat::ScriptDone());
}

// NILProc's box is the message box at (40, 40) with its text, blank
// included; a slot registered without a handler falls back to it too.
TEST_F(DispatchTest, NILProcShowsItsMessageBoxAlsoForASlotWithoutHandler) {
  previousKeyboard = plat::GetIntVec(plat::kIntKeyboard);
  plat::SetIntVec(plat::kIntKeyboard, plat::RegisterFar(KeyProbe));
  seenAtKey.clear();
  ASSERT_EQ(RegisterClient(nullptr, KindWindow, 0, "Ohne", 300, 300, 320, 320), 3);
  RunScript("key enter\nkey enter\n");
  MessageBox(40, 40, "NILProc schluckt das Event! ");
  DispatchEvent(MouseAt(310, 310));
  plat::SetIntVec(plat::kIntKeyboard, previousKeyboard);
  EXPECT_TRUE(plat::ScriptDone());
  EXPECT_TRUE(got.empty());
  ASSERT_EQ(seenAtKey.size(), 2u);
  EXPECT_TRUE(seenAtKey[1] == seenAtKey[0]) << "not the same box";
}

// The frame of a client window is drawn in copy mode whatever mode was set,
// and the mode is given back.
TEST_F(DispatchTest, ClientWindowFrameInCopyModeAndTheModeKept) {
  HideMouse();
  SetViewport(0, 0, 639, 479);
  VdiBar(0, 0, 639, 479, 12);
  ShowMouse();
  VdiSetMode(1);  // exclusive or
  const int16_t n = OpenClientWindow(Rec<kExtraRec>, 0, "Framed", 100, 100, 199, 149);
  EXPECT_EQ(VdiGetMode(), 1);
  VdiSetMode(0);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(Pixel(100, 100), ColorScheme[WinFrame]);
  EXPECT_EQ(Pixel(150, 149), ColorScheme[WinFrame]);
}

}  // namespace
