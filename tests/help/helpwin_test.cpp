// The help windows on the headless driver, driven by scripted keys and
// clicks: the online topic window, F1 in a dialog, the keyword dialog with
// its topic window, and the requests that must do nothing.
//
// A probe on the BIOS keyboard vector keeps the screen and the window-stack
// level each time a program takes a keystroke, so each scripted key shows
// what a person saw just before pressing it. The pictures named in the tests
// are written to build/snapshots/help as PNG files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "help/help.h"
#include "platform/machine/devices.h"
#include "platform/machine/intr.h"
#include "tests/support/toolkit_fixture.h"

namespace {

using namespace tktest;

struct Capture {
  int level;  // WindowStack.Level: 1 when no window is open
  std::vector<uint8_t> screen;
};

struct Probe {
  plat::FarToken previous = 0;
  std::vector<Capture> captures;
  std::vector<std::string> snapNames;  // picture of the capture with the same index, if named
} probe;

void KeyboardProbe(plat::Regs& r) {
  if (r.ah() == 0x00 || r.ah() == 0x10) {
    const std::size_t i = probe.captures.size();
    probe.captures.push_back({WindowStack.Level, Screen()});
    if (i < probe.snapNames.size() && !probe.snapNames[i].empty())
      Snap(SnapshotDir("help") + probe.snapNames[i] + ".png");
  }
  plat::CallFar(probe.previous, r);
}

int Count(const std::vector<uint8_t>& screen, int x1, int y1, int x2, int y2, uint8_t colour) {
  int n = 0;
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++) n += screen[y * kScreenW + x] == colour;
  return n;
}

// Where a topic window lies on the screen: the origin of its inside area and
// its text box (fill, without the frame).
struct TopicBox {
  int ox, oy;                      // top-left inside the frame
  int boxX1, boxY1, boxX2, boxY2;  // the white text box
  int rows;                        // rows of text that fit
  int RowTop(int i) const { return oy + CharHeight * i + 11; }
};

TopicBox OnlineBox() {
  const int cw = CharWidth, ch = CharHeight;
  const int w = cw * 51, h = ch * 13;
  const int x = VdiMaxX() / 2 - w / 2, y = VdiMaxY() / 2 - h / 2 - ch - 8;  // centred
  const int ox = x + 1, oy = y + ch + 10;
  return {ox, oy, ox + 10, oy + 10, ox + cw * 38 + 10, oy + ch * 11 + 10, 11};
}

TopicBox KeywordTopicBox() {
  const int cw = CharWidth, ch = CharHeight;
  const int ox = 50 + 1, oy = 60 + ch + 10;
  return {ox, oy, ox + 10, oy + 10, ox + cw * 60 + 10, oy + ch * 15 + 10, 15};
}

// The text pixels ("DlgMsg") of one row of a topic box.
int RowInk(const Capture& c, const TopicBox& b, int row) {
  return Count(c.screen, b.boxX1, b.RowTop(row), b.boxX2, b.RowTop(row) + CharHeight - 1,
               ColorScheme[DlgMsg]);
}

