// The asking boxes: the message box's look with a centred row of equal
// buttons right of the icon, which answer each key and click gives (Enter the
// focused button, the default one at the start; Esc the last; Tab round the
// buttons; a click, Space), and the screen restored beneath.
#include "dialogs/askbox.h"

#include <string>

#include "dialogs/msgbox.h"
#include "tests/dialogs/dialog_fixture.h"

using namespace dlgtest;

namespace {

class AskBoxTest : public DialogTest {};

TEST_F(AskBoxTest, ButtonsOfOneSizeSitCentredBesideTheIcon) {
  struct Case {
    int16_t buttons;
    size_t len;
    int columns;
  };
  ASSERT_EQ(CharWidth, 8);
  const Case cases[] = {{2, 10, 46}, {3, 10, 60}, {2, 50, 52}, {3, 58, 60}, {3, 59, 61}};
  const char* captions[] = {"Ja", "Nein", "Abbruch"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.buttons) + " buttons, text " + std::to_string(c.len));
    const std::string text(c.len, 'm');
    EXPECT_EQ(AskBoxColumns(c.len, c.buttons), c.columns);
    AskBox box(c.buttons, c.len);
    AskBoxPrepare(box, 8, 12, text, AnswerYes);
    EXPECT_EQ(box.X, 8);
    EXPECT_EQ(box.Y, 12);
    EXPECT_EQ(box.Width, 8 * c.columns);
    EXPECT_EQ(box.Height, kMessageBoxHeight);
    auto* t = static_cast<DlgStaticText*>(box.ItemById(0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->X, 8 * (c.columns - static_cast<int>(c.len)) / 2);  // centred
    EXPECT_EQ(t->Y, 5);
    int16_t left = 0, right = 0;
    for (int16_t id = 1; id <= c.buttons; ++id) {
      auto* b = static_cast<DlgButton*>(box.ItemById(id));
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->Caption, captions[id - 1]);
      EXPECT_EQ(b->Bounds.x2 - b->Bounds.x1, 100);
      EXPECT_EQ(b->Bounds.y1, 40);
      EXPECT_EQ(b->Bounds.y2, 70);
      if (id == 1) left = b->Bounds.x1;
      if (id > 1) {
        EXPECT_EQ(b->Bounds.x1, right + kAskButtonGap);
      }
      right = b->Bounds.x2;
    }
    EXPECT_GE(left, 30 + kWarningIconWidth + 10);        // clear of the icon
    EXPECT_LE(std::abs((box.Width - right) - left), 1);  // centred
    EXPECT_EQ(In(box, 2, 90), C(ErrorBkGnd));            // the message box's colour
    EXPECT_EQ(In(box, 30 + 18, 35 + 34), 0);             // the icon's base line
    box.Done(false);
  }
}

TEST_F(AskBoxTest, EachKeyAndClickGivesItsAnswer) {
  struct Case {
    int16_t buttons;
    BoxAnswer def;
    std::string script;
    BoxAnswer want;
  };
  const Case cases[] = {
      {2, AnswerYes, "key enter", AnswerYes},
      {2, AnswerNo, "key enter", AnswerNo},
      {2, AnswerYes, "key esc", AnswerNo},
      {3, AnswerYes, "key esc", AnswerCancel},
      {3, AnswerCancel, "key enter", AnswerCancel},
      {2, AnswerYes, "key tab\nkey enter", AnswerNo},
      {2, AnswerYes, "key tab\nkey tab\nkey enter", AnswerYes},  // round, past the text
      {3, AnswerNo, "key tab\nkey enter", AnswerCancel},
      {3, AnswerCancel, "key tab\nkey enter", AnswerYes},
      {3, AnswerYes, "key tab\nkey space", AnswerNo},
      {3, AnswerNo, "key space", AnswerNo},
      {2, AnswerYes, "click @2", AnswerNo},
      {3, AnswerYes, "click @3", AnswerCancel},
      {3, AnswerNo, "click @1", AnswerYes},
      // A key without meaning and a click outside leave the box open.
      {2, AnswerYes, "key x\nkey y\nclick 2 470\nkey enter", AnswerYes},
      // Pressed on "Nein" and released outside it: no answer yet, but the
      // press gave "Nein" the focus, so Enter takes it.
      {2, AnswerYes, "move @2\npress\nmove 2 470\nrelease\nkey enter", AnswerNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    AskBox box(c.buttons, 12);
    AskBoxPrepare(box, 100, 100, "Wirklich l\224schen?", c.def);
    std::string script = c.script + "\n";
    for (int k = 1; k <= 3; ++k) {
      const std::string mark = "@" + std::to_string(k);
      const size_t at = script.find(mark);
      if (at == std::string::npos) continue;
      const DlgItem* b = box.ItemById(static_cast<int16_t>(k));
      ASSERT_NE(b, nullptr);
      script.replace(at, 2, Pt(box, (b->Bounds.x1 + b->Bounds.x2) / 2, 55));
    }
    RunScript(script);
    box.Run();
    EXPECT_EQ(box.Answer, c.want);
    EXPECT_TRUE(plat::ScriptDone());  // not ended before the last command
    box.Done(false);
  }
}

TEST_F(AskBoxTest, OneCallAsksAndRestoresTheScreen) {
  HideMouse();
  for (int i = 0; i < 30; ++i)
    VdiBar(static_cast<int16_t>(i * 21), 0, static_cast<int16_t>(i * 21 + 20), 440,
           static_cast<uint8_t>((i * 7) % 16));
  ShowMouse();
  const std::vector<uint8_t> before = Screen();
  const uint8_t level = WindowStack.Level;
  RunScript("snap " + kSnapDir + "/askbox.png\nkey tab\nkey enter\n");
  EXPECT_EQ(YesNoCancelBox(80, 100, "\216nderungen an BRIEF.TXT speichern?"), AnswerNo);
  EXPECT_EQ(Screen(), before);
  RunScript("key esc\n");
  EXPECT_EQ(YesNoBox(80, 100, "Eintrag l\224schen?"), AnswerNo);
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(WindowStack.Level, level);
}

TEST_F(AskBoxTest, ADefaultThatIsNoButtonOfTheBoxIsACallersMistake) {
  EXPECT_EXIT(YesNoBox(10, 10, "?", AnswerCancel), ::testing::ExitedWithCode(201),
              "the default answer is one of the box's buttons");
}

}  // namespace
