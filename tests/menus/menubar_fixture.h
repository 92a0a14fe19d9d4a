// A toolkit fixture with a loaded menu: the test writes its menu file byte
// for byte, the menu manager's state is reset and the bar drawn, as the
// application frame does when it opens.
#pragma once
#include <string>

#include "menus/menubar.h"
#include "menus/resource.h"
#include "tests/menus/menu_files.h"
#include "tests/support/toolkit_fixture.h"

namespace menutest {

class MenuBarTest : public tktest::ToolkitTest {
 protected:
  // Loads bytes as the application's menu and draws the bar.
  void LoadMenu(const std::string& bytes, uint16_t appFlags = 0) {
    ASSERT_TRUE(testsupport::WriteFile(dir / "TKTEST.rsc", bytes));
    ombrix::Menu.AppFlags = appFlags;
    ombrix::ResetMenuState();
    ombrix::Menu.MenuRoot = ombrix::LoadMenuResource("TKTEST");
    ASSERT_NE(ombrix::Menu.MenuRoot, nullptr);
    ombrix::DrawMenuBar(ombrix::Menu.MenuRoot);
  }
  // Titles of visible lengths 5, 10 and 4; the first has checked, disabled
  // and separator entries.
  static std::string StandardMenu() {
    return File(Header(), Title("&Datei", 'D'), Entry("&Neu", 100, 0, 'N'),
                Entry("\x94&ffnen", 101, 0x80, 'F'), Entry("", 0, 0x02),
                Entry("&Drucken", 102, 0x40, 'D'), Entry("&Ende", 103, 0x80, 'E'),
                Title("&Bearbeiten", 'B'), Entry("&Kopieren", 200, 0, 'K'),
                Entry("&Beenden", 103, 0, 'B'), Title("&Info", 'I'));
  }
  static ombrix::Event Mouse(int x, int y, uint8_t cls = ombrix::MouseEvent) {
    ombrix::Event e{};
    e.Class = cls;
    e.Code = ombrix::LeftDown;
    e.X = static_cast<int16_t>(x);
    e.Y = static_cast<int16_t>(y);
    return e;
  }
  static ombrix::Event Key(uint8_t cls, uint8_t code) {
    ombrix::Event e{};
    e.Class = cls;
    e.Code = code;
    return e;
  }
  int cw() const { return ombrix::CharWidth; }
  int ch() const { return ombrix::CharHeight; }
  int cols() const { return ombrix::MenuColumns(); }
};

}  // namespace menutest
