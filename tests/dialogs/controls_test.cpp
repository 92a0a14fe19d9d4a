// Static text, button and check box: the button's raised and pressed looks
// and the check box's box, cross, focus mark and disabled look checked pixel
// by pixel at the coordinates they are drawn to; their reactions to clicks
// and Space inside a running dialog.
#include <string>

#include "tests/dialogs/dialog_fixture.h"

using namespace dlgtest;

namespace {

class ControlsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    dlg = new Dialog(400, 250, 0, RecordingHandler);
    ASSERT_NE(dlg, nullptr);
  }
  void TearDown() override {
    dlg->Done(true);
    DialogTest::TearDown();
  }
  struct Px {
    int x, y;
    ColorName colour;
  };
  // Checks pixels of the dialog's inner area; dx, dy relative to (ox, oy).
  void Expect(const char* what, int ox, int oy, std::initializer_list<Px> pixels) {
    for (const Px& p : pixels)
      EXPECT_EQ(In(*dlg, ox + p.x, oy + p.y), C(p.colour))
          << what << " at (" << p.x << ", " << p.y << ") wants " << ColorSchemeName(p.colour);
  }
  bool AnyPixel(int x1, int y1, int x2, int y2, uint8_t colour) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (In(*dlg, x, y) == colour) return true;
    return false;
  }
  Dialog* dlg = nullptr;
};

TEST_F(ControlsTest, ButtonRaisedAndPressedLooks) {
  auto* b = new DlgButton(20, 20, 100, 30, 1, "OK");
  dlg->Insert(b);
  dlg->Draw();
  const int w = 100, h = 30, ch = CharHeight;
  const int half = CharWidth;  // two characters
  const int tx = w / 2 - half, ty = h / 2 - ch / 2 + 2;

  // Raised, not focused: light top/left edges, shadow bottom/right, face inside.
  Expect("raised", 20, 20,
         {{-1, -1, DlgBkGnd},
          {0, 0, DlgItemColor},
          {w, h, DlgItemColor},
          {1, 1, DlgItemBkGnd},
          {5, 2, DlgItemBkGnd},
          {1, 10, DlgItemBkGnd},
          {2, 10, DlgItemBkGnd},
          {w - 2, 1, DlgItemBkGnd},
          {3, 3, DlgButtonArea},
          {w - 3, h - 3, DlgButtonArea},
          {10, h - 2, DlgButtonShadow},
          {1, h - 1, DlgButtonShadow},
          {w - 1, 1, DlgButtonShadow},
          {w - 2, 10, DlgButtonShadow},
          {w - 1, 10, DlgButtonShadow},
          {tx - 2, ty - 1, DlgButtonArea}});

  // Focused: the ring outside and the dotted mark round the caption.
  b->Focus();
  b->Draw();
  Expect("raised focused", 20, 20,
         {{-1, -1, DlgItemColor},
          {w + 1, h + 1, DlgItemColor},
          {tx - 2, ty - 1, DlgItemColor},
          {tx - 2, ty + ch - 1, DlgItemColor}});

  // Pressed: shadow on top and left only, the face from (2, 2), the mark one pixel on.
  b->SetPressed();
  b->Draw();
  Expect("pressed focused", 20, 20,
         {{1, 1, DlgButtonShadow},
          {10, 1, DlgButtonShadow},
          {1, 10, DlgButtonShadow},
          {w - 1, 1, DlgButtonShadow},
          {5, 2, DlgButtonArea},
          {2, 10, DlgButtonArea},
          {w - 1, h - 1, DlgButtonArea},
          {10, h - 2, DlgButtonArea},
          {0, h, DlgItemColor},
          {tx - 1, ty, DlgItemColor},
          {tx - 1, ty + ch, DlgItemColor},
          {-1, -1, DlgItemColor}});

  // Unfocused again: the ring is erased in the dialog's background.
  b->Unfocus();
  b->ClearPressed();
  b->Draw();
  Expect("raised again", 20, 20,
         {{-1, -1, DlgBkGnd}, {1, 1, DlgItemBkGnd}, {tx - 2, ty - 1, DlgButtonArea}});
  // The caption is drawn inside the face, in the item colour.
  EXPECT_TRUE(
      AnyPixel(20 + tx, 20 + ty, 20 + tx + 2 * half - 1, 20 + ty + ch - 1, C(DlgItemColor)));
}

