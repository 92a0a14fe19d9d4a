// The menu bar and pull-downs on the headless driver: the bar arithmetic,
// pixels of the bar, the titles and an open pull-down, its placement at the
// right edge, both hit tests, the key lookups and the screen given back by
// CloseTitle.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "gfx/loader.h"
#include "mem/vm.h"
#include "tests/menus/menubar_fixture.h"

namespace {

using namespace menutest;
using namespace ombrix;
using tktest::Pixel;
using tktest::Screen;

// Pixels of colour c in the cell of column col at text row y.
int CellCount(int col, int y, uint8_t c) {
  int n = 0;
  for (int dy = 0; dy < CharHeight; ++dy)
    for (int dx = 0; dx < CharWidth; ++dx) n += Pixel(col * CharWidth + dx, y + dy) == c;
  return n;
}
// The cell's last row is all c: the driver's mark of a hot-key character.
bool Underlined(int col, int y, uint8_t c) {
  for (int dx = 0; dx < CharWidth; ++dx)
    if (Pixel(col * CharWidth + dx, y + CharHeight - 1) != c) return false;
  return true;
}
int FreeVmBlocks() {
  int n = 0;
  for (const VmBlock& b : Vm.Blocks) n += b.kind == VmFreeEntry;
  return n;
}
// Something other than the background below the bar, so a restore is visible.
void PaintDesktop() {
  SetViewport(0, 0, 639, 479);
  for (int y = 0; y < 480; y += 3)
    VdiBar(0, static_cast<int16_t>(y), 639, static_cast<int16_t>(y + 2),
           static_cast<uint8_t>((y / 3) % 16));
}

TEST_F(MenuBarTest, TitleColumnsFollowTheBarText) {
  for (uint16_t flags : {uint16_t{0}, kMenuNoHelpFlag}) {
    SCOPED_TRACE(flags);
    LoadMenu(StandardMenu(), flags);
    ASSERT_EQ(cols(), 80);
    const MenuRecord* root = Menu.MenuRoot;
    struct {
      int16_t k, start, end;
    } cases[] = {{1, 2, 8}, {2, 9, 20}, {3, 21, 26}, {4, 70, 79}};
    for (const auto& c : cases) {
      const TitleSpan s = TitleColumns(Menu.MenuRoot, c.k);
      EXPECT_EQ(s.Start, c.start) << c.k;
      EXPECT_EQ(s.End, c.end) << c.k;
    }
    EXPECT_EQ(Menu.HelpTitleIndex, 4);
    EXPECT_EQ(TitleCount(root), 3);
    const MenuBarText b = BuildMenuBarText(Menu.MenuRoot);
    // With help the bar fills every column; without, the help title and its spacing are missing.
    EXPECT_EQ(VisibleLength(b), flags == 0 ? 80 : 70);
    EXPECT_EQ(b.view().substr(0, 21), "  &Datei  &Bearbeiten");
    if (flags == 0) {
      EXPECT_EQ(b.view().substr(b.size() - 12), "&F&1=Hilfe  ");
    }
  }
}

TEST_F(MenuBarTest, VisibleLengthSkipsAmpersands) {
  struct {
    const char* label;
    int16_t len;
  } cases[] = {{"", 0}, {"Datei", 5}, {"&Datei", 5}, {"&F&1=Hilfe", 8}, {"&&", 0}, {"Ende&", 4}};
  for (const auto& c : cases) EXPECT_EQ(VisibleLength(c.label), c.len) << c.label;
}

TEST_F(MenuBarTest, HotkeyTextMarksTheCharacterAfterEachAmpersand) {
  SetViewport(0, 0, 639, 479);
  VdiBar(0, 100, 639, 140, 0);
  DrawHotkeyText(8, 100, "a&bc&d&", 14);  // a trailing "&" marks nothing
  const std::vector<bool> marked = {false, true, false, true};
  for (int col = 1; col <= 4; ++col) {
    EXPECT_GT(CellCount(col, 100, 14), 0) << col;
    EXPECT_EQ(Underlined(col, 100, 14), marked[static_cast<std::size_t>(col - 1)]) << col;
  }
  EXPECT_EQ(CellCount(5, 100, 14), 0);
}

TEST_F(MenuBarTest, BarPixels) {
  for (uint16_t flags : {uint16_t{0}, kMenuNoHelpFlag}) {
    SCOPED_TRACE(flags);
    LoadMenu(StandardMenu(), flags);
    const uint8_t frame = ColorScheme[MenueFrame], bk = ColorScheme[MenueBkGnd],
                  text = ColorScheme[MenueText];
    ASSERT_TRUE(frame != bk && bk != text && text != frame);
    for (int y : {0, 1, ch() + 6, ch() + 7})
      for (int x : {0, 320, 639}) EXPECT_EQ(Pixel(x, y), frame) << x << "," << y;
    for (int y : {2, 3, ch() + 4, ch() + 5}) EXPECT_EQ(Pixel(639, y), bk) << y;
    EXPECT_EQ(CellCount(0, 4, bk), cw() * ch());  // spacing before the first title
    // "&Datei" at column 2: D marked, the rest plain.
    EXPECT_TRUE(Underlined(2, 4, text));
    EXPECT_FALSE(Underlined(3, 4, text));
    EXPECT_GT(CellCount(3, 4, text), 0);
    // The help title "F1=Hilfe" at columns 70 to 77 with F and 1 marked, or nothing.
    if (flags == 0) {
      EXPECT_TRUE(Underlined(70, 4, text));
      EXPECT_TRUE(Underlined(71, 4, text));
      EXPECT_FALSE(Underlined(72, 4, text));
      EXPECT_GT(CellCount(77, 4, text), 0);
    } else {
      for (int col = 68; col < 80; ++col) EXPECT_EQ(CellCount(col, 4, bk), cw() * ch()) << col;
    }
  }
}

TEST_F(MenuBarTest, TitleHighlightAndBackToNormal) {
  LoadMenu(StandardMenu());
  const std::vector<uint8_t> bar = Screen();
  DrawTitle(2, true);  // columns 9 to 20
  const int x1 = 9 * cw() - 4, x2 = 20 * cw() - 6;
  for (int y : {2, ch() + 5}) {
    EXPECT_EQ(Pixel(x1, y), ColorScheme[MenueFrame]);
    EXPECT_EQ(Pixel(x2, y), ColorScheme[MenueFrame]);
    EXPECT_EQ(Pixel(x1 + 1, y), ColorScheme[HighBkGnd]);
    EXPECT_EQ(Pixel(x2 - 1, y), ColorScheme[HighBkGnd]);
    EXPECT_EQ(Pixel(x1 - 1, y), ColorScheme[MenueBkGnd]);
  }
  EXPECT_TRUE(Underlined(9, 4, ColorScheme[HighText]));
  EXPECT_GT(CellCount(10, 4, ColorScheme[HighText]), 0);
  DrawTitle(2, false);
  EXPECT_EQ(Screen(), bar);
}

TEST_F(MenuBarTest, OpenPullDownPixelsAndState) {
  LoadMenu(StandardMenu());
  OpenTitle(1);
  // L = 2, w = 7 ("Drucken"), m = 5.
  EXPECT_EQ(Menu.OpenTitleIndex, 1);
  EXPECT_EQ(Menu.OpenTitleRecord, Menu.MenuRoot);
  EXPECT_EQ(Menu.HighlightedEntry, 1);
  EXPECT_EQ(Menu.EntryCount, 5);
  EXPECT_EQ(Menu.CurrentEntry, Menu.MenuRoot->FirstEntry());
  EXPECT_NE(Menu.SaveHandle, -1);
  const uint8_t frame = ColorScheme[MenueFrame], bk = ColorScheme[MenueBkGnd],
                text = ColorScheme[MenueText], hiBk = ColorScheme[HighBkGnd],
                hiText = ColorScheme[HighText], dis = ColorScheme[DisableText];
  const int left = 2 * cw() - 4, right = 13 * cw(), top = ch() + 8, bottom = ch() * 6 + 16;
  for (int x : {left, (left + right) / 2, right}) {
    EXPECT_EQ(Pixel(x, top), frame);
    EXPECT_EQ(Pixel(x, bottom), frame);
  }
  EXPECT_EQ(Pixel(left + 1, top + 1), bk);
  EXPECT_EQ(Pixel(right - 1, bottom - 1), bk);
  EXPECT_EQ(Pixel(right + 1, top + 1), ColorScheme[ScrnBkGnd]);
  // Entry 1 highlighted and padded to w + 3 columns: its box ends 4 pixels before the frame.
  const int y1 = ch() + 13;
  EXPECT_EQ(Pixel(2 * cw(), y1 - 1), hiBk);
  EXPECT_EQ(Pixel(right - 4, y1 + ch() - 1), hiBk);
  EXPECT_EQ(Pixel(right - 3, y1), bk);
  EXPECT_TRUE(Underlined(5, y1, hiText));  // "  &Neu": N at column 5
  EXPECT_EQ(CellCount(3, y1, hiText), 0);  // no check mark
  // Entry 2 checked: the mark in the prefix; its O-umlaut plain, the f marked.
  const int y2 = 2 * ch() + 13;
  EXPECT_GT(CellCount(3, y2, text), 0);
  EXPECT_FALSE(Underlined(5, y2, text));
  EXPECT_TRUE(Underlined(6, y2, text));
  // Entry 3 is a separator line across the pull-down.
  const int ySep = 4 * ch() + 4;
  for (int x : {left + 1, 60, right - 1}) EXPECT_EQ(Pixel(x, ySep), text) << x;
  // Entry 4 disabled: "Drucken" in the disabled colour only.
  const int y4 = 4 * ch() + 13;
  EXPECT_GT(CellCount(6, y4, dis), 0);
  EXPECT_EQ(CellCount(6, y4, text), 0);
  // Entry 5 checked.
  EXPECT_GT(CellCount(3, 5 * ch() + 13, text), 0);
  // The title is highlighted.
  EXPECT_EQ(Pixel(2 * cw() - 3, 2), hiBk);

  EXPECT_TRUE(tktest::Snap(tktest::SnapshotDir("menus") + "pulldown.png"));
  CloseTitle(1);
}

TEST_F(MenuBarTest, RedrawnEntriesArePaddedAndBecomeCurrent) {
  LoadMenu(StandardMenu());
  OpenTitle(1);
  DrawEntry(1, false);
  DrawEntry(2, true);
  EXPECT_EQ(Menu.CurrentEntry, EntryRecord(Menu.MenuRoot, 2));
  const int right = 13 * cw(), y2 = 2 * ch() + 13;
  EXPECT_EQ(Pixel(right - 4, y2), ColorScheme[HighBkGnd]);
  EXPECT_EQ(Pixel(right - 4, ch() + 13), ColorScheme[MenueBkGnd]);
  EXPECT_GT(CellCount(3, y2, ColorScheme[HighText]), 0);  // the check mark, highlighted
  // A separator never shows a highlight; a disabled entry keeps its colour.
  DrawEntry(3, true);
  EXPECT_EQ(Pixel(60, 4 * ch() + 4), ColorScheme[MenueText]);
  EXPECT_EQ(Pixel(60, 3 * ch() + 13), ColorScheme[MenueBkGnd]);
  DrawEntry(4, true);
  EXPECT_GT(CellCount(6, 4 * ch() + 13, ColorScheme[DisableText]), 0);
  EXPECT_EQ(Pixel(right - 4, 4 * ch() + 13), ColorScheme[HighBkGnd]);
  CloseTitle(1);
}

TEST_F(MenuBarTest, PullDownMovesLeftAtTheRightEdge) {
  const std::string wide(19, 'W');
  LoadMenu(File(Header(), Title(wide, 'A'), Entry("kurz", 1), Title(wide, 0), Title(wide, 0),
                Title("&Z", 'Z'), Entry("fuenfzehn Zeich", 2), Entry("x", 3)));
  struct {
    int16_t k, left;
  } cases[] = {{1, 2}, {4, 60}};  // title 4 starts at column 65
  for (const auto& c : cases) {
    SCOPED_TRACE(c.k);
    const PullDownGeometry g = PullDownOf(Menu.MenuRoot, c.k);
    EXPECT_EQ(g.Left, c.left);
    if (c.k == 4) {
      EXPECT_EQ(TitleColumns(Menu.MenuRoot, 4).Start, 65);
      EXPECT_EQ(g.Frame.x2, (cols() - 1) * cw());
    }
    OpenTitle(c.k);
    EXPECT_EQ(Pixel(g.Frame.x2, g.Frame.y1), ColorScheme[MenueFrame]);
    EXPECT_EQ(Pixel(g.Frame.x1, g.Frame.y2), ColorScheme[MenueFrame]);
    EXPECT_EQ(Pixel((g.Left + 1) * cw(), ch() + 12), ColorScheme[HighBkGnd]);
    CloseTitle(c.k);
  }
}

TEST_F(MenuBarTest, PullDownRightEdgeStaysOnTheScreenAtTheBoundary) {
  // Title 4 starts at column 65; an entry of w characters gives L + w + 3 = 68 + w.
  const std::string wide(19, 'W');
  for (const int over : {-2, -1, 0}) {  // L + w + 3 = cols - 2, cols - 1, cols
    SCOPED_TRACE(over);
    const int w = cols() + over - 68;
    LoadMenu(File(Header(), Title(wide, 'A'), Title(wide, 0), Title(wide, 0), Title("&Z", 'Z'),
                  Entry(std::string(static_cast<std::size_t>(w), 'e'), 2)));
    const PullDownGeometry g = PullDownOf(Menu.MenuRoot, 4);
    EXPECT_EQ(g.Width, w);
    EXPECT_EQ(g.Left, cols() - 5 - w);  // 65 (not moved) for cols - 2
    EXPECT_EQ(g.Frame.x2, (cols() - 1) * cw());
    OpenTitle(4);
    EXPECT_EQ(Pixel(g.Frame.x2, g.Frame.y2), ColorScheme[MenueFrame]);
    CloseTitle(4);
  }
}

TEST_F(MenuBarTest, CloseTitleGivesTheScreenBackPixelForPixel) {
  LoadMenu(StandardMenu());
  PaintDesktop();
  DrawMenuBar(Menu.MenuRoot);
  const std::vector<uint8_t> before = Screen();
  const int freeBlocks = FreeVmBlocks();
  OpenTitle(1);
  EXPECT_NE(Screen(), before);
  EXPECT_EQ(FreeVmBlocks(), freeBlocks - 1);
  OpenTitle(2);  // closes title 1 first: still one block
  EXPECT_EQ(FreeVmBlocks(), freeBlocks - 1);
  EXPECT_EQ(Menu.OpenTitleIndex, 2);
  CloseTitle(2);
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(FreeVmBlocks(), freeBlocks);
  EXPECT_EQ(Menu.OpenTitleIndex, 0);
  EXPECT_EQ(Menu.OpenTitleRecord, nullptr);
  EXPECT_EQ(Menu.CurrentEntry, nullptr);
  EXPECT_EQ(Menu.HighlightedEntry, 0);
  EXPECT_EQ(Menu.EntryCount, 0);
  // A title without entries and the help title (which only highlights).
  for (int16_t k : {int16_t{3}, int16_t{4}}) {
    SCOPED_TRACE(k);
    OpenTitle(k);
    EXPECT_EQ(Menu.OpenTitleIndex, k);
    EXPECT_EQ(Menu.HighlightedEntry, 0);
    EXPECT_EQ(Menu.CurrentEntry, nullptr);
    EXPECT_EQ(FreeVmBlocks(), k == 4 ? freeBlocks : freeBlocks - 1);
    if (k == 4) {
      EXPECT_EQ(Menu.OpenTitleRecord, nullptr);
    }
    EXPECT_EQ(PullDownHit(Mouse(21 * cw() + 4, ch() + 14)).Index, -1);
    CloseTitle(k);
    EXPECT_EQ(Screen(), before);
    EXPECT_EQ(FreeVmBlocks(), freeBlocks);
  }
}

TEST_F(MenuBarTest, OpenTitleGivesTheCallersViewportBack) {
  LoadMenu(StandardMenu());
  SetViewport(100, 200, 300, 400);
  OpenTitle(1);
  EXPECT_EQ(GetViewport(), (Rect{100, 200, 300, 400}));
  CloseTitle(1);
  EXPECT_EQ(GetViewport(), (Rect{100, 200, 300, 400}));
}

TEST_F(MenuBarTest, BarHitTest) {
  for (uint16_t flags : {uint16_t{0}, kMenuNoHelpFlag}) {
    SCOPED_TRACE(flags);
    LoadMenu(StandardMenu(), flags);
    const int16_t help = flags == 0 ? 4 : -1;
    struct {
      int x, y;
      int16_t k;
    } cases[] = {
        {16, 4, 1},        {56, 4, 1},     {57, 4, -1},        {15, 10, -1},
        {72, ch() + 4, 2}, {72, 3, -1},    {72, ch() + 5, -1}, {152, 8, 2},
        {153, 8, -1},      {168, 8, 3},    {200, 8, 3},        {201, 8, -1},
        {560, 8, help},    {624, 8, help}, {559, 8, -1},       {625, 8, -1},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(MenuBarHit(Menu.MenuRoot, Mouse(c.x, c.y)), c.k) << c.x << "," << c.y;
      EXPECT_EQ(MenuBarHit(Menu.MenuRoot, Mouse(c.x, c.y, MouseOutside)), c.k);
    }
    EXPECT_EQ(MenuBarHit(Menu.MenuRoot, Key(CharKey, 'D')), -1);
  }
}

TEST_F(MenuBarTest, PullDownHitTestLowerRowWinsOnBorders) {
  LoadMenu(StandardMenu());
  EXPECT_EQ(PullDownHit(Mouse(50, ch() + 13)).Index, -1);  // nothing open
  OpenTitle(1);
  // x from (L + 1)·cw = 24 to (L + w + 4)·cw = 104; row i from ch·i + 13 to ch·i + ch + 13.
  struct {
    int x, y;
    int16_t index;
    uint16_t command;
  } cases[] = {
      {24, ch() + 13, 1, 100},     {104, ch() + 13, 1, 100},    {23, ch() + 13, -1, 0},
      {105, ch() + 13, -1, 0},     {50, ch() + 12, -1, 0},      {50, 2 * ch() + 12, 1, 100},
      {50, 2 * ch() + 13, 2, 101}, {50, 3 * ch() + 13, -2, 0},  {50, 4 * ch() + 12, -2, 0},
      {50, 4 * ch() + 13, 4, 102}, {50, 6 * ch() + 13, 5, 103}, {50, 6 * ch() + 14, -1, 0},
  };
  for (const auto& c : cases) {
    const EntryHit h = PullDownHit(Mouse(c.x, c.y, MouseOutside));
    EXPECT_EQ(h.Index, c.index) << c.x << "," << c.y;
    if (c.index > 0) {
      EXPECT_EQ(h.Command, c.command) << c.x << "," << c.y;
    }
  }
  CloseTitle(1);
}

TEST_F(MenuBarTest, MenuKeyTitleForAltLettersAndF1) {
  for (uint16_t flags : {uint16_t{0}, kMenuNoHelpFlag}) {
    SCOPED_TRACE(flags);
    LoadMenu(StandardMenu(), flags);
    struct {
      uint8_t cls, code;
      int16_t k;
    } cases[] = {
        {AltKey, 'D', 1},   {AltKey, 'B', 2},
        {AltKey, 'I', 3},   {AltKey, 'X', -1},
        {AltKey, 'd', -1},  {AltKey, 0, -1},
        {CharKey, 'D', -1}, {FuncKey, KeyF1, static_cast<int16_t>(flags == 0 ? 4 : -1)},
        {FuncKey, 60, -1},  {CtrlKey, KeyF1, -1},
    };
    for (const auto& c : cases)
      EXPECT_EQ(MenuKeyTitle(Menu.MenuRoot, Key(c.cls, c.code)), c.k)
          << int(c.cls) << "/" << int(c.code);
  }
}

TEST_F(MenuBarTest, EntryHotKeysWithNationalLetters) {
  LoadMenu(File(Header(), Title("&Extras", 'E'), Entry("\x94l", 1, 0, 0x99),
                Entry("\x84rger", 2, 0, 0x8E), Entry("&1 zwei", 3, 0, '1'),
                Entry("Stra\xE1"
                      "e",
                      4, 0, 0xE1),
                Entry("&Ende", 5, 0, 'E'), Entry("&Ecke", 6, 0, 'E'), Entry("ohne", 7, 0, 0)));
  EXPECT_EQ(EntryHotKey(Key(CharKey, 'e')).Index, -1);  // nothing open
  OpenTitle(1);
  struct {
    uint8_t code;
    int16_t index;
  } cases[] = {{0x94, 1}, {0x99, 1}, {0x84, 2}, {0x8E, 2}, {'1', 3},  {0xE1, 4},
               {'e', 5},  {'E', 5},  {'x', -1}, {0, -1},   {0x81, -1}};
  for (const auto& c : cases) {
    const EntryHit h = EntryHotKey(Key(CharKey, c.code));
    EXPECT_EQ(h.Index, c.index) << int(c.code);
    if (c.index > 0) {
      EXPECT_EQ(h.Command, c.index);
    }
  }
  EXPECT_EQ(EntryHotKey(Key(AltKey, 'E')).Index, -1);
  CloseTitle(1);
}

TEST_F(MenuBarTest, MenuEntryTextTakesTheFirstInMenuOrder) {
  LoadMenu(StandardMenu());
  struct {
    uint16_t command;
    const char* text;
  } cases[] = {{103, "&Ende"}, {200, "&Kopieren"}, {101, "\x94&ffnen"}, {999, ""}};
  for (const auto& c : cases) EXPECT_EQ(MenuEntryText(Menu.MenuRoot, c.command), c.text);
  EXPECT_EQ(MenuEntryText(nullptr, 103), "");
}

TEST_F(MenuBarTest, MenuEntryTextPassesOverSeparators) {
  // The separator has command 0 as the entry after it; a separator is no topic.
  LoadMenu(File(Header(), Title("&Datei", 'D'), Entry("&Neu", 100), Entry("", 0, 0x02),
                Entry("&Ende", 0, 0, 'E')));
  EXPECT_EQ(MenuEntryText(Menu.MenuRoot, 0), "&Ende");
  LoadMenu(File(Header(), Title("&Datei", 'D'), Entry("", 0, 0x02)));
  EXPECT_EQ(MenuEntryText(Menu.MenuRoot, 0), "");
}

}  // namespace

