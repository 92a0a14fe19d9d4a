// The accessibility tree of a running dialog, and a screen reader's
// requests carried out as keys and clicks.
#include "app/access.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application.h"
#include "app/kernel.h"
#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/editline.h"
#include "dialogs/listbox.h"
#include "dialogs/msgbox.h"
#include "dispatch/dispatch.h"
#include "gfx/loader.h"
#include "menus/menubar.h"
#include "menus/menuman.h"
#include "platform/session/access.h"
#include "tests/menus/menu_file.h"
#include "tests/support/toolkit_fixture.h"

namespace {

using namespace ombrix;
using namespace tktest;

int listNext = 0;
void ListFirst(BoundedString<kListEntryMax>& text, bool& done) {
  listNext = 0;
  done = false;
  text = "DATEI1.TXT";
  listNext = 1;
}
void ListNext(BoundedString<kListEntryMax>& text, bool& done) {
  done = listNext >= 12;
  if (done) return;
  text = "DATEI" + std::to_string(++listNext) + ".TXT";
}

const AccessNode* ByName(const AccessTree& t, AccessRole role, std::string_view name) {
  for (const AccessNode& n : t.Nodes)
    if (n.Role == role && n.Name == name) return &n;
  return nullptr;
}

std::vector<std::string> Published;
void Sink(std::string_view text, uint32_t) { Published.emplace_back(text); }

// What the test does at the running dialog's idle rounds.
std::vector<AccessTree> Trees;
std::vector<plat::AccessRequest> (*Requests)(const AccessTree&) = nullptr;
int Rounds = 0;
bool Watch() {
  const AccessTree& t = PublishedAccessTree();
  if (!t.Nodes.empty() && (Trees.empty() || Trees.back().Focus != t.Focus ||
                           Trees.back().Nodes.size() != t.Nodes.size()))
    Trees.push_back(t);
  if (Requests != nullptr && !t.Nodes.empty()) {
    for (auto& r : Requests(t)) plat::AccessPostRequest(r);
    Requests = nullptr;
  }
  return ++Rounds > 20000;  // a request that never finishes fails, not hangs
}

class AccessTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    plat::AccessReset();
    Published.clear();
    Trees.clear();
    Rounds = 0;
    plat::AccessSetSink(Sink);
    StartAccess();
  }
  void TearDown() override {
    StopAccess();
    plat::AccessReset();
    ToolkitTest::TearDown();
  }
  // The example dialog's items: label, edit line, a list of 12, check box, buttons.
  static void Fill(Dialog& d) {
    const int16_t W = CharWidth, H = CharHeight;
    d.Insert(new DlgStaticText(W, H, 1, "Dateiname:"));
    d.Insert(new DlgEditLine(W, 2 * H + 4, 13, 12, 2, "alt"));
    d.Insert(new DlgListBox(W, 4 * H, 12, 5, 3, ListFirst, ListNext));
    d.Insert(new DlgCheckBox(20 * W, 11 * H, 4, "auch HIDDEN"));
    DlgItem* ok = new DlgButton(25 * W, H, 9 * W, 2 * H, 5, "Ok");
    ok->SetDefault();
    d.Insert(ok);
    DlgItem* cancel = new DlgButton(25 * W, 4 * H, 9 * W, 2 * H, 6, "Abbruch");
    cancel->SetCancel();
    d.Insert(cancel);
  }
};

TEST_F(AccessTest, OffUnlessAskedForAndThenNothingIsBuilt) {
  StopAccess();
  unsetenv("OMBRIX_ACCESS");
  plat::AccessReset();
  KernelInit();
  EXPECT_FALSE(AccessRunning());
  Event e;
  GetEvent(e);
  EXPECT_TRUE(Published.empty());
  plat::AccessSetWanted(true);
  EXPECT_TRUE(plat::AccessWanted());
}

