// The example application "doc1": opens the main application, runs the event
// loop, and answers two menu commands: 0 ends the program, 101 opens the
// example dialog with a file list, an edit line, a check box and two buttons.
// It is also the shortest complete program on the toolkit: one main handler
// for commands, one dialog built from items and run modally, one dialog
// handler for notifications, and a list box filled through two call-backs.
#include <string>

#include "app/application.h"
#include "app/kernel.h"
#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/editline.h"
#include "dialogs/item.h"
#include "dialogs/listbox.h"
#include "dialogs/msgbox.h"
#include "dispatch/dispatch.h"
#include "gfx/loader.h"
#include "input/event.h"
#include "platform/dos/console.h"
#include "platform/dos/files.h"

using namespace ombrix;

namespace {

// Commands of the menu resource file doc1.rsc.
constexpr uint16_t kCmdEnd = 0;
constexpr uint16_t kCmdExample = 101;

// Item ids of the example dialog.
enum : int16_t { kIdLabel = 1, kIdName = 2, kIdFiles = 3, kIdOk = 4, kIdCancel = 5, kIdHidden = 6 };

// Find-first attribute masks: read-only, system and archive; hidden added.
constexpr uint8_t kAttrFiles = 37;
constexpr uint8_t kAttrFilesHidden = 39;

struct DemoState {
  bool Running = true;
  bool ShowHidden = false;
  Event DemoEvent{};
  plat::SearchRec FileSearch;
};
DemoState Demo;

void FirstFile(BoundedString<kListEntryMax>& name, bool& finished) {
  Demo.FileSearch.name[0] = '\0';
  const uint8_t attr = Demo.ShowHidden ? kAttrFilesHidden : kAttrFiles;
  finished = plat::FindFirst("*.*", attr, Demo.FileSearch) != plat::kDosOk;
  if (!finished) name = Demo.FileSearch.name;
}

// After the last file the name repeats the previous one while finished is
// true; the list box takes no entry then.
void NextFile(BoundedString<kListEntryMax>& name, bool& finished) {
  finished = plat::FindNext(Demo.FileSearch) != plat::kDosOk;
  name = Demo.FileSearch.name;
}

void ExampleHandler(Event e) {
  if (e.Class != NotifyEvent) return;
  Dialog* d = e.DialogRef;
  auto* name = static_cast<DlgEditLine*>(d->ItemById(kIdName));
  auto* files = static_cast<DlgListBox*>(d->ItemById(kIdFiles));
  if (name == nullptr || files == nullptr) {  // the arena had no room for them
    if (e.NotifyCode == NotifyOk || e.NotifyCode == NotifyCancel) d->EndDialog();
    return;
  }
  switch (e.NotifyCode) {
    case NotifyOk:
      if (!name->GetText().empty())
        d->EndDialog();
      else
        d->FocusItem(kIdName);  // an empty name does not end the dialog
      break;
    case NotifyCancel:
      d->Flags |= Dialog::Cancelled;
      d->EndDialog();
      break;
    case NotifyListChosen:
      name->SetText(files->GetSelection());
      break;
    case NotifyChecked:
    case NotifyUnchecked:
      if (DlgItem* hidden = d->ItemById(kIdHidden)) Demo.ShowHidden = hidden->IsChecked();
      files->Reload();
      break;
    default:
      break;
  }
}

void ExampleDialog() {
  const int W = CharWidth, H = CharHeight;  // int geometry, checked to fit 16 bits
  Dialog d(35 * W, 13 * H, 0, ExampleHandler);
  d.SetHelpTopic("Beispiel");
  d.Insert(new DlgStaticText(W, H, kIdLabel, "Dateiname:"));
  d.Insert(new DlgEditLine(W, 2 * H + 4, 13, 12, kIdName, ""));
  d.Insert(new DlgListBox(W, 4 * H, 12, 8, kIdFiles, FirstFile, NextFile));
  DlgItem* hidden = new DlgCheckBox(20 * W, 11 * H, kIdHidden, "auch HIDDEN");
  d.Insert(hidden);
  if (hidden != nullptr && Demo.ShowHidden) hidden->Check();
  DlgItem* ok = new DlgButton(25 * W, H, 9 * W, 2 * H, kIdOk, "Ok");
  d.Insert(ok);
  if (ok != nullptr) ok->SetDefault();
  DlgItem* cancel = new DlgButton(25 * W, 4 * H, 9 * W, 2 * H, kIdCancel, "Abbruch");
  d.Insert(cancel);
  if (cancel != nullptr) cancel->SetCancel();
  d.Draw();
  d.Run();
  if (d.Accepted()) {
    auto* name = static_cast<DlgEditLine*>(d.ItemById(kIdName));
    if (name != nullptr) MessageBox(100, 100, name->GetText());
  }
  d.Done(false);
}

void DemoMainHandler(Event e) {
  if (e.Class != CommandEvent) return;
  if (e.Command == kCmdEnd) Demo.Running = false;
  if (e.Command == kCmdExample) ExampleDialog();
}

}  // namespace

int main() {
  KernelInit();
  Demo.Running = true;
  Demo.ShowHidden = false;
  const ErrorCode error = OpenMainApplication(DemoMainHandler, NoFontFile | NoHelp, "doc1");
  if (error == 0) {
    while (Demo.Running) {
      GetEvent(Demo.DemoEvent);
      DispatchEvent(Demo.DemoEvent);
    }
    CloseMainApplication();
  } else {
    plat::ConsoleWriteLn("Programm kann nicht gestartet werden. Fehler: " + std::to_string(error));
    ReportStartError(error);  // standard error: the text and the file looked for
  }
  return 0;
}
