// The accessibility tree: built from the toolkit's own state on each idle
// round while a screen reader listens, compared with the round before, and
// sent through the platform's accessibility channel. Requests become the
// keys and clicks a user would give: a click on what can be clicked, Tab
// until the focus is there, the editing keys for a new value.
#include "app/access.h"

#include <cstdio>
#include <deque>

#include "abi/cp437.h"
#include "abi/hostkeys.h"
#include "app/statusline.h"
#include "base/narrow.h"
#include "config/ini.h"
#include "dialogs/askbox.h"
#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/editline.h"
#include "dialogs/listbox.h"
#include "dialogs/memo.h"
#include "dialogs/msgbox.h"
#include "dialogs/radio.h"
#include "dialogs/scrollbar.h"
#include "dialogs/textview.h"
#include "dispatch/dispatch.h"
#include "dispatch/panel.h"
#include "gfx/layout.h"
#include "gfx/loader.h"
#include "help/help.h"
#include "input/event.h"
#include "menus/menubar.h"
#include "menus/menuman.h"
#include "platform/session/access.h"

namespace ombrix {

namespace {

// Node ids: the top 12 bits name the container (a dialog's serial number, or
// one of the fixed containers below), the next 10 an item in it (1-based in
// the item order), the low 10 an entry of that item (1-based).
constexpr uint32_t kRootId = 1;
// The bar and its titles use this serial, and the entries of an open pull-down use the next one,
// 0xFF1, so the two never share an id.
constexpr uint32_t kMenuSerial = 0xFF0;
constexpr uint32_t kStatusSerial = 0xFE0;
// Slots 0 to 15 fit below kStatusSerial; a slot 16 would give 0xFE0 and clash with the status
// line.
constexpr uint32_t kClientSerial = 0xFD0;  // + slot
// Dialog serials run from 1 to 0xEFF, clear of the fixed containers above.
constexpr uint32_t kDialogSerialMax = 0xF00;
// The limit must stay below 1024, because an option's number goes into the ten entry bits of its
// id.
constexpr int kOptionMax = 1000;  // options of one list box in the tree
constexpr int kFocusTries = 64;   // Tabs before a focus request gives up

// Item and entry are cut to ten bits, so 1024 would wrap to 0. Serial 3, item 2, entry 5 gives
// 0x300805. Serial 0 is not handed out, which keeps kRootId free of clashes.
constexpr uint32_t MakeId(uint32_t serial, uint32_t item, uint32_t entry = 0) {
  return (serial << 20) | ((item & 0x3FF) << 10) | (entry & 0x3FF);
}

// One step of acting on a request.
struct Step {
  // The kind decides which fields count: Key reads key and mods, Char reads ch, Click reads x and
  // y, FocusTo reads node and tries.
  enum Kind : uint8_t { Key, Char, Click, FocusTo } kind;
  uint16_t key = 0;
  uint8_t mods = 0;
  uint8_t ch = 0;
  int16_t x = 0, y = 0;
  uint32_t node = 0;
  // Counts the looks at the focus for this step; RunSteps compares it with kFocusTries.
  int tries = 0;
};

// What has to last from one idle round to the next. Plan appends to steps and RunSteps takes from
// the front, often over several rounds, while published is the tree both of them judge by.
struct AccessState {
  bool running = false;
  AccessTree published;
  // The running dialogs found at the last round, with their serial numbers.
  std::vector<std::pair<const Dialog*, uint32_t>> dialogs;
  // The number for the next dialog not seen before; DialogSerial wraps it to 1 before it reaches
  // kDialogSerialMax.
  uint32_t nextSerial = 1;
  std::deque<Step> steps;
};
AccessState A;

// Looks each byte up in the code page table and encodes the result. The table holds 16-bit code
// points, so three bytes are the longest case: 0x81 becomes U+00FC and then C3 BC, 0xDB becomes
// U+2588 and then E2 96 88.
std::string Utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const char32_t u = cp437::kToUnicode[static_cast<uint8_t>(c)];
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

// A label without its hot-key marks.
std::string Plain(std::string_view label) {
  // The marks are removed while the text is still one byte a character. Each ampersand goes, so a
  // doubled one leaves nothing behind.
  std::string s;
  for (char c : label)
    if (c != '&') s.push_back(c);
  return Utf8(s);
}

// Turns a box relative to a dialog's client area into screen coordinates; origin gives only its
// top left corner.
Rect Shifted(const Rect& r, const Rect& origin) {
  return Rect{I16(r.x1 + origin.x1), I16(r.y1 + origin.y1), I16(r.x2 + origin.x1),
              I16(r.y2 + origin.y1)};
}

// Fills one AccessTree by appending nodes, a parent before its children. Parents are passed as
// indexes into Nodes, while ids are for the outside. The container methods also compete for
// focus_: the later call overrides the earlier, so their order in BuildAccessTree decides who has
// the focus.
class Builder {
 public:
  explicit Builder(AccessTree& t) : t_(t) {}

