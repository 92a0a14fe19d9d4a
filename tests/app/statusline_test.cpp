// The status line: off unless opened (the main area as before), with
// WithStatusLine the main area and scroll bars above it and its client after
// theirs; hints sent by their keys and by clicks (press and release over
// the same hint), a menu key of the same key winning, the focus left with the
// main client, the limits of AddStatusHint, and the program's text.
#include "app/statusline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application.h"
#include "dispatch/dispatch.h"
#include "menus/menubar.h"
#include "tests/menus/menu_file.h"
#include "tests/support/toolkit_fixture.h"

using namespace tktest;

namespace {

std::vector<uint16_t> commands;
void MainRec(Event e) {
  if (e.Class == CommandEvent) commands.push_back(e.Command);
}

class StatusLineTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    static const ApplicationState freshApp;
    static const DispatcherState freshDispatcher;
    Application = freshApp;
    Dispatcher = freshDispatcher;
    const std::string bin = std::string(OMBRIX_BIN_DIR) + "/";
    ASSERT_TRUE(testsupport::WriteFile(
        dir.path() + "/TKTEST.INI", "[paths]\nVDIDir=" + bin + "\n[hardware]\nvideo=HEADLESS\n"));
    ASSERT_TRUE(testsupport::WriteFile(dir.path() + "/TKTEST.rsc", menutest::TestMenu()));
    commands.clear();
  }
  void TearDown() override {
    ReleaseCapture();
    if (Menu.OpenTitleIndex != 0) CloseTitle(Menu.OpenTitleIndex);
    ResetStatusLine();
    ToolkitTest::TearDown();
  }
  static int16_t LineY() { return int16_t(VdiMaxY() - 8); }
  static int16_t HintX(int k) {
    return int16_t((StatusLine.Hints[k].X1 + StatusLine.Hints[k].X2) / 2);
  }
};

TEST_F(StatusLineTest, OffUnlessOpenedAndThenTheMainAreaEndsAboveIt) {
  ASSERT_EQ(OpenMainApplication(MainRec, NoFontFile, "TKTEST"), 0);
  EXPECT_FALSE(StatusLine.Open);
  EXPECT_EQ(GetClientRect(GetMainClient()).y2, VdiMaxY());
  EXPECT_FALSE(AddStatusHint("F1 Hilfe", FuncKey, KeyF1, 5)) << "no line to add to";
  DispatchEvent(KeyOf(FuncKey, KeyF1));
  EXPECT_TRUE(commands.empty());

  Application = ApplicationState{};
  ASSERT_EQ(OpenMainApplication(MainRec, NoFontFile | WithScrollBars | WithStatusLine, "TKTEST"),
            0);
  const int16_t top = int16_t(VdiMaxY() - StatusLineHeight() + 1);
  EXPECT_EQ(StatusLine.Client, 4) << "after the menu, the main client and the two strips";
  EXPECT_EQ(GetClientRect(StatusLine.Client), (Rect{0, top, VdiMaxX(), VdiMaxY()}));
  EXPECT_LT(GetClientRect(GetMainClient()).y2, top);
  EXPECT_LT(GetClientRect(Application.HScrollClient).y2, top) << "the strip moved up";
  EXPECT_EQ(Pixel(100, top), ColorScheme[MenueFrame]);
  EXPECT_EQ(Pixel(100, VdiMaxY()), ColorScheme[MenueBkGnd]);
}

