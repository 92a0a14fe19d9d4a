// The menu bar and the pull-downs: bar text and title columns, drawing of
// titles and entries, the saved background of the open pull-down, hit tests
// and key lookups. All geometry is derived from the lists each time it is
// needed, so drawing, hit testing and placement always agree.
#include "menus/menubar.h"

#include "base/narrow.h"
#include "config/ini.h"
#include "dialogs/msgbox.h"
#include "gfx/draw.h"
#include "gfx/layout.h"
#include "gfx/loader.h"
#include "input/mouse.h"
#include "video/vdi.h"

namespace ombrix {

MenuData Menu = {nullptr, nullptr, nullptr, 0, 0, 0, 0, -1, 0, nullptr, 0, 0, 0, 0};

namespace {

constexpr uint16_t kVmBlockMax = 0xFFFF;  // VmAlloc takes a 16-bit size

int16_t Cw() { return CharWidth; }
int16_t Ch() { return CharHeight; }

// The bar's rows: frame lines at 0, 1 and the last two rows, the title row
// between them down to TitleRowBottom().
int16_t TitleRowBottom() { return I16(MenuBarBottom() - 2); }

// The top of entry i's row in the open pull-down, where its label is drawn;
// the row's box, the redraw of one entry and the hit test count from here.
int EntryRowTop(int i) { return Ch() * i + 13; }

// Drawing here is in screen coordinates; the caller's viewport comes back afterwards.
class ScreenViewport {
 public:
  ScreenViewport() : saved_(GetViewport()) { SetViewport(0, 0, VdiMaxX(), VdiMaxY()); }
  ~ScreenViewport() { SetViewport(saved_); }
  ScreenViewport(const ScreenViewport&) = delete;
  ScreenViewport& operator=(const ScreenViewport&) = delete;