  // Returns the new node's index, which stays good while the vector grows. A reference from At may
  // dangle after the next Add, so callers keep the index and fetch the node again.
  int32_t Add(int32_t parent, uint32_t id, AccessRole role, std::string name) {
    AccessNode n;
    n.Id = id;
    n.Parent = parent;
    n.Role = role;
    n.Name = std::move(name);
    t_.Nodes.push_back(std::move(n));
    return static_cast<int32_t>(t_.Nodes.size() - 1);
  }
  AccessNode& At(int32_t i) { return t_.Nodes[static_cast<std::size_t>(i)]; }

  // Adds nothing when there is no menu. It has to run after Dialogs, because an open title or
  // highlighted entry takes the focus from whatever held it.
  void MenuBar(int32_t root) {
    MenuRecord* menuRoot = Menu.MenuRoot;
    if (menuRoot == nullptr) return;
    const int32_t bar = Add(root, MakeId(kMenuSerial, 0), AccessRole::MenuBar, "");
    At(bar).Box = Rect{0, 0, VdiMaxXOr(639), MenuBarBottom()};
    const int16_t n = TitleCount(menuRoot);
    // The help title has no MenuRecord; it is counted as one more title after the real ones, so
    // title is null for it and later uses are guarded.
    const int16_t titles = MenuHelpOn() ? I16(n + 1) : n;
    const int16_t cw = CharWidth, ch = CharHeight;
    for (int16_t k = 1; k <= titles; ++k) {
      const bool help = k == n + 1;
      const MenuRecord* title = help ? nullptr : TitleRecord(menuRoot, k);
      const std::string_view label = help ? HelpTitleText : title->Label();
      const int32_t ti = Add(bar, MakeId(kMenuSerial, static_cast<uint32_t>(k)),
                             AccessRole::MenuTitle, Plain(label));
      // This reference must not be used after PullDown, which appends nodes; that is why the call
      // gets the index ti.
      AccessNode& tn = At(ti);
      const int16_t start = TitleColumns(menuRoot, k).Start;
      // Columns become pixels: start 2, a visible length of 5 and cells of 8 by 16 give x 16 to 56
      // and y 4 to 20.
      tn.Box = Rect{I16(start * cw), 4, I16((start + VisibleLength(label)) * cw), I16(ch + 4)};
      tn.States = AccessFocusable;
      if (help) {
        tn.Shortcut = "F1";
      } else if (title->HotKey != 0) {
        tn.Shortcut = std::string("Alt+") + static_cast<char>(title->HotKey);
      }
      if (Menu.OpenTitleIndex == k) {
        tn.States |= AccessExpanded;
        // The title keeps the focus while no entry is highlighted; otherwise PullDown moves it to
        // that entry.
        if (Menu.OpenTitleRecord == nullptr || Menu.HighlightedEntry == 0) focus_ = tn.Id;
      }
      if (title != nullptr && Menu.OpenTitleIndex == k && Menu.OpenTitleRecord != nullptr)
        PullDown(ti, k);
    }
  }

  // Adds the open menu below its title. The menu takes entry number 0x3FF of the title's item, and
  // its entries go under the next serial with the title number as item: for title 2 the menu is
  // 0xFF000BFF and entry 3 is 0xFF100803.
  void PullDown(int32_t titleNode, int16_t k) {
    const PullDownGeometry g = PullDownOf(Menu.MenuRoot, k);
    const int32_t menu = Add(titleNode, MakeId(kMenuSerial, static_cast<uint32_t>(k), 0x3FF),
                             AccessRole::Menu, At(titleNode).Name);
    At(menu).Box = g.Frame;
    const int16_t cw = CharWidth, ch = CharHeight;
    // Separators are counted too, since the loop header advances i even after continue. The number
    // therefore matches both the row on the screen and HighlightedEntry.
    int16_t i = 1;
    for (const MenuRecord* r = Menu.OpenTitleRecord->FirstEntry(); r; r = r->NextEntry(), ++i) {
      const uint32_t id =
          MakeId(kMenuSerial + 1, static_cast<uint32_t>(k), static_cast<uint32_t>(i));
      if (r->IsSeparator()) {
        Add(menu, id, AccessRole::Separator, "");
        continue;
      }
      const int32_t e = Add(menu, id, AccessRole::MenuEntry, Plain(r->Label()));
      AccessNode& en = At(e);
      if (r->IsChecked()) en.Role = AccessRole::MenuCheckEntry;
      en.States = AccessFocusable;
      if (r->IsChecked()) en.States |= AccessChecked;
      if (r->IsDisabled()) en.States |= AccessDisabled;
      if (r->HotKey != 0) en.Shortcut = Utf8(std::string(1, static_cast<char>(r->HotKey)));
      en.PosInSet = i;
      en.SetSize = g.Count;
      // Entry i lies i rows below the top, shifted by the frame: with 16-pixel rows, entry 1
      // covers y 30 to 44.
      en.Box = Rect{I16((g.Left + 1) * cw), I16(ch * i + 14), I16((g.Left + g.Width + 4) * cw),
                    I16(ch * i + ch + 12)};
      if (Menu.HighlightedEntry == i) {
        en.States |= AccessSelected;
        // Overrides the title's claim, which MenuBar left alone because an entry is highlighted.
        focus_ = en.Id;
      }
    }
  }