class HelpWindowTest : public ToolkitTest {
 protected:
  // Help text in a colour of its own, so that its pixels can be counted.
  std::string IniExtra() override { return "[colors]\nDlgMsg=13\n"; }
  void SetUp() override {
    ToolkitTest::SetUp();
    SetDialogHelpEntry(OnlineHelp);  // as KernelInit links it
    probe = Probe{};
    probe.previous = plat::GetIntVec(plat::kIntKeyboard);
    plat::SetIntVec(plat::kIntKeyboard, plat::RegisterFar(KeyboardProbe));
    Help.CurrentHelpFile.Clear();
    // The EMS pool's memory file comes with the first EMS block: made here,
    // it is not counted as a file the help left open.
    plat::dev::EmsSharesPages();
    baseFds = testsupport::OpenDescriptors();
    before = ScreenWithoutPointer();
  }
  void TearDown() override {
    EXPECT_FALSE(Help.HelpFile.file.IsOpen());
    EXPECT_EQ(testsupport::OpenDescriptors(), baseFds) << "a file was left open";
    SetDialogHelpEntry(nullptr);
    plat::SetIntVec(plat::kIntKeyboard, probe.previous);
    ToolkitTest::TearDown();
  }
  void Write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(testsupport::WriteFile(dir / name, text));
  }
  // The screen with the mouse pointer taken off (clicks leave it elsewhere).
  static std::vector<uint8_t> ScreenWithoutPointer() {
    HideMouse();
    std::vector<uint8_t> s = Screen();
    ShowMouse();
    return s;
  }
  // After the windows are closed, the screen is as it was and no window is left.
  void ExpectAllClosed() {
    EXPECT_EQ(WindowStack.Level, 1);
    EXPECT_TRUE(ScreenWithoutPointer() == before) << "the screen beneath was not restored";
  }
  // A point on row k of the keyword list (inside the dialog at (30, 30)).
  static std::string ListRow(int k) {
    const int ox = 30 + 1, oy = 30 + CharHeight + 10;
    return "click " + std::to_string(ox + 10 + 20) + " " +
           std::to_string(oy + 10 + CharHeight * k + CharHeight / 2) + "\n";
  }

  int baseFds = 0;
  std::vector<uint8_t> before;
};

TEST_F(HelpWindowTest, OnlineHelpShowsTheTopicWithoutTheHotkeyMark) {
  Write("ONLINE.HLP", "[datei]\r\nfalsch\r\n[Datei]\r\nZeile eins\r\n\r\nZeile drei\r\n[Ende]\r\n");
  probe.snapNames = {"online-topic"};
  RunScript("key enter\n");
  OnlineHelp("&Datei");
  ASSERT_EQ(probe.captures.size(), 1u);
  EXPECT_TRUE(plat::ScriptDone());
  const Capture& c = probe.captures[0];
  const TopicBox b = OnlineBox();
  EXPECT_GT(c.level, 1);
  EXPECT_EQ(c.screen[b.boxY1 * kScreenW + b.boxX1], 15);           // box fill
  EXPECT_EQ(c.screen[(b.boxY1 - 1) * kScreenW + b.boxX1 + 5], 0);  // frame above it
  EXPECT_EQ(c.screen[b.boxY2 * kScreenW + b.boxX2], 15);
  EXPECT_EQ(c.screen[(b.boxY2 + 1) * kScreenW + b.boxX2 + 1], 0);
  EXPECT_GT(RowInk(c, b, 0), 0);
  EXPECT_EQ(RowInk(c, b, 1), 0);  // the empty line is an empty row
  EXPECT_GT(RowInk(c, b, 2), 0);
  EXPECT_EQ(RowInk(c, b, 3), 0);  // "" at the next topic
  EXPECT_EQ(Help.CurrentHelpFile, "online");
  ExpectAllClosed();
}

// A UTF-8 topic finds the code page 437 topic line of the same name.
TEST_F(HelpWindowTest, OnlineHelpTakesAUtf8Topic) {
  Write("ONLINE.HLP", "[St\204dte]\r\nText\r\n");
  probe.snapNames = {"online-topic"};
  RunScript("key enter\n");
  OnlineHelp(u8"Städte");
  ASSERT_EQ(probe.captures.size(), 1u);
  EXPECT_TRUE(plat::ScriptDone());
  EXPECT_GT(RowInk(probe.captures[0], OnlineBox(), 0), 0);
  ExpectAllClosed();
}

TEST_F(HelpWindowTest, EscLeavesTheTopicWindowOpen) {
  Write("ONLINE.HLP", "[Beispiel]\r\nText\r\n");
  RunScript("key esc\nkey esc\nkey enter\n");
  OnlineHelp("Beispiel");
  ASSERT_EQ(probe.captures.size(), 3u);
  EXPECT_GT(probe.captures[0].level, 1);
  EXPECT_EQ(probe.captures[2].level, probe.captures[0].level);
  EXPECT_TRUE(probe.captures[2].screen == probe.captures[0].screen);
  ExpectAllClosed();
}