// The tree of a running dialog names every item with its role and state, the
// edit line and list by the text before them, the list's position as "n von m".
TEST_F(AccessTest, DialogTreeRolesNamesStatesAndFocus) {
  Dialog d(35 * CharWidth, 13 * CharHeight, Dialog::HasCaption, StdDialogHandler);
  d.SetCaption("Beispiel");
  Fill(d);
  d.Draw();
  d.StopCheck = [] {
    Watch();
    return !Trees.empty();
  };
  d.Run();
  d.Done(false);
  ASSERT_EQ(Trees.size(), 1u);
  const AccessTree& t = Trees[0];
  const AccessNode* dialog = ByName(t, AccessRole::Dialog, "Beispiel");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->States & AccessModal);
  const AccessNode* edit = ByName(t, AccessRole::TextBox, "Dateiname:");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Value, "alt");
  EXPECT_EQ(edit->Caret, 3);
  const AccessNode* list = ByName(t, AccessRole::ListBox, "");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->SetSize, 12);
  EXPECT_EQ(list->Description, "1 von 12");
  EXPECT_EQ(list->Value, "DATEI1.TXT");
  const AccessNode* option = ByName(t, AccessRole::Option, "DATEI7.TXT");
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(option->PosInSet, 7);
  EXPECT_TRUE(option->States & AccessOffScreen);  // 5 rows shown
  const AccessNode* box = ByName(t, AccessRole::CheckBox, "auch HIDDEN");
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->States & AccessChecked);
  const AccessNode* ok = ByName(t, AccessRole::Button, "Ok");
  const AccessNode* cancel = ByName(t, AccessRole::Button, "Abbruch");
  ASSERT_TRUE(ok && cancel);
  EXPECT_TRUE(ok->States & AccessDefault);
  EXPECT_TRUE(cancel->States & AccessCancel);
  // The first item holds the focus at Run (the static text), and the tree says so.
  const AccessNode* focus = t.Find(t.Focus);
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->Role, AccessRole::Text);
  EXPECT_TRUE(focus->States & AccessFocused);
  // Published as JSON with the dialog's opening among the changes.
  ASSERT_FALSE(Published.empty());
  EXPECT_NE(Published[0].find("{\"kind\":\"opened\",\"node\":" + std::to_string(dialog->Id)),
            std::string::npos);
  EXPECT_NE(Published[0].find("\"role\":\"textbox\",\"name\":\"Dateiname:\",\"value\":\"alt\""),
            std::string::npos);
}

// A screen reader's requests act as the user would: a new value typed into
// the edit line, an entry chosen in the list, the check box switched, "Ok".
TEST_F(AccessTest, RequestsActAsKeysAndClicks) {
  Dialog d(35 * CharWidth, 13 * CharHeight, Dialog::HasCaption, StdDialogHandler);
  d.SetCaption("Beispiel");
  Fill(d);
  d.Draw();
  Requests = [](const AccessTree& t) {
    std::vector<plat::AccessRequest> r;
    r.push_back({ByName(t, AccessRole::TextBox, "Dateiname:")->Id, plat::AccessSetValue,
                 "neu\xC3\xA4.txt"});  // UTF-8 a-umlaut, code page 437 in the field
    r.push_back({ByName(t, AccessRole::Option, "DATEI3.TXT")->Id, plat::AccessActivate, ""});
    r.push_back({ByName(t, AccessRole::CheckBox, "auch HIDDEN")->Id, plat::AccessSetValue, "true"});
    r.push_back({ByName(t, AccessRole::Button, "Ok")->Id, plat::AccessActivate, ""});
    return r;
  };
  d.StopCheck = Watch;
  d.Run();
  EXPECT_FALSE(d.Flags & Dialog::Stopped);
  EXPECT_TRUE(d.Accepted());
  auto* edit = static_cast<DlgEditLine*>(d.ItemById(2));
  auto* list = static_cast<DlgListBox*>(d.ItemById(3));
  EXPECT_EQ(edit->GetText().view(), "neu\x84.txt");
  EXPECT_EQ(list->SelectedIndex(), 2);
  EXPECT_EQ(list->GetSelection().view(), "DATEI3.TXT");
  EXPECT_TRUE(d.ItemById(4)->IsChecked());
  // The focus went through the edit line and the list, and the list said "3 von 12".
  bool sawEdit = false, sawThird = false;
  for (const AccessTree& t : Trees) {
    const AccessNode* f = t.Find(t.Focus);
    if (f && f->Role == AccessRole::TextBox) sawEdit = true;
  }
  for (const std::string& p : Published)
    if (p.find("\"description\":\"3 von 12\"") != std::string::npos) sawThird = true;
  EXPECT_TRUE(sawEdit);
  EXPECT_TRUE(sawThird);
  d.Done(false);
}

