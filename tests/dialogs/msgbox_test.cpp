// The message box: its fixed layout for short and long texts, the warning
// icon bit by bit, what confirms it (Enter, the button) and what does not
// (Esc, Space on the text), and the screen restored beneath it.
#include "dialogs/msgbox.h"

#include <string>

#include "tests/dialogs/dialog_fixture.h"

using namespace dlgtest;

namespace {

class MessageBoxTest : public DialogTest {};

TEST_F(MessageBoxTest, LayoutFollowsTheTextLength) {
  struct Case {
    size_t len;
    int columns;
    int textColumn;  // the text's x in columns
  };
  const Case cases[] = {{10, 40, 15}, {40, 40, 0}, {41, 43, 1}, {50, 52, 1}, {70, 72, 1}};
  for (const Case& c : cases) {
    const std::string text(c.len, 'm');
    EXPECT_EQ(MessageBoxColumns(c.len), c.columns) << c.len;
    Dialog box(static_cast<int16_t>(CharWidth * MessageBoxColumns(c.len)), kMessageBoxHeight, 0,
               MessageBoxHandler);
    MessageBoxPrepare(box, 8, 12, text);
    EXPECT_EQ(box.X, 8);
    EXPECT_EQ(box.Y, 12);
    EXPECT_EQ(box.Width, CharWidth * c.columns);
    EXPECT_EQ(box.Height, 95);
    EXPECT_EQ(box.Background, ColorScheme[ErrorBkGnd]);
    auto* t = static_cast<DlgStaticText*>(box.ItemById(0));
    auto* b = static_cast<DlgButton*>(box.ItemById(1));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(box.Items, t);  // first: it holds the focus at Run
    EXPECT_EQ(t->X, CharWidth * c.textColumn) << c.len;
    EXPECT_EQ(t->Y, 5);
    EXPECT_EQ(t->Text.size(), std::min<size_t>(c.len, 64));
    EXPECT_EQ(b->Caption, "OK");
    EXPECT_EQ(b->Bounds, (Rect{static_cast<int16_t>(CharWidth * c.columns / 2 - 50), 40,
                               static_cast<int16_t>(CharWidth * c.columns / 2 + 50), 70}));
    EXPECT_NE(b->Flags & DlgItem::IsDefault, 0);
    EXPECT_EQ(In(box, 2, 90), C(ErrorBkGnd));
    box.Done(false);
  }
}

TEST_F(MessageBoxTest, IconIsTheWarningTriangleInColourZero) {
  Dialog box(static_cast<int16_t>(CharWidth * 40), kMessageBoxHeight, 0, MessageBoxHandler);
  MessageBoxPrepare(box, 50, 50, "Achtung");
  // Rows 0-3 are empty, row 4 is the apex, row 34 the base line.
  EXPECT_EQ(WarningIcon[4 * 5 + 2], 0x30);
  EXPECT_EQ(WarningIcon[34 * 5 + 0], 0x1F);
  EXPECT_EQ(WarningIcon[34 * 5 + 4], 0xE0);
  const uint8_t row12[] = {0x00, 0x03, 0x33, 0x00, 0x00}, row29[] = {0x06, 0x00, 0x78, 0x01, 0x80};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(WarningIcon[12 * 5 + i], row12[i]);
    EXPECT_EQ(WarningIcon[29 * 5 + i], row29[i]);
    EXPECT_EQ(WarningIcon[3 * 5 + i], 0);
  }
  for (int r = 0; r < kWarningIconHeight; ++r) {
    for (int c = 0; c < kWarningIconWidth; ++c) {
      const bool bit = (WarningIcon[r * 5 + c / 8] & (0x80 >> (c % 8))) != 0;
      ASSERT_EQ(In(box, 30 + c, 35 + r), bit ? 0 : C(ErrorBkGnd)) << "row " << r << " col " << c;
    }
  }
  box.Done(false);
}

TEST_F(MessageBoxTest, OnlyEnterOrTheButtonConfirms) {
  const char* scripts[] = {
      "key esc\nkey space\nkey x\nkey enter\n",  // the first three leave it open
      "key tab\nkey space\n",
      "click 200 300\nclick @OK\n",  // a click outside, then on the button
  };
  for (std::string script : scripts) {
    Dialog box(static_cast<int16_t>(CharWidth * 40), kMessageBoxHeight, 0, MessageBoxHandler);
    MessageBoxPrepare(box, 100, 100, "Datei nicht gefunden");
    const size_t at = script.find("@OK");
    if (at != std::string::npos) script.replace(at, 3, Pt(box, CharWidth * 20, 55));
    RunScript(script);
    box.Run();
    EXPECT_TRUE(box.Ended) << script;
    EXPECT_TRUE(plat::ScriptDone()) << script;  // not ended before the last command
    box.Done(false);
  }
}

TEST_F(MessageBoxTest, DoneRestoresTheScreenPixelForPixel) {
  HideMouse();
  for (int i = 0; i < 30; ++i)
    VdiBar(static_cast<int16_t>(i * 21), 0, static_cast<int16_t>(i * 21 + 20), 440,
           static_cast<uint8_t>((i * 5) % 16));
  ShowMouse();
  const std::vector<uint8_t> before = Screen();
  const uint8_t level = WindowStack.Level;
  const std::string snap = kSnapDir + "/msgbox.png";
  RunScript("snap " + snap + "\nkey enter\n");
  MessageBox(120, 80, "Die Datei BEISPIEL.TXT wurde nicht gefunden.");
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(WindowStack.Level, level);
  EXPECT_TRUE(testsupport::ReadBytes(snap).size() > 0);
}

}  // namespace
