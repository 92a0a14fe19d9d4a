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
#include <string_view>

#include "input/event.h"

namespace ombrix {

inline constexpr char kMenuManName[] = "MenuMan";

// Loads the menu resource named after the application and registers the
// client "MenuMan" over the bar (registered even without a menu). False when
// no menu was loaded or the table was full; the application reports 20.
bool OpenMenuManager(std::string_view name);
// The client handler of "MenuMan".
void MenuHandler(Event e);
// True when e selects a title of the loaded menu (Alt+letter, or F1 with help
// on): the dispatcher then calls MenuHandler directly.
bool IsMenuKey(const Event& e);

}  // namespace ombrix