namespace {

std::vector<uint8_t> gShown;  // the screen while the message box waits
bool CaptureScreen(const char*) {
  gShown = Screen();
  return tktest::Snap(tktest::SnapshotDir("menus") + "unsaved.png");
}
int CountIn(const std::vector<uint8_t>& px, int x1, int y1, int x2, int y2, uint8_t c) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += px[static_cast<std::size_t>(y * 640 + x)] == c;
  return n;
}

// A pull-down too tall for one memory block: the message box tells so, the
// pull-down opens without a saved screen and closing clears its area.
TEST_F(MenuBarTest, UnsavedBackgroundIsToldAndClearedOnClose) {
  std::string file = File(Header(), Title("&Lang", 'L'));
  for (int i = 0; i < 61; ++i)
    file += Bytes(Entry("neunzehn Zeichen xx", static_cast<uint16_t>(i)));
  LoadMenu(file);
  PaintDesktop();
  DrawMenuBar(Menu.MenuRoot);
  const std::vector<uint8_t> before = Screen();
  const int freeBlocks = FreeVmBlocks();
  const PullDownGeometry g = PullDownOf(Menu.MenuRoot, 1);
  ASSERT_GT(VdiImageSize(g.Frame.x1, g.Frame.y1, g.Frame.x2, g.Frame.y2), 65535);
  plat::SetSnapshotHook(CaptureScreen);
  gShown.clear();
  tktest::RunScript("snap box\nkey enter\n");
  OpenTitle(1);
  plat::SetSnapshotHook(nullptr);
  EXPECT_TRUE(plat::ScriptDone());  // the box took the Enter
  ASSERT_FALSE(gShown.empty());
  const uint8_t errBk = ColorScheme[ErrorBkGnd];
  // The box near desktop (40, 40): its background fills most of its area.
  EXPECT_GT(CountIn(gShown, 40, 40, 360, 200, errBk),
            CountIn(before, 40, 40, 360, 200, errBk) + 20000);
  EXPECT_EQ(Menu.SaveHandle, -1);
  EXPECT_EQ(FreeVmBlocks(), freeBlocks);
  EXPECT_EQ(Pixel(g.Frame.x1, g.Frame.y1), ColorScheme[MenueFrame]);  // opened anyway
  EXPECT_EQ(Pixel((g.Left + 1) * cw(), ch() + 12), ColorScheme[HighBkGnd]);
  CloseTitle(1);
  EXPECT_EQ(FreeVmBlocks(), freeBlocks);
  const std::vector<uint8_t> after = Screen();
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool inside = g.Frame.Holds(static_cast<int16_t>(x), static_cast<int16_t>(y));
      const uint8_t want =
          inside ? ColorScheme[ScrnBkGnd] : before[static_cast<std::size_t>(y * 640 + x)];
      ASSERT_EQ(after[static_cast<std::size_t>(y * 640 + x)], want) << x << "," << y;
    }
}

}  // namespace

