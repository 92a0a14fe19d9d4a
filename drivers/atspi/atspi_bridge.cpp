// The desktop accessibility bridge: the program's accessibility tree (the
// channel's JSON text) as ATK objects, which ATK's AT-SPI bridge puts on the
// accessibility bus for Orca and other screen readers. The ATK side runs in
// a thread of its own with a GLib main loop; each new tree is handed to it
// and applied there. Actions, focus requests and new texts of the screen
// reader go back to the program as requests (abi/access_bridge.h), which
// the program carries out as the user's keys and clicks.
#include <atk-bridge.h>
#include <atk/atk.h>
#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "abi/access_bridge.h"

namespace {

// ---- the tree text ------------------------------------------------------------
struct Node {
  // Id 0 serves as "none": Apply takes a node whose parent is 0 as the root, and a focus of 0
  // matches no ordinary node.
  uint32_t id = 0, parent = 0;
  std::string role, name, value, description, shortcut;
  std::vector<std::string> states;
  // These defaults stand for keys absent from the text. With size 0, Attributes reports no
  // position in a set, and with caret -1, CaretOffset answers 0.
  int pos = 0, size = 0, min = 0, max = 0, now = 0, caret = -1;
  // Left, top, right, bottom, with inclusive edges. The default has right below left, which
  // Extents takes as "no box".
  int box[4] = {0, 0, -1, -1};
  bool Has(const char* s) const {
    for (const auto& x : states)
      if (x == s) return true;
    return false;
  }
};

// A reader of the channel's JSON: objects, arrays, strings, whole numbers.
class Json {
 public:
  explicit Json(const std::string& t) : s_(t) {}
  void Ws() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t')) ++i_;
  }
  // Consumes c only when it is the next character after white space. Callers can therefore use it
  // both as a test ("is this an array?") and to step over punctuation without checking the result.
  bool Eat(char c) {
    Ws();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  std::string Str() {
    std::string out;
    // Without an opening quote the result is empty and nothing but white space has been consumed.
    if (!Eat('"')) return out;
    while (i_ < s_.size() && s_[i_] != '"') {
      char c = s_[i_++];
      if (c == '\\' && i_ < s_.size()) {
        c = s_[i_++];
        if (c == 'n') {
          out.push_back('\n');
        } else if (c == 'u' && i_ + 4 <= s_.size()) {
          const unsigned v =
              static_cast<unsigned>(std::strtoul(s_.substr(i_, 4).c_str(), nullptr, 16));
          i_ += 4;
          out.push_back(static_cast<char>(v));  // only control characters come so
        } else {
          // An escaped quote or backslash stands for itself, so the loop does not take an escaped
          // quote for the end of the string.
          out.push_back(c);
        }
      } else {
        out.push_back(c);
      }
    }
    ++i_;
    return out;
  }
  long Num() {
    Ws();
    char* end = nullptr;
    const long v = std::strtol(s_.c_str() + i_, &end, 10);
    // strtol reports where it stopped, and reading goes on there. Where no number stands, the
    // result is 0 and the position stays put.
    i_ = static_cast<std::size_t>(end - s_.c_str());
    return v;
  }
  bool AtString() {
    Ws();
    return i_ < s_.size() && s_[i_] == '"';
  }
  // Steps over a value of a key that Parse does not know, calling itself for nested arrays and
  // objects. This keeps the reader in step, so the channel can gain keys without upsetting this
  // bridge.
  void Skip() {  // any value
    Ws();
    if (AtString()) {
      Str();
    } else if (Eat('[')) {
      if (!Eat(']')) {
        do Skip();
        while (Eat(','));
        Eat(']');
      }
    } else if (Eat('{')) {
      if (!Eat('}')) {
        do {
          Str();
          Eat(':');
          Skip();
        } while (Eat(','));
        Eat('}');
      }
    } else {
      Num();
    }
  }

 private:
  // A reference, not a copy: the text must outlive the reader. Parse keeps to this, as its reader
  // ends with the call.
  const std::string& s_;
  std::size_t i_ = 0;
};

struct Tree {
  uint32_t focus = 0;
  std::vector<Node> nodes;
};

// Reads the top object key by key, in whatever order the keys come. Absent keys leave the defaults
// of Tree and Node, and text that does not start with an object gives an empty tree. The nodes
// keep the order of the text, which later becomes the order of the children.
Tree Parse(const std::string& text) {
  Tree t;
  Json j(text);
  if (!j.Eat('{')) return t;
  do {
    const std::string key = j.Str();
    j.Eat(':');
    if (key == "focus") {
      t.focus = static_cast<uint32_t>(j.Num());
    } else if (key == "nodes" && j.Eat('[')) {
      // In a do-while, continue goes to the condition, so after an empty array the comma before
      // the next key is still consumed.
      if (j.Eat(']')) continue;
      do {
        Node n;
        j.Eat('{');
        do {
          const std::string k = j.Str();
          j.Eat(':');
          if (k == "id")
            n.id = static_cast<uint32_t>(j.Num());
          else if (k == "parent")
            n.parent = static_cast<uint32_t>(j.Num());
          else if (k == "role")
            n.role = j.Str();
          else if (k == "name")
            n.name = j.Str();
          else if (k == "value")
            n.value = j.Str();
          else if (k == "description")
            n.description = j.Str();
          else if (k == "shortcut")
            n.shortcut = j.Str();
          else if (k == "pos")
            n.pos = static_cast<int>(j.Num());
          else if (k == "size")
            n.size = static_cast<int>(j.Num());
          else if (k == "min")
            n.min = static_cast<int>(j.Num());
          else if (k == "max")
            n.max = static_cast<int>(j.Num());
          else if (k == "now")
            n.now = static_cast<int>(j.Num());
          else if (k == "caret")
            n.caret = static_cast<int>(j.Num());
          else if (k == "states" && j.Eat('[')) {
            if (!j.Eat(']')) {
              do n.states.push_back(j.Str());
              while (j.Eat(','));
              j.Eat(']');
            }
          } else if (k == "box" && j.Eat('[')) {
            // Eating the comma is optional, so the same step serves the fourth number, which has
            // none after it.
            for (int b = 0; b < 4; ++b) {
              n.box[b] = static_cast<int>(j.Num());
              j.Eat(',');
            }
            j.Eat(']');
          } else {
            j.Skip();
          }
        } while (j.Eat(','));
        j.Eat('}');
        t.nodes.push_back(std::move(n));
      } while (j.Eat(','));
      j.Eat(']');
    } else {
      j.Skip();
    }
  } while (j.Eat(','));
  return t;
}

// ---- the ATK objects ----------------------------------------------------------
const accessabi::Host* TheHost = nullptr;

// GObject allocates this struct and treats its address as that of the AtkObject, so parent must
// stay the first member. The pointers in children hold no reference of their own; the references
// are those of the State's object table.
struct OmbrixAccessible {
  AtkObject parent;
  Node* node;  // owned by the bridge's table; nullptr once the node is gone
  std::vector<AtkObject*>* children;
};
struct OmbrixAccessibleClass {
  AtkObjectClass parent;
};

GType OmbrixAccessibleType();
// A plain cast without a type check. It also works for the AtkAction, AtkText and other interface
// pointers passed to the callbacks below, because GObject interface pointers are the address of
// the instance itself.
#define OMBRIX_ACCESSIBLE(o) (reinterpret_cast<OmbrixAccessible*>(o))

AtkRole RoleOf(const std::string& r) {
  static const std::map<std::string, AtkRole> kRoles = {
      {"application", ATK_ROLE_APPLICATION},
      {"menubar", ATK_ROLE_MENU_BAR},
      {"menutitle", ATK_ROLE_MENU},
      {"menu", ATK_ROLE_MENU},
      {"menuitem", ATK_ROLE_MENU_ITEM},
      {"menuitemcheckbox", ATK_ROLE_CHECK_MENU_ITEM},
      {"separator", ATK_ROLE_SEPARATOR},
      {"dialog", ATK_ROLE_DIALOG},
      {"alert", ATK_ROLE_ALERT},
      {"text", ATK_ROLE_LABEL},
      {"button", ATK_ROLE_PUSH_BUTTON},
      {"checkbox", ATK_ROLE_CHECK_BOX},
      {"radiogroup", ATK_ROLE_PANEL},
      {"radio", ATK_ROLE_RADIO_BUTTON},
      {"textbox", ATK_ROLE_ENTRY},
      {"listbox", ATK_ROLE_LIST_BOX},
      {"option", ATK_ROLE_LIST_ITEM},
      {"scrollbar", ATK_ROLE_SCROLL_BAR},
      {"document", ATK_ROLE_DOCUMENT_TEXT},
      {"window", ATK_ROLE_FRAME},
      {"status", ATK_ROLE_STATUSBAR},
      {"generic", ATK_ROLE_PANEL}};
  const auto it = kRoles.find(r);
  // A role name outside the table becomes ATK_ROLE_UNKNOWN, so the node still appears in the tree.
  return it == kRoles.end() ? ATK_ROLE_UNKNOWN : it->second;
}

Node* NodeOf(gpointer o) { return OMBRIX_ACCESSIBLE(o)->node; }

gint NChildren(AtkObject* o) { return static_cast<gint>(OMBRIX_ACCESSIBLE(o)->children->size()); }

AtkObject* RefChild(AtkObject* o, gint i) {
  auto* c = OMBRIX_ACCESSIBLE(o)->children;
  if (i < 0 || i >= static_cast<gint>(c->size())) return nullptr;
  // ATK expects a new reference from ref_child, which the caller releases; the child list keeps
  // its plain pointer.
  return ATK_OBJECT(g_object_ref((*c)[static_cast<std::size_t>(i)]));
}

gint IndexInParent(AtkObject* o) {
  AtkObject* p = atk_object_get_parent(o);
  // The type is compared before the cast below, since a parent of another type has no children
  // vector at that place.
  if (p == nullptr || G_TYPE_FROM_INSTANCE(p) != OmbrixAccessibleType()) return -1;
  auto* c = OMBRIX_ACCESSIBLE(p)->children;
  for (std::size_t i = 0; i < c->size(); ++i)
    if ((*c)[i] == o) return static_cast<gint>(i);
  return -1;
}

// Builds a new set on each call, which the caller releases. Visible and enabled are the normal
// case and are withheld by "offscreen" and "disabled"; most other states need a word in the node's
// list or follow from its role.
AtkStateSet* RefStateSet(AtkObject* o) {
  AtkStateSet* s = atk_state_set_new();
  Node* n = NodeOf(o);
  // An object without a node reports DEFUNCT alone. That holds for nodes that went, and for
  // objects made by ObjectFor before their node was applied.
  if (n == nullptr) {
    atk_state_set_add_state(s, ATK_STATE_DEFUNCT);
    return s;
  }
  if (!n->Has("offscreen")) {
    atk_state_set_add_state(s, ATK_STATE_VISIBLE);
    atk_state_set_add_state(s, ATK_STATE_SHOWING);
  }
  if (!n->Has("disabled")) {
    atk_state_set_add_state(s, ATK_STATE_ENABLED);
    atk_state_set_add_state(s, ATK_STATE_SENSITIVE);
  }
  if (n->Has("focusable")) atk_state_set_add_state(s, ATK_STATE_FOCUSABLE);
  if (n->Has("focused")) atk_state_set_add_state(s, ATK_STATE_FOCUSED);
  if (n->Has("checked")) atk_state_set_add_state(s, ATK_STATE_CHECKED);
  if (n->Has("selected")) {
    atk_state_set_add_state(s, ATK_STATE_SELECTED);
    atk_state_set_add_state(s, ATK_STATE_SELECTABLE);
  }
  if (n->role == "option") atk_state_set_add_state(s, ATK_STATE_SELECTABLE);
  if (n->role == "checkbox" || n->role == "radio" || n->role == "menuitemcheckbox")
    atk_state_set_add_state(s, ATK_STATE_CHECKABLE);
  if (n->Has("expanded")) atk_state_set_add_state(s, ATK_STATE_EXPANDED);
  if (n->role == "menutitle") atk_state_set_add_state(s, ATK_STATE_EXPANDABLE);
  if (n->Has("default")) atk_state_set_add_state(s, ATK_STATE_DEFAULT);
  if (n->Has("modal")) atk_state_set_add_state(s, ATK_STATE_MODAL);
  if (n->role == "textbox") {
    atk_state_set_add_state(s, ATK_STATE_EDITABLE);
    atk_state_set_add_state(s, n->Has("multiline") ? ATK_STATE_MULTI_LINE : ATK_STATE_SINGLE_LINE);
  }
  return s;
}

AtkAttributeSet* Attributes(AtkObject* o) {
  Node* n = NodeOf(o);
  AtkAttributeSet* set = nullptr;
  const auto add = [&](const char* k, const std::string& v) {
    // Entry and strings come from GLib's allocator because the caller frees the whole set with
    // GLib. Prepending reverses the order, which does not matter for name and value pairs.
    auto* a = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    a->name = g_strdup(k);
    a->value = g_strdup(v.c_str());
    set = g_slist_prepend(set, a);
  };
  if (n != nullptr) {
    if (n->size > 0) {
      add("posinset", std::to_string(n->pos));
      add("setsize", std::to_string(n->size));
    }
    if (!n->shortcut.empty()) add("keyshortcuts", n->shortcut);
  }
  return set;
}

// The way back to the program for all callbacks: action 1 is the click, 2 the focus, 3 a new text
// in value. The node's id is sent, not a pointer, and a request on an object whose node is gone is
// dropped.
void Request(gpointer o, uint8_t action, const char* value) {
  Node* n = NodeOf(o);
  if (n != nullptr && TheHost != nullptr) TheHost->postRequest(n->id, action, value);
}

// AtkAction: one action, the user's click or choice.
gboolean DoAction(AtkAction* a, gint i) {
  if (i != 0) return FALSE;
  // The request is only posted here. TRUE does not wait for the program to carry it out; the
  // effect shows when a later tree arrives.
  Request(a, 1, "");
  return TRUE;
}
gint NActions(AtkAction* a) {
  Node* n = NodeOf(a);
  // Plain text, documents and the status line offer nothing to click, and neither does an object
  // without a node.
  return n != nullptr && n->role != "text" && n->role != "document" && n->role != "status" ? 1 : 0;
}
const gchar* ActionName(AtkAction*, gint i) { return i == 0 ? "click" : nullptr; }
const gchar* ActionKeybinding(AtkAction* a, gint i) {
  Node* n = NodeOf(a);
  // The string stays the node's property and is valid until Apply next overwrites or removes that
  // node.
  return i == 0 && n != nullptr && !n->shortcut.empty() ? n->shortcut.c_str() : nullptr;
}
void ActionInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkActionIface*>(iface);
  i->do_action = DoAction;
  i->get_n_actions = NActions;
  i->get_name = ActionName;
  i->get_keybinding = ActionKeybinding;
}

