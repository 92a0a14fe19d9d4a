// The panel: attachment to a client, drawing in its area, and the routing of
// the client's events to the items without a loop of its own.
#include "dispatch/panel.h"

#include <climits>

#include "base/expect.h"
#include "base/narrow.h"
#include "dispatch/dispatch.h"
#include "gfx/draw.h"
#include "gfx/loader.h"
#include "input/mouse.h"

namespace ombrix {

namespace {

// While it lives the viewport is r; the caller's comes back at the end.
class ViewportScope {
 public:
  explicit ViewportScope(const Rect& r) : saved_(GetViewport()) { SetViewport(r); }
  ~ViewportScope() { SetViewport(saved_); }
  ViewportScope(const ViewportScope&) = delete;
  ViewportScope& operator=(const ViewportScope&) = delete;

 private:
  Rect saved_;
};

void DrawBracketed(DlgItem* item) {
  HideMouse();
  item->Draw();
  ShowMouse();
}

bool TakesFocus(const DlgItem* item) {
  return (item->Flags & (DlgItem::NoFocus | DlgItem::Disabled)) == 0;
}

}  // namespace

Panel::Panel(int16_t client, EventHandler handler)
    : Dialog(int16_t{1}, int16_t{1}, NoSave, handler),
      Client(client),
      PressedItem(nullptr),
      Attached(false) {
  OMBRIX_EXPECT(GetClientHandler(client) != NILProc, "Panel: the client is registered");
  OMBRIX_EXPECT(PanelOf(client) == nullptr, "Panel: one panel per client");
  if (Handler == nullptr) Handler = GetClientHandler(client);
  ClientRect = GetClientRect(client);
  X = ClientRect.x1;
  Width = I16(ClientRect.x2 - ClientRect.x1);
  Height = I16(ClientRect.y2 - ClientRect.y1);
  Background = ColorScheme[ScrnBkGnd];
  AttachPanel(client, this);
  Attached = true;
}

Panel::~Panel() {
  if (PressedItem != nullptr && Dispatcher.CaptureClient == Client) ReleaseCapture();
  Detach();
}

void Panel::Detach() {
  if (Attached && PanelOf(Client) == this) AttachPanel(Client, nullptr);
  Attached = false;
}

void Panel::Draw() {
  HideMouse();
  ViewportScope area(ClientRect);
  Flags |= Drawn;
  for (DlgItem* it = Items; it != nullptr; it = it->Next) it->Draw();
  if (FocusedItem == nullptr) {
    for (DlgItem* it = Items; it != nullptr; it = it->Next) {
      if (!TakesFocus(it)) continue;
      FocusedItem = it;
      FocusStep(it, true);
      break;
    }
  }
  ShowMouse();
}

void Panel::HandleEvent(Event e) {
  {
    ViewportScope area(ClientRect);
    if (PressedItem != nullptr) {
      TrackPress(e);
    } else {
      Route(e);
    }
  }
  if (Handler != nullptr) Handler(e);
}

void Panel::Route(Event e) {
  DlgItem* f = FocusedItem;
  switch (e.Class) {
    case MouseEvent: {
      if (!IsLeftPress(e)) break;
      DlgItem* p = ItemAt(e);
      if (p == nullptr || (p->Flags & DlgItem::Disabled) != 0) break;
      if (p != f && f != nullptr) FocusStep(f, false);
      FocusedItem = p;
      if ((p->Flags & DlgItem::NoFocus) == 0 && p != f) p->Focus();
      p->SetPressed();
      p->HandleEvent(e);
      DrawBracketed(p);
      PressedItem = p;
      Tracking = true;
      SetCapture(Client);  // the release may come outside the client
      break;
    }
    case NotifyEvent:
      // Focus requests of the items (RequestFocus) come back through the queue.
      if (e.DialogRef == this && e.NotifyCode == NotifyFocusRequest) {
        DlgItem* t = ItemById(e.ItemId);
        if (t != nullptr && t != f) {
          if (f != nullptr) FocusStep(f, false);
          FocusedItem = t;
          FocusStep(t, true);
        }
      }
      break;
    case FuncKey:
      FuncKeyToHelpOrFocus(e);
      break;
    case CtrlKey:
      if (e.Code == 'i') {
        TabFocus();
      } else if (f != nullptr) {
        f->HandleEvent(e);
      }
      break;
    case CharKey:
    case TimerEvent:
      if (f != nullptr) f->HandleEvent(e);
      break;
    default:  // AltKey, commands, NoEvent, MouseOutside: for the handler only
      break;
  }
}

void Panel::TrackPress(Event e) {
  DlgItem* p = PressedItem;
  // Outside the client (the capture's MouseOutside) the pointer is on no item.
  if (e.Class == MouseOutside) {
    e.Class = MouseEvent;
    e.X = e.Y = INT16_MIN;
  }
  if (IsLeftRelease(e)) {
    PressedItem = nullptr;
    Tracking = false;
    if (Dispatcher.CaptureClient == Client) ReleaseCapture();
    p->ClearPressed();
    DrawBracketed(p);
    p->HandleEvent(e);
    return;
  }
  p->HandleEvent(e);
  if (e.Class != MouseEvent) return;
  const bool inside = p->Contains(e);
  if (inside == Tracking) return;
  if (inside) {
    p->SetPressed();
  } else {
    p->ClearPressed();
  }
  Tracking = inside;
  DrawBracketed(p);
}

void Panel::Done(bool freeIt) {
  if (PressedItem != nullptr && Dispatcher.CaptureClient == Client) ReleaseCapture();
  PressedItem = nullptr;
  Detach();
  // The panel never changed the drawing mode, so Done has none to restore.
  Flags &= static_cast<uint16_t>(~Drawn);
  Dialog::Done(false);
  if (freeIt) delete this;
}

}  // namespace ombrix
