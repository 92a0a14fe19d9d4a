// Internal to the X11 driver module: its one state record, shared by the
// window side (x11_video.cpp) and the input side (x11_events.cpp).
#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>

#include "drivers/hostwindow.h"

namespace x11vdi {

using hostwindow::kPasteMax;

// The shared part first (hostwindow::State), then what is the window system's.
struct Driver : hostwindow::State {
  Display* dpy;
  Window window;
  GC gc;
  XImage* strip;         // two bands of the window's picture, converted and sent box by box
  uint8_t* stripPixels;  // its memory (shared with the server when `shm.shmaddr`)
  int stripRows;         // screen rows one band holds
  XShmSegmentInfo shm;   // shmaddr is null without the shared-memory extension
  int shmCompletion;     // the event type of a finished shared-memory put (0: none)
  uint32_t putsSent;     // shared-memory puts sent, and those the server has finished
  uint32_t putsDone;
  uint32_t bandPut[2];  // the put that reads each band (0: none): written once it is done
  int nextBand;         // the band converted next: one is converted while the other is sent
  Atom wmProtocols, wmDeleteWindow, clipboard, utf8String, pasteProperty;
  Cursor blankCursor;
  XIM im;              // the input method, opened at the first key (dead keys, compose)
  XIC ic;              // its context on the window; null: keys are looked up alone
  bool inputOpened;    // the input method was tried
  bool mapped;         // the window is on the screen: drawing it shows
  uint8_t heldShifts;  // kFlagLeftShift | kFlagRightShift, as pressed and released
};
extern Driver g;

// Milliseconds of a monotonic clock.
uint64_t NowMs();

// Input side: one X event into the platform's keyboard and mouse.
void HandleEvent(XEvent& ev);
// Closes the input method, if it was opened.
void CloseInput();
// Types some of the pasted text; called when the program is idle, so the
// BIOS buffer is empty and takes a buffer-full.
void FeedPaste();

}  // namespace x11vdi