TEST_F(HelpWindowTest, TopicsAreClippedToTheTextBox) {
  // The last topic of the file, longer and wider than the box.
  std::string text = "[Lang]\r\n";
  for (int i = 0; i < 20; i++) text += std::string(70, 'M') + "\r\n";
  Write("ONLINE.HLP", text);
  RunScript("key enter\n");
  OnlineHelp("Lang");
  ASSERT_EQ(probe.captures.size(), 1u);
  const Capture& c = probe.captures[0];
  const TopicBox b = OnlineBox();
  const uint8_t ink = ColorScheme[DlgMsg];
  EXPECT_GT(RowInk(c, b, b.rows - 1), 0);  // the last row that fits
  EXPECT_GT(Count(c.screen, b.boxX2 - 2, b.boxY1, b.boxX2, b.boxY2, ink),
            0);  // text up to the edge
  const int inside = Count(c.screen, b.boxX1, b.boxY1, b.boxX2, b.boxY2, ink);
  EXPECT_EQ(Count(c.screen, 0, 0, kScreenW - 1, kScreenH - 1, ink) -
                Count(before, 0, 0, kScreenW - 1, kScreenH - 1, ink),
            inside)
      << "help text drawn outside the box";
  ExpectAllClosed();
}

// A line wider than the context help's 38 columns goes on in the next row,
// from its last blank within them: the first row ends before the blank, the
// word after it starts the second row. The keyword topic window shows the
// same line in one row.
TEST_F(HelpWindowTest, ALongLineWrapsToTheWindowsColumns) {
  const std::string line = std::string(30, 'a') + " " + std::string(12, 'b') + " " +
                           std::string(16, 'c');  // 60 characters
  Write("ONLINE.HLP", "[Breit]\r\n" + line + "\r\n[Ende]\r\n");
  Write("TKTEST.HLP", "[Breit]\r\n" + line + "\r\n");
  RunScript("key enter\n");
  OnlineHelp("Breit");
  RunScript("click " + std::to_string(30 + 1 + 10 + 20) + " " +
            std::to_string(30 + CharHeight + 10 + 10 + CharHeight / 2) +
            "\nkey enter\nkey tab\nkey enter\n");
  HelpKeywordDialog();
  ASSERT_EQ(probe.captures.size(), 4u);
  const int cw = CharWidth;
  const TopicBox b = OnlineBox();
  const Capture& online = probe.captures[0];
  const uint8_t ink = ColorScheme[DlgMsg];
  auto inkIn = [&](const Capture& c, const TopicBox& box, int row, int fromCol, int toCol) {
    const int x = box.boxX1 + 2;
    return Count(c.screen, x + fromCol * cw, box.RowTop(row), x + toCol * cw - 1,
                 box.RowTop(row) + CharHeight - 1, ink);
  };
  EXPECT_GT(inkIn(online, b, 0, 0, 30), 0);
  EXPECT_EQ(inkIn(online, b, 0, 30, 38), 0) << "the b's stand in the first row";
  EXPECT_GT(inkIn(online, b, 1, 0, 12), 0) << "the b's start the second row";
  EXPECT_GT(inkIn(online, b, 1, 13, 29), 0) << "then the c's";
  EXPECT_EQ(inkIn(online, b, 2, 0, 38), 0);  // "" at the next topic
  const TopicBox k = KeywordTopicBox();
  const Capture& keyword = probe.captures[1];
  EXPECT_GT(inkIn(keyword, k, 0, 44, 60), 0) << "the c's in the first row";
  EXPECT_EQ(inkIn(keyword, k, 1, 0, 60), 0);
  ExpectAllClosed();
}