// AtkComponent: where it is, and the focus moved there.
void Extents(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType) {
  Node* n = NodeOf(c);
  *x = *y = *w = *h = 0;
  // Without a box all four results stay 0. Otherwise the inclusive edges need the +1: a box of 10,
  // 20, 19, 29 gives x 10, y 20, width 10 and height 10.
  if (n == nullptr || n->box[2] < n->box[0]) return;
  *x = n->box[0];
  *y = n->box[1];
  *w = n->box[2] - n->box[0] + 1;
  *h = n->box[3] - n->box[1] + 1;
}
gboolean GrabFocus(AtkComponent* c) {
  Request(c, 2, "");
  return TRUE;
}
void ComponentInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkComponentIface*>(iface);
  i->get_extents = Extents;
  i->grab_focus = GrabFocus;
}

// AtkText: a text box's value, a document's lines, a label's text.
const std::string& TextOf(gpointer o) {
  // Static, so that the reference returned for an object without a node stays valid after the
  // call.
  static const std::string kNone;
  Node* n = NodeOf(o);
  if (n == nullptr) return kNone;
  return n->role == "text" ? n->name : n->value;
}
gchar* GetText(AtkText* t, gint start, gint end) {
  const std::string& s = TextOf(t);
  // Offsets in characters; the text is UTF-8.
  const glong len = g_utf8_strlen(s.c_str(), -1);
  // A negative end means "to the end of the text". The end is limited first and the start then to
  // the end, so a range beyond the text gives an empty string rather than a pointer outside it.
  if (end < 0 || end > len) end = static_cast<gint>(len);
  if (start < 0) start = 0;
  if (start > end) start = end;
  // Character offsets become byte positions. For "größe" with start 2 and end 4, a is at byte 2
  // and b at byte 6, so four bytes, "öß", are copied. The caller frees the copy.
  const char* a = g_utf8_offset_to_pointer(s.c_str(), start);
  const char* b = g_utf8_offset_to_pointer(s.c_str(), end);
  return g_strndup(a, static_cast<gsize>(b - a));
}
// Counts characters, not bytes, to agree with the offsets GetText takes.
gint CharCount(AtkText* t) { return static_cast<gint>(g_utf8_strlen(TextOf(t).c_str(), -1)); }
gint CaretOffset(AtkText* t) {
  Node* n = NodeOf(t);
  return n != nullptr && n->caret >= 0 ? n->caret : 0;
}
void TextInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkTextIface*>(iface);
  i->get_text = GetText;
  i->get_character_count = CharCount;
  i->get_caret_offset = CaretOffset;
}