// A message box is an alert named by its text; "OK" ends it, and its
// closing is among the changes sent next.
TEST_F(AccessTest, MessageBoxIsAnAlertOpenedAndClosed) {
  Requests = [](const AccessTree& t) {
    std::vector<plat::AccessRequest> r;
    if (const AccessNode* ok = ByName(t, AccessRole::Button, "OK"))
      r.push_back({ok->Id, plat::AccessActivate, ""});
    return r;
  };
  // The box runs its own loop: the test watches each idle round.
  SetIdleObserver([] {
    AccessStep();
    Watch();
  });
  MessageBox(100, 100,
             "Gr\x94\xe1"
             "e aus der Datei");
  SetIdleObserver(nullptr);
  ASSERT_FALSE(Trees.empty());
  const AccessNode* alert = ByName(Trees[0], AccessRole::Alert,
                                   "Gr\xC3\xB6\xC3\x9F"
                                   "e aus der Datei");
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->States & AccessModal);
  EXPECT_LT(Rounds, 20000);
  AccessStep();  // the round after the box
  ASSERT_FALSE(Published.empty());
  EXPECT_NE(Published.back().find("{\"kind\":\"closed\",\"node\":" + std::to_string(alert->Id)),
            std::string::npos);
}

std::vector<uint16_t> Commands;
void MainRec(Event e) {
  if (e.Class == CommandEvent) Commands.push_back(e.Command);
}

// The menu bar: titles with their shortcuts, the open pull-down with its
// entries' states and the highlighted one as the focus; activating an entry
// sends its command, as a click on it does.
TEST_F(AccessTest, MenuTitlesEntriesAndChoosingOne) {
  static const ApplicationState freshApp;
  static const DispatcherState freshDispatcher;
  Application = freshApp;
  Dispatcher = freshDispatcher;
  Commands.clear();
  ASSERT_TRUE(testsupport::WriteFile(dir.path() + "/TKTEST.rsc", menutest::TestMenu()));
  ASSERT_EQ(OpenMainApplication(MainRec, NoFontFile, "TKTEST"), 0);
  Event e;
  const auto rounds = [&](int n) {
    for (int i = 0; i < n; ++i) {
      GetEvent(e);
      if (e.Class != NoEvent) DispatchEvent(e);
    }
  };
  rounds(3);
  const AccessTree& t0 = PublishedAccessTree();
  const AccessNode* datei = ByName(t0, AccessRole::MenuTitle, "Datei");
  ASSERT_NE(datei, nullptr);
  EXPECT_EQ(datei->Shortcut, "Alt+D");
  EXPECT_FALSE(datei->States & AccessExpanded);
  EXPECT_NE(ByName(t0, AccessRole::MenuTitle, "F1=Hilfe"), nullptr);
  plat::AccessPostRequest({datei->Id, plat::AccessActivate, ""});
  rounds(20);
  const AccessTree t1 = PublishedAccessTree();
  EXPECT_TRUE(ByName(t1, AccessRole::MenuTitle, "Datei")->States & AccessExpanded);
  const AccessNode* menu = ByName(t1, AccessRole::Menu, "Datei");
  ASSERT_NE(menu, nullptr);
  const AccessNode* neu = ByName(t1, AccessRole::MenuEntry, "Neu");
  const AccessNode* laden = ByName(t1, AccessRole::MenuEntry, "Laden");
  const AccessNode* ende = ByName(t1, AccessRole::MenuEntry, "Ende");
  ASSERT_TRUE(neu && laden && ende);
  EXPECT_EQ(t1.Focus, neu->Id);  // the first entry opens highlighted
  EXPECT_TRUE(laden->States & AccessDisabled);
  EXPECT_EQ(ende->PosInSet, 5);
  EXPECT_EQ(ende->SetSize, 5);
  plat::AccessPostRequest({ende->Id, plat::AccessActivate, ""});
  rounds(20);
  EXPECT_EQ(Commands, std::vector<uint16_t>{103});
  EXPECT_EQ(ByName(PublishedAccessTree(), AccessRole::Menu, "Datei"), nullptr);
  EXPECT_NE(Published.back().find("{\"kind\":\"closed\",\"node\":" + std::to_string(menu->Id)),
            std::string::npos);
}

}  // namespace
