// A tiny application outside the toolkit's tree, built against the installed
// package: a menu with two commands, a message box, and the closing notice.
#include "app/application.h"
#include "app/dispatch.h"
#include "app/kernel.h"
#include "dialogs/msgbox.h"
#include "platform/console.h"

using namespace ombrix;

namespace {

bool running = true;

void MainHandler(Event e) {
  if (e.Class != CommandEvent) return;
  if (e.Command == 0) running = false;
  if (e.Command == 1) MessageBox(100, 100, "Hallo, Welt!");
}

}  // namespace

int main() {
  KernelInit();
  const ErrorCode error = OpenMainApplication(MainHandler, NoFontFile, "hello");
  if (error != 0) {
    plat::ConsoleWriteLn("hello: Fehler " + std::to_string(error));
    return 1;
  }
  Event e;
  while (running) {
    GetEvent(e);
    DispatchEvent(e);
  }
  CloseMainApplication();
  return 0;
}