// AtkEditableText: the screen reader's new text of an edit line.
void SetTextContents(AtkEditableText* t, const gchar* s) { Request(t, 3, s); }
void EditableInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkEditableTextIface*>(iface);
  i->set_text_contents = SetTextContents;
}

// AtkValue: a scroll bar's position.
void CurrentValue(AtkValue* v, GValue* out) {
  Node* n = NodeOf(v);
  // The GValue arrives without a type and must be given one before a number can be stored, even
  // when the node is gone and the answer is 0.
  g_value_init(out, G_TYPE_DOUBLE);
  g_value_set_double(out, n != nullptr ? n->now : 0);
}
void MinValue(AtkValue* v, GValue* out) {
  Node* n = NodeOf(v);
  g_value_init(out, G_TYPE_DOUBLE);
  g_value_set_double(out, n != nullptr ? n->min : 0);
}
void MaxValue(AtkValue* v, GValue* out) {
  Node* n = NodeOf(v);
  g_value_init(out, G_TYPE_DOUBLE);
  g_value_set_double(out, n != nullptr ? n->max : 0);
}
void ValueInit(gpointer iface, gpointer) {
  auto* i = static_cast<AtkValueIface*>(iface);
  i->get_current_value = CurrentValue;
  i->get_minimum_value = MinValue;
  i->get_maximum_value = MaxValue;
}

