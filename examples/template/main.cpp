#include <ombrix/ombrix.h>  // the whole toolkit; <ombrix/dialogs/dialog.h> names one header

#include <cstdio>
using namespace ombrix;

bool running = true;
constexpr uint16_t kClockTimer = 10;  // ids 0 and 1 are the toolkit's
DlgStaticText* clockText = nullptr;   // the time of day, bottom right

void ShowTime(Event e) {  // from the main loop and, as background handler, every modal one
  if (e.Class != TimerEvent || e.TimerId != kClockTimer || clockText == nullptr) return;
  const TimeOfDay t = GetTimeOfDay();
  char text[12];  // HH:MM:SS, with room for three digits a field
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.Hour, t.Minute, t.Second);
  clockText->SetText(text);  // redraws it wherever it is called from
}

void NameHandler(Event e) {  // every event of the dialog ends here
  if (e.Class != NotifyEvent) return;
  if (e.NotifyCode == NotifyOk) e.DialogRef->EndDialog();
  if (e.NotifyCode == NotifyCancel) {
    e.DialogRef->Flags |= Dialog::Cancelled;
    e.DialogRef->EndDialog();
  }
}

void AskName() {
  const int W = CharWidth, H = CharHeight;
  Dialog d(35 * W, 8 * H, 0, NameHandler);  // centred, no caption
  d.SetHelpTopic("Name");                   // F1: that topic of ONLINE.HLP
  d.Insert(new DlgStaticText(W, H, 1, "Name:"));
  d.Insert(new DlgEditLine(W, 2 * H + 4, 13, 12, 2, ""));
  DlgItem* ok = new DlgButton(25 * W, H, 9 * W, 2 * H, 3, "Ok");
  d.Insert(ok);              // items live in the heap arena: new gives
  if (ok) ok->SetDefault();  // nullptr when it is full, Insert ignores that
  d.Draw();                  // saves the screen beneath
  d.Run();                   // modal loop until EndDialog
  if (d.Accepted()) MessageBox(100, 100, static_cast<DlgEditLine*>(d.ItemById(2))->GetText());
  d.Done(false);  // frees the items, restores the screen
}

void MainHandler(Event e) {  // the main client: commands of the menu, timers
  ShowTime(e);
  if (e.Class != CommandEvent) return;
  if (e.Command == 0) running = false;  // command codes come from app.mnu
  if (e.Command == 101) AskName();
}

int main() {
  KernelInit();  // first: the kernel's start-up state
  // NoClosingNotice: no "Ja, ich werde bestellen!" at the end.
  if (ErrorCode error = OpenMainApplication(MainHandler, NoFontFile | NoClosingNotice, "app")) {
    ReportStartError(error);  // standard error: the code's text and the file looked for
    return 1;
  }
  const int W = CharWidth, H = CharHeight;
  Dialog* frame = new Dialog(10 * W, 2 * H, Dialog::NoSave, StdDialogHandler);  // a fixed frame
  if (frame) {
    frame->MoveTo(I16(69 * W), I16(25 * H));  // desktop cells: column 69, row 25
    frame->Insert(clockText = new DlgStaticText(W, H / 2, 1, "--:--:--"));
    frame->Draw();
  }
  CreateTimer(kClockTimer, Periodic, 1000);
  SetBackgroundHandler(ShowTime);  // the clock runs on under dialogs, menus, help
  Event e;
  while (running) {  // GetEvent never waits; NoEvent when idle
    GetEvent(e);
    DispatchEvent(e);  // menu keys, clicks, focus, commands
  }
  if (frame) frame->Done(true);
  CloseMainApplication();  // everything down
}
