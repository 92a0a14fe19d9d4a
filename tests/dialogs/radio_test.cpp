// Radio buttons: one chosen in a group that is one Tab stop, moved by the
// cursor keys past disabled buttons and round at the ends, chosen by the
// click released on a button, read and set by id, drawn as the check box
// with the bullet as the mark, and a notification for each change the user
// makes (none for the program's).
#include "dialogs/radio.h"

#include <string>
#include <vector>

#include "tests/dialogs/dialog_fixture.h"

using namespace dlgtest;

namespace {

enum : int16_t {
  kFirst = 1,
  kGroup = 10,
  kSmall = 11,
  kMedium = 12,
  kLarge = 13,
  kHuge = 14,
  kLast = 2
};

std::vector<int16_t> choices;  // GetChoice at each NotifyChoiceChanged
DlgRadioGroup* group = nullptr;

void RecordChoice(Event e) {
  if (e.Class == NotifyEvent && e.NotifyCode == NotifyChoiceChanged && group != nullptr)
    choices.push_back(group->GetChoice());
}

class RadioTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    choices.clear();
    Rec.extra = RecordChoice;
    d = new Dialog(300, 200, 0, RecordingHandler);
    d->Insert(new DlgButton(200, 10, 80, 30, kFirst, "Eins"));
    group = new DlgRadioGroup(kGroup);
    const char* labels[] = {"klein", "mittel", "gro\341", "riesig"};
    for (int k = 0; k < 4; ++k) {
      buttons[k] = new DlgRadioButton(20, 30 + 25 * k, static_cast<int16_t>(kSmall + k), labels[k]);
      group->Add(buttons[k]);
    }
    buttons[1]->Flags |= DlgItem::Disabled;  // "mittel"
    d->Insert(group);
    d->Insert(new DlgButton(200, 60, 80, 30, kLast, "Zwei"));
    d->Draw();
  }
  void TearDown() override {
    d->Done(true);
    group = nullptr;
    DialogTest::TearDown();
  }
  // A point on the label of button k (0 to 3).
  std::string OnLabel(int k) const { return Pt(*d, 20 + 30, 30 + 25 * k + 6); }
  // Pixels of button k's box inside its inner frame in the colour c.
  int InBoxOf(int k, uint8_t c) const {
    int n = 0;
    for (int y = 2; y <= 10; ++y)
      for (int x = 2; x <= 10; ++x) n += In(*d, 20 + x, 30 + 25 * k + y) == c;
    return n;
  }
  Dialog* d = nullptr;
  DlgRadioButton* buttons[4] = {};
};

TEST_F(RadioTest, TheFirstButtonAddedIsChosenAndTheGroupCoversThemAll) {
  EXPECT_EQ(group->GetChoice(), kSmall);
  EXPECT_EQ(group->Bounds, (Rect{19, 29, static_cast<int16_t>(20 + 18 + 6 * CharWidth + 1),
                                 static_cast<int16_t>(30 + 75 + CharHeight - 2 + 1)}));
  EXPECT_NE(group->Flags & DlgItem::ChildrenNoFocus, 0);
  for (DlgRadioButton* b : buttons) {
    EXPECT_EQ(b->Parent, group);
    EXPECT_EQ(b->Owner, d);
    EXPECT_NE(b->Flags & DlgItem::NoFocus, 0);
  }
  DlgRadioGroup empty(30);
  EXPECT_EQ(empty.GetChoice(), -1);
}

TEST_F(RadioTest, CursorKeysMoveTheChoiceInsideAndTabPassesTheGroupAsOneStop) {
  RunScript(
      "key tab\nkey down\nkey down\nkey down\nkey up\nkey home\nkey end\nkey right\nkey left\n"
      "key space\nkey tab\nkey down\nkey enter\n");
  d->Run();
  // Down from "klein" passes the disabled "mittel"; the ends go round.
  EXPECT_EQ(choices,
            (std::vector<int16_t>{kLarge, kHuge, kSmall, kHuge, kSmall, kHuge, kSmall, kHuge}));
  EXPECT_EQ(d->FocusedItem, d->ItemById(kLast));  // one Tab into the group, one out of it
  int gained = 0;
  for (const Note& n : Rec.notes) gained += n == Note{kGroup, NotifyFocusGained};
  EXPECT_EQ(gained, 1);
  EXPECT_EQ(group->GetChoice(), kHuge);
}

TEST_F(RadioTest, AClickChoosesTheButtonReleasedOn) {
  RunScript("click " + OnLabel(2) +                                   // "gro\341"
            "\nclick " + OnLabel(1) +                                 // disabled: nothing
            "\nclick " + OnLabel(2) +                                 // already chosen
            "\nmove " + OnLabel(0) + "\npress\nmove " + OnLabel(3) +  // pressed on one,
            "\nrelease\nmove " + OnLabel(0) +
            "\npress\nmove 2 470\nrelease"  // released on another
            "\nkey enter\n");
  d->Run();
  EXPECT_EQ(choices, (std::vector<int16_t>{kLarge, kHuge}));
  EXPECT_EQ(d->FocusedItem, group);  // the click gave the group the focus
  for (DlgRadioButton* b : buttons) EXPECT_EQ(b->Flags & DlgItem::Pressed, 0);
}

TEST_F(RadioTest, TheChosenBoxHoldsTheBulletAndTheProgramSetsTheChoiceById) {
  const uint8_t mark = C(DlgItemColor), box = C(DlgItemBkGnd);
  EXPECT_GT(InBoxOf(0, mark), 0);
  EXPECT_EQ(InBoxOf(2, box), 81);
  SetViewport(0, 0, 639, 479);  // the program's own viewport: the group draws in its dialog
  group->SetChoice(kLarge);
  EXPECT_EQ(group->GetChoice(), kLarge);
  EXPECT_EQ(InBoxOf(0, box), 81);
  EXPECT_GT(InBoxOf(2, mark), 0);
  group->SetChoice(99);  // unknown: nothing
  EXPECT_EQ(group->GetChoice(), kLarge);
  buttons[3]->Check();  // through the group: still one chosen
  EXPECT_EQ(group->GetChoice(), kHuge);
  EXPECT_FALSE(buttons[2]->IsChecked());
  buttons[3]->Uncheck();  // the group keeps it
  EXPECT_TRUE(buttons[3]->IsChecked());
  EXPECT_TRUE(choices.empty());  // the program's changes notify nothing
  // The focus mark (dotted, above the chosen label) while the group holds the focus.
  SetViewport(d->ClientRect);
  const auto markAbove = [&](int k) {
    int n = 0;
    for (int x = 20 + 16; x <= 20 + 18 + CharWidth * 5; ++x)
      n += In(*d, x, 30 + 25 * k - 1) == mark;
    return n;
  };
  EXPECT_EQ(markAbove(3), 0);
  d->FocusItem(kGroup);
  EXPECT_GT(markAbove(3), 0);
  EXPECT_EQ(markAbove(0), 0);
  // The disabled label in its colour, none of it in the item colour.
  int disabled = 0, item = 0;
  for (int y = 55; y < 55 + CharHeight; ++y)
    for (int x = 38; x < 38 + 6 * CharWidth; ++x) {
      disabled += In(*d, x, y) == C(DlgDisableCol);
      item += In(*d, x, y) == mark;
    }
  EXPECT_GT(disabled, 0);
  EXPECT_EQ(item, 0);
  EXPECT_TRUE(Snap(kSnapDir + "radio.png"));
}

}  // namespace