  // The items of a dialog or panel; focusWins: its focus item is the focus.
  void Items(int32_t parent, uint32_t serial, const Dialog& d, bool focusWins) {
    // Counts children as well, although they are skipped here, so an id follows from the item's
    // place in the dialog's list. The radio branch of Item relies on the same numbering.
    uint32_t index = 0;
    const DlgItem* before = nullptr;
    for (DlgItem* it = d.Items; it != nullptr; it = it->NextItem()) {
      ++index;
      if (it->Parent != nullptr) continue;  // children belong to their group
      // A hidden item gives -1 and no node, so it cannot take the focus below.
      const int32_t node = Item(parent, serial, index, *it, before, d);
      if (it == d.FocusedItem && focusWins && node >= 0) {
        At(node).States |= AccessFocused;
        focus_ = At(node).Id;
      }
      // Children do not get here, so the predecessor seen by Item is a top-level one.
      before = it;
    }
  }

  // Adds the node for one item, choosing role and value by Kind, then sets name, box and common
  // states at the end for all kinds. Returns the node's index, or -1 for a hidden item; a hidden
  // radio group takes its buttons with it, as they are added only through the group.
  int32_t Item(int32_t parent, uint32_t serial, uint32_t index, DlgItem& it, const DlgItem* before,
               const Dialog& d) {
    if ((it.Flags & DlgItem::Hidden) != 0) return -1;
    const uint32_t id = MakeId(serial, index);
    const int16_t cw = CharWidth, ch = CharHeight;
    std::string label;
    // A name given by the program; it replaces the caption or label further down.
    if (it.AccessibleName != nullptr) label = Utf8(it.AccessibleName);
    // An edit line's or list's name: the static text just before it.
    std::string caption;
    if (before != nullptr && before->Kind == ItemKind::StaticText)
      caption = Plain(static_cast<const DlgStaticText*>(before)->Text.view());
    // Each branch below sets n, the last one for any other kind, so the common part always has a
    // node.
    int32_t n;
    if (it.Kind == ItemKind::StaticText) {
      auto* s = static_cast<DlgStaticText*>(&it);
      n = Add(parent, id, AccessRole::Text, Utf8(s->Text.view()));
      // Built from the text length and still relative to the client area; the common part shifts
      // it. Ten characters of 8 pixels reach from X to X + 80.
      At(n).Box = Rect{it.X, it.Y, I16(it.X + cw * I16(s->Text.size())), I16(it.Y + ch)};
    } else if (it.Kind == ItemKind::Button) {
      auto* b = static_cast<DlgButton*>(&it);
      n = Add(parent, id, AccessRole::Button, Utf8(b->Caption.view()));
      if (it.Flags & DlgItem::IsDefault) {
        At(n).States |= AccessDefault;
        At(n).Description = "Eingabetaste";
      }
      // A button that is both default and cancel keeps both states, but this later test decides
      // the description.
      if (it.Flags & DlgItem::IsCancel) {
        At(n).States |= AccessCancel;
        At(n).Description = "Esc";
      }
    } else if (it.Kind == ItemKind::CheckBox) {
      auto* c = static_cast<DlgCheckBox*>(&it);
      n = Add(parent, id, AccessRole::CheckBox, Utf8(c->Label.view()));
      if (it.IsChecked()) At(n).States |= AccessChecked;
    } else if (it.Kind == ItemKind::RadioGroup) {
      auto* g = static_cast<DlgRadioGroup*>(&it);
      n = Add(parent, id, AccessRole::RadioGroup, caption);
      // The buttons are numbered on from their group: a group at 4 with three buttons gives 5, 6
      // and 7. The ids stay distinct from those of other items because the buttons are expected
      // right behind the group in the dialog's list.
      uint32_t child = index;
      int16_t count = 0;
      // Counts all children, as pos does below, so position and size agree even if a child is not
      // a radio button.
      for (DlgItem* r = g->FirstChild; r != nullptr; r = r->Next) ++count;
      int16_t pos = 0;
      for (DlgItem* r = g->FirstChild; r != nullptr; r = r->Next) {
        ++child;
        ++pos;
        if (r->Kind != ItemKind::RadioButton) continue;
        auto* rb = static_cast<DlgRadioButton*>(r);
        const int32_t rn = Add(n, MakeId(serial, child), AccessRole::Radio, Utf8(rb->Label.view()));
        At(rn).Box = Shifted(r->Bounds, d.ClientRect);
        At(rn).PosInSet = pos;
        At(rn).SetSize = count;
        if (r->IsChecked()) At(rn).States |= AccessChecked;
        if (r->Flags & DlgItem::Disabled) At(rn).States |= AccessDisabled;
      }
    } else if (it.Kind == ItemKind::EditLine) {
      auto* e = static_cast<DlgEditLine*>(&it);
      n = Add(parent, id, AccessRole::TextBox, caption);
      At(n).Value = Utf8(e->Text.view());
      At(n).Caret = e->CursorPos;
    } else if (it.Kind == ItemKind::Memo) {
      auto* m = static_cast<DlgMemo*>(&it);
      n = Add(parent, id, AccessRole::TextBox, caption);
      At(n).Value = Utf8(m->GetText());
      // Besides describing the node, this state makes Plan refuse to set a memo's value by keys.
      At(n).States |= AccessMultiLine;
    } else if (it.Kind == ItemKind::TextView) {
      auto* v = static_cast<DlgTextView*>(&it);
      n = Add(parent, id, AccessRole::Document, caption);
      At(n).Value = Utf8(v->GetText());
    } else if (it.Kind == ItemKind::ListBox) {
      auto* l = static_cast<DlgListBox*>(&it);
      n = Add(parent, id, AccessRole::ListBox, caption);
      List(n, serial, index, *l, d);
    } else if (it.Kind == ItemKind::ScrollBar) {
      auto* sb = static_cast<DlgScrollBar*>(&it);
      n = Add(parent, id, AccessRole::ScrollBar, "");
      At(n).Min = 0;
      // The largest value that still shows a full page: range 100 and page 20 give 80, and a page
      // larger than the range gives 0.
      At(n).Max = std::max<int32_t>(0, sb->Range - sb->Page);
      At(n).Now = sb->Value;
      At(n).Value = std::to_string(sb->Value);
    } else {
      n = Add(parent, id, AccessRole::Generic, "");
    }
    // Taken only now, after the last Add of the branches above, so the reference holds to the end.
    AccessNode& node = At(n);
    if (!label.empty()) node.Name = label;
    // A branch that set its own box gave it in client coordinates; the others take the item's
    // Bounds. Either way the shift happens once.
    if (node.Box.Empty())
      node.Box = Shifted(it.Bounds, d.ClientRect);
    else
      node.Box = Shifted(node.Box, d.ClientRect);
    if ((it.Flags & DlgItem::NoFocus) == 0) node.States |= AccessFocusable;
    if (it.Flags & DlgItem::Disabled) node.States |= AccessDisabled;
    return n;
  }