// Replaces the functions whose answers come from the node or the child list. Name, description,
// role and parent stay with AtkObject's own storage, which Apply fills through the atk_object_set
// functions.
void ClassInit(gpointer klass, gpointer) {
  AtkObjectClass* k = ATK_OBJECT_CLASS(klass);
  k->get_n_children = NChildren;
  k->ref_child = RefChild;
  k->get_index_in_parent = IndexInParent;
  k->ref_state_set = RefStateSet;
  k->get_attributes = Attributes;
}

void InstanceInit(GTypeInstance* instance, gpointer) {
  auto* o = OMBRIX_ACCESSIBLE(instance);
  o->node = nullptr;
  // Made together with the object, so NChildren and RefChild need no null test, even before the
  // first tree.
  o->children = new std::vector<AtkObject*>();
}

// Registers the type on the first call and returns the same number afterwards. That first call
// comes from ombrix_access_bridge before the loop's thread exists, so the static needs no lock.
// Every object carries all five interfaces whatever its role; the callbacks decide by node what
// they answer.
GType OmbrixAccessibleType() {
  static GType type = 0;
  if (type == 0) {
    static const GTypeInfo info = {
        sizeof(OmbrixAccessibleClass), nullptr, nullptr,      ClassInit, nullptr, nullptr,
        sizeof(OmbrixAccessible),      0,       InstanceInit, nullptr};
    type = g_type_register_static(ATK_TYPE_OBJECT, "OmbrixAccessible", &info, GTypeFlags(0));
    static const GInterfaceInfo action = {ActionInit, nullptr, nullptr};
    static const GInterfaceInfo component = {ComponentInit, nullptr, nullptr};
    static const GInterfaceInfo text = {TextInit, nullptr, nullptr};
    static const GInterfaceInfo editable = {EditableInit, nullptr, nullptr};
    static const GInterfaceInfo value = {ValueInit, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_ACTION, &action);
    g_type_add_interface_static(type, ATK_TYPE_COMPONENT, &component);
    g_type_add_interface_static(type, ATK_TYPE_TEXT, &text);
    g_type_add_interface_static(type, ATK_TYPE_EDITABLE_TEXT, &editable);
    g_type_add_interface_static(type, ATK_TYPE_VALUE, &value);
  }
  return type;
}

