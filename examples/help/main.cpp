// Help: F1 in the dialog shows its topic of ONLINE.HLP, F1 in a pull-down
// the topic of the highlighted entry, and the help title "F1=Hilfe" on the
// bar (or F1 elsewhere) the keyword dialog of the application's own app.HLP.
#include <ombrix/ombrix.h>
using namespace ombrix;

bool running = true;

void ShowInfo() {
  const int W = CharWidth, H = CharHeight;
  Dialog d(34 * W, 7 * H, 0, StdDialogHandler);  // Ok ends it, as Enter does
  d.SetHelpTopic("Hinweis");                     // F1: [Hinweis] of ONLINE.HLP
  d.Insert(new DlgStaticText(2 * W, H, 1, "F1 zeigt die Hilfe hierzu."));
  DlgItem* ok = new DlgButton(12 * W, 4 * H, 9 * W, 2 * H, 2, "Ok");
  d.Insert(ok);
  if (ok) ok->SetDefault();
  d.Draw();
  d.Run();
  d.Done(false);
}

void MainHandler(Event e) {
  if (e.Class != CommandEvent) return;
  if (e.Command == 0) running = false;
  if (e.Command == 101) ShowInfo();
}

int main() {
  KernelInit();
  // Without NoHelp: the bar shows "F1=Hilfe" for the keyword dialog.
  if (ErrorCode error = OpenMainApplication(MainHandler, NoFontFile, "app")) {
    ReportStartError(error);
    return 1;
  }
  Event e;
  while (running) {
    GetEvent(e);
    DispatchEvent(e);
  }
  CloseMainApplication();
}