  // Describes the list's selection on the list node itself, then adds its entries as options. The
  // selection is thus known even when the selected entry lies beyond kOptionMax and has no node.
  void List(int32_t n, uint32_t serial, uint32_t index, const DlgListBox& l, const Dialog& d) {
    // Used only before the loop, whose Add calls may move the nodes.
    AccessNode& ln = At(n);
    // Counted from 0, negative when nothing is selected; PosInSet and the description count from
    // 1.
    const int16_t selected = l.SelectedIndex();
    ln.SetSize = l.Count;
    if (selected >= 0) {
      ln.PosInSet = I16(selected + 1);
      ln.Value = Utf8(l.CurrentEntry->EntryText.view());
      ln.Description = std::to_string(selected + 1) + " von " + std::to_string(l.Count);
    }
    const Rect box = Shifted(l.Bounds, d.ClientRect);
    const int16_t ch = CharHeight;
    int16_t i = 0;
    for (const ListEntry* e = l.FirstEntry; e != nullptr && i < kOptionMax; e = e->NextEntry, ++i) {
      const int32_t o = Add(n, MakeId(serial, index, static_cast<uint32_t>(i + 1)),
                            AccessRole::Option, Utf8(e->EntryText.view()));
      AccessNode& on = At(o);
      on.PosInSet = I16(i + 1);
      on.SetSize = l.Count;
      if (i == selected) on.States |= AccessSelected;
      // The row inside the visible part: with TopIndex 5, entry 7 is row 2, and with the box at y
      // 100 and 16-pixel rows it covers y 133 to 148.
      const int16_t row = I16(i - l.TopIndex);
      if (row >= 0 && row < l.Rows) {
        on.Box = Rect{I16(box.x1 + 1), I16(box.y1 + 1 + row * ch), I16(box.x2 - 1),
                      I16(box.y1 + row * ch + ch)};
      } else {
        // An option scrolled out of view gets no box here. Plan can still reach it, since it goes
        // to options by keys and not by a click.
        on.States |= AccessOffScreen;
      }
    }
  }

  // Gives a dialog the number it had in the last round, found by its address, so its ids stay the
  // same while it runs. A dialog not in old gets a fresh number; both are noted in now.
  uint32_t DialogSerial(const Dialog* d, const std::vector<std::pair<const Dialog*, uint32_t>>& old,
                        std::vector<std::pair<const Dialog*, uint32_t>>& now) {
    for (const auto& p : old)
      if (p.first == d) {
        now.push_back(p);
        return p.second;
      }
    uint32_t s = A.nextSerial++;
    // After 0xEFF has been given out the count starts again at 1, never at 0, where the root's id
    // lies.
    if (A.nextSerial >= kDialogSerialMax) A.nextSerial = 1;
    now.emplace_back(d, s);
    return s;
  }

