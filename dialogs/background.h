// The background handler: where an application's timers arrive while a
// modal loop runs (an addition to the toolkit).
//
// In the main loop a timer event goes to the focus client like any other.
// A dialog's Run, a message box, the help windows, the closing notice and an
// open pull-down take the events themselves; without a background handler
// the timers they have no use for are lost there, and a clock in a client
// window stands still while one of them is open. With one set, each of those
// loops hands it every timer event except the two standard timers (ids 0 and
// 1, the edit line's cursor and the items' auto-repeat), in addition to what
// the loop itself does with the event. It is not called from the main loop:
// an application that wants one place calls it from its main handler too.
//
// The handler runs inside the loop: the viewport and the drawing mode it
// finds are the loop's, and it gets them back as they were. It draws with
// HideMouse/ShowMouse as every drawing does, and only where no window is
// open over its area (the window stack saves and restores what lies
// beneath, not what is drawn beside it). A modal loop it opens itself gets
// no background calls.
#pragma once
#include "input/event.h"

namespace ombrix {

// nullptr (the start): no background handler, the loops drop those timers.
void SetBackgroundHandler(EventHandler handler);
EventHandler GetBackgroundHandler();
// For the toolkit's modal loops: hands e to the background handler when it
// is a timer event of the application's; nothing otherwise.
void PassToBackground(const Event& e);

}  // namespace ombrix
