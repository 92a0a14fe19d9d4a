// The mouse driver (interrupt 33h): reset (function 0) and the exchange of
// the user routine (function 14h).
//
// Host threads post motions and button states into a small ring; the main
// thread takes them at interrupt points and calls the user routine once per
// entry. Motions that arrive one after another between two interrupt points
// are merged into one entry (the raw counters carry the whole distance), but
// every button change stays an entry of its own, so press and release in
// quick succession are two calls and neither is lost.
//
// Besides the raw counters (16 bits, wrapping) the driver keeps a pointer
// model of its own: 640 x 480 pixels, placed at the centre by a reset and
// clamped to the screen. The script's `move` posts the distance from this
// model to its target; it matches the toolkit's pointer, which also starts at
// the centre and follows the raw counts one to one.
#include <atomic>
#include <mutex>

#include "platform/machine/clock.h"
#include "platform/machine/devices.h"
#include "platform/machine/hostinput.h"
#include "platform/machine/hostring.h"
#include "platform/machine/intr.h"

namespace plat {

namespace {

constexpr int kRing = 512;
constexpr FarToken kMouseToken = MakeToken(0x0C80, 0x0010);
constexpr int16_t kMaxX = 639, kMaxY = 479;
constexpr int16_t kCentreX = (kMaxX + 1) / 2, kCentreY = (kMaxY + 1) / 2;
constexpr uint8_t kButtons = 0x07;

struct Change {
  bool isButtons;
  uint8_t buttons;
  int32_t dx, dy;
};

struct MouseDriverState {
  HostRing<Change, kRing> changes;  // its lock guards the ring only
  // Main thread only.
  uint16_t mickeyX = 0, mickeyY = 0;
  uint8_t buttons = 0;
  int16_t x = kCentreX, y = kCentreY;
  uint16_t callMask = 0;
  FarToken routine = 0;
};
MouseDriverState MouseDriver;

int16_t Clamp(int32_t v, int16_t hi) { return static_cast<int16_t>(v < 0 ? 0 : v > hi ? hi : v); }

// Condition bits of a button change: down, then up, for left, right, middle.
uint16_t ButtonConditions(uint8_t before, uint8_t after) {
  uint16_t mask = 0;
  for (int b = 0; b < 3; ++b) {
    const uint8_t bit = static_cast<uint8_t>(1 << b);
    if ((after & bit) && !(before & bit)) mask |= static_cast<uint16_t>(2 << (2 * b));
    if (!(after & bit) && (before & bit)) mask |= static_cast<uint16_t>(4 << (2 * b));
  }
  return mask;
}

void Apply(const Change& c) {
  uint16_t mask = 0;
  if (c.isButtons) {
    mask = ButtonConditions(MouseDriver.buttons, c.buttons);
    MouseDriver.buttons = c.buttons;
  } else {
    MouseDriver.mickeyX = static_cast<uint16_t>(MouseDriver.mickeyX + c.dx);
    MouseDriver.mickeyY = static_cast<uint16_t>(MouseDriver.mickeyY + c.dy);
    MouseDriver.x = Clamp(MouseDriver.x + c.dx, kMaxX);
    MouseDriver.y = Clamp(MouseDriver.y + c.dy, kMaxY);
    if (c.dx != 0 || c.dy != 0) mask = 1;
  }
  mask &= MouseDriver.callMask;
  if (mask == 0 || MouseDriver.routine == 0) return;
  Regs r;
  r.ax = mask;
  r.bx = MouseDriver.buttons;
  r.cx = static_cast<uint16_t>(MouseDriver.x);
  r.dx = static_cast<uint16_t>(MouseDriver.y);
  r.si = MouseDriver.mickeyX;
  r.di = MouseDriver.mickeyY;
  CallFar(MouseDriver.routine, r);
}

// What every reset does: no user routine, the driver's pointer at the centre.
void ForgetRoutineAndCentre() {
  MouseDriver.callMask = 0;
  MouseDriver.routine = 0;
  MouseDriver.x = kCentreX;
  MouseDriver.y = kCentreY;
}

void Post(const Change& c) {
  {
    std::lock_guard<std::mutex> g(MouseDriver.changes.lock);
    if (!c.isButtons && !MouseDriver.changes.Empty()) {
      Change& last = MouseDriver.changes.Back();
      if (!last.isButtons) {  // merge with the motion still waiting
        last.dx += c.dx;
        last.dy += c.dy;
        return;
      }
    }
    // Full only after hundreds of button changes without one interrupt point.
    if (!MouseDriver.changes.Push(c)) return;
  }
  WakeIdle();
}

}  // namespace

namespace dev {

void MouseReset() {
  MouseDriver.changes.Reset();
  MouseDriver.mickeyX = MouseDriver.mickeyY = 0;
  MouseDriver.buttons = 0;
  ForgetRoutineAndCentre();
  RegisterFarAt(kMouseToken, MouseService);
  SetIntVec(kIntMouse, kMouseToken);
}

int MouseDeliver() {
  int taken = 0;
  if (MouseDriver.changes.Empty()) return 0;
  const bool present = CurrentSettings().mousePresent;
  for (;;) {
    Change c;
    {
      std::lock_guard<std::mutex> g(MouseDriver.changes.lock);
      if (MouseDriver.changes.Empty()) break;
      c = MouseDriver.changes.Front();
      MouseDriver.changes.Pop();
    }
    ++taken;
    if (present) Apply(c);  // without a mouse the host's changes go nowhere
  }
  return taken;
}

bool MouseIdle() { return MouseDriver.changes.Empty(); }

void PointerTarget(int16_t& x, int16_t& y) {
  int32_t px = MouseDriver.x, py = MouseDriver.y;
  std::lock_guard<std::mutex> g(MouseDriver.changes.lock);
  for (int i = MouseDriver.changes.head; i != MouseDriver.changes.tail; i = (i + 1) % kRing) {
    const Change& c = MouseDriver.changes.slots[i];
    if (c.isButtons) continue;
    px = Clamp(px + c.dx, kMaxX);
    py = Clamp(py + c.dy, kMaxY);
  }
  x = static_cast<int16_t>(px);
  y = static_cast<int16_t>(py);
}

void MousePosition(int16_t& x, int16_t& y) {
  x = MouseDriver.x;
  y = MouseDriver.y;
}

void MouseService(Regs& r) {
  switch (r.ax) {
    case 0x0000:
      if (!CurrentSettings().mousePresent) {
        r.ax = 0;
        return;
      }
      // A reset forgets the user routine and centres the driver's pointer;
      // the raw counters and the buttons are the hardware's and stay.
      ForgetRoutineAndCentre();
      r.ax = 0xFFFF;
      r.bx = 2;
      return;
    case 0x0014: {
      const uint16_t oldMask = MouseDriver.callMask;
      const FarToken oldRoutine = MouseDriver.routine;
      MouseDriver.callMask = r.cx;
      MouseDriver.routine = MakeToken(r.es, r.dx);
      r.cx = oldMask;
      r.es = TokenSeg(oldRoutine);
      r.dx = TokenOfs(oldRoutine);
      return;
    }
    default:
      return;  // functions the toolkit does not use
  }
}

}  // namespace dev

void PostMouseMotion(int16_t dx, int16_t dy) {
  if (dx == 0 && dy == 0) return;
  Post(Change{false, 0, dx, dy});
  dev::RecordMotion();
}

void PostMouseButtons(uint8_t buttons) {
  dev::RecordButtons(static_cast<uint8_t>(buttons & kButtons));
  Post(Change{true, static_cast<uint8_t>(buttons & kButtons), 0, 0});
}

}  // namespace plat
