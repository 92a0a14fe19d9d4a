// The menu bar and its pull-down menus: drawing, measuring, hit tests and key
// lookups over the lists of the menu resource file. They read and keep the
// menu manager's state (menus/menuman.h): the open title, the current entry,
// the saved background.
//
// Everything here works in screen pixels with (0, 0) at the top left and in
// character columns of CharWidth; the drawing calls set the viewport to the
// whole screen themselves and give the caller's viewport back. Titles are
// numbered 1 to n in bar order, entries 1 to m from the top; n + 1 is the
// help title at the right end of the bar (HelpTitleIndex).
#pragma once
#include <cstdint>
#include <string_view>

#include "base/bstring.h"
#include "base/rect.h"
#include "input/event.h"
#include "menus/menuman.h"
#include "menus/resource.h"

namespace ombrix {

// The help title's label: shown as F1=Hilfe with F and 1 marked.
inline constexpr std::string_view HelpTitleText = "&F&1=Hilfe";
// In front of every entry label in a pull-down (0xFB is the check mark).
inline constexpr std::string_view CheckedPrefix = "\xFB ";
inline constexpr std::string_view PlainPrefix = "  ";
// Before the first title and after every title of the bar.
inline constexpr std::string_view TitleSpacing = "  ";
inline constexpr int kMenuBarTextMax = 255;  // the bar text is one line

using MenuBarText = BoundedString<kMenuBarTextMax>;
using MenuLabel = BoundedString<kMenuLabelMax>;
// Characters of a label that are not "&".
int16_t VisibleLength(std::string_view label);
// Draws a label at (x, y) of the current viewport; the character after each
// "&" goes out with VdiText attribute 1 (hot-key mark), the rest with 0.
void DrawHotkeyText(int16_t x, int16_t y, std::string_view label, uint8_t colour);

// Columns across the screen: (VdiMaxX + 1) div CharWidth.
int16_t MenuColumns();
// The bar text: spacing, titles, padding and (help on) the help title, cut to 255.
MenuBarText BuildMenuBarText(MenuRecord* root);
int16_t TitleCount(const MenuRecord* root);
// Title k (1..n) or entry i (1..m); nullptr outside the range.
MenuRecord* TitleRecord(MenuRecord* root, int16_t k);
MenuRecord* EntryRecord(MenuRecord* title, int16_t i);
int16_t EntryCountOf(const MenuRecord* title);

// First and last column of title k's highlight; k = n + 1 is the help title
// (right-aligned, also when the titles are too wide for the padding).
struct TitleSpan {
  int16_t Start;
  int16_t End;
};
TitleSpan TitleColumns(MenuRecord* root, int16_t k);

// Where the pull-down of title k lies: left column L (moved left at the right
// edge), label width w (at least 1), entry count m and the frame rectangle.
struct PullDownGeometry {
  int16_t Left;
  int16_t Width;
  int16_t Count;
  Rect Frame;
};
PullDownGeometry PullDownOf(MenuRecord* root, int16_t k);

// Draws the whole bar (covers y 0 to MenuBarBottom()) and sets HelpTitleIndex.
void DrawMenuBar(MenuRecord* root);
// Title k of Menu.MenuRoot, highlighted or normal.
void DrawTitle(int16_t k, bool highlighted);
// Highlights title k and, unless it is the help title, saves the screen under
// its pull-down and draws it with entry 1 highlighted. Closes an open title first.
// When the background cannot be saved (a message box tells why), the pull-down
// opens anyway and CloseTitle fills its area with "ScrnBkGnd" instead of restoring.
void OpenTitle(int16_t k);
// Restores the screen under the pull-down (not for the help title), draws
// title k normal and clears the open state.
void CloseTitle(int16_t k);
// Redraws entry i of the open pull-down, padded to the pull-down's width;
// it becomes the current entry. A separator is drawn as its line.
void DrawEntry(int16_t i, bool highlighted);

// Title under a MouseEvent/MouseOutside position (X, Y), the help title last
// and winning; -1 when none.
int16_t MenuBarHit(MenuRecord* root, const Event& e);
// An entry with its command code; Index -1 for none, -2 for a separator.
struct EntryHit {
  int16_t Index;
  uint16_t Command;
};
// Entry of the open pull-down under (X, Y); on the border between two rows
// the lower one wins. Index -1 when no pull-down is open.
EntryHit PullDownHit(const Event& e);
// Title an AltKey (its upper-case letter) selects, the help title for F1 with
// help on, else -1. The dispatcher uses it to recognise menu keys.
int16_t MenuKeyTitle(MenuRecord* root, const Event& e);
// Entry of the open title whose HotKey is the CharKey's character after
// NationalUpCase; the first match wins; Index -1 when none.
EntryHit EntryHotKey(const Event& e);
// The label (with its ampersands) of the first entry in menu order whose
// Command is command, separators passed over (they are never a help topic);
// empty when there is none. For the application too.
MenuLabel MenuEntryText(MenuRecord* root, uint16_t command);

}  // namespace ombrix
