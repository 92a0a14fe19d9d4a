// The background handler and the one call the modal loops make for it.
#include "dialogs/background.h"

#include "gfx/draw.h"
#include "video/vdi.h"

namespace ombrix {

namespace {

// The standard timers, which the dialog items use themselves.
constexpr uint16_t kCursorTimerId = 0, kAutoRepeatTimerId = 1;

struct BackgroundState {
  EventHandler Handler = nullptr;
  bool Running = false;  // the handler is running: its own modal loops do not call it again
};
BackgroundState Background;

}  // namespace

void SetBackgroundHandler(EventHandler handler) { Background.Handler = handler; }

EventHandler GetBackgroundHandler() { return Background.Handler; }

void PassToBackground(const Event& e) {
  if (e.Class != TimerEvent || Background.Handler == nullptr || Background.Running) return;
  if (e.TimerId == kCursorTimerId || e.TimerId == kAutoRepeatTimerId) return;
  const Rect viewport = GetViewport();
  const uint8_t mode = VdiGetMode();
  Background.Running = true;
  Background.Handler(e);
  Background.Running = false;
  VdiSetMode(mode);
  SetViewport(viewport);
}

}  // namespace ombrix
