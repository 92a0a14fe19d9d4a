// A menu with checked, disabled and separator entries (app.mnu): each
// command changes the status line; "Raster" and "Lineal" switch their check
// marks, "Drucken" is disabled and cannot be chosen.
#include <ombrix/ombrix.h>

#include <string>
using namespace ombrix;

enum : uint16_t { kCmdEnd = 0, kCmdGrid = 201, kCmdRuler = 202, kCmdPrint = 203, kCmdAbout = 301 };

bool running = true;
bool grid = true;  // app.mnu marks "Raster" checked
bool ruler = false;
DlgStaticText* status = nullptr;

void Status(const std::string& text) {
  if (status) status->SetText(text);
}

void MainHandler(Event e) {
  if (e.Class != CommandEvent) return;
  switch (e.Command) {
    case kCmdEnd:
      running = false;
      break;
    case kCmdGrid:
      grid = !grid;
      SetMenuEntryChecked(kCmdGrid, grid);
      Status(grid ? "Raster an" : "Raster aus");
      break;
    case kCmdRuler:
      ruler = !ruler;
      SetMenuEntryChecked(kCmdRuler, ruler);
      Status(ruler ? "Lineal an" : "Lineal aus");
      break;
    case kCmdAbout:
      Status("Men\201-Beispiel, Version 1");  // code page 437: \201 is u-umlaut
      break;
    default:  // kCmdPrint never arrives: the entry is disabled
      Status("Befehl " + std::to_string(e.Command));
      break;
  }
}

int main() {
  KernelInit();
  if (ErrorCode error = OpenMainApplication(MainHandler, NoFontFile | NoHelp, "app")) {
    ReportStartError(error);
    return 1;
  }
  const int W = CharWidth, H = CharHeight;
  // The status line: a permanent frame (NoSave) with one static text.
  Dialog* panel = new Dialog(40 * W, 3 * H, Dialog::NoSave, StdDialogHandler);
  if (panel) {
    panel->Insert(status = new DlgStaticText(2 * W, H, 1, "Bereit"));
    panel->Draw();
  }
  Event e;
  while (running) {
    GetEvent(e);
    DispatchEvent(e);
  }
  if (panel) panel->Done(true);
  CloseMainApplication();
}