// ---- the bridge: one table of objects, kept on the GLib thread ----------------
struct State {
  // Guards pending and hasPending, the two members shared with the thread that delivers trees. The
  // tables, root and focus are touched by the loop's thread once it runs, and have no lock.
  std::mutex lock;
  std::string pending;  // the newest tree not applied yet
  bool hasPending = false;
  // Each node has its own allocation, so the pointer in its accessible object stays good while
  // other entries come and go, and when Apply assigns new contents to it.
  std::map<uint32_t, std::unique_ptr<Node>> nodes;
  // Holds the one reference that g_object_new gave; Apply releases it when the node goes.
  std::map<uint32_t, AtkObject*> objects;
  AtkObject* root = nullptr;
  uint32_t focus = 0;
  GMainLoop* loop = nullptr;
  std::thread thread;
};
State S;

// One object per id for as long as the node lives, so a screen reader keeps its place across
// trees. Creating on demand lets a child name a parent that comes later in the text; that parent
// has no node until its own turn.
AtkObject* ObjectFor(uint32_t id) {
  auto it = S.objects.find(id);
  if (it != S.objects.end()) return it->second;
  AtkObject* o = ATK_OBJECT(g_object_new(OmbrixAccessibleType(), nullptr));
  S.objects[id] = o;
  return o;
}

