// Timers: a periodic timer counts seconds and shows the time of day, a
// one-shot timer rings once after five seconds; each updates a static text
// of a permanent panel. The background handler keeps them running while a
// message box (Datei/Hinweis) is open, and the program ends without the
// closing notice.
#include <ombrix/ombrix.h>

#include <cstdio>
#include <string>
using namespace ombrix;

constexpr uint16_t kSecondTimer = 10, kAlarmTimer = 11;  // ids 0 and 1 are the toolkit's

bool running = true;
int seconds = 0;
DlgStaticText* clockText = nullptr;
DlgStaticText* alarmText = nullptr;
DlgStaticText* timeText = nullptr;

// The timers' events: from the main loop, and from the modal loops through
// the background handler.
void TimerHandler(Event e) {
  if (e.Class != TimerEvent) return;
  if (e.TimerId == kSecondTimer && clockText && timeText) {
    clockText->SetText("Sekunden: " + std::to_string(++seconds));
    const TimeOfDay t = GetTimeOfDay();  // follows the virtual clock in scripted runs
    char text[24];
    std::snprintf(text, sizeof text, "Uhrzeit: %02d:%02d:%02d", t.Hour, t.Minute, t.Second);
    timeText->SetText(text);
  }
  if (e.TimerId == kAlarmTimer && alarmText) alarmText->SetText("Wecker: abgelaufen");
}

void MainHandler(Event e) {
  if (e.Class == CommandEvent && e.Command == 0) running = false;
  if (e.Class == CommandEvent && e.Command == 101)
    MessageBox(100, 20, "Die Zeit l\204uft weiter.");  // beside the panel
  TimerHandler(e);  // timers reach the focus client: the main area
}

int main() {
  KernelInit();
  if (ErrorCode error = OpenMainApplication(MainHandler, NoFontFile | NoClosingNotice, "app")) {
    ReportStartError(error);
    return 1;
  }
  const int W = CharWidth, H = CharHeight;
  // A permanent frame (NoSave) on the main area holds the three texts.
  Dialog* panel = new Dialog(30 * W, 7 * H, Dialog::NoSave, StdDialogHandler);
  if (panel) {
    panel->Insert(clockText = new DlgStaticText(2 * W, H, 1, "Sekunden: 0"));
    panel->Insert(alarmText = new DlgStaticText(2 * W, 3 * H, 2, "Wecker: wartet"));
    panel->Insert(timeText = new DlgStaticText(2 * W, 5 * H, 3, "Uhrzeit: --:--:--"));
    panel->Draw();
  }
  const int16_t secondSlot = CreateTimer(kSecondTimer, Periodic, 1000);
  CreateTimer(kAlarmTimer, OneShot, 5000);  // frees its slot when it rings
  SetBackgroundHandler(TimerHandler);
  Event e;
  while (running) {
    GetEvent(e);
    DispatchEvent(e);
  }
  if (secondSlot != -1) KillTimer(kSecondTimer, secondSlot);
  if (panel) panel->Done(true);
  CloseMainApplication();  // no closing notice: NoClosingNotice
}