TEST_F(HelpWindowTest, TheLastTopicShowsAllItsLinesAndOneBlankRow) {
  Write("ONLINE.HLP", "[Erstes]\r\na\r\n[Letztes]\r\neins\r\nzwei\r\ndrei");
  RunScript("key enter\n");
  OnlineHelp("Letztes");
  ASSERT_EQ(probe.captures.size(), 1u);
  const TopicBox b = OnlineBox();
  for (int row = 0; row < 3; row++) EXPECT_GT(RowInk(probe.captures[0], b, row), 0) << row;
  EXPECT_EQ(RowInk(probe.captures[0], b, 3), 0);
  ExpectAllClosed();
}

TEST_F(HelpWindowTest, RequestsWithoutFileOrTopicDoNothing) {
  struct Case {
    const char* file;  // written as ONLINE.HLP and TKTEST.HLP; nullptr: none
    const char* topic;
    bool keyword;  // HelpKeywordDialog instead of OnlineHelp(topic)
  } cases[] = {
      {nullptr, "Beispiel", false},  {"[Beispiel]\r\n", "Fehlt", false},
      {"[Beispiel]\r\n", "", false}, {"[]\r\n", "&", false},  // empty once the mark is gone
      {nullptr, "", true},
  };
  for (const Case& c : cases) {
    std::remove((dir / "ONLINE.HLP").c_str());
    std::remove((dir / "TKTEST.HLP").c_str());
    if (c.file != nullptr) {
      Write("ONLINE.HLP", c.file);
      Write("TKTEST.HLP", c.file);
    }
    RunScript("key enter\n");
    if (c.keyword)
      HelpKeywordDialog();
    else
      OnlineHelp(c.topic);
    EXPECT_TRUE(probe.captures.empty()) << c.topic;
    EXPECT_FALSE(plat::ScriptDone()) << c.topic;
    EXPECT_TRUE(ScreenWithoutPointer() == before) << c.topic;
    EXPECT_EQ(WindowStack.Level, 1);
  }
  EXPECT_TRUE(Help.CurrentHelpFile.empty());  // the last selection failed
}

// A dialog with a help topic; the script ends it with its second Enter.
void RunDialogWithTopic() {
  Dialog d(CharWidth * 30, CharHeight * 8, 0, StdDialogHandler);
  d.SetHelpTopic("Beispiel");
  DlgButton* ok = new DlgButton(10, 10, 60, 30, 1, "OK");
  d.Insert(ok);
  ok->SetDefault();
  d.Draw();
  d.Run();
  d.Done(false);
}

TEST_F(HelpWindowTest, F1InADialogShowsItsTopicFromOnline) {
  Write("ONLINE.HLP", "[Beispiel]\r\nHilfe zum Beispiel\r\n");
  RunScript("key f1\nkey enter\nkey enter\n");
  RunDialogWithTopic();
  ASSERT_EQ(probe.captures.size(), 3u);
  const auto& caps = probe.captures;
  EXPECT_GT(caps[1].level, caps[0].level);  // the topic window above the dialog
  EXPECT_GT(RowInk(caps[1], OnlineBox(), 0), 0);
  EXPECT_EQ(caps[2].level, caps[0].level);
  EXPECT_TRUE(caps[2].screen == caps[0].screen);
  ExpectAllClosed();
}

TEST_F(HelpWindowTest, F1InADialogWithoutOnlineDoesNothing) {
  RunScript("key f1\nkey enter\n");
  RunDialogWithTopic();
  ASSERT_EQ(probe.captures.size(), 2u);
  EXPECT_EQ(probe.captures[1].level, probe.captures[0].level);
  EXPECT_TRUE(probe.captures[1].screen == probe.captures[0].screen);
  ExpectAllClosed();
}

const char kAppHelp[] =
    "Vorspann\r\n"
    "[Beispiel]\r\nB\r\n"
    "[Zweites]\r\nEine deutlich laengere Zeile\r\n"
    "[Trail] \r\nnie gezeigt\r\n"
    "[Ein Thema mit fuenfunddreissig Zeic]\r\nnie gezeigt\r\n";

