// Dialog items: the polymorphic base of every control a dialog holds
// (DlgItem), the item with a child list (DlgGroup), the item flag bits and
// the notification codes through which items report to the application.
//
// Items live in the heap arena: `new DlgButton(...)` gives nullptr when the
// arena has no room, and the caller then has no item to insert. An item is
// destroyed with its virtual Done(true), normally by its owner (the dialog or
// the group that holds it); Done(false) releases what the item owns but keeps
// the object itself. Never `delete` an item that is still in a list.
//
// Coordinates are pixels relative to the owning dialog's inner area.
#pragma once
#include <cstdint>

#include "base/arena.h"
#include "base/rect.h"
#include "input/event.h"

namespace ombrix {

struct Dialog;
struct DlgGroup;

// Notification codes of the items and the dialog (NotifyCode of a NotifyEvent).
// The list box adds 8 and 13, the scroll bars 15 and 16.
enum : uint16_t {
  NotifyChecked = 1,          // check box switched on by the user
  NotifyUnchecked = 2,        // check box switched off by the user
  NotifyPressed = 3,          // button pressed (released inside, or Space)
  NotifyEditDone = 6,         // edit line: Enter, or focus lost after a change
  NotifyEditChanged = 12,     // edit line: a character inserted or deleted
  NotifyOk = 998,             // accept the dialog
  NotifyCancel = 999,         // cancel the dialog
  NotifyFocusRequest = 1000,  // posted by RequestFocus; the dialog moves the focus
  NotifyFocusGained = 1001,   // sent by Focus
  NotifyFocusLost = 1002,     // sent by Unfocus
  NotifyEnded = 1003,         // sent by EndDialog
  NotifyEndRequest = 1004,    // a NotifyEvent with this code ends the running dialog
};

// The NotifyEvent that items and dialogs send: item id, code and the dialog.
inline Event NotifyOf(Dialog* dialog, int16_t itemId, uint16_t code, uint16_t time = 0) {
  Event e{};
  e.Time = time;
  e.Class = NotifyEvent;
  e.ItemId = itemId;
  e.NotifyCode = code;
  e.DialogRef = dialog;
  return e;
}

// Which type an item is, for readers of a dialog's items that do not know
// them all (the accessibility tree); each type's constructor sets it.
enum class ItemKind : uint8_t {
  Other,  // a type of the application's own
  StaticText,
  Button,
  CheckBox,
  RadioButton,
  RadioGroup,
  EditLine,
  ListBox,
  BitmapButton,
  ScrollBar,
  TextView,
  Memo,
};

struct DlgItem : ArenaObject {
  // Flags bits. Bits 0x0800, 0x4000 and 0x8000 are not used by items.
  static constexpr uint16_t Focused = 0x0001;     // given the focus; cleared by Unfocus
  static constexpr uint16_t Pressed = 0x0002;     // left button down on it, pointer inside
  static constexpr uint16_t NoFocus = 0x0004;     // Tab, FocusItem and clicks pass over it
  static constexpr uint16_t IsDefault = 0x0008;   // codes below 1000 are followed by NotifyOk
  static constexpr uint16_t IsCancel = 0x0010;    // codes below 1000 are followed by NotifyCancel
  static constexpr uint16_t NotDrawn = 0x0020;    // not on the screen yet; Draw clears it
  static constexpr uint16_t IsGroup = 0x0040;     // a DlgGroup with a child list
  static constexpr uint16_t NoMouse = 0x0080;     // mouse hit tests pass over it
  static constexpr uint16_t Checked = 0x0100;     // on/off state (check box)
  static constexpr uint16_t AutoRepeat = 0x0200;  // repeats its press at each 50 ms timer
  static constexpr uint16_t Disabled = 0x0400;    // ignores input
  static constexpr uint16_t ChildrenNoFocus = 0x1000;  // group: children not in the focus order
  static constexpr uint16_t Hidden = 0x2000;           // set by Hide; Draw does nothing

