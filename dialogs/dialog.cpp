// The dialog: centring, drawing into saved windows, the modal loop with its
// routing of events to the items (focus, press tracking, Tab, Enter, Esc,
// F1), and destruction with the screen restored beneath.
//
// Item drawing outside Draw is bracketed with HideMouse/ShowMouse by the
// dialog, so a visible pointer over an item never keeps a stale picture; the
// bracket is never held across GetEvent, so the pointer moves during a press.
#include "dialogs/dialog.h"

#include "base/expect.h"
#include "base/narrow.h"
#include "dialogs/background.h"
#include "gfx/draw.h"
#include "gfx/layout.h"
#include "gfx/loader.h"
#include "input/mouse.h"
#include "mem/winstack.h"
#include "video/vdi.h"

namespace ombrix {

HelpEntryProc DialogHelpEntry = nullptr;

void SetDialogHelpEntry(HelpEntryProc entry) { DialogHelpEntry = entry; }

bool NeverStop() { return false; }

namespace {

void DrawBracketed(DlgItem* item) {
  HideMouse();
  item->Draw();
  ShowMouse();
}

// The caption bar's height above the frame.
int16_t CaptionHeight() { return I16(CharHeight + 2); }

// A dialog with a caption keeps its caption bar on the desktop.
int16_t KeepCaptionOnDesktop(int16_t y, uint16_t flags) {
  return (flags & Dialog::HasCaption) != 0 && y < CaptionHeight() ? CaptionHeight() : y;
}

// The inside of the frame of a dialog at desktop (x, y), on the screen, as the
// window stack will make it the viewport (Draw takes the real one from there).
Rect InsideFrame(int16_t x, int16_t y, int16_t width, int16_t height) {
  const int16_t top = I16(DesktopToScreenY(y) + 1);
  return {I16(x + 1), top, I16(x + 1 + width), I16(top + height)};
}

}  // namespace

Dialog::Dialog(int16_t width, int16_t height, uint16_t options, EventHandler handler)
    : X(I16(VdiMaxX() / 2 - width / 2)),
      Y(I16(VdiMaxY() / 2 - height / 2 - DesktopTop())),
      Width(width),
      Height(height),
      Flags(options),
      Ended(false),
      Tracking(false),
      FocusedItem(nullptr),
      FocusAsked(false),
      Items(nullptr),
      ClientRect{},
      Handler(handler),
      Background(ColorScheme[DlgBkGnd]),
      StopCheck(NeverStop),
      SavedMode(0),
      WindowsOpened(0),
      EnterTaken(false) {
  if ((options & HasCaption) != 0) Height = I16(Height + CaptionHeight());
  Y = KeepCaptionOnDesktop(Y, options);
  ClientRect = InsideFrame(X, Y, Width, Height);
}

void Dialog::SetCaption(std::string_view text) { Caption = text; }
void Dialog::SetHelpTopic(std::string_view text) { HelpTopic = text; }

void Dialog::Insert(DlgItem* item) {
  if (item == nullptr) return;
  AppendItem(Items, item);
  item->Owner = this;
  item->ItemHandler = Handler;
  if ((item->Flags & DlgItem::IsGroup) != 0) static_cast<DlgGroup*>(item)->AdoptChildren(this);
}

void Dialog::MoveTo(int16_t x, int16_t y) {
  if ((Flags & Drawn) != 0) {
    CloseOwnWindows();
    X = x;
    Y = y;
    // Children too: the frame is filled afresh, so a group redraws them whole.
    for (DlgItem* it = Items; it != nullptr; it = it->NextItem()) it->MarkNotDrawn();
    Draw();
    return;
  }
  X = x;
  Y = KeepCaptionOnDesktop(y, Flags);
  ClientRect = InsideFrame(X, Y, Width, Height);
}

void Dialog::Draw() {
  HideMouse();
  SavedMode = VdiGetMode();
  VdiSetMode(0);
  if ((Flags & HasCaption) != 0) {
    OpenSavedWindow(X, I16(Y - CaptionHeight()), I16(X + Width), I16(Y - 1));
    ++WindowsOpened;
    VdiBar(0, 0, Width, I16(CaptionHeight() - 1), ColorScheme[DlgCaptionBar]);
    const int16_t tx = I16(Width / 2 - (CharWidth * static_cast<int>(Caption.size())) / 2);
    VdiText(tx, 0, Caption.view(), ColorScheme[DlgCaptionText], 0);
  }
  const bool save = (Flags & NoSave) == 0;
  OpenWindow(X, Y, I16(X + Width), I16(Y + Height), save ? 3 : 1, 0);
  if (save) ++WindowsOpened;
  if (Background != ColorScheme[DlgBkGnd]) VdiBar(0, 0, Width, Height, Background);
  if (save) ClientRect = GetViewport();
  Flags |= Drawn;
  for (DlgItem* it = Items; it != nullptr; it = it->Next) it->Draw();
  ShowMouse();
}

Dialog* RunningDialogs = nullptr;

void Dialog::Run() {
  OMBRIX_EXPECT((Flags & Drawn) != 0, "Dialog::Run: the dialog is drawn first (Draw)");
  Tracking = false;
  Ended = false;
  Flags &= static_cast<uint16_t>(~Cancelled);
  ClientRect = GetViewport();
  // A focus the application asked for (FocusItem) since the last Run stands;
  // otherwise the first item, whatever its flags.
  if (!FocusAsked || FocusedItem == nullptr) {
    FocusedItem = Items;
    if (FocusedItem != nullptr) FocusStep(FocusedItem, true);
  }
  FocusAsked = false;
  RunningBelow = RunningDialogs;
  RunningDialogs = this;
  for (;;) {
    Event e{};
    GetDialogEvent(e);
    HandleDialogEvent(e);
    if (Ended) break;
    if (StopCheck != nullptr && StopCheck()) break;
  }
  RunningDialogs = RunningBelow;
  RunningBelow = nullptr;
  if (!Ended) Flags |= Stopped;
  FocusAsked = false;
}

void Dialog::EndDialog() {
  Ended = true;
  if (Handler != nullptr) Handler(NotifyOf(this, -1, NotifyEnded));
}

DlgItem* Dialog::ItemById(int16_t id) {
  if (id == -1) return nullptr;
  for (DlgItem* it = Items; it != nullptr; it = it->NextItem())
    if (it->Id == id) return it;
  return nullptr;
}

void Dialog::FocusItem(int16_t id) {
  DlgItem* t = ItemById(id);
  if (t == nullptr || (t->Flags & DlgItem::NoFocus) != 0) return;
  FocusAsked = true;
  if (t == FocusedItem) return;
  if ((Flags & Drawn) == 0) {
    // Nothing is drawn yet: Draw shows the item focused.
    if (FocusedItem != nullptr) FocusedItem->Unfocus();
    FocusedItem = t;
    t->Focus();
    return;
  }
  // Called from handlers too, after the loop has restored the outer viewport.
  const Rect saved = GetViewport();
  SetViewport(ClientRect);
  if (FocusedItem != nullptr) FocusStep(FocusedItem, false);
  FocusedItem = t;
  FocusStep(t, true);
  SetViewport(saved);
}

DlgItem* Dialog::ItemAt(const Event& e) {
  for (DlgItem* it = Items; it != nullptr; it = it->NextItem())
    if (it->Contains(e) && (it->Flags & DlgItem::NoMouse) == 0) return it;
  return nullptr;
}

void Dialog::GetDialogEvent(Event& e) {
  GetEvent(e);
  PassToBackground(e);  // every loop of a dialog fetches here, press tracking too
  if (e.Class != MouseEvent) return;
  const Rect& r = ClientRect;
  const int16_t capTop = I16(r.y1 - CaptionHeight());
  if (r.Holds(e.X, e.Y)) {
    e.X = I16(e.X - r.x1);
    e.Y = I16(e.Y - r.y1);
  } else if (e.X >= r.x1 && e.X <= r.x2 && e.Y >= capTop && e.Y < r.y1) {
    // On the caption bar only a press is converted; other events stay as they came.
    if (IsLeftPress(e)) {
      e.X = I16(e.X - r.x1);
      e.Y = I16(e.Y - capTop);
      e.Class = CaptionEvent;
    }
  } else {
    e.X = 0;  // hits no item: item bounds are strict
    e.Y = 0;
  }
}

void Dialog::FocusStep(DlgItem* item, bool gained) {
  if (gained) {
    item->Focus();
  } else {
    item->Unfocus();
  }
  DrawBracketed(item);
}

void Dialog::FuncKeyToHelpOrFocus(const Event& e) {
  if (e.Code == KeyF1 && !HelpTopic.empty()) {
    if (DialogHelpEntry != nullptr) DialogHelpEntry(HelpTopic.view());
  } else if (FocusedItem != nullptr) {
    FocusedItem->HandleEvent(e);
  }
}

void Dialog::TabFocus() {
  if (FocusedItem != nullptr) FocusStep(FocusedItem, false);
  int wraps = 0;
  for (;;) {
    FocusedItem = FocusedItem != nullptr ? FocusedItem->NextFocus() : nullptr;
    if (FocusedItem == nullptr) {
      FocusedItem = Items;
      ++wraps;
    }
    if (FocusedItem == nullptr) return;  // no items at all
    if ((FocusedItem->Flags & (DlgItem::NoFocus | DlgItem::Disabled)) == 0) break;
    if (wraps >= 2) break;
  }
  if ((FocusedItem->Flags & DlgItem::NoFocus) == 0) FocusStep(FocusedItem, true);
}

void Dialog::PressTracking(Event& e) {
  DlgItem* p = ItemAt(e);
  if (p == nullptr || (p->Flags & DlgItem::Disabled) != 0) return;
  if (p != FocusedItem && FocusedItem != nullptr) FocusStep(FocusedItem, false);
  FocusedItem = p;
  if ((p->Flags & DlgItem::NoFocus) == 0) p->Focus();
  p->SetPressed();
  p->HandleEvent(e);
  DrawBracketed(p);
  Tracking = true;
  // Every event goes to the pressed item while the button is held.
  do {
    GetDialogEvent(e);
    if (!IsLeftRelease(e)) p->HandleEvent(e);
    if (e.Class == MouseEvent) {
      if (!p->Contains(e)) {
        p->ClearPressed();
        if (Tracking) DrawBracketed(p);
        Tracking = false;
      } else if (!Tracking) {
        p->SetPressed();
        DrawBracketed(p);
        Tracking = true;
      }
    }
  } while (!IsLeftRelease(e));
  p->ClearPressed();
  DrawBracketed(p);
  p->HandleEvent(e);
}

void Dialog::HandleDialogEvent(Event e) {
  const Rect saved = GetViewport();
  SetViewport(ClientRect);
  DlgItem* f = FocusedItem;
  switch (e.Class) {
    case TimerEvent:
      if (f != nullptr) f->HandleEvent(e);
      break;
    case NotifyEvent:
      if (e.NotifyCode == NotifyFocusRequest) {
        DlgItem* t = ItemById(e.ItemId);
        if (t != FocusedItem) {
          FocusedItem = t;
          if (f != nullptr) FocusStep(f, false);
          if (t != nullptr) FocusStep(t, true);
        }
      } else if (e.NotifyCode == NotifyEndRequest) {
        EndDialog();
      }
      break;
    case MouseEvent:
      if (IsLeftPress(e)) PressTracking(e);
      break;
    case FuncKey:
      FuncKeyToHelpOrFocus(e);
      break;
    case CtrlKey:
      if (e.Code == 'i') {
        TabFocus();  // Tab goes to no item
      } else {
        EnterTaken = false;
        if (f != nullptr) f->HandleEvent(e);
        // An item that used Enter itself (a memo's new line) keeps it a key.
        if (e.Code == 'm' && !EnterTaken) e = NotifyOf(this, 0, NotifyOk, e.Time);
      }
      break;
    case CharKey:
      if (f != nullptr) f->HandleEvent(e);
      if (e.Code == 27) e = NotifyOf(this, 0, NotifyCancel, e.Time);
      break;
    default:  // AltKey, CaptionEvent, NoEvent, other notifications: for the handler only
      break;
  }
  SetViewport(saved);
  if (Handler != nullptr) Handler(e);
}

void Dialog::CloseOwnWindows() {
  // The frame was opened last, so it closes first; CloseWindow is LIFO.
  for (; WindowsOpened > 0; --WindowsOpened) CloseWindow();
}

void Dialog::Done(bool freeIt) {
  DlgItem* it = Items;
  Items = nullptr;
  FocusedItem = nullptr;
  while (it != nullptr) {
    DlgItem* next = it->Next;
    it->Done(true);
    it = next;
  }
  CloseOwnWindows();
  if ((Flags & Drawn) != 0) VdiSetMode(SavedMode);
  if (freeIt) delete this;
}

OwnerDrawing::OwnerDrawing(const DlgItem* item) : saved_(GetViewport()), set_(false) {
  HideMouse();
  const Dialog* owner = item != nullptr ? item->Owner : nullptr;
  if (owner != nullptr && (owner->Flags & Dialog::Drawn) != 0) {
    SetViewport(owner->ClientRect);
    set_ = true;
  }
}

OwnerDrawing::~OwnerDrawing() {
  if (set_) SetViewport(saved_);
  ShowMouse();
}

void StdDialogHandler(Event e) {
  if (e.Class != NotifyEvent || e.DialogRef == nullptr) return;
  if (e.NotifyCode == NotifyOk) {
    e.DialogRef->EndDialog();
  } else if (e.NotifyCode == NotifyCancel) {
    e.DialogRef->Flags |= Dialog::Cancelled;
    e.DialogRef->EndDialog();
  }
}

}  // namespace ombrix