  // Adds the running dialogs from the bottom one up to the top one. The list is linked from the
  // top downwards, hence the detour through chain. Its result for A.dialogs is collected in now,
  // so dialogs that have closed drop out.
  void Dialogs(int32_t root) {
    std::vector<const Dialog*> chain;
    for (const Dialog* d = RunningDialogs; d != nullptr; d = d->RunningBelow) chain.push_back(d);
    std::vector<std::pair<const Dialog*, uint32_t>> now;
    const ShownHelpTopic& help = CurrentHelpTopic();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const Dialog& d = **it;
      const uint32_t serial = DialogSerial(&d, A.dialogs, now);
      const bool alert = d.Handler == MessageBoxHandler || d.Handler == AskBoxHandler;
      const int32_t dn =
          Add(root, MakeId(serial, 0), alert ? AccessRole::Alert : AccessRole::Dialog,
              Utf8(d.Caption.view()));
      AccessNode& node = At(dn);
      node.States = AccessModal;
      node.Box = Rect{d.X, d.Y, I16(d.X + d.Width - 1), I16(d.Y + d.Height - 1)};
      const bool top = &d == RunningDialogs;
      // The dialog itself is the focus first; Items then hands it to the focused item, if there is
      // a visible one.
      if (top) focus_ = node.Id;
      Items(dn, serial, d, top);
      // This has to come right after Items, while the nodes behind dn all belong to this box. Only
      // an alert without a caption is named, by its first text.
      if (alert) {
        // The box is named by its text.
        for (std::size_t i = static_cast<std::size_t>(dn) + 1; i < t_.Nodes.size(); ++i)
          if (t_.Nodes[i].Role == AccessRole::Text && At(dn).Name.empty())
            At(dn).Name = t_.Nodes[i].Name;
      }
      // The window showing a help topic gets the topic as an extra document; item number 0x3FF
      // keeps it apart from the ordinary items, which count up from 1.
      if (help.Window == &d) {
        if (At(dn).Name.empty()) At(dn).Name = Utf8(help.Topic.view());
        const int32_t doc =
            Add(dn, MakeId(serial, 0x3FF), AccessRole::Document, Utf8(help.Topic.view()));
        At(doc).Value = Utf8(help.Lines);
        At(doc).Box = At(dn).Box;
      }
    }
    // Replaced only after the loop, because DialogSerial reads the old list for each dialog.
    A.dialogs = std::move(now);
  }

  void Clients(int32_t root) {
    for (int16_t slot = 0; slot < kClientSlots; ++slot) {
      const Client& c = Dispatcher.Clients[slot];
      if (c.Kind != KindApplication && c.Kind != KindWindow) continue;
      // The status line's window is left to Status, or it would appear twice.
      if (StatusLine.Open && slot == StatusLine.Client) continue;
      const uint32_t serial = kClientSerial + static_cast<uint32_t>(slot);
      const int32_t wn = Add(root, MakeId(serial, 0), AccessRole::Window, Utf8(c.Name.view()));
      At(wn).Box = Rect{c.X1, c.Y1, c.X2, c.Y2};
      // A FocusClient of 0 stands for the main client.
      const bool focusClient =
          slot == (Dispatcher.FocusClient == 0 ? Dispatcher.MainClient : Dispatcher.FocusClient);
      // Clients runs first, so the focus is still the root here; dialogs and menus override it
      // later.
      if (focusClient && focus_ == kRootId) focus_ = At(wn).Id;
      // The panel's focused item may take over only if its window has just become the focus.
      if (Panel* p = PanelOf(slot)) Items(wn, serial, *p, focusClient && focus_ == At(wn).Id);
    }
  }

  void Status(int32_t root) {
    if (!StatusLine.Open) return;
    const int32_t sn =
        Add(root, MakeId(kStatusSerial, 0), AccessRole::Status, Utf8(StatusLine.Text.view()));
    const Rect r = GetClientRect(StatusLine.Client);
    At(sn).Box = r;
    At(sn).Value = Utf8(StatusLine.Text.view());
    for (int16_t i = 0; i < StatusLine.HintCount; ++i) {
      const StatusHint& h = StatusLine.Hints[i];
      const int32_t hn = Add(sn, MakeId(kStatusSerial, static_cast<uint32_t>(i + 1)),
                             AccessRole::Button, Utf8(h.Text.view()));
      // A hint carries only its horizontal extent; top and bottom come from the status line's
      // window. With this box an activate request becomes a click on the hint.
      At(hn).Box = Rect{h.X1, r.y1, h.X2, r.y2};
    }
  }

  // The id that has the focus so far; the root if nothing claims it.
  uint32_t focus_ = kRootId;