  int16_t X;
  int16_t Y;
  Rect Bounds;  // hit tests are strict: points on the border are outside
  uint16_t Flags;
  int16_t Id;  // the application's number; -1 is never found by ItemById
  DlgItem* Next;
  DlgGroup* Parent;          // the group whose child list holds it; none when held by a dialog
  Dialog* Owner;             // set on insertion into a dialog
  EventHandler ItemHandler;  // StdDialogHandler until Insert sets the dialog's Handler
  uint16_t SavedFlags;       // Flags as they were at Hide
  // The name a screen reader gives an item without a text of its own (an
  // addition); nullptr: none. The program's text, which must outlive the item
  // (a string literal); code page 437.
  const char* AccessibleName = nullptr;
  ItemKind Kind = ItemKind::Other;

  // Init: Bounds (X, Y, 0, 0), Flags NotDrawn, no links, StdDialogHandler.
  DlgItem(int16_t x, int16_t y, int16_t id);
  virtual ~DlgItem() = default;
  DlgItem(const DlgItem&) = delete;
  DlgItem& operator=(const DlgItem&) = delete;

  // Virtual operations, in slot order.
  virtual void Done(bool freeIt);     // 0: releases what it owns; freeIt also deletes the object
  virtual DlgItem* NextItem();        // 1: every item once, a group's children after the group
  virtual DlgItem* NextFocus();       // 2: as NextItem, skipping children of ChildrenNoFocus groups
  virtual void Unfocus();             // 3: clears Focused, sends NotifyFocusLost; draws nothing
  virtual void Check();               // 4: sets Checked
  virtual void Uncheck();             // 5: clears Checked
  virtual void Draw();                // 6: every type draws itself; the base draws nothing
  virtual void HandleEvent(Event e);  // 7: every type reacts itself; the base ignores it
  virtual void Show();                // 8: leaves Hidden: restores SavedFlags, then Draw
  virtual void Hide();  // 9: saves Flags, sets Hidden|Disabled|NoMouse, paints over Bounds

  // Sets Focused and sends NotifyFocusGained; callers draw the item afterwards.
  void Focus();
  bool IsChecked() const { return (Flags & Checked) != 0; }
  void SetDefault() { Flags |= IsDefault; }
  void SetCancel() { Flags |= IsCancel; }
  void SetAutoRepeat() { Flags |= AutoRepeat; }
  void SetAccessibleName(const char* name) { AccessibleName = name; }
  void MarkNotDrawn() { Flags |= NotDrawn; }
  void MarkDrawn() { Flags &= static_cast<uint16_t>(~NotDrawn); }
  void SetPressed() { Flags |= Pressed; }
  void ClearPressed() { Flags &= static_cast<uint16_t>(~Pressed); }
  // To the parent's HandleEvent (child of a group) or ItemHandler; a code below
  // 1000 is then followed by NotifyOk / NotifyCancel to ItemHandler for a
  // default / cancel item.
  void Notify(int16_t code);
  // Posts NotifyFocusRequest with PutEvent (a full queue drops it); the running
  // dialog moves the focus when it takes the event.
  void RequestFocus();
  // left < X < right and top < Y < bottom: the border is outside.
  bool Contains(const Event& e) const;
};

// MouseEvent or MouseOutside with LeftDown / LeftUp in Code.
bool IsLeftPress(const Event& e);
bool IsLeftRelease(const Event& e);

// Appends item at the end of the list that starts at first (Next links; the
// item's own Next is cleared); nullptr is ignored. The one insertion of the
// dialogs' item lists and the groups' child lists.
void AppendItem(DlgItem*& first, DlgItem* item);

// An item that owns a list of children (the list box derives from it). Only
// one level of nesting: AddChild refuses a group as a child (run-time error
// 201 with the rule on standard error).
struct DlgGroup : DlgItem {
  DlgItem* FirstChild;

  // Init: as DlgItem, no children, IsGroup set.
  DlgGroup(int16_t x, int16_t y, int16_t id);

  void Done(bool freeIt) override;  // destroys every child with Done(true), then itself
  DlgItem* NextItem() override;     // FirstChild if any, else Next
  DlgItem* NextFocus() override;    // Next when childless or ChildrenNoFocus, else FirstChild
  void Show() override;             // children get SavedFlags | NotDrawn, then the group's Show
  void Hide() override;             // the group's Hide, then every child's

  void AddChild(DlgItem* item);       // at the end of the child list; nullptr is ignored
  void AdoptChildren();               // Parent of every child = this group
  void AdoptChildren(Dialog* owner);  // ... and Owner = owner (Dialog::Insert)
  void DrawChildren();                // Draw of every child in order, unless the group is Hidden
};

}  // namespace ombrix
