// The client table and DispatchEvent. Look-ups by client number go through
// SlotOf, which finds the first slot carrying that Id; only 0 to 7 can match,
// so a slot that was never registered (Id kNeverRegistered) is never found.
#include "dispatch/dispatch.h"

#include "base/expect.h"
#include "base/narrow.h"
#include "dialogs/msgbox.h"
#include "dispatch/panel.h"
#include "gfx/draw.h"
#include "gfx/loader.h"
#include "input/mouse.h"
#include "video/vdi.h"

namespace ombrix {

DispatcherState Dispatcher;

namespace {

// The slot whose Id equals id, first in slot order, or nullptr.
Client* SlotOf(int16_t id) {
  if (id < 0 || id >= kClientSlots) return nullptr;
  for (Client& c : Dispatcher.Clients) {
    if (c.Id == id) return &c;
  }
  return nullptr;
}

Rect RectOf(const Client& c) { return {c.X1, c.Y1, c.X2, c.Y2}; }

}  // namespace

void NILProc(Event) { MessageBox(40, 40, "NILProc schluckt das Event! "); }

void ClearClients() {
  Dispatcher.CaptureClient = NoClient;
  Dispatcher.MainClient = NoClient;
  Dispatcher.MenuManClient = NoClient;
  for (Client& c : Dispatcher.Clients) c.Kind = KindFree;
  for (Panel*& p : Dispatcher.Panels) p = nullptr;
}

int16_t RegisterClient(EventHandler handler, uint8_t kind, uint16_t flags, std::string_view name,
                       int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  for (int16_t n = 0; n < kClientSlots; ++n) {
    Client& c = Dispatcher.Clients[n];
    if (c.Kind != KindFree) continue;
    c.Kind = kind;
    c.Handler = handler;
    c.X1 = x1;
    c.Y1 = y1;
    c.X2 = x2;
    c.Y2 = y2;
    c.Id = n;
    c.Flags = flags;
    c.Name = name;
    return n;
  }
  return NoClient;
}

Rect GetClientRect(int16_t id) {
  const Client* c = SlotOf(id);
  return c != nullptr ? RectOf(*c) : Rect{0, 0, 1, 1};
}

void SetClientClip(int16_t id) {
  if (const Client* c = SlotOf(id)) SetViewport(RectOf(*c));
}

void ClipEventToClient(int16_t id, Event& e) {
  if (e.Class != MouseEvent) return;
  const Rect r = GetClientRect(id);
  if (r.Holds(e.X, e.Y)) {
    e.X = I16(e.X - r.x1);
    e.Y = I16(e.Y - r.y1);
  } else {
    e.Class = MouseOutside;
  }
}

int16_t FindClientAt(const Event& e) {
  if (e.Class != MouseEvent) return NoClient;
  const auto hit = [&e](const Client& c) {
    return c.Kind != KindFree && c.Kind != KindNoMouse && RectOf(c).Holds(e.X, e.Y);
  };
  // The bar is drawn again over anything that overlaps it, so it is on top.
  for (int16_t n = 0; n < kClientSlots; ++n) {
    const Client& c = Dispatcher.Clients[n];
    if (c.Kind == KindMenu && hit(c)) return n;
  }
  // A client registered later was drawn later, over the ones before it.
  for (int16_t n = kClientSlots - 1; n >= 0; --n) {
    if (hit(Dispatcher.Clients[n])) return n;
  }
  return NoClient;
}

EventHandler GetClientHandler(int16_t id) {
  const Client* c = SlotOf(id);
  // A registered slot always has a handler; a null one (a caller's mistake)
  // falls back like an unknown number rather than calling nowhere.
  return c != nullptr && c->Handler != nullptr ? c->Handler : NILProc;
}

void SetMenuManager(int16_t client, MenuKeyTest isMenuKey, EventHandler handler) {
  Dispatcher.MenuManClient = client;
  Dispatcher.IsMenuKey = isMenuKey;
  Dispatcher.MenuHandler = handler;
}

void SetStatusKeys(MenuKeyTest isKey, EventHandler handler) {
  Dispatcher.IsStatusKey = isKey;
  Dispatcher.StatusKeyHandler = handler;
}

void AttachPanel(int16_t client, Panel* panel) {
  OMBRIX_EXPECT(panel == nullptr || SlotOf(client) != nullptr,
                "AttachPanel: the client is registered");
  if (plat::FixedTable<Panel*, 0, kClientSlots - 1>::InRange(client))
    Dispatcher.Panels[client] = panel;
}

Panel* PanelOf(int16_t client) {
  if (SlotOf(client) == nullptr) return nullptr;
  return Dispatcher.Panels[client];
}

void SetCapture(int16_t id) { Dispatcher.CaptureClient = id; }
void ReleaseCapture() { Dispatcher.CaptureClient = NoClient; }
void SetMainClient(int16_t id) { Dispatcher.MainClient = id; }
void SetFocusClient(int16_t id) { Dispatcher.FocusClient = id; }
int16_t GetMainClient() { return Dispatcher.MainClient; }

namespace {

// Hands e to one client: the viewport set to its rectangle, its handler
// called. A mouse event is made relative to the rectangle first unless it
// goes on in screen coordinates (to the main client when it hit no client).
void CallClient(int16_t client, Event e, bool relative) {
  if (relative) ClipEventToClient(client, e);
  EventHandler handler = GetClientHandler(client);
  SetClientClip(client);
  if (Panel* panel = PanelOf(client)) {
    // A mouse event that hit no client is outside the panel's area: its
    // items must not take screen coordinates for their own.
    if (!relative && e.Class == MouseEvent) e.Class = MouseOutside;
    panel->HandleEvent(e);
  } else {
    handler(e);
  }
}

}  // namespace

void DispatchEvent(Event e) {
  DispatcherState& d = Dispatcher;
  if (d.CaptureClient != NoClient) {
    CallClient(d.CaptureClient, e, true);
    return;
  }
  if (e.Class == MouseEvent) {
    const int16_t n = FindClientAt(e);
    if (n == NoClient) {
      CallClient(d.MainClient, e, false);
      d.FocusClient = d.MainClient;
    } else {
      d.FocusClient = n;
      CallClient(n, e, true);
    }
    return;
  }
  if (d.IsMenuKey != nullptr && d.MenuHandler != nullptr && d.IsMenuKey(e)) {
    d.MenuHandler(e);
    return;
  }
  if (d.IsStatusKey != nullptr && d.StatusKeyHandler != nullptr && d.IsStatusKey(e)) {
    d.StatusKeyHandler(e);
    return;
  }
  if (e.Class == CommandEvent) d.FocusClient = 0;
  if (d.FocusClient == 0) d.FocusClient = d.MainClient;  // 0 means no focus
  // A focus number that no slot carries falls back to the main client.
  CallClient(GetClientHandler(d.FocusClient) != NILProc ? d.FocusClient : d.MainClient, e, false);
}

int16_t OpenClientWindow(EventHandler handler, uint16_t flags, std::string_view name, int16_t x1,
                         int16_t y1, int16_t x2, int16_t y2) {
  const BoundedString<kClientNameMax> kept(name);
  const Rect saved = GetViewport();
  SetViewport(0, 0, VdiMaxX(), VdiMaxY());
  int16_t n;
  if ((flags & ClientNoFrame) != 0) {
    n = RegisterClient(handler, KindWindow, flags, kept, x1, y1, x2, y2);
  } else {
    const uint8_t mode = VdiGetMode();
    VdiSetMode(0);
    DrawFrame(x1, y1, x2, y2, ColorScheme[WinFrame]);
    VdiSetMode(mode);
    n = RegisterClient(handler, KindWindow, flags, kept, I16(x1 + 1), I16(y1 + 1), I16(x2 - 1),
                       I16(y2 - 1));
  }
  // With a full table there is no client to clear: SetClientClip(-1) keeps
  // the whole screen as viewport, so nothing is cleared rather than all of it.
  if (n != NoClient) {
    SetClientClip(n);
    HideMouse();
    ClearViewport();
    ShowMouse();
  }
  SetViewport(saved);
  return n;
}

}  // namespace ombrix
