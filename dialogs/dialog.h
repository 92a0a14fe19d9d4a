// The dialog: a framed window on the desktop holding a list of items, with an
// optional caption bar, a help topic and the application's handler, and its
// own modal loop (Run) that fetches events with GetEvent while it runs.
//
// Usual sequence: construct (centred), SetCaption / SetHelpTopic, Insert the
// items (SetDefault / SetCancel on the buttons), Draw, Run, Accepted, read the
// items, Done. A dialog may live on the stack (Done(false)) or in the heap
// arena (`new Dialog(...)`, nullptr when full; Done(true)). With the option
// NoSave it is a permanent frame that neither saves nor restores the screen.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/arena.h"
#include "base/bstring.h"
#include "base/geometry.h"
#include "base/rect.h"
#include "base/utf8text.h"
#include "dialogs/item.h"
#include "gfx/loader.h"
#include "input/event.h"

namespace ombrix {

inline constexpr std::size_t kDialogTextMax = 64;  // caption, help topic and item texts

// Polled after each event of Run; true ends the loop with Stopped set.
using StopCheckProc = bool (*)();
bool NeverStop();  // the StopCheck of a new dialog: always false

// Where F1 goes when the dialog has a help topic. KernelInit links the online
// help in; until then (nullptr) F1 with a topic does nothing.
using HelpEntryProc = void (*)(std::string_view topic);
extern HelpEntryProc DialogHelpEntry;
void SetDialogHelpEntry(HelpEntryProc entry);

struct Dialog : ArenaObject {
  // Flags: options given to the constructor, and state bits.
  static constexpr uint16_t HasCaption = 0x0001;  // option: caption bar of ch + 2 above the frame
  static constexpr uint16_t Cancelled = 0x0010;   // state: set by handlers on NotifyCancel
  static constexpr uint16_t Drawn = 0x0020;       // state: set by Draw, never cleared
  static constexpr uint16_t NoSave = 0x0040;      // option: the screen beneath is not saved
  static constexpr uint16_t Stopped = 0x0800;     // state: Run ended because StopCheck said so

  int16_t X, Y;           // top-left of the frame, desktop coordinates
  int16_t Width, Height;  // frame size; Height includes ch + 2 with HasCaption
  BoundedString<kDialogTextMax> Caption;
  BoundedString<kDialogTextMax> HelpTopic;  // empty: F1 goes to the focus item
  uint16_t Flags;
  bool Ended;
  bool Tracking;  // during press tracking: the pointer is inside the pressed item
  DlgItem* FocusedItem;
  bool FocusAsked;  // FocusItem was called since the last Run: Run keeps that focus
  DlgItem* Items;
  Rect ClientRect;  // inside the frame, screen coordinates: viewport and item origin
  EventHandler Handler;
  uint8_t Background;  // colour byte, ColorScheme[DlgBkGnd] at construction
  StopCheckProc StopCheck;
  uint8_t SavedMode;  // the driver's drawing mode found by Draw, restored by Done
  // Saved windows that Draw opened (caption, frame unless NoSave), which Done
  // and MoveTo close: a dialog never drawn closes nothing that belongs to others.
  uint8_t WindowsOpened;
  // Set by a focus item that used Enter itself (TakeEnter: a memo's new
  // line); the step then hands the handler the key instead of NotifyOk.
  bool EnterTaken;
  // While Run runs: the dialog whose Run was running when this one's began
  // (the chain from RunningDialogs down), for readers of the open dialogs.
  Dialog* RunningBelow = nullptr;

