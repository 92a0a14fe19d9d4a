// Dialog items on the main area or on a client window, without a modal loop.
//
// A Panel is a Dialog without frame, caption or saved screen whose inner area
// is one client's rectangle. Attached to that client, it receives the
// client's events from DispatchEvent (mouse positions in the client's
// coordinates, the viewport set to it; one that hit no client comes as
// MouseOutside) and routes them to its items as a
// running dialog does: keys and timer events to the focus item, Tab to the
// next item, a press to the item under the pointer, which then gets every
// event until the button is released (the panel holds the capture meanwhile,
// so a release outside the client still ends the press). Enter and Esc go to
// the focus item and stay keys: a panel has nothing to accept or cancel.
// Afterwards every event goes on to the panel's handler, which also receives
// the items' notifications (DialogRef is the panel) and, on the main client,
// the commands. Items draw in the client's area whatever the caller's viewport
// (Draw, the panel's event handling, and item operations that say so, such
// as the list box's Reload and Select).
//
// Usual sequence, after OpenMainApplication:
//   Panel panel(GetMainClient(), MainHandler);
//   panel.Insert(new DlgListBox(...));  // coordinates relative to the client
//   panel.Draw();                       // the first item that takes the focus has it
//   ... the main loop of GetEvent and DispatchEvent ...
//   panel.Done(false);                  // frees the items, detaches
#pragma once
#include <cstdint>

#include "dialogs/dialog.h"
#include "input/event.h"

namespace ombrix {

struct Panel : Dialog {
  int16_t Client;  // the client whose events the panel receives

  // Attaches the panel to a registered client (a client number that no slot
  // carries, or a client that has a panel already, is run-time error 201).
  // handler receives the notifications and every event after the items;
  // nullptr takes the client's own handler. Background: "ScrnBkGnd".
  Panel(int16_t client, EventHandler handler);
  ~Panel();  // detaches (when Done has not)
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  // Draws every item in the client's area; the first item that takes the
  // focus (neither NoFocus nor Disabled) gets it, when none has it yet.
  void Draw();
  // One event of the client, as DispatchEvent hands it over.
  void HandleEvent(Event e);
  // Destroys the items and detaches; freeIt also deletes the panel.
  void Done(bool freeIt);

 private:
  void Route(Event e);       // no press held
  void TrackPress(Event e);  // the pressed item gets every event until the release
  void Detach();             // from its client, if it is still the one attached there
  DlgItem* PressedItem;
  bool Attached;
};

// The panel attached to a client, or nullptr.
Panel* PanelOf(int16_t client);

}  // namespace ombrix
