// Kernel start-up state and the exit procedure. The exit procedure shuts the
// graphics down first, so the report is written on the normal screen, then
// reports a non-zero exit code and passes on to the procedure registered
// before it.
#include "app/kernel.h"

#include "app/access.h"
#include "base/errors.h"
#include "config/ini.h"
#include "dialogs/dialog.h"
#include "gfx/loader.h"
#include "help/help.h"
#include "input/event.h"
#include "input/mouse.h"
#include "input/timer.h"
#include "platform/dos/console.h"
#include "platform/machine/intr.h"
#include "platform/runtime/exitchain.h"
#include "platform/session/access.h"

namespace ombrix {

namespace {

struct KernelState {
  bool initialised = false;
  plat::ExitProcFn savedExitProc = nullptr;  // the procedure registered before ours
};
KernelState Kernel;

}  // namespace

std::string HexWord(uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s(4, '0');
  for (int i = 3; i >= 0; i--) {
    s[static_cast<std::size_t>(i)] = kDigits[value % 16];
    value /= 16;
  }
  return s;
}

void KernelInit() {
  if (Kernel.initialised) return;
  Kernel.initialised = true;
  plat::PlatformInit();
  MouseKernelInit();
  GraphicsKernelInit();
  Kernel.savedExitProc = plat::GetExitProc();
  plat::SetExitProc(KernelExitProc);
  TimerKernelInit();
  InitProgramDir();
  SetKeyboardExtended(false);
  SetDialogHelpEntry(OnlineHelp);  // a dialog's F1 shows its topic in the online help
  if (plat::AccessWanted()) {      // a screen reader listens: the tree, and the desktop's bridge
    StartAccess();
    plat::AccessOpenBridge();
  }
}

void KernelExitProc() {
  CloseGraphics();
  const uint16_t code = plat::ExitCode();
  if (code != 0) {
    const std::string number = std::to_string(code);
    if (plat::HasErrorAddr()) {
      const plat::FaultAddr at = plat::ErrorAddr();
      plat::ConsoleWriteLn("Laufzeitfehler Nummer " + number + " bei " + HexWord(at.seg) + ":" +
                           HexWord(at.ofs));
    } else {
      plat::ConsoleWriteLn("Interner Fehler Nummer " + number);
      plat::ConsoleWriteLn(ErrorMessage(static_cast<ErrorCode>(code)));
    }
    plat::ClearErrorAddr();
  }
  plat::SetExitProc(Kernel.savedExitProc);
}

}  // namespace ombrix