  // Init: centred on the screen; options HasCaption and NoSave.
  Dialog(int16_t width, int16_t height, uint16_t options, EventHandler handler);
  // The same with plain int sizes (35 * CharWidth), checked to fit 16 bits.
  template <GeometryValue W, GeometryValue H>
  Dialog(W width, H height, uint16_t options, EventHandler handler)
      : Dialog(Coord16(width), Coord16(height), options, handler) {}
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  void SetCaption(std::string_view text);                        // cut to 64 characters
  void SetHelpTopic(std::string_view text);                      // cut to 64 characters
  void SetCaption(Utf8Text text) { SetCaption(ToCp437(text)); }  // UTF-8, converted once
  void SetHelpTopic(Utf8Text text) { SetHelpTopic(ToCp437(text)); }
  void SetBackground(uint8_t colour) { Background = colour; }
  // The colour of the scheme named so (SetBackground(ErrorBkGnd)), as items name theirs.
  void SetBackground(ColorName name) { Background = ColorScheme[name]; }
  // Appends the item; sets its Owner and ItemHandler, and Parent and Owner of
  // a group's children (which keep their own ItemHandler). nullptr is ignored,
  // so a failed `new` can be inserted unchecked.
  void Insert(DlgItem* item);
  // Desktop position of the frame; a drawn dialog is redrawn at the new place.
  void MoveTo(int16_t x, int16_t y);
  // Opens the caption and frame windows (saving the screen unless NoSave) and
  // draws caption, frame and every item.
  void Draw();
  // The modal loop; call right after Draw (Run on a dialog never drawn is
  // run-time error 201). The focus is the item FocusItem asked for since the
  // last Run, else the first item. Returns when the dialog has ended
  // (EndDialog) or StopCheck answered true.
  void Run();
  bool Accepted() const { return (Flags & Cancelled) == 0; }
  // Marks the dialog ended and sends NotifyEnded (ItemId -1) to Handler.
  void EndDialog();
  DlgItem* ItemById(int16_t id);  // none for -1; group children are searched
  // Moves the focus there; nothing for an unknown id, a NoFocus item or the
  // focus itself. Before Run it names the item Run starts with (before Draw
  // it draws nothing: Draw shows it focused).
  void FocusItem(int16_t id);
  DlgItem* ItemAt(const Event& e);  // first item containing the point without NoMouse
  // GetEvent, then mouse coordinates made relative to ClientRect; a press on
  // the caption bar becomes CaptionEvent; elsewhere X = Y = 0.
  void GetDialogEvent(Event& e);
  // One step of the modal loop: routes e to the items, then hands it to Handler.
  void HandleDialogEvent(Event e);
  // Destroys the items, closes the windows that Draw opened (restoring the
  // screen beneath) and the drawing mode; freeIt also deletes the dialog.
  void Done(bool freeIt);
  // Called by the focus item while it handles Enter: it used the key, so this
  // Enter does not accept the dialog.
  void TakeEnter() { EnterTaken = true; }

 protected:
  // Shared with the panel, which routes events to items without a loop.
  void TabFocus();                             // the next item that takes the focus
  void FocusStep(DlgItem* item, bool gained);  // Focus or Unfocus, then Draw
  // A function key: F1 opens the help topic when there is one (through
  // DialogHelpEntry), any other goes to the focus item.
  void FuncKeyToHelpOrFocus(const Event& e);

 private:
  void PressTracking(Event& e);  // the press on an item until the button is released
  void CloseOwnWindows();
};

// While it lives, drawing goes to the inner area of the item's drawn owner
// (ClientRect), with the mouse pointer hidden, whatever viewport the caller
// had; both are put back at its end. Without a drawn owner the viewport stays
// as it is. For item operations that a program calls from anywhere (SetText,
// Check, SetChoice, SetValue, Show, Hide, the list box's Reload ...), so they
// draw where the item is.
class OwnerDrawing {
 public:
  explicit OwnerDrawing(const DlgItem* item);
  ~OwnerDrawing();
  OwnerDrawing(const OwnerDrawing&) = delete;
  OwnerDrawing& operator=(const OwnerDrawing&) = delete;

 private:
  Rect saved_;
  bool set_;
};

// The dialog whose Run runs innermost (the one the user works in), nullptr
// when none runs; RunningBelow leads to the ones beneath it.
extern Dialog* RunningDialogs;

// Ready-made handler: NotifyOk ends the dialog, NotifyCancel sets Cancelled and
// ends it; everything else is ignored. Every item starts with it.
void StdDialogHandler(Event e);

}  // namespace ombrix