TEST_F(ControlsTest, CheckBoxCrossFocusMarkAndDisabledLook) {
  auto* box = new DlgCheckBox(30, 100, 3, "Sichern");
  dlg->Insert(box);
  const std::vector<uint8_t> blank = Screen();
  box->Check();  // not drawn yet: state only
  EXPECT_TRUE(box->IsChecked());
  EXPECT_EQ(Screen(), blank);
  dlg->Draw();
  const int lw = 18 + CharWidth * 7;
  EXPECT_EQ(box->Bounds, (Rect{30, 100, static_cast<int16_t>(30 + lw),
                               static_cast<int16_t>(100 + CharHeight - 2)}));

  Expect("checked", 30, 100,
         {{0, 0, DlgItemColor},
          {12, 12, DlgItemColor},
          {12, 0, DlgItemColor},
          {6, 6, DlgItemColor},
          {3, 3, DlgItemColor},
          {9, 3, DlgItemColor},
          {1, 1, DlgItemColor},
          {3, 9, DlgItemColor},
          {2, 1, DlgItemBkGnd},
          {6, 3, DlgItemBkGnd},
          {16, -1, DlgBkGnd}});
  EXPECT_TRUE(AnyPixel(48, 100, 30 + lw - 1, 100 + CharHeight - 3, C(DlgItemColor)));

  box->Uncheck();  // drawn: the cross is erased in the box colour
  box->Focus();
  box->Draw();
  Expect("unchecked focused", 30, 100,
         {{6, 6, DlgItemBkGnd},
          {3, 3, DlgItemBkGnd},
          {9, 3, DlgItemBkGnd},
          {0, 0, DlgItemColor},
          {12, 12, DlgItemColor},
          {16, -1, DlgItemColor},
          {17, -1, DlgItemColor},
          {16, 0, DlgItemColor}});

  box->SetPressed();
  box->Draw();
  Expect("pressed", 30, 100, {{2, 1, DlgItemColor}, {11, 6, DlgItemColor}, {6, 6, DlgItemBkGnd}});
  box->ClearPressed();

  // Disabled: the label in "DlgDisableCol", no focus mark drawn.
  box->Unfocus();
  box->Draw();  // erases the mark first
  box->Flags |= DlgItem::Disabled;
  box->Focus();
  box->Draw();
  Expect("disabled", 30, 100, {{16, -1, DlgBkGnd}, {0, 0, DlgItemColor}});
  EXPECT_TRUE(AnyPixel(48, 100, 30 + lw - 1, 100 + CharHeight - 3, C(DlgDisableCol)));
  EXPECT_FALSE(AnyPixel(48, 100, 30 + lw - 1, 100 + CharHeight - 3, C(DlgItemColor)));
}

TEST_F(ControlsTest, TextsAreCutToSixtyFourCharacters) {
  const std::string longText(80, 'x');
  auto* box = new DlgCheckBox(0, 0, 1, longText);
  auto* b = new DlgButton(0, 0, 10, 10, 2, longText);
  auto* t = new DlgStaticText(0, 0, 3, longText);
  EXPECT_EQ(box->Label.size(), 64u);
  EXPECT_EQ(box->Bounds.x2, 18 + CharWidth * 64);
  EXPECT_EQ(b->Caption.size(), 64u);
  EXPECT_EQ(t->Text.size(), 64u);
  EXPECT_EQ(t->Flags, DlgItem::NotDrawn | DlgItem::NoFocus | DlgItem::NoMouse);
  EXPECT_EQ(t->Bounds, (Rect{0, 0, 0, 0}));
  for (DlgItem* it :
       {static_cast<DlgItem*>(box), static_cast<DlgItem*>(b), static_cast<DlgItem*>(t)})
    dlg->Insert(it);
}

TEST_F(ControlsTest, StaticTextHoldsTheFirstFocusAndTheHandlerSeesEachEventOnce) {
  // The same script with a static text and with a button as the first item:
  // the handler sees the same keys and the same number of timer ticks.
  struct Seen {
    std::string keys;
    int ticks = 0;
  };
  ASSERT_GE(CreateTimer(0, Periodic, 400), 0);  // the application's standard timers
  ASSERT_GE(CreateTimer(1, Periodic, 50), 0);
  auto runWith = [&](bool staticFirst) {
    Rec = Recorder{};
    Dialog d(400, 250, 0, RecordingHandler);
    if (staticFirst) {
      d.Insert(new DlgStaticText(10, 10, 0, "Hinweis"));
    } else {
      d.Insert(new DlgButton(10, 10, 80, 30, 0, "Hinweis"));
    }
    d.Insert(new DlgButton(10, 40, 80, 30, 1, "OK"));
    d.Draw();
    RunScript("key x\nwait 400\nkey esc\n");
    d.Run();
    EXPECT_EQ(d.FocusedItem, d.Items) << "the first item holds the focus";
    d.Done(false);
    Seen s;
    for (const Event& e : Rec.others) {
      if (e.Class == CharKey) s.keys += static_cast<char>(e.Code);
      if (e.Class == TimerEvent) ++s.ticks;
    }
    return s;
  };
  const Seen text = runWith(true);
  const Seen button = runWith(false);
  EXPECT_EQ(text.keys, "x");  // Esc reaches the handler as NotifyCancel only
  EXPECT_EQ(button.keys, "x");
  EXPECT_GT(button.ticks, 0);
  EXPECT_EQ(text.ticks, button.ticks);
  EXPECT_EQ(Rec.notes, (Notes{{0, NotifyFocusGained}, {0, NotifyCancel}, {-1, NotifyEnded}}));
}

