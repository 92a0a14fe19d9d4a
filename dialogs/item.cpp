// The item base and the group: construction, the notification protocol,
// focus requests through the event queue, strict hit tests, the traversal
// order and hiding / showing.
#include "dialogs/item.h"

#include "base/expect.h"
#include "dialogs/dialog.h"
#include "video/vdi.h"

namespace ombrix {

// Bounds starts with no area, so the strict hit test finds no point inside until a derived
// constructor sets it.
DlgItem::DlgItem(int16_t x, int16_t y, int16_t id)
    : X(x),
      Y(y),
      Bounds{x, y, 0, 0},
      Flags(NotDrawn),
      Id(id),
      Next(nullptr),
      Parent(nullptr),
      Owner(nullptr),
      ItemHandler(StdDialogHandler),
      SavedFlags(0) {}

// Derived Done overrides release their own parts first and call this last:
// with freeIt the object is gone afterwards.
void DlgItem::Done(bool freeIt) {
  if (freeIt) delete this;
}

DlgItem* DlgItem::NextItem() {
  // The last child leads on to the item after its group. With group G holding A and B, and C after
  // G, the walk is G, A, B, C.
  if (Next == nullptr && Parent != nullptr) return Parent->Next;
  return Next;
}

DlgItem* DlgItem::NextFocus() { return DlgItem::NextItem(); }

void DlgItem::Unfocus() {
  Flags &= static_cast<uint16_t>(~Focused);
  Notify(static_cast<int16_t>(NotifyFocusLost));
}

void DlgItem::Check() { Flags |= Checked; }
void DlgItem::Uncheck() { Flags &= static_cast<uint16_t>(~Checked); }
void DlgItem::Draw() {}
void DlgItem::HandleEvent(Event) {}

void DlgItem::Show() {
  if ((Flags & Hidden) == 0) return;
  // Replacing Flags as a whole drops Hidden, Disabled and NoMouse together, along with any flag
  // changed while hidden. NotDrawn makes the Draw below paint the item in full.
  Flags = SavedFlags | NotDrawn;
  OwnerDrawing drawing(this);
  Draw();
}

void DlgItem::Hide() {
  // A second Hide would save the hidden state over the real one, and Show could then no longer
  // bring the item back.
  if ((Flags & Hidden) != 0) return;
  SavedFlags = Flags;
  Flags |= Hidden | Disabled | NoMouse;
  // Items are drawn only inside a dialog, so a drawn item has an Owner.
  if ((Flags & NotDrawn) == 0 && Owner != nullptr) {
    OwnerDrawing drawing(this);
    VdiBar(Bounds.x1, Bounds.y1, Bounds.x2, Bounds.y2, Owner->Background);
  }
}

void DlgItem::Focus() {
  Flags |= Focused;
  Notify(static_cast<int16_t>(NotifyFocusGained));
}

void DlgItem::Notify(int16_t code) {
  Event e = NotifyOf(Owner, Id, static_cast<uint16_t>(code));
  if (Parent != nullptr) {
    Parent->HandleEvent(e);
  } else if (ItemHandler != nullptr) {
    ItemHandler(e);
  }
  // Focus and end codes stop here. A default item thus sends 3 and then 998 when pressed, but only
  // 1002 when it loses the focus, which must not accept the dialog.
  if (code >= 1000) return;
  // The follow-ups go to ItemHandler even for a group's child.
  if ((Flags & IsDefault) != 0 && ItemHandler != nullptr) {
    e.NotifyCode = NotifyOk;
    ItemHandler(e);
  }
  if ((Flags & IsCancel) != 0 && ItemHandler != nullptr) {
    e.NotifyCode = NotifyCancel;
    ItemHandler(e);
  }
}

void DlgItem::RequestFocus() { PutEvent(NotifyOf(Owner, Id, NotifyFocusRequest)); }

bool DlgItem::Contains(const Event& e) const {
  return Bounds.x1 < e.X && e.X < Bounds.x2 && Bounds.y1 < e.Y && e.Y < Bounds.y2;
}

bool IsLeftPress(const Event& e) {
  return (e.Class == MouseEvent || e.Class == MouseOutside) && (e.Code & LeftDown) != 0;
}

bool IsLeftRelease(const Event& e) {
  return (e.Class == MouseEvent || e.Class == MouseOutside) && (e.Code & LeftUp) != 0;
}

DlgGroup::DlgGroup(int16_t x, int16_t y, int16_t id) : DlgItem(x, y, id), FirstChild(nullptr) {
  Flags |= IsGroup;
}

void DlgGroup::Done(bool freeIt) {
  DlgItem* child = FirstChild;
  FirstChild = nullptr;  // a second Done finds nothing to free
  while (child != nullptr) {
    // Next is read first because Done(true) deletes the child.
    DlgItem* next = child->Next;
    child->Done(true);
    child = next;
  }
  DlgItem::Done(freeIt);
}

// Without children, plain Next is enough: AddChild refuses groups, so no parent has to be climbed
// to.
DlgItem* DlgGroup::NextItem() { return FirstChild != nullptr ? FirstChild : Next; }

DlgItem* DlgGroup::NextFocus() {
  if (FirstChild == nullptr || (Flags & ChildrenNoFocus) != 0) return Next;
  return FirstChild;
}

void DlgGroup::Show() {
  if ((Flags & Hidden) == 0) return;
  // The children leave Hidden before the group's Show, since that draws at once and a child still
  // Hidden would stay blank.
  for (DlgItem* c = FirstChild; c != nullptr; c = c->Next) c->Flags = c->SavedFlags | NotDrawn;
  DlgItem::Show();
}

void DlgGroup::Hide() {
  DlgItem::Hide();
  for (DlgItem* c = FirstChild; c != nullptr; c = c->Next) c->Hide();
}

void AppendItem(DlgItem*& first, DlgItem* item) {
  if (item == nullptr) return;
  item->Next = nullptr;
  // link is the pointer to fill, first itself for an empty list. The item must not be in the list
  // already: appending the last one again would link it to itself.
  DlgItem** link = &first;
  while (*link != nullptr) link = &(*link)->Next;
  *link = item;
}

void DlgGroup::AddChild(DlgItem* item) {
  OMBRIX_EXPECT(item == nullptr || (item->Flags & IsGroup) == 0,
                "AddChild: a group's children are not groups");
  // Parent stays unset until AdoptChildren runs; before that the child's notifications bypass the
  // group.
  AppendItem(FirstChild, item);
}

void DlgGroup::AdoptChildren() { AdoptChildren(nullptr); }

void DlgGroup::AdoptChildren(Dialog* owner) {
  for (DlgItem* c = FirstChild; c != nullptr; c = c->Next) {
    c->Parent = this;
    // A null owner leaves Owner alone, so a group can adopt in its constructor, before it belongs
    // to a dialog.
    if (owner != nullptr) c->Owner = owner;
  }
}

void DlgGroup::DrawChildren() {
  if ((Flags & Hidden) != 0) return;
  for (DlgItem* c = FirstChild; c != nullptr; c = c->Next) c->Draw();
}

}  // namespace ombrix
