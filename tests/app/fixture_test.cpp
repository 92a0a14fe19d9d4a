// The shared toolkit fixture itself: a driver that draws, a script whose keys
// reach GetEvent, virtual memory ready for saved windows.
#include "tests/support/toolkit_fixture.h"

using namespace tktest;

namespace {

class FixtureTest : public ToolkitTest {};

TEST_F(FixtureTest, DrawsReadsBackAndTakesScriptedKeys) {
  HideMouse();
  VdiBar(0, 0, 9, 9, 12);  // desktop viewport: screen y starts below the menu bar
  ShowMouse();
  const int top = CharHeight + 9;
  EXPECT_EQ(Pixel(0, top), 12);
  EXPECT_EQ(Pixel(9, top + 9), 12);
  EXPECT_NE(Pixel(10, top), 12);

  RunScript("key a\nkey enter\n");
  std::string got;
  for (int i = 0; i < 100 && got.size() < 2; ++i) {
    Event e{};
    GetEvent(e);
    if (e.Class == CharKey || e.Class == CtrlKey) got += static_cast<char>(e.Code);
  }
  EXPECT_EQ(got, "am");  // Enter arrives as CtrlKey "m"
  EXPECT_TRUE(plat::ScriptDone());

  const std::vector<uint8_t> before = Screen();
  OpenSavedWindow(100, 100, 300, 200);
  EXPECT_NE(Screen(), before);
  CloseWindow();
  EXPECT_EQ(Screen(), before);
}

}  // namespace