namespace {

// Titles too wide for the padding: the help title follows the last title in
// the bar text, while its highlight and hit area stay right-aligned and win.
TEST_F(MenuBarTest, TooWideTitlesKeepTheHelpTitleRightAligned) {
  const std::string wide(19, 'W');
  LoadMenu(File(Header(), Title(wide, 'A'), Title(wide, 'B'), Title(wide, 'C'),
                Title("&Zehn Zeich", 'Z')));
  const MenuBarText b = BuildMenuBarText(Menu.MenuRoot);
  EXPECT_EQ(VisibleLength(b), 2 + 3 * 21 + 12 + 10);
  EXPECT_EQ(b.view().substr(b.size() - 14), "  &F&1=Hilfe  ");
  EXPECT_EQ(TitleColumns(Menu.MenuRoot, 5).Start, 70);
  EXPECT_EQ(TitleColumns(Menu.MenuRoot, 4).Start, 65);
  EXPECT_EQ(MenuBarHit(Menu.MenuRoot, Mouse(66 * cw(), 8)), 4);
  EXPECT_EQ(MenuBarHit(Menu.MenuRoot, Mouse(70 * cw(), 8)), 5);
  EXPECT_EQ(MenuBarHit(Menu.MenuRoot, Mouse(75 * cw(), 8)), 5);
}

}  // namespace
