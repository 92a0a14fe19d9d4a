// Radio buttons: a group of choices of which exactly one is chosen.
// DlgRadioButton looks like the check box, with the round mark of code page
// 437 (the bullet, character 7) in its box when chosen; DlgRadioGroup holds
// the buttons and is the one item the dialog sees: Tab enters and leaves it
// as one stop, the cursor keys move the choice inside it (Up / Left to the
// previous button, Down / Right to the next, round at the ends; Home / End to
// the first / last), and a click chooses the button released on. Disabled
// buttons are passed over and cannot be clicked. The group reports each
// change the user makes with NotifyChoiceChanged (the group's id); the chosen
// button is read and set by its id (GetChoice, SetChoice).
//
// Build the group, Add its buttons, then Insert the group into the dialog:
//   auto* g = new DlgRadioGroup(10);
//   if (g) { g->Add(new DlgRadioButton(W, H, 11, "klein"));
//            g->Add(new DlgRadioButton(W, 2 * H, 12, "gro\341")); }
//   d.Insert(g);
// The first button added is chosen until the program or the user chooses another.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/bstring.h"
#include "base/geometry.h"
#include "base/utf8text.h"
#include "dialogs/dialog.h"
#include "dialogs/item.h"

namespace ombrix {

// Notification code of the radio group: the user chose another button.
enum : uint16_t { NotifyChoiceChanged = 20 };

inline constexpr uint8_t kRadioMark = 7;  // the code page 437 bullet

struct DlgRadioButton : DlgItem {
  BoundedString<kDialogTextMax> Label;

  // Bounds as the check box's: (X, Y, X + 18 + cw * len, Y + ch - 2). NoFocus
  // and NoMouse: the group takes the focus and the clicks for its buttons.
  DlgRadioButton(int16_t x, int16_t y, int16_t id, std::string_view label);
  template <GeometryValue X, GeometryValue Y>
  DlgRadioButton(X x, Y y, int16_t id, std::string_view label)
      : DlgRadioButton(Coord16(x), Coord16(y), id, label) {}
  DlgRadioButton(int16_t x, int16_t y, int16_t id, Utf8Text label)  // UTF-8, converted once
      : DlgRadioButton(x, y, id, ToCp437(label)) {}
  template <GeometryValue X, GeometryValue Y>
  DlgRadioButton(X x, Y y, int16_t id, Utf8Text label)
      : DlgRadioButton(Coord16(x), Coord16(y), id, ToCp437(label)) {}
  // In a group, Check chooses this button (the group's SetChoice) and Uncheck
  // does nothing, so one button stays chosen; neither notifies.
  void Check() override;
  void Uncheck() override;
  // The box, the mark when chosen, the label; the focus mark around the label
  // while its group holds the focus and this button is the chosen one.
  void Draw() override;
  void HandleEvent(Event e) override;  // nothing: the group handles the input
};

struct DlgRadioGroup : DlgGroup {
  // ChildrenNoFocus; Bounds grow with every button added.
  explicit DlgRadioGroup(int16_t id);

  // Appends the button (nullptr is ignored) before the group is inserted;
  // Bounds become the buttons' rectangles joined, one pixel larger all round.
  void Add(DlgRadioButton* button);
  // The id of the chosen button; -1 while the group has none.
  int16_t GetChoice() const;
  // Chooses the button with that id and redraws the two that change, if the
  // group is on the screen (in its dialog's inner area, whatever the
  // viewport); an unknown id changes nothing. Nothing is notified.
  void SetChoice(int16_t id);

  void Draw() override;  // the buttons
  void HandleEvent(Event e) override;

 private:
  DlgRadioButton* Chosen() const;
  DlgRadioButton* ButtonAt(const Event& e) const;
  DlgRadioButton* Step(DlgRadioButton* from, int direction) const;  // next enabled one
  void Choose(DlgRadioButton* button, bool notify);
  void MarkPressed(DlgRadioButton* button);
  friend struct DlgRadioButton;
};

}  // namespace ombrix