TEST_F(HelpWindowTest, AClickShowsTheTopicAndTheListStays) {
  Write("TKTEST.HLP", kAppHelp);
  probe.snapNames = {"keyword-topic"};
  // Esc in the topic window and in the keyword dialog closes neither.
  RunScript(ListRow(0) + "key esc\nkey enter\nkey esc\nkey tab\nkey enter\n");
  HelpKeywordDialog();
  ASSERT_EQ(probe.captures.size(), 5u);
  EXPECT_TRUE(plat::ScriptDone());
  const auto& caps = probe.captures;
  const int keywordLevel = caps[2].level;
  EXPECT_GT(keywordLevel, 1);
  EXPECT_GT(caps[0].level, keywordLevel);   // the topic window over the list
  EXPECT_EQ(caps[1].level, caps[0].level);  // still there after Esc
  EXPECT_EQ(caps[3].level, keywordLevel);   // the list still there after Esc
  const TopicBox b = KeywordTopicBox();
  EXPECT_GT(RowInk(caps[0], b, 0), 0);
  EXPECT_EQ(RowInk(caps[0], b, 1), 0);  // "" at the next topic
  EXPECT_EQ(Count(caps[0].screen, b.boxX1 + 2 + 2 * CharWidth, b.RowTop(0), b.boxX2, b.RowTop(1),
                  ColorScheme[DlgMsg]),
            0);  // "B", the first topic's one letter
  EXPECT_EQ(Help.CurrentHelpFile, "TKTEST");
  ExpectAllClosed();
}

TEST_F(HelpWindowTest, EnterOnATopicShowsItThenEndsTheKeywordDialog) {
  Write("TKTEST.HLP", kAppHelp);
  // Tab to the list, Down to "Zweites", Enter shows it, Enter closes it and
  // ends the dialog. The last two keys would end a dialog left open.
  probe.snapNames = {"keyword-dialog", "", "", "keyword-topic-second"};
  RunScript("key tab\nkey down\nkey enter\nkey enter\nkey tab\nkey enter\n");
  HelpKeywordDialog();
  ASSERT_EQ(probe.captures.size(), 4u);
  EXPECT_FALSE(plat::ScriptDone());
  const auto& caps = probe.captures;
  EXPECT_GT(caps[3].level, caps[2].level);
  const TopicBox b = KeywordTopicBox();
  // "Eine deutlich laengere Zeile": ink well to the right of the row's start.
  EXPECT_GT(Count(caps[3].screen, b.boxX1 + 2 + 10 * CharWidth, b.RowTop(0), b.boxX2,
                  b.RowTop(0) + CharHeight - 1, ColorScheme[DlgMsg]),
            0);
  ExpectAllClosed();
}

TEST_F(HelpWindowTest, ListedNamesThatDoNotMatchTheirTopicLineShowNothing) {
  Write("TKTEST.HLP", kAppHelp);
  // "Trail] " in row 2 and the name cut to 31 characters in row 3.
  RunScript("key f2\n" + ListRow(2) + "key f2\n" + ListRow(3) + "key f2\nkey tab\nkey enter\n");
  HelpKeywordDialog();
  ASSERT_EQ(probe.captures.size(), 5u);
  EXPECT_TRUE(plat::ScriptDone());
  for (int i = 1; i < 3; i++) EXPECT_EQ(probe.captures[i].level, probe.captures[0].level) << i;
  ExpectAllClosed();
}

}  // namespace

TEST_F(HelpWindowTest, AListCutShortByTheHeapLeavesNoFileOpen) {
  // More topics than the heap arena has room for as list entries: the list
  // stops filling before the end of the file.
  std::string text;
  for (int i = 0; i < 12000; i++) text += "[Thema " + std::to_string(i) + "]\r\n";
  Write("TKTEST.HLP", text);
  RunScript("key enter\n");
  HelpKeywordDialog();
  ASSERT_EQ(probe.captures.size(), 1u);
  EXPECT_FALSE(Help.HelpFile.file.IsOpen());
  ExpectAllClosed();
}

