// Accessibility: the tree that a screen reader reads, built from what the
// toolkit shows (the menu bar and its open pull-down, the running dialogs and
// their items, message boxes, help windows, client windows with their
// panels, the status line) and the focus, and the screen reader's requests
// carried out as the user's keys and clicks.
//
// Off unless an assistive technology asks (OMBRIX_ACCESS=on, or the web page
// and the desktop bridge ask through the platform's accessibility channel):
// KernelInit then starts it, and every time the program has taken all its
// input (GetEvent answers NoEvent) the tree is built again, compared with the
// one before, and published with the changes when it differs. A program
// that nobody asks runs as before: nothing is built.
//
// Texts in the tree are UTF-8 (the toolkit's are code page 437).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/rect.h"

namespace ombrix {

enum class AccessRole : uint8_t {
  Application,     // the root: the program, named by AppName
  MenuBar,         // the bar
  MenuTitle,       // a title of the bar (Expanded while its pull-down is open)
  Menu,            // the open pull-down
  MenuEntry,       // an entry of the pull-down
  MenuCheckEntry,  // an entry with a check mark state
  Separator,       // a separator line of the pull-down
  Dialog,          // a running dialog, named by its caption (Modal)
  Alert,           // a message box or asking box, named by its text (Modal)
  Text,            // static text
  Button,          // push button (Default, Cancel)
  CheckBox,        // check box (Checked)
  RadioGroup,      // a group of radio buttons
  Radio,           // one radio button (Checked)
  TextBox,         // edit line: Value, Caret
  ListBox,         // list box: Value the highlighted entry, SetSize the entries
  Option,          // an entry of a list box: PosInSet of SetSize
  ScrollBar,       // Now within Min .. Max
  Document,        // a help window's text: Value the lines
  Window,          // a client window, named by its title (the client's name)
  Status,          // the status line: Value its text
  Generic,         // an item of a kind the tree does not know
};
std::string_view AccessRoleName(AccessRole role);  // "button", "checkbox", ...

// State bits of a node.
enum : uint16_t {
  AccessFocused = 0x0001,
  AccessFocusable = 0x0002,
  AccessDisabled = 0x0004,
  AccessChecked = 0x0008,
  AccessSelected = 0x0010,
  AccessExpanded = 0x0020,
  AccessDefault = 0x0040,
  AccessCancel = 0x0080,
  AccessModal = 0x0100,
  AccessOffScreen = 0x0200,  // an option scrolled out of the list's view
  AccessMultiLine = 0x0400,  // a memo: a text box of several lines
};

struct AccessNode {
  uint32_t Id = 0;      // stable while the thing it stands for is on the screen
  int32_t Parent = -1;  // index of the parent node; -1 for the root
  AccessRole Role = AccessRole::Generic;
  std::string Name;
  std::string Value;
  std::string Description;  // a list's "3 von 12"; the default / cancel button's key
  std::string Shortcut;     // a title's "Alt+D", an entry's hot key
  uint16_t States = 0;
  int16_t PosInSet = 0;  // 1-based, with SetSize; 0 when none
  int16_t SetSize = 0;
  int32_t Min = 0, Max = 0, Now = 0;  // scroll bars
  int16_t Caret = -1;                 // edit lines: the cursor's index in Value
  Rect Box{0, 0, -1, -1};             // screen pixels; empty when off the screen
};

struct AccessTree {
  std::vector<AccessNode> Nodes;  // parents before their children; [0] is the root
  uint32_t Focus = 0;             // Id of the node with the focus
  const AccessNode* Find(uint32_t id) const;
};

// What differs between two trees, in the order a screen reader wants it:
// boxes closed, boxes opened, then the focus, then changed values and states.
enum class AccessChangeKind : uint8_t { Closed, Opened, FocusMoved, ValueChanged, StateChanged };
struct AccessChange {
  AccessChangeKind Kind;
  uint32_t Node;
};
std::string_view AccessChangeName(AccessChangeKind kind);  // "closed", "opened", ...

// The tree of what is on the screen now.
AccessTree BuildAccessTree();
std::vector<AccessChange> DiffAccessTrees(const AccessTree& before, const AccessTree& after);
// The tree and the changes as one JSON object (what the channel carries):
// {"focus":id,"changes":[{"kind":..,"node":id}],"nodes":[{"id":..,"parent":id,"role":..,...}]}
std::string AccessTreeJson(const AccessTree& tree, const std::vector<AccessChange>& changes);

// Starts and stops the tree (KernelInit starts it when it is wanted).
void StartAccess();
void StopAccess();
bool AccessRunning();
// One round: the requests that arrived are turned into input, the tree is
// built and, when it changed, published. The idle observer calls it.
void AccessStep();
// The tree last published (empty before the first round).
const AccessTree& PublishedAccessTree();

}  // namespace ombrix
