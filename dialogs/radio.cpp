// Radio buttons and their group: drawing in the check box's look with the
// bullet as the mark, and the group's keys, clicks and choice by id.
//
// The group is the item the dialog routes to: it is hit by clicks over any of
// its buttons (its Bounds cover them all) and takes the focus, so the press
// tracking hands it the whole click, and it shows the button under the
// pointer pressed itself.
#include "dialogs/radio.h"

#include <algorithm>

#include "base/narrow.h"
#include "gfx/draw.h"
#include "gfx/loader.h"
#include "input/mouse.h"
#include "video/vdi.h"

namespace ombrix {

namespace {

inline constexpr uint16_t kDottedLine = 0xCC;
inline constexpr uint16_t kSolidLine = 0xFF;

uint8_t OwnerBackground(const DlgItem& item) {
  return item.Owner != nullptr ? item.Owner->Background : ColorScheme[DlgBkGnd];
}

bool Enabled(const DlgItem* item) { return (item->Flags & DlgItem::Disabled) == 0; }

DlgRadioButton* AsButton(DlgItem* item) { return static_cast<DlgRadioButton*>(item); }

}  // namespace

DlgRadioButton::DlgRadioButton(int16_t x, int16_t y, int16_t id, std::string_view label)
    : DlgItem(x, y, id), Label(label) {
  Kind = ItemKind::RadioButton;
  Flags |= NoFocus | NoMouse;
  Bounds = {x, y, I16(x + 18 + CharWidth * static_cast<int>(Label.size())),
            I16(y + CharHeight - 2)};
}

void DlgRadioButton::Check() {
  if (Parent != nullptr) {
    static_cast<DlgRadioGroup*>(Parent)->Choose(this, false);
    return;
  }
  DlgItem::Check();
  if ((Flags & NotDrawn) != 0) return;
  OwnerDrawing drawing(this);
  Draw();
}

void DlgRadioButton::Uncheck() {
  if (Parent != nullptr) return;  // the group keeps one chosen
  DlgItem::Uncheck();
  if ((Flags & NotDrawn) != 0) return;
  OwnerDrawing drawing(this);
  Draw();
}

void DlgRadioButton::Draw() {
  if ((Flags & Hidden) != 0) return;
  const int x = X, y = Y;
  const uint8_t item = ColorScheme[DlgItemColor];
  const uint8_t box = ColorScheme[DlgItemBkGnd];
  HideMouse();
  MarkDrawn();
  DrawFrame(I16(x), I16(y), I16(x + 12), I16(y + 12), item);
  DrawFrame(I16(x + 1), I16(y + 1), I16(x + 11), I16(y + 11), (Flags & Pressed) != 0 ? item : box);
  VdiBar(I16(x + 2), I16(y + 2), I16(x + 10), I16(y + 10), box);  // erases an old mark
  if (IsChecked()) {
    // The bullet's cell centred on the box; only its set bits are drawn.
    const char mark[] = {static_cast<char>(kRadioMark)};
    VdiText(I16(x + 7 - CharWidth / 2), I16(y + 6 - CharHeight / 2), std::string_view(mark, 1),
            item, 0);
  }
  const int labelRight = x + 18 + CharWidth * static_cast<int>(Label.size());
  if ((Flags & Disabled) != 0) {
    VdiText(I16(x + 18), I16(y), Label.view(), ColorScheme[DlgDisableCol], 0);
    ShowMouse();
    return;
  }
  VdiText(I16(x + 18), I16(y), Label.view(), item, 0);
  const bool focus = Parent != nullptr && (Parent->Flags & Focused) != 0 && IsChecked();
  VdiSetLinePattern(kDottedLine);
  DrawFrame(I16(x + 16), I16(y - 1), I16(labelRight), I16(y + CharHeight - 2),
            focus ? item : OwnerBackground(*this));
  VdiSetLinePattern(kSolidLine);
  ShowMouse();
}

void DlgRadioButton::HandleEvent(Event) {}

DlgRadioGroup::DlgRadioGroup(int16_t id) : DlgGroup(0, 0, id) {
  Kind = ItemKind::RadioGroup;
  Flags |= ChildrenNoFocus;
  Bounds = {0, 0, 0, 0};
}

void DlgRadioGroup::Add(DlgRadioButton* button) {
  if (button == nullptr) return;
  const Rect b = button->Bounds;
  const Rect grown = {I16(b.x1 - 1), I16(b.y1 - 1), I16(b.x2 + 1), I16(b.y2 + 1)};
  if (FirstChild == nullptr) {
    Bounds = grown;
    button->Flags |= Checked;
  } else {
    Bounds = {std::min(Bounds.x1, grown.x1), std::min(Bounds.y1, grown.y1),
              std::max(Bounds.x2, grown.x2), std::max(Bounds.y2, grown.y2)};
    button->Flags &= static_cast<uint16_t>(~Checked);
  }
  X = Bounds.x1;
  Y = Bounds.y1;
  AddChild(button);
  button->Parent = this;
  button->Owner = Owner;
}

DlgRadioButton* DlgRadioGroup::Chosen() const {
  for (DlgItem* it = FirstChild; it != nullptr; it = it->Next)
    if (it->IsChecked()) return AsButton(it);
  return nullptr;
}

int16_t DlgRadioGroup::GetChoice() const {
  const DlgRadioButton* c = Chosen();
  return c != nullptr ? c->Id : -1;
}

void DlgRadioGroup::SetChoice(int16_t id) {
  for (DlgItem* it = FirstChild; it != nullptr; it = it->Next) {
    if (it->Id != id) continue;
    Choose(AsButton(it), false);
    return;
  }
}

void DlgRadioGroup::Choose(DlgRadioButton* button, bool notify) {
  DlgRadioButton* old = Chosen();
  if (button == old) return;
  if (old != nullptr) old->Flags &= static_cast<uint16_t>(~Checked);
  button->Flags |= Checked;
  if ((Flags & (NotDrawn | Hidden)) == 0 && Owner != nullptr) {
    OwnerDrawing drawing(this);
    if (old != nullptr) old->Draw();
    button->Draw();
  }
  if (notify) Notify(static_cast<int16_t>(NotifyChoiceChanged));
}

void DlgRadioGroup::Draw() {
  if ((Flags & Hidden) != 0) return;
  MarkDrawn();
  DrawChildren();
}

DlgRadioButton* DlgRadioGroup::ButtonAt(const Event& e) const {
  for (DlgItem* it = FirstChild; it != nullptr; it = it->Next)
    if (it->Contains(e) && Enabled(it)) return AsButton(it);
  return nullptr;
}

DlgRadioButton* DlgRadioGroup::Step(DlgRadioButton* from, int direction) const {
  // The enabled buttons before and after from, the first and the last of each.
  DlgItem *firstBefore = nullptr, *lastBefore = nullptr, *firstAfter = nullptr,
          *lastAfter = nullptr;
  bool passed = from == nullptr;
  for (DlgItem* it = FirstChild; it != nullptr; it = it->Next) {
    if (it == from) {
      passed = true;
    } else if (Enabled(it)) {
      DlgItem*& first = passed ? firstAfter : firstBefore;
      if (first == nullptr) first = it;
      (passed ? lastAfter : lastBefore) = it;
    }
  }
  DlgItem* to = nullptr;
  if (direction > 0) to = firstAfter != nullptr ? firstAfter : firstBefore;  // round at the end
  if (direction < 0) to = lastBefore != nullptr ? lastBefore : lastAfter;    // round at the start
  return to != nullptr ? AsButton(to) : nullptr;
}

void DlgRadioGroup::MarkPressed(DlgRadioButton* button) {
  for (DlgItem* it = FirstChild; it != nullptr; it = it->Next) {
    const bool want = it == button;
    if (want == ((it->Flags & Pressed) != 0)) continue;
    if (want)
      it->SetPressed();
    else
      it->ClearPressed();
    it->Draw();
  }
}

void DlgRadioGroup::HandleEvent(Event e) {
  if ((Flags & (Hidden | Disabled)) != 0 || FirstChild == nullptr) return;
  if (e.Class == MouseEvent) {
    DlgRadioButton* under = ButtonAt(e);
    if (IsLeftRelease(e)) {
      MarkPressed(nullptr);
      if (under != nullptr) Choose(under, true);
    } else {
      MarkPressed(under);  // the press and every move while it is held
    }
    return;
  }
  if (e.Class != FuncKey) return;
  DlgRadioButton* to = nullptr;
  switch (e.Code) {
    case KeyUp:
    case KeyLeft:
      to = Step(Chosen(), -1);
      break;
    case KeyDown:
    case KeyRight:
      to = Step(Chosen(), 1);
      break;
    case KeyHome:
      to = Step(nullptr, 1);  // the first enabled one
      break;
    case KeyEnd:
      to = Step(nullptr, -1);  // the last enabled one
      break;
    default:
      break;
  }
  if (to != nullptr) Choose(to, true);
}

}  // namespace ombrix