// Keys and clicks send the hint's command to the main client; a press
// released elsewhere sends nothing; F1 with help enabled stays the menu's.
TEST_F(StatusLineTest, KeysAndClicksSendTheCommands) {
  ASSERT_EQ(OpenMainApplication(MainRec, NoFontFile | WithStatusLine, "TKTEST"), 0);
  ASSERT_TRUE(AddStatusHint("F2 Neu", FuncKey, 60, 103));
  ASSERT_TRUE(AddStatusHint("Alt+X Ende", AltKey, 'X', 0));
  ASSERT_TRUE(AddStatusHint("F1 Hilfe", FuncKey, KeyF1, 102));
  DispatchEvent(KeyOf(FuncKey, 60));
  DispatchEvent(KeyOf(AltKey, 'X'));
  DispatchEvent(KeyOf(FuncKey, 61));  // F3: no hint
  EXPECT_EQ(commands, (std::vector<uint16_t>{103, 0}));
  DispatchEvent(KeyOf(FuncKey, KeyF1));
  EXPECT_EQ(commands.size(), 2u) << "F1 opened the menu's help, no command";
  ReleaseCapture();
  if (Menu.OpenTitleIndex != 0) CloseTitle(Menu.OpenTitleIndex);

  commands.clear();
  const std::vector<uint8_t> before = Screen();
  DispatchEvent(MouseAt(HintX(0), LineY(), LeftDown));
  EXPECT_NE(Screen(), before) << "the hint shows pressed";
  EXPECT_EQ(Dispatcher.CaptureClient, StatusLine.Client);
  DispatchEvent(MouseAt(HintX(0), LineY(), LeftUp));
  EXPECT_EQ(commands, (std::vector<uint16_t>{103}));
  EXPECT_EQ(Dispatcher.CaptureClient, NoClient);
  EXPECT_EQ(Dispatcher.FocusClient, GetMainClient()) << "the line keeps no focus";
  DispatchEvent(MouseAt(HintX(0), LineY(), LeftDown));
  DispatchEvent(MouseAt(HintX(1), LineY(), LeftUp));  // released on another hint
  DispatchEvent(MouseAt(HintX(1), LineY(), LeftDown));
  DispatchEvent(MouseAt(300, 200, LeftUp));  // released on the main area
  EXPECT_EQ(commands, (std::vector<uint16_t>{103}));
  EXPECT_EQ(Screen(), before) << "no hint left pressed";
  DispatchEvent(MouseAt(int16_t(StatusLine.Hints[2].X2 + 4), LineY(), LeftDown));
  DispatchEvent(MouseAt(int16_t(StatusLine.Hints[2].X2 + 4), LineY(), LeftUp));
  EXPECT_EQ(commands.size(), 1u) << "between hints nothing is sent";
}

TEST_F(StatusLineTest, HintLimitsAndTheProgramsText) {
  ASSERT_EQ(OpenMainApplication(MainRec, NoFontFile | WithStatusLine, "TKTEST"), 0);
  EXPECT_FALSE(AddStatusHint("", FuncKey, 60, 1));
  int added = 0;
  while (AddStatusHint("F2 Neu", FuncKey, 60, 1)) added++;
  EXPECT_EQ(added, kStatusHintMax);
  ResetStatusLine();
  ASSERT_TRUE(OpenStatusLine());
  // Hints of 24 characters: only as many as fit on 80 columns.
  int fitting = 0;
  while (AddStatusHint(std::string(30, 'x'), FuncKey, 60, 1)) fitting++;
  EXPECT_EQ(fitting, 3);
  EXPECT_LE(StatusLine.Hints[fitting - 1].X2, VdiMaxX());
  ResetStatusLine();
  ASSERT_TRUE(OpenStatusLine());
  ASSERT_TRUE(AddStatusHint("F1 Hilfe", FuncKey, KeyF1, 102));
  const int16_t y1 = int16_t(VdiMaxY() - 14), y2 = int16_t(VdiMaxY() - 2);
  const auto pixels = [&](int x1, int x2) {
    int n = 0;
    for (int y = y1; y <= y2; y++)
      for (int x = x1; x <= x2; x++) n += Pixel(x, y) != ColorScheme[MenueBkGnd];
    return n;
  };
  const int hintEnd = StatusLine.Hints[0].X2;
  const int hint = pixels(0, hintEnd);
  SetStatusText("Eintrag 1 von 3");
  EXPECT_GT(pixels(hintEnd + 1, VdiMaxX()), 0);
  EXPECT_EQ(pixels(VdiMaxX() - CharWidth + 1, VdiMaxX()), 0) << "one cell from the right edge";
  SetStatusText(std::string(100, 'x'));  // cut to the room the hint leaves
  EXPECT_EQ(StatusLine.Text.size(), kStatusTextMax);
  EXPECT_EQ(pixels(0, hintEnd), hint) << "the hint stays whole";
  EXPECT_EQ(pixels(hintEnd + 1, hintEnd + CharWidth), 0) << "a cell between hint and text";
  SetStatusText("");
  EXPECT_EQ(pixels(hintEnd + 1, VdiMaxX()), 0) << "an empty text clears its place";
}

// The hints and the text also take UTF-8, converted to code page 437.
TEST_F(StatusLineTest, HintsAndTextTakeUtf8) {
  ASSERT_EQ(OpenMainApplication(MainRec, NoFontFile | WithStatusLine, "TKTEST"), 0);
  ASSERT_TRUE(AddStatusHint(u8"F4 Ändern", FuncKey, 62, 7));
  EXPECT_EQ(StatusLine.Hints[0].Text.view(),
            "F4 \x8E"
            "ndern");
  SetStatusText(u8"3 Einträge");
  EXPECT_EQ(StatusLine.Text.view(),
            "3 Eintr\x84"
            "ge");
}

}  // namespace