TEST_F(ControlsTest, ReleaseOnTheLabelTogglesAndADisabledBoxIgnoresInput) {
  auto* off = new DlgCheckBox(10, 10, 4, "Gesperrt");
  off->Flags |= DlgItem::Disabled;
  auto* on = new DlgCheckBox(10, 40, 3, "Sichern");
  dlg->Insert(off);  // first item: holds the focus at Run although disabled
  dlg->Insert(on);
  dlg->Draw();
  RunScript("key space\nclick " + Pt(*dlg, 40, 15) + "\nclick " + Pt(*dlg, 60, 45) + "\nclick " +
            Pt(*dlg, 60, 45) + "\nkey esc\n");
  dlg->Run();
  EXPECT_FALSE(off->IsChecked());
  EXPECT_FALSE(on->IsChecked());
  EXPECT_EQ(Rec.notes, (Notes{{4, NotifyFocusGained},
                              {4, NotifyFocusLost},
                              {3, NotifyFocusGained},
                              {3, NotifyChecked},
                              {3, NotifyFocusGained},
                              {3, NotifyUnchecked},
                              {0, NotifyCancel},
                              {-1, NotifyEnded}}));
}

TEST_F(ControlsTest, CheckOnACheckedBoxNotifiesNothingAndRedraws) {
  auto* box = new DlgCheckBox(30, 30, 3, "An");
  dlg->Insert(box);
  dlg->Draw();
  box->Check();
  HideMouse();
  VdiBar(30 + 6, 30 + 6, 30 + 6, 30 + 6, 9);  // scribble on the cross (viewport: the dialog's)
  ShowMouse();
  EXPECT_EQ(In(*dlg, 36, 36), 9);
  box->Check();
  EXPECT_EQ(In(*dlg, 36, 36), C(DlgItemColor));  // the cross drawn again
  EXPECT_TRUE(Rec.notes.empty());
}

}  // namespace

namespace {

// SetText on a drawn static text: the old text's cells take the dialog's
// background, the new text is drawn, and both happen in the dialog's inner
// area even while the viewport is elsewhere (a main client's handler).
TEST_F(ControlsTest, StaticTextSetTextRedrawsInItsDialog) {
  auto* t = new DlgStaticText(16, 16, 1, "WWWWWWWW");
  dlg->Insert(t);
  dlg->Draw();
  const int cw = CharWidth, ch = CharHeight;
  EXPECT_TRUE(AnyPixel(16 + 4 * cw, 16, 16 + 8 * cw - 1, 16 + ch - 1, C(DlgItemColor)));
  SetViewport(0, 0, 20, 20);
  t->SetText("ii");
  EXPECT_EQ(t->Text.view(), "ii");
  EXPECT_FALSE(AnyPixel(16 + 4 * cw, 16, 16 + 8 * cw - 1, 16 + ch - 1, C(DlgItemColor)))
      << "the old text's cells are cleared";
  EXPECT_TRUE(AnyPixel(16, 16, 16 + 2 * cw - 1, 16 + ch - 1, C(DlgItemColor))) << "new text";
  EXPECT_EQ(GetViewport(), (Rect{0, 0, 20, 20})) << "viewport restored";
  EXPECT_EQ(Pixel(5, 5), Pixel(6, 6)) << "nothing drawn in the caller's viewport";
}

// Before Draw (or Hidden) SetText only stores the text.
TEST_F(ControlsTest, StaticTextSetTextBeforeDrawOnlyStores) {
  auto* t = new DlgStaticText(16, 16, 1, "alt");
  dlg->Insert(t);
  t->SetText(std::string(80, 'y'));
  EXPECT_EQ(t->Text.size(), 64u);
  EXPECT_NE(t->Flags & DlgItem::NotDrawn, 0);
}

// Plain int geometry: the same item as with int16_t values; out of the
// 16-bit range it is a range-check run-time error.
TEST_F(ControlsTest, IntGeometryIsCheckedNarrowing) {
  const int w = 10 * CharWidth;
  auto* b = new DlgButton(2 * w, w, w, 2 * CharHeight, 1, "Ok");
  EXPECT_EQ(b->Bounds,
            (Rect{static_cast<int16_t>(2 * w), static_cast<int16_t>(w), static_cast<int16_t>(3 * w),
                  static_cast<int16_t>(w + 2 * CharHeight)}));
  dlg->Insert(b);
  EXPECT_EQ(Coord16(-32768), -32768);
  EXPECT_EQ(Coord16(32767u), 32767);
  EXPECT_EXIT(Coord16(40000), ::testing::ExitedWithCode(201), "");
  EXPECT_EXIT(new DlgStaticText(70000, 0, 2, "x"), ::testing::ExitedWithCode(201), "");
  EXPECT_EXIT(Dialog(100, -40000, 0, StdDialogHandler), ::testing::ExitedWithCode(201), "");
}

TEST_F(ControlsTest, SetBackgroundByColourName) {
  dlg->SetBackground(ErrorBkGnd);
  EXPECT_EQ(dlg->Background, ColorScheme[ErrorBkGnd]);
  dlg->SetBackground(uint8_t{3});  // a colour byte stays a colour byte
  EXPECT_EQ(dlg->Background, 3);
}

}  // namespace
