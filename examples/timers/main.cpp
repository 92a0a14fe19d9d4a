// Timers: a periodic timer counts seconds and a one-shot timer rings once
// after five seconds; each updates a static text of a permanent panel.
#include <string>

#include "app/application.h"
#include "app/kernel.h"
#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dispatch/dispatch.h"
#include "gfx/loader.h"
#include "input/timer.h"
using namespace ombrix;

constexpr uint16_t kSecondTimer = 10, kAlarmTimer = 11;  // ids 0 and 1 are the toolkit's

bool running = true;
int seconds = 0;
DlgStaticText* clockText = nullptr;
DlgStaticText* alarmText = nullptr;

void MainHandler(Event e) {
  if (e.Class == CommandEvent && e.Command == 0) running = false;
  if (e.Class != TimerEvent) return;  // timers reach the focus client: the main area
  if (e.TimerId == kSecondTimer && clockText)
    clockText->SetText("Sekunden: " + std::to_string(++seconds));
  if (e.TimerId == kAlarmTimer && alarmText) alarmText->SetText("Wecker: abgelaufen");
}

int main() {
  KernelInit();
  if (ErrorCode error = OpenMainApplication(MainHandler, NoFontFile, "app")) {
    ReportStartError(error);
    return 1;
  }
  const int W = CharWidth, H = CharHeight;
  // A permanent frame (NoSave) on the main area holds the two texts.
  Dialog* panel = new Dialog(30 * W, 5 * H, Dialog::NoSave, StdDialogHandler);
  if (panel) {
    panel->Insert(clockText = new DlgStaticText(2 * W, H, 1, "Sekunden: 0"));
    panel->Insert(alarmText = new DlgStaticText(2 * W, 3 * H, 2, "Wecker: wartet"));
    panel->Draw();
  }
  const int16_t secondSlot = CreateTimer(kSecondTimer, Periodic, 1000);
  CreateTimer(kAlarmTimer, OneShot, 5000);  // frees its slot when it rings
  Event e;
  while (running) {
    GetEvent(e);
    DispatchEvent(e);
  }
  if (secondSlot != -1) KillTimer(kSecondTimer, secondSlot);
  if (panel) panel->Done(true);
  CloseMainApplication();
}
