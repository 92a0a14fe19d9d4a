// A whole application for the end-to-end runs: opens the main application
// "E2E" with scroll bars, runs the event loop, reports every menu command on
// standard output, ends on command 103 and closes with the closing notice.
// The run script puts E2E.INI and E2E.rsc beside the program and drives it
// with an input script; it works with either driver.
#include <string>

#include "app/application.h"
#include "app/kernel.h"
#include "base/errors.h"
#include "dispatch/dispatch.h"
#include "input/event.h"
#include "platform/dos/console.h"

namespace {

constexpr uint16_t kQuitCommand = 103;
bool quit = false;

void MainHandler(ombrix::Event e) {
  if (e.Class != ombrix::CommandEvent) return;
  plat::ConsoleWriteLn("command " + std::to_string(e.Command));
  if (e.Command == kQuitCommand) quit = true;
}

}  // namespace

int main() {
  using namespace ombrix;
  KernelInit();
  const ErrorCode error = OpenMainApplication(MainHandler, WithScrollBars, "E2E");
  if (error != 0) {
    plat::ConsoleWriteLn("open failed: " + std::to_string(error));
    return 1;
  }
  Event e{};
  while (!quit) {
    GetEvent(e);
    DispatchEvent(e);
  }
  CloseMainApplication();
  plat::ConsoleWriteLn("closed");
  return 0;
}
