#include <ombrix/ombrix.h>  // the whole toolkit: KernelInit, OpenMainApplication, MessageBox, ...
using namespace ombrix;

bool running = true;

void MainHandler(Event e) {  // the main client: the commands of app.mnu
  if (e.Class != CommandEvent) return;
  if (e.Command == 0) running = false;                         // Datei/Ende
  if (e.Command == 101) MessageBox(100, 100, "Hallo, Welt!");  // Datei/Hallo
}

int main() {
  KernelInit();  // first: the kernel's start-up state
  if (ErrorCode error = OpenMainApplication(MainHandler, NoFontFile, "app")) {
    ReportStartError(error);  // the code's text and the file it looked for
    return 1;
  }
  Event e;
  while (running) {  // GetEvent never waits: NoEvent when idle
    GetEvent(e);
    DispatchEvent(e);  // to the menu, the focus client, the main client
  }
  CloseMainApplication();  // the closing notice, then everything down
}