// Brings the objects in line with a new tree and announces the differences. The order matters:
// first all nodes and parents, then the child lists, which need every parent link, then the
// removal of nodes not seen, and last the focus, which may be on an object made in this same call.
void Apply(const Tree& t) {
  std::map<uint32_t, std::vector<AtkObject*>> kids;
  std::map<uint32_t, bool> seen;
  for (const Node& n : t.nodes) {
    auto& slot = S.nodes[n.id];
    const bool fresh = slot == nullptr;
    if (fresh) slot = std::make_unique<Node>();
    // A copy of the former contents, taken before the assignment overwrites them; all comparisons
    // below are against it.
    const Node old = *slot;
    *slot = n;
    AtkObject* o = ObjectFor(n.id);
    OMBRIX_ACCESSIBLE(o)->node = slot.get();
    seen[n.id] = true;
    if (fresh || old.role != n.role) atk_object_set_role(o, RoleOf(n.role));
    if (fresh || old.name != n.name) atk_object_set_name(o, n.name.c_str());
    if (fresh || old.description != n.description)
      atk_object_set_description(o, n.description.c_str());
    if (n.parent != 0) {
      AtkObject* p = ObjectFor(n.parent);
      if (atk_object_get_parent(o) != p) atk_object_set_parent(o, p);
      // Children gather in the order of the text, which gives the index a screen reader sees.
      kids[n.parent].push_back(o);
    } else {
      S.root = o;
    }
    // A new node has no former state to compare with; it is announced by the children-changed
    // signal of its parent instead.
    if (!fresh) {
      const auto changed = [&](const char* s, AtkStateType st) {
        if (old.Has(s) != n.Has(s)) atk_object_notify_state_change(o, st, n.Has(s));
      };
      changed("checked", ATK_STATE_CHECKED);
      changed("selected", ATK_STATE_SELECTED);
      changed("expanded", ATK_STATE_EXPANDED);
      changed("disabled", ATK_STATE_ENABLED);
      if (old.value != n.value && n.role == "textbox") g_signal_emit_by_name(o, "text-changed");
    }
  }
  // Children lists, with their changes announced.
  for (auto& [id, o] : S.objects) {
    auto* mine = OMBRIX_ACCESSIBLE(o)->children;
    // An object that no node named as parent gets an empty list, so its former children are
    // reported as removed.
    std::vector<AtkObject*> now = kids.count(id) ? kids[id] : std::vector<AtkObject*>{};
    if (*mine == now) continue;
    const std::vector<AtkObject*> before = *mine;
    *mine = now;
    // The new list is already in place, so a listener that asks back sees the final state.
    // Removals carry the old index and additions the new one: from A, B, C to A, C, D, B is
    // removed at 1 and D added at 2. A mere change of order gives no signal.
    for (std::size_t i = 0; i < before.size(); ++i)
      if (std::find(now.begin(), now.end(), before[i]) == now.end())
        g_signal_emit_by_name(o, "children-changed::remove", static_cast<guint>(i), before[i]);
    for (std::size_t i = 0; i < now.size(); ++i)
      if (std::find(before.begin(), before.end(), now[i]) == before.end())
        g_signal_emit_by_name(o, "children-changed::add", static_cast<guint>(i), now[i]);
  }
  // Nodes that went: defunct, then released.
  for (auto it = S.nodes.begin(); it != S.nodes.end();) {
    if (seen.count(it->first)) {
      ++it;
      continue;
    }
    AtkObject* o = S.objects[it->first];
    // Cleared before the node is freed below, as others may still hold references to the object.
    // From here its callbacks find no node, and RefStateSet already says DEFUNCT when the change
    // is announced.
    OMBRIX_ACCESSIBLE(o)->node = nullptr;
    atk_object_notify_state_change(o, ATK_STATE_DEFUNCT, TRUE);
    S.objects.erase(it->first);
    g_object_unref(o);
    it = S.nodes.erase(it);
  }
  if (t.focus != S.focus) {
    // The former focus may just have been removed with its node. count is asked first because the
    // index operator would insert a null object for an unknown id.
    if (S.objects.count(S.focus))
      atk_object_notify_state_change(S.objects[S.focus], ATK_STATE_FOCUSED, FALSE);
    S.focus = t.focus;
    if (S.objects.count(t.focus)) {
      AtkObject* f = S.objects[t.focus];
      atk_object_notify_state_change(f, ATK_STATE_FOCUSED, TRUE);
      g_signal_emit_by_name(f, "focus-event", TRUE);
    }
  }
}

