// A second client window: a framed area of its own on the main area, with a
// handler that counts the clicks into it and shows the count.
#include <ombrix/ombrix.h>

#include <string>
using namespace ombrix;

bool running = true;
int clicks = 0;
Rect counterRect;  // the counter window's rectangle, screen pixels

// The viewport is the window's own area whenever its handler runs.
void DrawCount() {
  HideMouse();
  ClearViewport();
  WriteAt("Klicks: " + std::to_string(clicks), 2, 2, ColorScheme[SystemText]);
  ShowMouse();
}

void CountClick() {
  clicks++;
  DrawCount();
}

void CounterHandler(Event e) {
  if (e.Class == MouseEvent && (e.Code & LeftUp) != 0) CountClick();
}

void MainHandler(Event e) {
  if (e.Class == CommandEvent && e.Command == 0) running = false;
}

int main() {
  KernelInit();
  if (ErrorCode error = OpenMainApplication(MainHandler, NoFontFile, "app")) {
    ReportStartError(error);
    return 1;
  }
  const int W = CharWidth, H = CharHeight;
  const int16_t x1 = Coord16(20 * W), y1 = Coord16(8 * H), x2 = Coord16(56 * W),
                y2 = Coord16(14 * H);
  const int16_t counter = OpenClientWindow(CounterHandler, 0, "Zaehler", x1, y1, x2, y2);
  counterRect = GetClientRect(counter);  // inside the frame line
  SetViewport(counterRect);
  DrawCount();
  Event e;
  while (running) {
    GetEvent(e);
    DispatchEvent(e);
  }
  CloseMainApplication();
}
