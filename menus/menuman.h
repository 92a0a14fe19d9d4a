// The menu manager: the client "MenuMan" that owns the menu bar and drives
// its pull-downs.
//
// MenuHandler gets mouse events on the bar, the menu keys that the
// dispatcher recognises (Alt with a title's letter, F1 with help on) and,
// while a pull-down is open, every event, because it then holds the capture.
// Choosing an entry closes the pull-down, releases the capture and dispatches
// a CommandEvent, so the application's command handling runs inside
// MenuHandler with the menu already gone from the screen.
#pragma once
#include <cstdint>
#include <string_view>

#include "input/event.h"
#include "mem/vm.h"
#include "menus/resource.h"

namespace ombrix {

// The AppFlags bit that switches the help title and F1 off (NoHelp of the application).
inline constexpr uint16_t kMenuNoHelpFlag = 8;
// State of the menu manager: one instance for the program.
struct MenuData {
  MenuRecord* MenuRoot;         // first title, or nullptr when no menu was loaded
  MenuRecord* OpenTitleRecord;  // title whose pull-down is open; nullptr when none is open
                                // and while the help title is highlighted
  MenuRecord* CurrentEntry;     // entry last drawn in a state; nullptr when no pull-down is open
  int16_t OpenTitleIndex;       // 0 none, 1..n, or HelpTitleIndex while help is highlighted
  int16_t HighlightedEntry;     // 0 none, else 1..m
  int16_t EntryCount;           // m of the open pull-down
  int16_t HelpTitleIndex;       // n + 1; set each time the bar is drawn
  // Saved background of the open pull-down (one at a time). SaveHandle is -1
  // when nothing is saved, also after a failed save.
  MemHandle SaveHandle;
  int32_t SaveSize;   // bytes, as VdiImageSize reports them
  void* SaveAddress;  // from VmLock; valid only until the next VmLock
  int16_t SaveX;      // top-left corner of the saved area
  int16_t SaveY;
  // The AppFlags of OpenMainApplication (SetMenuAppFlags); only
  // kMenuNoHelpFlag is read.
  uint16_t AppFlags;
  // Why OpenMenuManager has no menu: 20 missing (or no client), 21 an invalid
  // file, 22 one that cannot be read (resource.h); 0 with a menu.
  ErrorCode LoadError;
};
extern MenuData Menu;

// The start-up state: no menu loaded, nothing open or highlighted, no current
// entry, HelpTitleIndex 0, nothing saved. AppFlags is left as it is.
void ResetMenuState();
// The application frame hands its option flags over when it opens.
void SetMenuAppFlags(uint16_t flags);

// Help title shown and F1 taken: AppFlags lacks kMenuNoHelpFlag.
bool MenuHelpOn();

inline constexpr char kMenuManName[] = "MenuMan";

// Loads the menu resource named after the application and registers the
// client "MenuMan" over the bar (registered even without a menu). False when
// no menu was loaded or the table was full; the application reports
// LoadError.
bool OpenMenuManager(std::string_view name);
// Sets or clears the check mark of the first entry with this command (shown
// the next time its pull-down opens); false when no entry has it.
bool SetMenuEntryChecked(uint16_t command, bool checked);
// The client handler of "MenuMan".
void MenuHandler(Event e);
// True when e selects a title of the loaded menu (Alt+letter, or F1 with help
// on): the dispatcher then calls MenuHandler directly.
bool IsMenuKey(const Event& e);

}  // namespace ombrix