 private:
  Rect saved_;
};

bool IsHelpTitle(int16_t k) { return k == TitleCount(Menu.MenuRoot) + 1; }

// The label of title k as drawn on the bar (the help title's constant for n + 1).
std::string_view TitleLabel(MenuRecord* root, int16_t k) {
  if (k == TitleCount(root) + 1) return HelpTitleText;
  const MenuRecord* t = TitleRecord(root, k);
  return t ? t->Label() : std::string_view();
}

// Label width w of a pull-down: the widest entry label, at least 1.
int16_t PullDownWidth(const MenuRecord* title) {
  int16_t w = 1;
  for (const MenuRecord* e = title ? title->FirstEntry() : nullptr; e; e = e->NextEntry()) {
    const int16_t v = VisibleLength(e->Label());
    if (v > w) w = v;
  }
  return w;
}

void DrawSeparator(const PullDownGeometry& g, int16_t i) {
  const int16_t y = I16(Ch() * (i + 1) + 4);
  DrawLine(I16(g.Left * Cw() - 3), y, g.Frame.x2, y, ColorScheme[MenueText]);
}

// Entry i of the open pull-down; padded to the pull-down's width when redrawn alone.
void DrawEntryRecord(const PullDownGeometry& g, MenuRecord* entry, int16_t i, bool highlighted,
                     bool padded) {
  HideMouse();
  if (entry->IsSeparator()) {
    DrawSeparator(g, i);
  } else {
    MenuBarText s(entry->IsChecked() ? CheckedPrefix : PlainPrefix);
    s.Append(entry->Label());
    if (padded)
      while (VisibleLength(s) < g.Width + 3) s.Append(" ");
    uint8_t fg = ColorScheme[highlighted ? HighText : MenueText];
    const uint8_t bg = ColorScheme[highlighted ? HighBkGnd : MenueBkGnd];
    if (entry->IsDisabled()) fg = ColorScheme[DisableText];
    const int16_t y = I16(EntryRowTop(i));
    VdiBar(I16(g.Left * Cw()), I16(y - 1), I16(VisibleLength(s) * Cw() + (g.Left + 1) * Cw() - 4),
           I16(y + Ch() - 1), bg);
    DrawHotkeyText(I16((g.Left + 1) * Cw()), y, s, fg);
  }
  Menu.CurrentEntry = entry;
  ShowMouse();
}

// Saves the screen under (x1, y1)-(x2, y2). A failure is told in a message
// box and leaves SaveHandle at -1: nothing is ever read from or written to an
// address the memory manager did not give.
void SaveBackground(const Rect& r) {
  Menu.SaveHandle = -1;
  Menu.SaveAddress = nullptr;
  Menu.SaveX = r.x1;
  Menu.SaveY = r.y1;
  Menu.SaveSize = VdiImageSize(r.x1, r.y1, r.x2, r.y2);
  // An area too large for one block cannot be saved either (a very long pull-down).
  const MemHandle h = Menu.SaveSize > 0 && Menu.SaveSize <= kVmBlockMax
                          ? VmAlloc(static_cast<uint16_t>(Menu.SaveSize))
                          : MemHandle{-1};
  const char* failure = nullptr;
  int16_t at = 0;
  void* address = nullptr;
  if (h == -1) {
    failure = "Kein Speicher mehr";
    at = 40;
  } else if ((address = VmLock(h)) == nullptr) {
    VmFree(h);
    failure = "NIL Page Address";
    at = 100;
  }
  if (failure) {
    // The pointer is shown while the box waits for the user, then hidden again.
    ShowMouse();
    MessageBox(at, at, failure);
    HideMouse();
    SetViewport(0, 0, VdiMaxX(), VdiMaxY());
    return;
  }
  VdiGetImage(r.x1, r.y1, r.x2, r.y2, address);
  Menu.SaveHandle = h;
  Menu.SaveAddress = address;
}

// Puts the saved screen back and frees its block. Without a saved screen (or
// when the block cannot be addressed again) the area is cleared to the
// screen background, the best the toolkit can do.
void RestoreBackground(const Rect& r) {
  void* address = Menu.SaveHandle != -1 ? VmLock(Menu.SaveHandle) : nullptr;
  if (address)
    VdiPutImage(Menu.SaveX, Menu.SaveY, address, 0);
  else
    VdiBar(r.x1, r.y1, r.x2, r.y2, ColorScheme[ScrnBkGnd]);
  if (Menu.SaveHandle != -1) VmFree(Menu.SaveHandle);
  Menu.SaveHandle = -1;
  Menu.SaveAddress = nullptr;
  Menu.SaveSize = 0;
}

}  // namespace

void ResetMenuState() {
  const uint16_t flags = Menu.AppFlags;
  Menu = MenuData{nullptr, nullptr, nullptr, 0, 0, 0, 0, -1, 0, nullptr, 0, 0, flags, 0};
}

void SetMenuAppFlags(uint16_t flags) { Menu.AppFlags = flags; }
bool MenuHelpOn() { return (Menu.AppFlags & kMenuNoHelpFlag) == 0; }

int16_t VisibleLength(std::string_view label) {
  int16_t n = 0;
  for (char c : label)
    if (c != '&') ++n;
  return n;
}

void DrawHotkeyText(int16_t x, int16_t y, std::string_view label, uint8_t colour) {
  std::string_view rest = label;
  for (std::size_t amp = rest.find('&'); amp != std::string_view::npos; amp = rest.find('&')) {
    const std::string_view before = rest.substr(0, amp);
    if (!before.empty()) VdiText(x, y, before, colour, 0);
    x = I16(x + Cw() * static_cast<int>(before.size()));
    const std::string_view marked = rest.substr(amp + 1, 1);  // empty after a last "&"
    if (!marked.empty()) VdiText(x, y, marked, colour, 1);
    x = I16(x + Cw());
    rest = rest.substr(amp + 1 + marked.size());
  }
  if (!rest.empty()) VdiText(x, y, rest, colour, 0);
}

int16_t MenuColumns() { return Cw() == 0 ? 0 : I16((VdiMaxX() + 1) / Cw()); }

MenuBarText BuildMenuBarText(MenuRecord* root) {
  MenuBarText b(TitleSpacing);
  for (const MenuRecord* t = root; t; t = t->NextTitleRecord()) {
    b.Append(t->Label());
    b.Append(TitleSpacing);
  }
  const int p = MenuColumns() - VisibleLength(b) - 2 - VisibleLength(HelpTitleText);
  for (int i = 0; i < p; ++i) b.Append(" ");
  if (MenuHelpOn()) {
    b.Append(HelpTitleText);
    b.Append(TitleSpacing);
  }
  return b;
}

int16_t TitleCount(const MenuRecord* root) {
  int16_t n = 0;
  for (const MenuRecord* t = root; t; t = t->NextTitleRecord()) ++n;
  return n;
}

MenuRecord* TitleRecord(MenuRecord* root, int16_t k) {
  if (k < 1) return nullptr;
  MenuRecord* t = root;
  for (int16_t j = 1; t && j < k; ++j) t = t->NextTitleRecord();
  return t;
}

MenuRecord* EntryRecord(MenuRecord* title, int16_t i) {
  if (title == nullptr || i < 1) return nullptr;
  MenuRecord* e = title->FirstEntry();
  for (int16_t j = 1; e && j < i; ++j) e = e->NextEntry();
  return e;
}

int16_t EntryCountOf(const MenuRecord* title) {
  int16_t m = 0;
  for (const MenuRecord* e = title ? title->FirstEntry() : nullptr; e; e = e->NextEntry()) ++m;
  return m;
}

TitleSpan TitleColumns(MenuRecord* root, int16_t k) {
  const int16_t n = TitleCount(root);
  if (k == n + 1) {
    const int16_t start = I16(MenuColumns() - 2 - VisibleLength(HelpTitleText));
    return {start, I16(start + VisibleLength(HelpTitleText) + 1)};
  }
  int16_t start = VisibleLength(TitleSpacing);
  int16_t j = 1;
  for (const MenuRecord* t = root; t; t = t->NextTitleRecord(), ++j) {
    const int16_t len = VisibleLength(t->Label());
    if (j == k) return {start, I16(start + len + 1)};
    start = I16(start + len + VisibleLength(TitleSpacing));
  }
  return {0, 0};
}

PullDownGeometry PullDownOf(MenuRecord* root, int16_t k) {
  const MenuRecord* title = TitleRecord(root, k);
  PullDownGeometry g{};
  g.Width = PullDownWidth(title);
  g.Count = EntryCountOf(title);
  g.Left = TitleColumns(root, k).Start;
  // Moved left when the right frame edge, (L + w + 4) * cw, would leave the screen.
  if ((g.Left + g.Width + 4) * Cw() > VdiMaxX())
    g.Left = I16(g.Left - (g.Left + g.Width + 5 - MenuColumns()));
  g.Frame = {I16(g.Left * Cw() - 4), DesktopTop(), I16((g.Left + g.Width + 4) * Cw()),
             I16(Ch() * (g.Count + 1) + 16)};
  return g;
}

void DrawMenuBar(MenuRecord* root) {
  HideMouse();
  ScreenViewport screen;
  Menu.HelpTitleIndex = I16(TitleCount(root) + 1);
  const MenuBarText b = BuildMenuBarText(root);
  const int16_t maxX = VdiMaxX();
  for (int y : {0, 1, MenuBarBottom() - 1, int{MenuBarBottom()}})
    DrawLine(0, I16(y), maxX, I16(y), ColorScheme[MenueFrame]);
  VdiBar(0, 2, maxX, TitleRowBottom(), ColorScheme[MenueBkGnd]);
  DrawHotkeyText(0, 4, b, ColorScheme[MenueText]);
  ShowMouse();
}

void DrawTitle(int16_t k, bool highlighted) {
  if (k < 1 || k > TitleCount(Menu.MenuRoot) + 1) return;
  HideMouse();
  ScreenViewport screen;
  const TitleSpan c = TitleColumns(Menu.MenuRoot, k);
  const uint8_t line = ColorScheme[highlighted ? MenueFrame : MenueBkGnd];
  const int16_t x1 = I16(c.Start * Cw() - 4), x2 = I16(c.End * Cw() - 6), y2 = TitleRowBottom();
  DrawLine(x1, 2, x1, y2, line);
  DrawLine(x2, 2, x2, y2, line);
  VdiBar(I16(x1 + 1), 2, I16(x2 - 1), y2, ColorScheme[highlighted ? HighBkGnd : MenueBkGnd]);
  DrawHotkeyText(I16(c.Start * Cw()), 4, TitleLabel(Menu.MenuRoot, k),
                 ColorScheme[highlighted ? HighText : MenueText]);
  ShowMouse();
}

void OpenTitle(int16_t k) {
  if (k < 1 || k > TitleCount(Menu.MenuRoot) + 1) return;
  HideMouse();
  ScreenViewport screen;
  if (Menu.OpenTitleIndex != 0) CloseTitle(Menu.OpenTitleIndex);
  const bool help = IsHelpTitle(k);
  Menu.OpenTitleRecord = help ? nullptr : TitleRecord(Menu.MenuRoot, k);
  DrawTitle(k, true);
  Menu.OpenTitleIndex = k;
  if (!help) {
    const PullDownGeometry g = PullDownOf(Menu.MenuRoot, k);
    SaveBackground(g.Frame);
    VdiBar(I16(g.Left * Cw() - 3), I16(DesktopTop() + 1), g.Frame.x2,
           I16(Ch() * (g.Count + 1) + 15), ColorScheme[MenueBkGnd]);
    const uint8_t mode = VdiGetMode();
    VdiSetMode(0);
    DrawFrame(g.Frame.x1, g.Frame.y1, g.Frame.x2, g.Frame.y2, ColorScheme[MenueFrame]);
    VdiSetMode(mode);
    int16_t i = 1;
    for (MenuRecord* e = Menu.OpenTitleRecord->FirstEntry(); e; e = e->NextEntry(), ++i)
      DrawEntryRecord(g, e, i, false, false);
    Menu.EntryCount = g.Count;
    Menu.HighlightedEntry = 0;
    Menu.CurrentEntry = nullptr;
    if (g.Count > 0) {
      Menu.HighlightedEntry = 1;
      DrawEntryRecord(g, Menu.OpenTitleRecord->FirstEntry(), 1, true, true);
    }
  }
  ShowMouse();
}

void CloseTitle(int16_t k) {
  HideMouse();
  {
    ScreenViewport screen;
    // Only a pull-down that was drawn has a screen to give back.
    if (!IsHelpTitle(k) && Menu.OpenTitleRecord != nullptr)
      RestoreBackground(PullDownOf(Menu.MenuRoot, Menu.OpenTitleIndex).Frame);
    DrawTitle(k, false);
  }
  Menu.OpenTitleRecord = nullptr;
  Menu.CurrentEntry = nullptr;
  Menu.OpenTitleIndex = 0;
  Menu.HighlightedEntry = 0;
  Menu.EntryCount = 0;
  ShowMouse();
}

void DrawEntry(int16_t i, bool highlighted) {
  MenuRecord* e = EntryRecord(Menu.OpenTitleRecord, i);
  if (e == nullptr) return;
  ScreenViewport screen;
  DrawEntryRecord(PullDownOf(Menu.MenuRoot, Menu.OpenTitleIndex), e, i, highlighted, true);
}

int16_t MenuBarHit(MenuRecord* root, const Event& e) {
  if (e.Class != MouseEvent && e.Class != MouseOutside) return -1;
  if (e.Y < 4 || e.Y > Ch() + 4) return -1;
  int16_t hit = -1;
  const int16_t n = TitleCount(root);
  for (int16_t k = 1; k <= n && hit == -1; ++k) {
    const int16_t start = TitleColumns(root, k).Start;
    if (e.X >= start * Cw() && e.X <= (start + VisibleLength(TitleLabel(root, k))) * Cw()) hit = k;
  }
  // The help title's hit area is right-aligned like its highlight, also when
  // the titles leave no room for padding.
  if (MenuHelpOn()) {
    const int16_t h = TitleColumns(root, I16(n + 1)).Start;
    if (e.X >= h * Cw() && e.X <= (h + VisibleLength(HelpTitleText)) * Cw()) hit = I16(n + 1);
  }
  return hit;
}

EntryHit PullDownHit(const Event& e) {
  EntryHit hit{-1, 0};
  if (Menu.OpenTitleRecord == nullptr) return hit;
  if (e.Class != MouseEvent && e.Class != MouseOutside) return hit;
  const PullDownGeometry g = PullDownOf(Menu.MenuRoot, Menu.OpenTitleIndex);
  if (e.X < (g.Left + 1) * Cw() || e.X > g.Frame.x2) return hit;
  int16_t i = 1;
  for (const MenuRecord* r = Menu.OpenTitleRecord->FirstEntry(); r; r = r->NextEntry(), ++i) {
    if (e.Y >= EntryRowTop(i) && e.Y <= EntryRowTop(i) + Ch())
      hit = r->IsSeparator() ? EntryHit{-2, 0} : EntryHit{i, r->Command};
  }
  return hit;
}

int16_t MenuKeyTitle(MenuRecord* root, const Event& e) {
  if (e.Class == AltKey) {
    int16_t k = 1;
    for (const MenuRecord* t = root; t; t = t->NextTitleRecord(), ++k)
      if (t->HotKey != 0 && t->HotKey == e.Code) return k;
    return -1;
  }
  if (e.Class == FuncKey && e.Code == KeyF1 && MenuHelpOn()) return I16(TitleCount(root) + 1);
  return -1;
}

EntryHit EntryHotKey(const Event& e) {
  if (e.Class != CharKey || Menu.OpenTitleRecord == nullptr) return {-1, 0};
  const uint8_t key = NationalUpCase(e.Code);
  int16_t i = 1;
  for (const MenuRecord* r = Menu.OpenTitleRecord->FirstEntry(); r; r = r->NextEntry(), ++i)
    if (r->HotKey != 0 && r->HotKey == key) return {i, r->Command};
  return {-1, 0};
}

MenuLabel MenuEntryText(MenuRecord* root, uint16_t command) {
  for (const MenuRecord* t = root; t; t = t->NextTitleRecord())
    for (const MenuRecord* r = t->FirstEntry(); r; r = r->NextEntry())
      if (r->Command == command && !r->IsSeparator()) return MenuLabel(r->Label());
  return MenuLabel();
}

}  // namespace ombrix
