// The client table and the dispatcher: which client gets an event.
//
// A few clients share the screen (the menu bar, the application's main area,
// client windows such as the scroll-bar strips), each with a rectangle and a
// handler in one of eight fixed slots. DispatchEvent hands one event to one
// handler: the capturing client first; mouse events by hit test (the focus
// follows the pointer); menu keys to the menu manager; commands to the main
// client; everything else to the focus client. The viewport is set to the
// receiving client's rectangle before its handler runs, and mouse positions
// arrive relative to it, so a handler draws in its own coordinates. There is
// no call that removes a single client.
//
// Where rectangles overlap, the hit test takes the menu bar (KindMenu) first,
// then the other clients from the highest slot down: a client registered
// later lies above those before it, as it was drawn over them. So a window
// opened with OpenClientWindow over the main area gets the mouse inside its
// rectangle, and the bar keeps its own even under a window that covers it.
// The main client and the scroll strips do not overlap each other.
#pragma once
#include <climits>
#include <cstdint>
#include <string_view>

#include "base/bstring.h"
#include "base/rect.h"
#include "input/event.h"
#include "platform/runtime/fixedtable.h"

namespace ombrix {

enum ClientKind : uint8_t {
  KindFree = 0,         // slot free
  KindApplication = 1,  // the main client
  KindMenu = 2,         // the menu manager
  KindWindow = 3,       // a client window
  KindNoMouse = 4,      // skipped by the mouse hit test (no built-in client uses it)
};

inline constexpr int kClientSlots = 8;        // slots 0 to 7; client numbers are slot numbers
inline constexpr int16_t NoClient = -1;       // "no client" in every client-number variable
inline constexpr uint16_t ClientNoFrame = 4;  // OpenClientWindow flag: no frame line
inline constexpr std::size_t kClientNameMax = 31;
// Id of a slot that was never registered. Look-ups only ever match ids 0 to
// 7, so this value is found by none of them.
inline constexpr int16_t kNeverRegistered = INT16_MIN;

struct Client {
  uint8_t Kind = KindFree;  // ClientKind
  EventHandler Handler = nullptr;
  int16_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // screen pixels, all edges inclusive
  int16_t Id = kNeverRegistered;           // equals the slot number once registered
  uint16_t Flags = 0;                      // stored, not interpreted
  BoundedString<kClientNameMax> Name;
};

using MenuKeyTest = bool (*)(const Event& e);
struct Panel;

struct DispatcherState {
  plat::FixedTable<Client, 0, kClientSlots - 1> Clients;
  int16_t CaptureClient = NoClient;  // receives every event while not -1
  int16_t MainClient = NoClient;
  int16_t MenuManClient = NoClient;  // SetMenuManager
  MenuKeyTest IsMenuKey = nullptr;   // SetMenuManager; kept by ClearClients
  EventHandler MenuHandler = nullptr;
  // Receives non-mouse events. 0 means "no focus": DispatchEvent replaces it
  // by MainClient before it hands on an event, so the client in slot 0 (the
  // menu manager, which OpenMainApplication registers first) gets no event
  // through the focus; a mouse event on it leaves the next key to MainClient.
  int16_t FocusClient = 0;
  // A Panel attached to a slot receives the events of that client in place
  // of its handler (dispatch/panel.h); ClearClients detaches them all.
  plat::FixedTable<Panel*, 0, kClientSlots - 1> Panels;
  // The status line's key hints (SetStatusKeys); kept by ClearClients.
  MenuKeyTest IsStatusKey = nullptr;
  EventHandler StatusKeyHandler = nullptr;
};
extern DispatcherState Dispatcher;

// The fallback handler for a client number no slot carries: shows
// "NILProc schluckt das Event! " in a message box and drops the event.
void NILProc(Event e);

// Capture, main and menu client -1, every slot free, no panel attached;
// handlers, rectangles, ids and names of the slots stay, and so do the menu
// manager's entry points and the status line's key test.
void ClearClients();
// The lowest free slot, or -1 when all 8 are in use (then nothing changes).
int16_t RegisterClient(EventHandler handler, uint8_t kind, uint16_t flags, std::string_view name,
                       int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// First slot with this Id; (0, 0, 1, 1) when none has it.
Rect GetClientRect(int16_t id);
// Viewport := the client's rectangle; nothing when no slot has this Id.
void SetClientClip(int16_t id);
// Mouse events only: inside the client's rectangle the position becomes
// relative to it; outside, Class becomes MouseOutside with screen coordinates.
void ClipEventToClient(int16_t id, Event& e);
// The slot (not free, not KindNoMouse) under a MouseEvent, in the order of
// the header comment (bar first, then the highest slot), else -1.
int16_t FindClientAt(const Event& e);
// The slot's handler whatever its Kind; NILProc when no slot has this Id.
EventHandler GetClientHandler(int16_t id);
// CaptureClient := id, whatever the number: every event then goes to that
// client until ReleaseCapture (to NILProc when no slot carries id). In the
// toolkit only the menu manager captures, while a pull-down is open.
void SetCapture(int16_t id);
void ReleaseCapture();
// The application frame names its main client (registered by it) and gives
// it the focus when it opens.
void SetMainClient(int16_t id);
void SetFocusClient(int16_t id);
int16_t GetMainClient();
// Hands e to exactly one client handler (NILProc when none takes it). Handlers may call it
// again (the menu manager dispatches its command from inside its handler).
void DispatchEvent(Event e);
// Registers a KindWindow client and clears its area in "ScrnBkGnd". Without
// ClientNoFrame in flags a "WinFrame" outline is drawn on the rectangle and
// the client gets the rectangle shrunk by one pixel. The viewport is kept.
// Returns the client number or -1.
int16_t OpenClientWindow(EventHandler handler, uint16_t flags, std::string_view name, int16_t x1,
                         int16_t y1, int16_t x2, int16_t y2);
inline int16_t OpenClientWindow(EventHandler handler, uint16_t flags, std::string_view name,
                                const Rect& r) {
  return OpenClientWindow(handler, flags, name, r.x1, r.y1, r.x2, r.y2);
}
// The menu manager, which sits above the dispatcher, hands over its client
// number and its two entry points when it opens: DispatchEvent then asks
// isMenuKey about every event that no client captures and is no mouse event,
// and calls handler for a menu key. Before that call nothing is a menu key.
void SetMenuManager(int16_t client, MenuKeyTest isMenuKey, EventHandler handler);
// The status line, above the dispatcher, hands over its key test: an event
// that is no menu key and that isKey accepts goes to handler, whatever the
// focus (so its key hints work wherever the pointer is). nullptr removes it.
void SetStatusKeys(MenuKeyTest isKey, EventHandler handler);
// Attaches a panel to a registered client (nullptr detaches): the client's
// events then go to the panel's HandleEvent, which hands them on to its
// handler; a mouse event that hit no client reaches the main client's panel
// as MouseOutside (screen coordinates). The Panel's constructor and Done call it.
void AttachPanel(int16_t client, Panel* panel);

}  // namespace ombrix
