// A small application outside the toolkit's tree, built against the
// installed package with nothing but find_package(Ombrix) and Ombrix::ombrix
// (its files placed by the package test): a menu command opens a dialog with a
// static text, an edit line and a button, then a message box shows the name.
#include <ombrix/ombrix.h>  // the whole toolkit, as installed
using namespace ombrix;

bool running = true;

void NameHandler(Event e) {  // every event of the dialog ends here
  if (e.Class != NotifyEvent) return;
  if (e.NotifyCode == NotifyOk) e.DialogRef->EndDialog();
  if (e.NotifyCode == NotifyCancel) {
    e.DialogRef->Flags |= Dialog::Cancelled;
    e.DialogRef->EndDialog();
  }
}

void AskName() {
  Dialog d(35 * CharWidth, 8 * CharHeight, 0, NameHandler);  // centred, no caption
  d.SetHelpTopic("Beispiel");                                // F1: that topic of ONLINE.HLP
  d.Insert(new DlgStaticText(CharWidth, CharHeight, 1, "Name:"));
  d.Insert(new DlgEditLine(CharWidth, 2 * CharHeight + 4, 13, 12, 2, ""));
  DlgItem* ok = new DlgButton(25 * CharWidth, CharHeight, 9 * CharWidth, 2 * CharHeight, 3, "Ok");
  d.Insert(ok);              // items live in the heap arena: new gives
  if (ok) ok->SetDefault();  // nullptr when it is full, Insert ignores that
  d.Draw();                  // saves the screen beneath
  d.Run();                   // modal loop until EndDialog
  if (d.Accepted()) MessageBox(100, 100, static_cast<DlgEditLine*>(d.ItemById(2))->GetText());
  d.Done(false);  // frees the items, restores the screen
}

void MainHandler(Event e) {  // the main client: commands of the menu
  if (e.Class != CommandEvent) return;
  if (e.Command == 0) running = false;  // command codes come from hello.rsc
  if (e.Command == 101) AskName();
}

int main() {
  KernelInit();  // first: the kernel's start-up state
  if (ErrorCode error = OpenMainApplication(MainHandler, NoFontFile, "hello")) return error;
  Event e;
  while (running) {  // GetEvent never waits; NoEvent when idle
    GetEvent(e);
    DispatchEvent(e);  // menu keys, clicks, focus, commands
  }
  CloseMainApplication();  // closing notice, then everything down
}
