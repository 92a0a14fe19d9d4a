// The accessibility channel: between the program and the bridge of an
// assistive technology (the web page's mirror, a desktop bridge). The
// program publishes its accessibility tree as one text and takes the
// bridge's requests; the channel does not read what the text says.
//
// Off unless OMBRIX_ACCESS=on (or a bridge switched it on with
// AccessSetWanted before the program starts its toolkit). Publishing and
// taking are for the program's main thread; reading the tree and posting a
// request may come from any thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// An assistive technology asked for the tree.
bool AccessWanted();
void AccessSetWanted(bool wanted);

// A bridge in the same process that wants to hear of every new tree (the
// desktop bridge); called on the main thread inside AccessPublish.
using AccessSink = void (*)(std::string_view text, uint32_t seq);
void AccessSetSink(AccessSink sink);

// The newest tree; a text equal to the last one published is not published
// again. Returns the sequence number of the tree now current (1, 2, ...).
uint32_t AccessPublish(std::string_view text);
// A copy of the newest tree; its sequence number, 0 while none was published.
uint32_t AccessCurrent(std::string& text);

// A request of the bridge: act on node Node as the user would.
enum AccessAction : uint8_t {
  AccessActivate = 1,  // press, choose, toggle, open
  AccessFocus = 2,     // move the focus there
  AccessSetValue = 3,  // the text of an edit line, a check box's "true"/"false", a list's index
};
struct AccessRequest {
  uint32_t Node = 0;
  uint8_t Action = 0;
  std::string Value;  // UTF-8
};
// Queued (at most 64 wait; more are dropped, false) and the program woken.
bool AccessPostRequest(AccessRequest request);
bool AccessTakeRequest(AccessRequest& request);

// The program's own acting on a request: input as the user's keys and
// clicks, into the keyboard buffer and the mouse driver.
bool AccessKey(uint16_t hostKey, uint8_t mods);  // false: the buffer is full
bool AccessChar(uint8_t cp437);                  // false: the buffer is full
void AccessClick(int16_t x, int16_t y);          // move there, press and release the left button

// Loads the desktop bridge (abi/access_bridge.h) from the program's folder,
// once; outside a web build. False, with a line on stderr saying why, when
// it is missing or cannot start: the tree is still kept for other bridges.
bool AccessOpenBridge();

// Tests: the start-up state (nothing published, no request, not wanted unless
// the setting says so).
void AccessReset();

}  // namespace plat