 private:
  // The right edge of the menu's window, or the fallback while that window has no positive one.
  static int16_t VdiMaxXOr(int16_t fallback) {
    const int16_t w = GetClientRect(Dispatcher.MenuManClient).x2;
    return w > 0 ? w : fallback;
  }
  AccessTree& t_;
};

// Appends s as a JSON string: quotes, backslashes and control characters are escaped, UTF-8 bytes
// go through as they are. The loop variable is unsigned because a signed char from 0x80 up would
// be negative and pass for a control character.
void JsonString(std::string& out, std::string_view s) {
  out.push_back('"');
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

// The steps a request takes, from the tree as it is now.
void Plan(const plat::AccessRequest& r, const AccessTree& t) {
  // The node may have gone since the request was made; the request is then dropped.
  const AccessNode* n = t.Find(r.Node);
  if (n == nullptr) return;
  const auto key = [](hostkey::HostKey k) {
    Step s{Step::Key};
    s.key = hostkey::HostKeyCode(k);
    return s;
  };
  // Aims at the middle of the box: x 16 to 56 gives 36.
  const auto click = [&](const AccessNode& node) {
    Step s{Step::Click};
    s.x = I16((node.Box.x1 + node.Box.x2) / 2);
    s.y = I16((node.Box.y1 + node.Box.y2) / 2);
    A.steps.push_back(s);
  };
  const auto focusTo = [&](uint32_t id) {
    Step s{Step::FocusTo};
    s.node = id;
    A.steps.push_back(s);
  };
  const AccessNode* parent =
      n->Parent >= 0 ? &t.Nodes[static_cast<std::size_t>(n->Parent)] : nullptr;
  // A list entry: the list focused, then Home and Down to it; Space chooses.
  const auto toOption = [&](const AccessNode& list, int16_t pos, bool choose) {
    // Position 3 becomes Home, Down, Down, after the focus step, since keys go to whatever has the
    // focus. A position outside the list plans nothing at all.
    if (pos < 1 || pos > list.SetSize) return;
    focusTo(list.Id);
    A.steps.push_back(key(hostkey::HostKey::Home));
    for (int16_t i = 1; i < pos; ++i) A.steps.push_back(key(hostkey::HostKey::Down));
    if (choose) A.steps.push_back(key(hostkey::HostKey::Space));
  };
  switch (r.Action) {
    case plat::AccessActivate:
      if (n->Role == AccessRole::Option && parent != nullptr) {
        toOption(*parent, n->PosInSet, true);
      } else if (n->Role == AccessRole::TextBox || n->Role == AccessRole::ListBox) {
        // These are focused by Tab and not clicked: a click in the middle of a list would hit
        // whichever entry is there.
        focusTo(n->Id);
      } else if (!n->Box.Empty()) {
        click(*n);
      }
      break;
    case plat::AccessFocus:
      if (n->Role == AccessRole::Option && parent != nullptr) {
        toOption(*parent, n->PosInSet, false);
      } else if (n->Role == AccessRole::MenuTitle || n->Role == AccessRole::MenuEntry ||
                 n->Role == AccessRole::MenuCheckEntry) {
        // Menus are reached by a click, and one that already has the focus is left alone.
        if (t.Focus != n->Id && !n->Box.Empty()) click(*n);
      } else if (n->States & AccessFocusable) {
        focusTo(n->Id);
      }
      break;
    case plat::AccessSetValue:
      if (n->Role == AccessRole::TextBox && (n->States & AccessMultiLine) == 0) {
        focusTo(n->Id);
        // The cursor goes behind the last character first, so the Backspaces below remove the
        // whole old text.
        A.steps.push_back(key(hostkey::HostKey::End));
        // The value in code points: one Backspace each.
        std::size_t chars = 0;
        // Continuation bytes (10xxxxxx) are not counted: "Größe" has 7 bytes but needs 5
        // Backspaces.
        for (unsigned char c : n->Value)
          if ((c & 0xC0) != 0x80) ++chars;
        for (std::size_t i = 0; i < chars; ++i) A.steps.push_back(key(hostkey::HostKey::Backspace));
        const std::string& v = r.Value;
        for (std::size_t i = 0; i < v.size();) {
          char32_t cp = static_cast<unsigned char>(v[i]);
          // The lead byte tells how many bytes follow, and the mask strips its length bits: C3 BC
          // has one more byte, C3 & 0x1F is 3, and 3 << 6 | 0x3C is U+00FC. The inner loop stops
          // at the end of a cut text.
          int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
          if (extra) cp &= (0x3F >> extra);
          ++i;
          for (int k = 0; k < extra && i < v.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(v[i]) & 0x3F);
          Step s{Step::Char};
          // A character without a typeable code page 437 byte is left out; the rest is still
          // typed.
          if (cp437::FromUnicode(cp, s.ch) && s.ch >= 0x20) A.steps.push_back(s);
        }
      } else if (n->Role == AccessRole::CheckBox) {
        const bool want = r.Value == "true" || r.Value == "1";
        // Clicks only when the state differs, so asking twice for the same value changes nothing.
        if (want != ((n->States & AccessChecked) != 0)) click(*n);
      } else if (n->Role == AccessRole::ListBox) {
        // The value is an index from 0: "2" leads to position 3. Text that is no number counts as
        // 0, the first entry, and toOption drops an index out of range.
        toOption(*n, I16(std::atoi(r.Value.c_str()) + 1), false);
      }
      break;
    default:
      break;
  }
}

// Carries out steps until one has to wait for the program's reaction. A
// click and a look at the focus come first in a round, once the program has
// taken the keys before them (the mouse's events would overtake them).
void RunSteps() {
  // Whether this round has already sent keys; a click or focus look then waits for the next round.
  bool posted = false;
  while (!A.steps.empty()) {
    Step& s = A.steps.front();
    if (posted && (s.kind == Step::Click || s.kind == Step::FocusTo)) return;
    switch (s.kind) {
      case Step::Key:
        // A refused key stays at the front of the queue and is tried again in the next round, so
        // the order is kept.
        if (!plat::AccessKey(s.key, s.mods)) return;
        posted = true;
        break;
      case Step::Char:
        if (!plat::AccessChar(s.ch)) return;
        posted = true;
        break;
      case Step::Click:
        plat::AccessClick(s.x, s.y);
        // Removed before leaving, or the click would be repeated; the steps behind it wait until
        // the program has reacted.
        A.steps.pop_front();
        return;
      case Step::FocusTo:
        if (A.published.Focus != s.node) {
          // The first 64 looks each send a Tab, the 65th gives up. The whole queue goes, because
          // the keys behind this step were meant for the node and would land elsewhere.
          if (A.published.Find(s.node) == nullptr || ++s.tries > kFocusTries) {
            A.steps.clear();  // it went away, or Tab never reaches it
            return;
          }
          // One Tab a round: the step stays in front and is checked again once the next tree shows
          // where the focus went.
          plat::AccessKey(hostkey::HostKeyCode(hostkey::HostKey::Tab), 0);
          return;
        }
        break;
    }
    // Reached by a key or character that was taken and by a focus step that has arrived.
    A.steps.pop_front();
  }
}

}  // namespace

// The names stand in the order of the AccessRole values, so a role added in the middle needs its
// name at the same place. A value past the end reads as generic.
std::string_view AccessRoleName(AccessRole role) {
  static constexpr std::string_view kNames[] = {
      "application", "menubar", "menutitle", "menu",    "menuitem", "menuitemcheckbox",
      "separator",   "dialog",  "alert",     "text",    "button",   "checkbox",
      "radiogroup",  "radio",   "textbox",   "listbox", "option",   "scrollbar",
      "document",    "window",  "status",    "generic"};
  const auto i = static_cast<std::size_t>(role);
  return i < std::size(kNames) ? kNames[i] : "generic";
}

std::string_view AccessChangeName(AccessChangeKind kind) {
  switch (kind) {
    case AccessChangeKind::Closed:
      return "closed";
    case AccessChangeKind::Opened:
      return "opened";
    case AccessChangeKind::FocusMoved:
      return "focus";
    case AccessChangeKind::ValueChanged:
      return "value";
    case AccessChangeKind::StateChanged:
      return "state";
  }
  return "state";
}

// Searches from the front; the pointer is good only until Nodes changes.
const AccessNode* AccessTree::Find(uint32_t id) const {
  for (const AccessNode& n : Nodes)
    if (n.Id == id) return &n;
  return nullptr;
}

// Builds the whole tree anew from the toolkit's state. It also updates the dialog serials in A, so
// ids stay stable from call to call.
AccessTree BuildAccessTree() {
  AccessTree t;
  Builder b(t);
  // Must be the first node: the calls below pass 0 as the parent's index.
  b.Add(-1, kRootId, AccessRole::Application, Utf8(AppName));
  // The order sets the priority of the focus: a window, then the top dialog, then an open menu.
  b.Clients(0);
  b.Status(0);
  b.Dialogs(0);
  b.MenuBar(0);
  t.Focus = b.focus_;
  // Windows, dialogs and menu nodes claim the focus without setting the state, so it is added
  // here.
  if (const AccessNode* f = t.Find(t.Focus)) {
    for (AccessNode& n : t.Nodes)
      if (n.Id == f->Id) n.States |= AccessFocused;
  }
  return t;
}

// Compares two trees by node id. Closed boxes come first, then opened ones, the focus, and last
// the changes inside nodes present in both, so a listener hears of a new dialog before the focus
// in it.
std::vector<AccessChange> DiffAccessTrees(const AccessTree& before, const AccessTree& after) {
  std::vector<AccessChange> out;
  const auto isBox = [](AccessRole r) {
    return r == AccessRole::Dialog || r == AccessRole::Alert || r == AccessRole::Menu;
  };
  for (const AccessNode& n : before.Nodes)
    if (isBox(n.Role) && after.Find(n.Id) == nullptr)
      out.push_back({AccessChangeKind::Closed, n.Id});
  for (const AccessNode& n : after.Nodes)
    if (isBox(n.Role) && before.Find(n.Id) == nullptr)
      out.push_back({AccessChangeKind::Opened, n.Id});
  if (before.Focus != after.Focus) out.push_back({AccessChangeKind::FocusMoved, after.Focus});
  for (const AccessNode& n : after.Nodes) {
    const AccessNode* old = before.Find(n.Id);
    // A new node is no change of value; only new dialogs, alerts and menus were reported above.
    if (old == nullptr) continue;
    // A node gives at most one change here: a new value or name hides a change of state. The
    // focused bit is ignored in the states, since FocusMoved already tells it.
    if (old->Value != n.Value || old->Name != n.Name || old->Now != n.Now)
      out.push_back({AccessChangeKind::ValueChanged, n.Id});
    else if ((old->States & ~AccessFocused) != (n.States & ~AccessFocused))
      out.push_back({AccessChangeKind::StateChanged, n.Id});
  }
  return out;
}

// Writes the tree as one JSON object. Empty texts and fields that do not apply are left out, so a
// reader must treat them as optional.
std::string AccessTreeJson(const AccessTree& tree, const std::vector<AccessChange>& changes) {
  std::string o = "{\"focus\":" + std::to_string(tree.Focus) + ",\"changes\":[";
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (i) o.push_back(',');
    o += "{\"kind\":\"";
    o += AccessChangeName(changes[i].Kind);
    o += "\",\"node\":" + std::to_string(changes[i].Node) + "}";
  }
  o += "],\"nodes\":[";
  static constexpr std::pair<uint16_t, const char*> kStates[] = {
      {AccessFocused, "focused"},     {AccessFocusable, "focusable"}, {AccessDisabled, "disabled"},
      {AccessChecked, "checked"},     {AccessSelected, "selected"},   {AccessExpanded, "expanded"},
      {AccessDefault, "default"},     {AccessCancel, "cancel"},       {AccessModal, "modal"},
      {AccessOffScreen, "offscreen"}, {AccessMultiLine, "multiline"}};
  for (std::size_t i = 0; i < tree.Nodes.size(); ++i) {
    const AccessNode& n = tree.Nodes[i];
    if (i) o.push_back(',');
    o += "{\"id\":" + std::to_string(n.Id) + ",\"parent\":";
    // Parents are indexes inside the tree but ids in the text; 0 marks the root, and no node has
    // that id.
    o += n.Parent < 0 ? "0" : std::to_string(tree.Nodes[static_cast<std::size_t>(n.Parent)].Id);
    o += ",\"role\":\"";
    o += AccessRoleName(n.Role);
    o += "\",\"name\":";
    JsonString(o, n.Name);
    if (!n.Value.empty()) {
      o += ",\"value\":";
      JsonString(o, n.Value);
    }
    if (!n.Description.empty()) {
      o += ",\"description\":";
      JsonString(o, n.Description);
    }
    if (!n.Shortcut.empty()) {
      o += ",\"shortcut\":";
      JsonString(o, n.Shortcut);
    }
    o += ",\"states\":[";
    bool first = true;
    for (const auto& [bit, name] : kStates) {
      if ((n.States & bit) == 0) continue;
      if (!first) o.push_back(',');
      first = false;
      o += "\"";
      o += name;
      o += "\"";
    }
    o += "]";
    if (n.SetSize > 0)
      o += ",\"pos\":" + std::to_string(n.PosInSet) + ",\"size\":" + std::to_string(n.SetSize);
    if (n.Role == AccessRole::ScrollBar)
      o += ",\"min\":" + std::to_string(n.Min) + ",\"max\":" + std::to_string(n.Max) +
           ",\"now\":" + std::to_string(n.Now);
    // A negative caret means the node has none.
    if (n.Caret >= 0) o += ",\"caret\":" + std::to_string(n.Caret);
    if (!n.Box.Empty())
      o += ",\"box\":[" + std::to_string(n.Box.x1) + "," + std::to_string(n.Box.y1) + "," +
           std::to_string(n.Box.x2) + "," + std::to_string(n.Box.y2) + "]";
    o += "}";
  }
  o += "]}";
  return o;
}