// A click on the topic window's "OK" and on the keyword dialog's "Ende"
// closes it, as Enter does (the Enter after the click stays in the script).
TEST_F(HelpWindowTest, AClickOnOkOrEndeClosesTheWindow) {
  Write("ONLINE.HLP", "[Beispiel]\r\nText\r\n");
  Write("TKTEST.HLP", kAppHelp);
  const TopicBox b = OnlineBox();
  const int okX = b.ox + 51 * CharWidth - 80 + 35, okY = b.oy + 9 + 15;
  RunScript("click " + std::to_string(okX) + " " + std::to_string(okY) + "\nkey enter\n");
  OnlineHelp("Beispiel");
  EXPECT_FALSE(plat::ScriptDone()) << "OK";
  ExpectAllClosed();
  const int endX = 30 + 1 + 50 * CharWidth - 70 + 30, endY = 30 + CharHeight + 10 + 10 + 15;
  RunScript("click " + std::to_string(endX) + " " + std::to_string(endY) + "\nkey enter\n");
  HelpKeywordDialog();
  EXPECT_FALSE(plat::ScriptDone()) << "Ende";
  ExpectAllClosed();
}

// The region of a screen, row after row.
std::vector<uint8_t> Region(const std::vector<uint8_t>& s, int x1, int y1, int x2, int y2) {
  std::vector<uint8_t> out;
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++) out.push_back(s[y * kScreenW + x]);
  return out;
}

// The buttons of the windows: the topic window's "OK" and the keyword
// dialog's "Ende", each as the same default button in a dialog of the same
// size and place, run the same way, shows it.
TEST_F(HelpWindowTest, TheWindowsShowTheirButtons) {
  Write("ONLINE.HLP", "[Beispiel]\r\nText\r\n");
  Write("TKTEST.HLP", kAppHelp);
  RunScript("key enter\nkey enter\nkey enter\nkey enter\n");
  OnlineHelp("Beispiel");
  HelpKeywordDialog();
  const int cw = CharWidth, ch = CharHeight;
  struct Reference {
    int columns, rows;
    uint16_t options;
    int buttonX, buttonY, buttonW;
    const char* button;
    const char* caption;
  } refs[] = {{51, 13, 0, 51 * cw - 80, 9, 70, "OK", nullptr},
              {50, 16, Dialog::HasCaption, 50 * cw - 70, 10, 60, "Ende", "Stichwort:"}};
  Rect button[2];
  for (int i = 0; i < 2; i++) {
    const Reference& r = refs[i];
    Dialog d(static_cast<int16_t>(r.columns * cw), static_cast<int16_t>(r.rows * ch), r.options,
             StdDialogHandler);
    if (r.caption != nullptr) {
      d.MoveTo(30, 30);
      d.SetCaption(r.caption);
    }
    DlgButton* b = new DlgButton(static_cast<int16_t>(r.buttonX), static_cast<int16_t>(r.buttonY),
                                 static_cast<int16_t>(r.buttonW), 30, 10, r.button);
    d.Insert(b);
    b->SetDefault();
    d.Draw();
    const int bx = d.ClientRect.x1 + r.buttonX, by = d.ClientRect.y1 + r.buttonY;
    button[i] = {int16_t(bx), int16_t(by), int16_t(bx + r.buttonW), int16_t(by + 30)};
    d.Run();
    d.Done(false);
  }
  ASSERT_EQ(probe.captures.size(), 4u);
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(refs[i].button);
    const std::vector<uint8_t>&seen = probe.captures[i].screen, &ref = probe.captures[i + 2].screen;
    const Rect& b = button[i];
    EXPECT_TRUE(Region(seen, b.x1, b.y1, b.x2, b.y2) == Region(ref, b.x1, b.y1, b.x2, b.y2));
  }
  ExpectAllClosed();
}
