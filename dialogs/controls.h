// The simple dialog items: static text (a label that clicks and Tab pass
// over), push button (three-dimensional, reports NotifyPressed) and check box
// (box with a cross and a label, reports NotifyChecked / NotifyUnchecked).
//
// Texts hold at most 64 characters (longer ones are cut) and are drawn as
// stored: items have no hot keys, "&" is an ordinary character. A static
// text's text can be replaced (SetText); the button's and check box's stay.
//
// Each constructor also takes plain int geometry (25 * CharWidth), checked
// to fit 16 bits (base/geometry.h), and each text also UTF-8 (u8"Städte",
// base/utf8text.h), converted to code page 437 once.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/bstring.h"
#include "base/geometry.h"
#include "base/utf8text.h"
#include "dialogs/dialog.h"
#include "dialogs/item.h"

namespace ombrix {

struct DlgStaticText : DlgItem {
  BoundedString<kDialogTextMax> Text;

  // NoFocus and NoMouse; Bounds stay (X, Y, 0, 0), so no click hits it.
  DlgStaticText(int16_t x, int16_t y, int16_t id, std::string_view text);
  template <GeometryValue X, GeometryValue Y>
  DlgStaticText(X x, Y y, int16_t id, std::string_view text)
      : DlgStaticText(Coord16(x), Coord16(y), id, text) {}
  DlgStaticText(int16_t x, int16_t y, int16_t id, Utf8Text text)
      : DlgStaticText(x, y, id, ToCp437(text)) {}
  template <GeometryValue X, GeometryValue Y>
  DlgStaticText(X x, Y y, int16_t id, Utf8Text text)
      : DlgStaticText(Coord16(x), Coord16(y), id, ToCp437(text)) {}
  // Replaces the text (cut to 64 characters). On the screen (drawn, not
  // Hidden, in a dialog) the old text's cells are filled with the dialog's
  // Background and the new text drawn, in the dialog's inner area whatever
  // the viewport was; the viewport is restored.
  void SetText(std::string_view text);
  void SetText(Utf8Text text) { SetText(ToCp437(text)); }
  void Draw() override;  // the text at (X, Y) in "DlgItemColor"; the background is not cleared
  // A static text sees events only while it holds the focus (as the dialog's
  // first item at Run). It passes them to its group, or to an ItemHandler
  // other than its dialog's Handler, which the dialog's step calls itself.
  void HandleEvent(Event e) override;
};

struct DlgButton : DlgItem {
  BoundedString<kDialogTextMax> Caption;

  // Bounds (X, Y, X + w, Y + h).
  DlgButton(int16_t x, int16_t y, int16_t w, int16_t h, int16_t id, std::string_view caption);
  template <GeometryValue X, GeometryValue Y, GeometryValue W, GeometryValue H>
  DlgButton(X x, Y y, W w, H h, int16_t id, std::string_view caption)
      : DlgButton(Coord16(x), Coord16(y), Coord16(w), Coord16(h), id, caption) {}
  DlgButton(int16_t x, int16_t y, int16_t w, int16_t h, int16_t id, Utf8Text caption)
      : DlgButton(x, y, w, h, id, ToCp437(caption)) {}
  template <GeometryValue X, GeometryValue Y, GeometryValue W, GeometryValue H>
  DlgButton(X x, Y y, W w, H h, int16_t id, Utf8Text caption)
      : DlgButton(Coord16(x), Coord16(y), Coord16(w), Coord16(h), id, ToCp437(caption)) {}
  void Draw() override;  // raised or (Pressed) pressed look; the same when Disabled
  // A release inside or Space, unless Disabled: Draw, then NotifyPressed.
  void HandleEvent(Event e) override;
};

// The three-dimensional face of the push button and of the list box's arrow
// buttons within b: the frame in "DlgItemColor", then raised (light top and
// left edges, the face in "DlgButtonArea", shadow bottom and right edges) or
// pressed (shadow top and left edges, the face one pixel larger).
void DrawButtonFace(const Rect& b, bool pressed);

struct DlgCheckBox : DlgItem {
  BoundedString<kDialogTextMax> Label;

  // Off; Bounds cover the 13 x 13 box and the label: (X, Y, X + 18 + cw * len, Y + ch - 2).
  DlgCheckBox(int16_t x, int16_t y, int16_t id, std::string_view label);
  template <GeometryValue X, GeometryValue Y>
  DlgCheckBox(X x, Y y, int16_t id, std::string_view label)
      : DlgCheckBox(Coord16(x), Coord16(y), id, label) {}
  DlgCheckBox(int16_t x, int16_t y, int16_t id, Utf8Text label)
      : DlgCheckBox(x, y, id, ToCp437(label)) {}
  template <GeometryValue X, GeometryValue Y>
  DlgCheckBox(X x, Y y, int16_t id, Utf8Text label)
      : DlgCheckBox(Coord16(x), Coord16(y), id, ToCp437(label)) {}
  void Check() override;    // sets Checked and draws, unless NotDrawn; notifies nothing
  void Uncheck() override;  // clears Checked and draws, unless NotDrawn; notifies nothing
  void Draw() override;
  // A release inside (box or label) or Space, unless Disabled or Hidden:
  // toggles, draws, then NotifyChecked / NotifyUnchecked.
  void HandleEvent(Event e) override;
};

}  // namespace ombrix
