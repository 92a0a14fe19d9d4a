// The dialog: centring, the modal loop driven by scripted input, and the
// notification sequences its handler sees (as tables of item id and code),
// Tab with its wraps, F1 routing, nesting, and Done restoring the screen.
#include <string>

#include "dialogs/editline.h"
#include "dialogs/msgbox.h"
#include "tests/dialogs/dialog_fixture.h"

using namespace dlgtest;

namespace {

// Adds nothing to DialogTest but a suite name. The tests share one order of calls: insert the
// items, Draw, queue the input with RunScript, then Run, and compare Rec.notes as a whole table,
// so an extra or swapped notification fails as surely as a lost one. Done comes last, after the
// checks that read the dialog or its items.
class DialogRunTest : public DialogTest {};

// Rec.extra is a plain function pointer, so its lambda can't capture the local dialog and reads it
// from here. Nothing resets the pointer between tests, so set it before installing a reaction that
// uses it.
Dialog* Current = nullptr;  // the dialog under test, for handlers' extra reactions

// Button that records its look at each Draw: true for the pressed look.
struct LookButton : DlgButton {
  std::vector<bool> looks;
  using DlgButton::DlgButton;
  void Draw() override {
    // The base class has to paint first, because the look is read back from the screen and not
    // from the Pressed flag.
    DlgButton::Draw();
    // The light edge at (x1 + 1, y1 + 2) is raised only; pressed it is face.
    const Rect vp = GetViewport();
    // Bounds are relative to the viewport, so its corner is added to get the screen position that
    // Pixel expects.
    looks.push_back(Pixel(vp.x1 + Bounds.x1 + 1, vp.y1 + Bounds.y1 + 2) !=
                    ColorScheme[DlgItemBkGnd]);
  }
};

// The expected corner is 319 - w / 2 and 239 - h / 2 - ch - 8 with integer halves, so 301 by 201
// lands on the same spot as 300 by 200. The height used for centring is the one passed in; the ch
// + 2 that a caption adds to Height doesn't shift the frame.
TEST_F(DialogRunTest, InitCentresTheFrame) {
  const int ch = CharHeight;
  struct Case {
    int16_t w, h;
    uint16_t options;
    int16_t x, y, height;
  };
  // With a height of 460 the centring formula gives 239 - 230 - ch - 8 = 1 - ch. The captioned
  // dialog is pushed down to ch + 2 instead, while the one without a caption keeps the computed
  // value, even where it is negative.
  const Case cases[] = {
      {300, 200, 0, 319 - 150, static_cast<int16_t>(239 - 100 - ch - 8), 200},
      {301, 201, Dialog::HasCaption, 319 - 150, static_cast<int16_t>(239 - 100 - ch - 8),
       static_cast<int16_t>(201 + ch + 2)},
      // Tall with a caption: the caption bar may not start above the desktop.
      {200, 460, Dialog::HasCaption, 319 - 100, static_cast<int16_t>(ch + 2),
       static_cast<int16_t>(460 + ch + 2)},
      {200, 460, 0, 319 - 100, static_cast<int16_t>(239 - 230 - ch - 8), 460},
  };
  for (const Case& c : cases) {
    Dialog d(c.w, c.h, c.options, RecordingHandler);
    EXPECT_EQ(d.X, c.x);
    EXPECT_EQ(d.Y, c.y);
    EXPECT_EQ(d.Width, c.w);
    EXPECT_EQ(d.Height, c.height);
    // Before Draw the inner area spans the full Width and Height. For the first case X is 169, so
    // it runs from x 170 to 470.
    EXPECT_EQ(d.ClientRect,
              (Rect{static_cast<int16_t>(d.X + 1), static_cast<int16_t>(d.Y + ch + 10),
                    static_cast<int16_t>(d.X + 1 + d.Width),
                    static_cast<int16_t>(d.Y + ch + 10 + d.Height)}));
    EXPECT_EQ(d.Background, ColorScheme[DlgBkGnd]);
    EXPECT_EQ(d.StopCheck, &NeverStop);
    d.MoveTo(d.X, 0);  // not drawn: only the position, kept below the desktop's top for a caption
    EXPECT_EQ(d.Y, (c.options & Dialog::HasCaption) != 0 ? ch + 2 : 0);
    EXPECT_EQ(d.ClientRect.y1, d.Y + ch + 10);
    // Back to the centred position, so that Draw is checked where the constructor had put the
    // dialog.
    d.MoveTo(c.x, c.y);
    d.Draw();
    // Draw leaves the top-left corner alone and takes two pixels off the right and bottom ends: in
    // the first case x2 drops from 470 to 468. Code that needs the drawn area must read ClientRect
    // after Draw.
    EXPECT_EQ(d.ClientRect,
              (Rect{static_cast<int16_t>(d.X + 1), static_cast<int16_t>(d.Y + ch + 10),
                    static_cast<int16_t>(d.X + d.Width - 1),
                    static_cast<int16_t>(d.Y + d.Height + ch + 8)}));
    d.Done(false);
  }
}

TEST_F(DialogRunTest, EnterWithAnEditLikeFocusSendsItsDoneThenOk) {
  Dialog d(300, 150, 0, RecordingHandler);
  auto* edit = new FakeEdit(10, 10, 1);
  d.Insert(edit);
  d.Insert(new DlgButton(10, 60, 80, 30, 2, "OK"));
  d.Draw();
  RunScript("key enter\n");
  d.Run();
  // The item's NotifyEditDone comes before the dialog's NotifyOk, so a handler can take over the
  // text before it learns that the dialog was accepted. This Ok carries id 0 and not the button's
  // 2, because the button wasn't what triggered it.
  EXPECT_EQ(Rec.notes,
            (Notes{{1, NotifyFocusGained}, {1, NotifyEditDone}, {0, NotifyOk}, {-1, NotifyEnded}}));
  EXPECT_TRUE(d.Accepted());
  ASSERT_EQ(edit->seen.size(), 1u);
  // The class is enough here: FakeEdit sends NotifyEditDone only for CtrlKey with code 'm', so the
  // table above already proves the code.
  EXPECT_EQ(edit->seen[0].Class, CtrlKey);
  d.Done(false);
}

TEST_F(DialogRunTest, EscReachesTheFocusItemFirstThenCancels) {
  Dialog d(300, 150, 0, RecordingHandler);
  auto* edit = new FakeEdit(10, 10, 1);
  d.Insert(edit);
  d.Draw();
  RunScript("key esc\n");
  d.Run();
  // FakeEdit sends nothing for Esc, so the cancel with id 0 comes from the dialog's side. That the
  // item got the key as well shows only in its seen list.
  EXPECT_EQ(Rec.notes, (Notes{{1, NotifyFocusGained}, {0, NotifyCancel}, {-1, NotifyEnded}}));
  EXPECT_FALSE(d.Accepted());
  ASSERT_EQ(edit->seen.size(), 1u);
  EXPECT_EQ(edit->seen[0].Class, CharKey);
  EXPECT_EQ(edit->seen[0].Code, 27);
  d.Done(false);
}

// Unlike FakeEdit, the real edit line also reports NotifyFocusLost: the first key ends its
// highlight, and that comes before the edit's own notification. Enter then gives NotifyEditDone,
// while Esc counts as a typed character and gives NotifyEditChanged.
TEST_F(DialogRunTest, RealEditLineEndsItsEditBeforeTheDialogsOkOrCancel) {
  struct Case {
    const char* key;
    Notes want;
    const char* text;  // Esc is inserted as a character first
  };
  const Case cases[] = {
      {"enter",
       {{1, NotifyFocusGained},
        {1, NotifyFocusLost},
        {1, NotifyEditDone},
        {0, NotifyOk},
        {-1, NotifyEnded}},
       "abc"},
      {"esc",
       {{1, NotifyFocusGained},
        {1, NotifyFocusLost},
        {1, NotifyEditChanged},
        {0, NotifyCancel},
        {-1, NotifyEnded}},
       "abc\x1b"},
  };
  for (const Case& c : cases) {
    // SetUp runs once per test and not once per case, so the notes of the previous dialog have to
    // be dropped here.
    Rec = Recorder{};
    Dialog d(300, 150, 0, RecordingHandler);
    // The maximum length of 40 leaves room for the Esc character that the second case appends to
    // the three letters.
    auto* edit = new DlgEditLine(10, 10, 20, 40, 1, "abc");
    d.Insert(edit);
    d.Draw();
    RunScript(std::string("key ") + c.key + "\n");
    d.Run();
    EXPECT_EQ(Rec.notes, c.want) << c.key;
    EXPECT_EQ(edit->GetText(), c.text) << c.key;
    EXPECT_EQ(d.Accepted(), std::string(c.key) == "enter");
    d.Done(false);
  }
}

TEST_F(DialogRunTest, DefaultButtonClickedSendsPressedThenOkWithItsId) {
  Dialog d(300, 150, 0, RecordingHandler);
  d.Insert(new DlgStaticText(10, 10, 0, "Frage"));
  auto* ok = new DlgButton(100, 60, 80, 30, 2, "OK");
  ok->SetDefault();
  d.Insert(ok);
  d.Draw();
  // (140, 75) is the middle of the button, which spans 100 to 180 by 60 to 90. No closing key
  // follows, since the default button ends the dialog itself.
  RunScript("click " + Pt(d, 140, 75) + "\n");
  d.Run();
  // Run first focuses the static text, being the first item, so the click has to move the focus
  // before the button reports. The Ok carries the button's id 2, whereas an Ok from Enter in an
  // edit carries 0.
  EXPECT_EQ(Rec.notes, (Notes{{0, NotifyFocusGained},
                              {0, NotifyFocusLost},
                              {2, NotifyFocusGained},
                              {2, NotifyPressed},
                              {2, NotifyOk},
                              {-1, NotifyEnded}}));
  EXPECT_TRUE(d.Accepted());
  ASSERT_FALSE(Rec.others.empty());
  EXPECT_TRUE(IsLeftRelease(Rec.others.back()));  // the release goes on to the handler
  // Mouse positions reach the handler relative to the inner area, so this is the 140 given to Pt
  // and not a screen column.
  EXPECT_EQ(Rec.others.back().X, 140);
  d.Done(false);
}

TEST_F(DialogRunTest, SpaceTogglesTheCheckBoxAndPressesTheButton) {
  Dialog d(300, 150, 0, RecordingHandler);
  d.Insert(new DlgStaticText(10, 10, 0, "Optionen"));
  auto* box = new DlgCheckBox(10, 40, 3, "Sichern");
  d.Insert(box);
  auto* ok = new DlgButton(100, 80, 80, 30, 2, "OK");
  ok->SetDefault();
  d.Insert(ok);
  d.Draw();
  // The first Tab goes from the text to the check box, the second on to the button. The last Space
  // presses the default button and so ends the dialog, which is why the script needs no Esc.
  RunScript("key tab\nkey space\nkey tab\nkey space\n");
  d.Run();
  EXPECT_EQ(Rec.notes, (Notes{{0, NotifyFocusGained},
                              {0, NotifyFocusLost},
                              {3, NotifyFocusGained},
                              {3, NotifyChecked},
                              {3, NotifyFocusLost},
                              {2, NotifyFocusGained},
                              {2, NotifyPressed},
                              {2, NotifyOk},
                              {-1, NotifyEnded}}));
  EXPECT_TRUE(box->IsChecked());
  d.Done(false);
}

// The script drags out to (250, 120), back in to (120, 70) and then to x = 180, the button's right
// bound, before releasing. As the release falls outside, no NotifyPressed may appear, and the
// script needs Esc to end the dialog.
TEST_F(DialogRunTest, PressReleasedOutsideDrawsThePressedLookOnlyInside) {
  Dialog d(300, 150, 0, RecordingHandler);
  auto* b = new LookButton(100, 60, 80, 30, 2, "Los");
  d.Insert(b);
  d.Draw();
  RunScript("move " + Pt(d, 140, 75) + "\npress\nmove " + Pt(d, 250, 120) + "\nmove " +
            Pt(d, 120, 70) + "\nmove " + Pt(d, 180, 75) + "\nrelease\nkey esc\n");
  d.Run();
  // Draw, Run's focus, press (pressed), out, in (pressed), on the border (out), release.
  EXPECT_EQ(b->looks, (std::vector<bool>{false, false, true, false, true, false, false}));
  EXPECT_EQ(Rec.notes, (Notes{{2, NotifyFocusGained},
                              {2, NotifyFocusGained},  // a press focuses again
                              {0, NotifyCancel},
                              {-1, NotifyEnded}}));
  EXPECT_EQ(b->Flags & DlgItem::Pressed, 0);
  d.Done(false);
}

TEST_F(DialogRunTest, PressOnADisabledItemChangesNothingButReachesTheHandler) {
  Dialog d(300, 150, 0, RecordingHandler);
  d.Insert(new FakeEdit(10, 10, 1));
  auto* b = new DlgButton(100, 60, 80, 30, 2, "Aus");
  b->Flags |= DlgItem::Disabled;
  d.Insert(b);
  d.Draw();
  RunScript("click " + Pt(d, 140, 75) + "\nkey esc\n");
  d.Run();
  EXPECT_EQ(Rec.notes, (Notes{{1, NotifyFocusGained}, {0, NotifyCancel}, {-1, NotifyEnded}}));
  // Items is the head of the list, here the edit inserted first, so the focus hasn't moved to the
  // disabled button.
  EXPECT_EQ(d.FocusedItem, d.Items);
  ASSERT_EQ(Presses().size(), 1u);
  EXPECT_EQ(Presses()[0].X, 140);
  EXPECT_EQ(Presses()[0].Y, 75);
  d.Done(false);
}

// The handler gets (0, 0) for a press outside the frame, and that is also a point of the button
// placed in the corner. A hit test on the coordinates alone would focus the button and add {2,
// NotifyFocusGained} to the table.
TEST_F(DialogRunTest, ClickOutsideTheFrameHitsNoItemAtTheOrigin) {
  Dialog d(300, 150, 0, RecordingHandler);
  d.Insert(new FakeEdit(10, 10, 1));
  d.Insert(new DlgButton(0, 0, 60, 25, 2, "Ecke"));  // (0, 0) lies on its border
  d.Draw();
  RunScript("click 3 470\nkey esc\n");
  d.Run();
  EXPECT_EQ(Rec.notes, (Notes{{1, NotifyFocusGained}, {0, NotifyCancel}, {-1, NotifyEnded}}));
  ASSERT_EQ(Presses().size(), 1u);
  EXPECT_EQ(Presses()[0].Class, MouseEvent);
  EXPECT_EQ(Presses()[0].X, 0);
  EXPECT_EQ(Presses()[0].Y, 0);
  d.Done(false);
}

TEST_F(DialogRunTest, PressOnTheCaptionBarBecomesACaptionEvent) {
  Dialog d(300, 150, Dialog::HasCaption, RecordingHandler);
  d.SetCaption("Titel");
  d.Insert(new FakeEdit(10, 10, 1));
  d.Draw();
  // Four pixels above the inner area lies within the caption bar.
  RunScript("click " + Pt(d, 20, -4) + "\nkey esc\n");
  d.Run();
  ASSERT_EQ(Presses().size(), 1u);
  EXPECT_EQ(Presses()[0].Class, CaptionEvent);
  EXPECT_EQ(Presses()[0].X, 20);
  // X still counts from the inner area's left edge, but Y counts from the top of the bar, which is
  // CharHeight + 2 tall: with a CharHeight of 16 this would be 14.
  EXPECT_EQ(Presses()[0].Y, CharHeight + 2 - 4);
  d.Done(false);
}

// With no item able to take the focus, the search for the next one must give up instead of
// circling forever. It ends on the item it started from, which stays FocusedItem even where no
// second NotifyFocusGained is sent.
TEST_F(DialogRunTest, TabStopsAfterTwoWrapsWhenNothingTakesTheFocus) {
  struct Case {
    const char* name;
    bool firstIsButton;  // a disabled button lacks NoFocus, so it is focused again
    Notes want;
  };
  const Case cases[] = {
      {"static texts only", false, {{1, NotifyFocusGained}, {1, NotifyFocusLost}}},
      {"disabled button first",
       true,
       {{1, NotifyFocusGained}, {1, NotifyFocusLost}, {1, NotifyFocusGained}}},
  };
  for (const Case& c : cases) {
    Rec = Recorder{};
    Dialog d(300, 150, 0, RecordingHandler);
    DlgItem* first = c.firstIsButton
                         ? static_cast<DlgItem*>(new DlgButton(10, 60, 80, 30, 1, "Aus"))
                         : new DlgStaticText(10, 10, 1, "Eins");
    if (c.firstIsButton) first->Flags |= DlgItem::Disabled;
    d.Insert(first);
    d.Insert(new DlgStaticText(10, 30, 2, "Zwei"));
    d.Draw();
    // Rec is global, so the check needs no capture. It turns true once the Tab has been recorded,
    // which happens after the dialog has dealt with it.
    d.StopCheck = [] { return !Rec.others.empty(); };  // ends after the Tab
    RunScript("key tab\n");
    d.Run();
    // A dialog stopped by StopCheck sends neither NotifyCancel nor NotifyEnded, so the tables end
    // with the focus changes; the Stopped flag tells this end from a normal one.
    EXPECT_EQ(Rec.notes, c.want) << c.name;
    EXPECT_EQ(d.FocusedItem, first) << c.name;
    EXPECT_NE(d.Flags & Dialog::Stopped, 0) << c.name;
    d.Done(false);
  }
}

TEST_F(DialogRunTest, TabSkipsDisabledItemsAndWrapsOnce) {
  Dialog d(300, 200, 0, RecordingHandler);
  d.Insert(new DlgStaticText(10, 10, 1, "Text"));
  auto* off = new DlgButton(10, 30, 80, 30, 2, "Aus");
  off->Flags |= DlgItem::Disabled;
  d.Insert(off);
  d.Insert(new DlgCheckBox(10, 80, 3, "Box"));
  d.Insert(new DlgButton(10, 110, 80, 30, 4, "OK"));
  d.Draw();
  RunScript("key tab\nkey tab\nkey tab\nkey esc\n");
  d.Run();
  // The order is 1, 3, 4, 3. The third Tab wraps and passes over both the static text and the
  // disabled button; the text had the focus at first only because Run gave it to the first item.
  EXPECT_EQ(Rec.notes, (Notes{{1, NotifyFocusGained},
                              {1, NotifyFocusLost},
                              {3, NotifyFocusGained},
                              {3, NotifyFocusLost},
                              {4, NotifyFocusGained},
                              {4, NotifyFocusLost},
                              {3, NotifyFocusGained},
                              {0, NotifyCancel},
                              {-1, NotifyEnded}}));
  d.Done(false);
}

TEST_F(DialogRunTest, FocusItemOnTheFocusDoesNothing) {
  Dialog d(300, 200, 0, RecordingHandler);
  d.Insert(new DlgButton(10, 10, 80, 30, 1, "Eins"));
  d.Insert(new DlgButton(10, 50, 80, 30, 2, "Zwei"));
  d.Draw();
  // FocusItem notifies the handler directly, so the table fills without Run or a script.
  d.FocusItem(1);
  d.FocusItem(1);  // already the focus: no lost/gained pair
  d.FocusItem(2);
  EXPECT_EQ(Rec.notes,
            (Notes{{1, NotifyFocusGained}, {1, NotifyFocusLost}, {2, NotifyFocusGained}}));
  EXPECT_EQ(d.FocusedItem, d.ItemById(2));
  d.Done(false);
}

TEST_F(DialogRunTest, RunAgainAfterACancelCanBeAccepted) {
  Dialog d(300, 200, 0, RecordingHandler);
  d.Insert(new DlgButton(10, 10, 80, 30, 1, "OK"));
  d.Draw();
  RunScript("key esc\n");
  d.Run();
  EXPECT_FALSE(d.Accepted());
  RunScript("key enter\n");
  // The dialog is still drawn, so Run may follow at once. It has to clear the ended and cancelled
  // state of the first run, or it would return early or leave Accepted false.
  d.Run();
  EXPECT_TRUE(d.Accepted());
  d.Done(false);
}

TEST_F(DialogRunTest, RunBeforeDrawIsRefused) {
  Dialog d(300, 200, 0, RecordingHandler);
  d.Insert(new DlgButton(10, 10, 80, 30, 1, "OK"));
  // The refusal ends the process, so it is provoked in a child. Exit code 201 is the refusal; 250
  // would mean that Run came back.
  const auto r = testsupport::RunChild(
      [&] {
        d.Run();
        std::printf("ran\n");
      },
      {.withStderr = true, .returnStatus = 250});
  EXPECT_EQ(r.code, 201);
  // rfind with position 0 compares only the start of the output, so text after the message is
  // allowed.
  EXPECT_EQ(r.out.rfind("Dialog::Run: the dialog is drawn first (Draw)\n", 0), 0u) << r.out;
  EXPECT_TRUE(Rec.notes.empty());
  d.Done(false);
}

TEST_F(DialogRunTest, ItemByIdNeverFindsMinusOne) {
  Dialog d(300, 150, 0, RecordingHandler);
  auto* anon = new DlgStaticText(10, 10, -1, "anonym");
  d.Insert(anon);
  // -1 marks an item without an id, and NotifyEnded carries it too, so a lookup by -1 must not
  // return whichever anonymous item comes first.
  EXPECT_EQ(d.ItemById(-1), nullptr);
  d.Done(false);
}

TEST_F(DialogRunTest, PostedEndRequestEndsTheDialog) {
  Dialog d(300, 150, 0, RecordingHandler);
  d.Insert(new FakeEdit(10, 10, 1));
  d.Draw();
  Event e{};
  e.Class = NotifyEvent;
  e.ItemId = 9;
  e.NotifyCode = NotifyEndRequest;
  e.DialogRef = &d;
  // Queued before Run, so the loop finds it without any script.
  PutEvent(e);
  d.Run();
  // The dialog acts on the request before passing it on, so NotifyEnded reaches the handler ahead
  // of the request that caused it.
  EXPECT_EQ(Rec.notes, (Notes{{1, NotifyFocusGained}, {-1, NotifyEnded}, {9, NotifyEndRequest}}));
  EXPECT_TRUE(d.Ended);
  EXPECT_TRUE(d.Accepted());
  EXPECT_EQ(d.Flags & Dialog::Stopped, 0);
  d.Done(false);
}

TEST_F(DialogRunTest, FocusRequestMovesTheFocusWhenTaken) {
  Dialog d(300, 150, 0, RecordingHandler);
  d.Insert(new FakeEdit(10, 10, 1));
  d.Insert(new FakeEdit(10, 40, 2));
  d.Draw();
  Current = &d;
  // RequestFocus posts an event, so the focus moves when the loop takes it and not inside this
  // handler. That is why each NotifyFocusRequest in the table follows the lost and gained pair it
  // caused. For 'c' the event is built by hand, as there is no item 99 to call.
  Rec.extra = [](Event e) {
    if (e.Class == CharKey && e.Code == 'a') Current->ItemById(2)->RequestFocus();
    if (e.Class == CharKey && e.Code == 'b') Current->ItemById(1)->RequestFocus();
    if (e.Class == CharKey && e.Code == 'c') {
      Event r{};
      r.Class = NotifyEvent;
      r.ItemId = 99;  // no such item: the focus is left nowhere
      r.NotifyCode = NotifyFocusRequest;
      r.DialogRef = Current;
      PutEvent(r);
    }
  };
  RunScript("key a\nkey b\nkey c\nkey esc\n");
  d.Run();
  EXPECT_EQ(Rec.notes, (Notes{{1, NotifyFocusGained},
                              {1, NotifyFocusLost},
                              {2, NotifyFocusGained},
                              {2, NotifyFocusRequest},
                              {2, NotifyFocusLost},
                              {1, NotifyFocusGained},
                              {1, NotifyFocusRequest},
                              {1, NotifyFocusLost},
                              {99, NotifyFocusRequest},
                              {0, NotifyCancel},
                              {-1, NotifyEnded}}));
  // Esc still cancelled the dialog with no item focused.
  EXPECT_EQ(d.FocusedItem, nullptr);
  d.Done(false);
}

TEST_F(DialogRunTest, F1GoesToTheHelpWhenThereIsATopic) {
  // Static so that the lambda below can reach it without a capture.
  static std::vector<std::string> topics;
  DialogHelpEntry = [](std::string_view topic) { topics.emplace_back(topic); };
  for (const char* topic : {"", "Beispiel"}) {
    topics.clear();
    Rec = Recorder{};
    Dialog d(300, 150, 0, RecordingHandler);
    d.SetHelpTopic(topic);
    auto* edit = new FakeEdit(10, 10, 1);
    d.Insert(edit);
    d.Draw();
    RunScript("key f1\nkey esc\n");
    d.Run();
    const bool toHelp = *topic != 0;
    EXPECT_EQ(topics, toHelp ? std::vector<std::string>{topic} : std::vector<std::string>{});
    ASSERT_EQ(edit->seen.size(), toHelp ? 1u : 2u) << topic;  // Esc, and F1 without a topic
    if (!toHelp) {
      EXPECT_EQ(edit->seen[0].Class, FuncKey);
    }
    ASSERT_FALSE(Rec.others.empty());
    EXPECT_EQ(Rec.others[0].Class, FuncKey);  // the handler sees F1 either way
    d.Done(false);
  }
}

TEST_F(DialogRunTest, MessageBoxFromInsideAHandlerTakesTheEventsUntilConfirmed) {
  static std::vector<uint8_t> beforeBox, afterBox;
  Dialog d(300, 150, Dialog::HasCaption, RecordingHandler);
  d.SetCaption("Aussen");
  d.Insert(new DlgButton(100, 60, 80, 30, 2, "Zeigen"));
  d.Draw();
  Rec.extra = [](Event e) {
    // The reaction runs for each event the handler gets, so without this test the box would open
    // on the first one, whatever it was.
    if (e.Class != NotifyEvent || e.NotifyCode != NotifyPressed) return;
    beforeBox = Screen();
    MessageBox(20, 20, "Innen");
    afterBox = Screen();
  };
  // Esc inside the box does not close it; Enter does; the second Esc ends the outer dialog.
  RunScript("click " + Pt(d, 140, 75) + "\nkey esc\nkey enter\nkey esc\n");
  d.Run();
  // One NotifyPressed and one NotifyCancel: the Esc and Enter meant for the box left no trace
  // here, though the outer Run was still active beneath it.
  EXPECT_EQ(Rec.notes, (Notes{{2, NotifyFocusGained},
                              {2, NotifyFocusGained},
                              {2, NotifyPressed},
                              {0, NotifyCancel},
                              {-1, NotifyEnded}}));
  // Two empty snapshots would compare equal, so this proves that the reaction really ran.
  EXPECT_FALSE(beforeBox.empty());
  EXPECT_EQ(afterBox, beforeBox);
  EXPECT_FALSE(d.Accepted());
  d.Done(false);
}

TEST_F(DialogRunTest, DoneRestoresTheScreenAndClosesOnlyItsOwnWindows) {
  HideMouse();
  // Forty bars of 16 pixels cover x 0 to 639 in changing colours, so a background put back a few
  // pixels off shows up in the comparison.
  for (int i = 0; i < 40; ++i) VdiBar(i * 16, 0, i * 16 + 15, 400, static_cast<uint8_t>(i % 16));
  ShowMouse();
  const std::vector<uint8_t> before = Screen();
  const uint8_t level = WindowStack.Level;

  Dialog d(320, 200, Dialog::HasCaption, RecordingHandler);
  d.SetCaption("Fenster");
  d.SetBackground(2);
  d.Insert(new DlgStaticText(10, 10, 0, "Text"));
  d.Insert(new DlgCheckBox(10, 40, 1, "Box"));
  d.Insert(new DlgButton(10, 80, 90, 30, 2, "OK"));
  d.Draw();
  EXPECT_NE(Screen(), before);
  const uint8_t drawnLevel = WindowStack.Level;
  EXPECT_GT(drawnLevel, level);
  d.MoveTo(40, 60);  // redrawn elsewhere: its windows closed and opened again
  EXPECT_EQ(d.X, 40);
  // An equal level means that the move closed as many windows as it opened; a leftover would make
  // Done miss one.
  EXPECT_EQ(WindowStack.Level, drawnLevel);
  EXPECT_EQ(d.ClientRect.x1, 41);
  RunScript("key esc\n");
  d.Run();
  d.Done(false);
  EXPECT_EQ(WindowStack.Level, level);
  EXPECT_EQ(Screen(), before);

  // Someone else's window stays open under a dialog that was never drawn.
  OpenSavedWindow(50, 50, 200, 150);
  const uint8_t open = WindowStack.Level;
  const std::vector<uint8_t> withWindow = Screen();
  Dialog never(200, 100, Dialog::HasCaption, RecordingHandler);
  never.Insert(new DlgButton(10, 10, 50, 20, 1, "X"));
  // Done has to know whether this dialog opened windows. Closing the topmost one regardless would
  // take away the window opened above.
  never.Done(false);
  EXPECT_EQ(WindowStack.Level, open);
  EXPECT_EQ(Screen(), withWindow);
  CloseWindow();
  EXPECT_EQ(Screen(), before);
}

TEST_F(DialogRunTest, NoSaveFrameStaysAfterDone) {
  const std::vector<uint8_t> before = Screen();
  const uint8_t level = WindowStack.Level;
  Dialog d(200, 100, Dialog::NoSave, RecordingHandler);
  d.Draw();
  // With NoSave, Draw puts nothing on the window stack, so Done has no background to restore and
  // the frame stays on the screen.
  EXPECT_EQ(WindowStack.Level, level);
  const std::vector<uint8_t> framed = Screen();
  EXPECT_NE(framed, before);
  d.Done(false);
  EXPECT_EQ(Screen(), framed);
  EXPECT_EQ(WindowStack.Level, level);
}

TEST_F(DialogRunTest, StdDialogHandlerEndsOnEnterAndCancelsOnEsc) {
  for (const char* key : {"enter", "esc"}) {
    // The standard handler is installed directly, so the result can't depend on RecordingHandler,
    // and Rec stays empty. The checks read the dialog's own state instead.
    Dialog d(200, 100, 0, StdDialogHandler);
    d.Insert(new FakeEdit(10, 10, 1));
    d.Draw();
    RunScript(std::string("key ") + key + "\n");
    d.Run();
    EXPECT_TRUE(d.Ended) << key;
    EXPECT_EQ(d.Accepted(), std::string(key) == "enter") << key;
    d.Done(false);
  }
}

}  // namespace