// Starts from an empty state, so the first round finds no published nodes and sends the tree
// whatever the comparison says.
void StartAccess() {
  A = AccessState{};
  A.running = true;
  SetIdleObserver(AccessStep);
}

void StopAccess() {
  // The observer goes first, so no round runs on the cleared state; steps still waiting are
  // dropped with it.
  SetIdleObserver(nullptr);
  A = AccessState{};
}

bool AccessRunning() { return A.running; }

// One idle round: build, compare, send if needed, then turn waiting requests into steps and carry
// out what can be done now.
void AccessStep() {
  AccessTree now = BuildAccessTree();
  const std::vector<AccessChange> changes = DiffAccessTrees(A.published, now);
  // The node count is compared too, because DiffAccessTrees reports nothing when a plain item
  // appears or goes.
  if (!changes.empty() || A.published.Nodes.empty() ||
      now.Nodes.size() != A.published.Nodes.size()) {
    plat::AccessPublish(AccessTreeJson(now, changes));
  }
  // Stored even when nothing was sent, and before the requests are taken, so Plan and RunSteps
  // work with the present boxes and focus.
  A.published = std::move(now);
  plat::AccessRequest r;
  while (plat::AccessTakeRequest(r)) Plan(r, A.published);
  RunSteps();
}

// The tree behind this reference is replaced in each round, so pointers into its nodes must not be
// kept.
const AccessTree& PublishedAccessTree() { return A.published; }

}  // namespace ombrix