// Runs as an idle callback on the loop's thread. The text is swapped out under the lock and parsed
// after it is released, so a long Apply does not hold up TreeArrived. G_SOURCE_REMOVE makes it a
// single run; the next tree schedules another.
gboolean ApplyPending(gpointer) {
  std::string text;
  {
    std::lock_guard<std::mutex> g(S.lock);
    if (!S.hasPending) return G_SOURCE_REMOVE;
    text.swap(S.pending);
    S.hasPending = false;
  }
  Apply(Parse(text));
  return G_SOURCE_REMOVE;
}

AtkObject* GetRoot() { return S.root != nullptr ? S.root : ObjectFor(1); }
const gchar* ToolkitName() { return "Ombrix"; }
const gchar* ToolkitVersion() { return "1"; }

void TreeArrived(const char* text, std::size_t length, uint32_t) {
  bool schedule;
  {
    std::lock_guard<std::mutex> g(S.lock);
    // An idle call is already due while a tree is pending. If three trees arrive before it runs,
    // the first schedules it, the others replace the text, and the third alone is applied. Each
    // text is a whole tree, so the skipped ones are not needed.
    schedule = !S.hasPending;
    S.pending.assign(text, length);
    S.hasPending = true;
  }
  // GLib allows this from another thread; it puts the call on the default main context, the one
  // S.loop runs.
  if (schedule) g_idle_add(ApplyPending, nullptr);
}

// Ends the loop and waits for its thread, so it must not be called on that thread. It can run
// twice, from the program and at exit: the second time the thread is no longer joinable and the
// join is left out.
void Close() {
  if (S.loop != nullptr) {
    g_main_loop_quit(S.loop);
    if (S.thread.joinable()) S.thread.join();
  }
}

const accessabi::Bridge TheBridge{TreeArrived, Close};

}  // namespace

extern "C" __attribute__((visibility("default"))) const accessabi::Bridge* ombrix_access_bridge(
    const accessabi::Host* host) {
  // Set before the loop's thread starts, so requests from ATK callbacks find the host.
  TheHost = host;
  // The class reference is kept for good, as the three functions put into it must stay in force.
  // They are set before atk_bridge_adaptor_init, which needs the root object.
  AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
  util->get_root = GetRoot;
  util->get_toolkit_name = ToolkitName;
  util->get_toolkit_version = ToolkitVersion;
  // Gives the bus a root before the first tree has come. A node with id 1 later takes over this
  // same object through ObjectFor.
  S.root = ObjectFor(1);
  atk_object_set_role(S.root, ATK_ROLE_APPLICATION);
  S.loop = g_main_loop_new(nullptr, FALSE);
  // The bridge registers on the accessibility bus from the loop's thread.
  std::promise<bool> started;
  std::future<bool> ok = started.get_future();
  S.thread = std::thread([&started] {
    // The adaptor returns 0 on success. The result goes through the promise to the caller, which
    // waits for it, so the captured reference to a local is still valid here.
    const bool up = atk_bridge_adaptor_init(nullptr, nullptr) == 0;
    started.set_value(up);
    if (up) g_main_loop_run(S.loop);
  });
  // On failure the thread has not entered the loop and ends by itself; it is joined and the
  // program gets nullptr in place of a bridge.
  if (!ok.get()) {
    S.thread.join();
    return nullptr;
  }
  // Registered after S was constructed, so it runs before S is destroyed; destroying a std::thread
  // that is still joinable would terminate the program.
  std::atexit(Close);  // the loop's thread ends before the program does
  return &TheBridge;
}
