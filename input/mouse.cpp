// The toolkit's own mouse pointer. The mouse driver (interrupt 33h) only says
// whether a mouse is there and calls MouseCallback with the buttons and its raw
// movement counters; position, limits, drawing and the queue are ours.
//
// Two counters keep the callback and the main program apart: while HideCount
// is not 0 the callback never draws, and while MouseLock is not 0 it ignores
// the driver altogether.
#include "input/mouse.h"

#include "video/vdi.h"

namespace ombrix {

MouseData Mouse;

namespace {

constexpr uint16_t kMouseReset = 0x0000;
constexpr uint16_t kMouseSwapRoutine = 0x0014;
constexpr uint16_t kCallMaskAll = 0x00FF;  // every movement and button condition

constexpr uint8_t kLeft = 1, kRight = 2, kMiddle = 4;

inline uint8_t NextIndex(uint8_t i) { return static_cast<uint8_t>((i + 1) % kMouseQueueSlots); }

inline int16_t Clamp(int16_t v, int16_t lo, int16_t hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

// The callback's clamping order: lowered to the maximum first, then raised to
// the minimum. Summed in 32 bits so a large jump cannot wrap past a limit.
inline int16_t MoveClamped(int16_t pos, int16_t delta, int16_t lo, int16_t hi) {
  int32_t v = static_cast<int32_t>(pos) + delta;
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  return static_cast<int16_t>(v);
}

uint16_t ButtonChanges(uint8_t now, uint8_t before) {
  uint16_t mask = 0;
  const uint8_t went_down = static_cast<uint8_t>(now & ~before);
  const uint8_t went_up = static_cast<uint8_t>(before & ~now);
  if (went_down & kLeft) mask |= LeftDown;
  if (went_up & kLeft) mask |= LeftUp;
  if (went_down & kRight) mask |= RightDown;
  if (went_up & kRight) mask |= RightUp;
  if (went_down & kMiddle) mask |= MiddleDown;
  if (went_up & kMiddle) mask |= MiddleUp;
  return mask;
}

void HideMouseFar(plat::Regs&) { HideMouse(); }
void ShowMouseFar(plat::Regs&) { ShowMouse(); }

}  // namespace

void MouseKernelInit() {
  Mouse = MouseData{};
  Mouse.MouseLock = 1;
  Mouse.HideCount = 1;
}

void PointerDrawn() { Mouse.HideCount = 0; }
void PointerTakenDown() { Mouse.HideCount = 1; }

void ResetMouse() {
  plat::Regs r;
  r.ax = kMouseReset;
  plat::Intr(plat::kIntMouse, r);
  Mouse.MousePresent = r.ax != 0;
}

void InstallMouseHandler() {
  if (Mouse.MouseHandlerInstalled) return;
  const plat::FarToken ours = plat::RegisterFar(MouseCallback);
  plat::Regs r;
  r.ax = kMouseSwapRoutine;
  r.cx = kCallMaskAll;
  r.es = plat::TokenSeg(ours);
  r.dx = plat::TokenOfs(ours);
  plat::Intr(plat::kIntMouse, r);
  // The driver hands back the routine it had; its call mask is not kept.
  Mouse.PrevRoutine = plat::MakeToken(r.es, r.dx);
  Mouse.MouseHandlerInstalled = true;
}

void RemoveMouseHandler() {
  if (!Mouse.MouseHandlerInstalled) return;
  plat::Regs r;
  r.ax = kMouseSwapRoutine;
  r.cx = 0;
  r.es = plat::TokenSeg(Mouse.PrevRoutine);
  r.dx = plat::TokenOfs(Mouse.PrevRoutine);
  plat::Intr(plat::kIntMouse, r);
  Mouse.MouseHandlerInstalled = false;
}

void LockMouse() { ++Mouse.MouseLock; }

void UnlockMouse() {
  if (Mouse.MouseLock != 0) --Mouse.MouseLock;
}

void HideMouse() {
  if (++Mouse.HideCount == 1) VdiCursorHide(Mouse.DrawnX, Mouse.DrawnY);
}

void ShowMouse() {
  // The image comes back where the pointer is now, which may differ from where it was hidden.
  if (Mouse.HideCount == 1) {
    Mouse.DrawnX = Mouse.MouseX;
    Mouse.DrawnY = Mouse.MouseY;
    VdiCursorShow(Mouse.DrawnX, Mouse.DrawnY);
  }
  if (Mouse.HideCount != 0) --Mouse.HideCount;
}

void SetMousePos(int16_t x, int16_t y) {
  x = Clamp(x, Mouse.MouseXMin, Mouse.MouseXMax);
  y = Clamp(y, Mouse.MouseYMin, Mouse.MouseYMax);
  HideMouse();
  Mouse.MouseX = x;
  Mouse.MouseY = y;
  Mouse.DrawnX = x;
  Mouse.DrawnY = y;
  ShowMouse();
}

void SetMouseLimits(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  LockMouse();
  Mouse.MouseXMin = x1;
  Mouse.MouseYMin = y1;
  Mouse.MouseXMax = x2;
  Mouse.MouseYMax = y2;
  SetMousePos(x1, y1);
  UnlockMouse();
}

void ResetMouseQueue() {
  Mouse.QueueWrite = 0;
  Mouse.QueueRead = 0;
}

bool TakeMouseEvent(Event& e) {
  if (Mouse.QueueRead == Mouse.QueueWrite) return false;
  const MouseRecord& rec = Mouse.MouseQueue[Mouse.QueueRead];
  e.Class = MouseEvent;
  e.Code = static_cast<uint8_t>(rec.Mask & 0xFF);
  e.X = rec.X;
  e.Y = rec.Y;
  Mouse.QueueRead = NextIndex(Mouse.QueueRead);
  return true;
}

void MouseCallback(plat::Regs& r) {
  // Movement made while locked is not lost: LastMickey stays, so the next call applies it all.
  if (Mouse.MouseLock != 0) return;

  const uint8_t buttons = static_cast<uint8_t>(r.bx & (kLeft | kRight | kMiddle));
  // SI and DI hold the counters' 16 bits, read as signed (a deliberate wrap).
  const int16_t sx = static_cast<int16_t>(r.si);
  const int16_t sy = static_cast<int16_t>(r.di);
  // The driver's counters wrap at 16 bits; the difference read as signed survives the wrap.
  const int16_t dx = static_cast<int16_t>(static_cast<uint16_t>(sx - Mouse.LastMickeyX));
  const int16_t dy = static_cast<int16_t>(static_cast<uint16_t>(sy - Mouse.LastMickeyY));
  if (dx != 0) Mouse.LastMickeyX = sx;
  if (dy != 0) Mouse.LastMickeyY = sy;

  const int16_t nx = MoveClamped(Mouse.MouseX, dx, Mouse.MouseXMin, Mouse.MouseXMax);
  const int16_t ny = MoveClamped(Mouse.MouseY, dy, Mouse.MouseYMin, Mouse.MouseYMax);
  const bool moved = nx != Mouse.MouseX || ny != Mouse.MouseY;
  if (moved && Mouse.HideCount == 0) {
    VdiCursorHide(Mouse.DrawnX, Mouse.DrawnY);
    VdiCursorShow(nx, ny);
    Mouse.DrawnX = nx;
    Mouse.DrawnY = ny;
  }

  const uint16_t mask =
      static_cast<uint16_t>((moved ? MouseMoved : 0) | ButtonChanges(buttons, Mouse.PrevButtons));
  Mouse.MouseX = nx;
  Mouse.MouseY = ny;

  if (mask == 0) return;
  const uint8_t next = NextIndex(Mouse.QueueWrite);
  // A full queue loses the record but keeps PrevButtons, so the button change is queued later.
  if (next == Mouse.QueueRead) return;
  Mouse.PrevButtons = buttons;
  Mouse.MouseQueue[Mouse.QueueWrite] = MouseRecord{mask, nx, ny};
  Mouse.QueueWrite = next;
}

plat::FarToken HideMouseToken() { return plat::RegisterFar(HideMouseFar); }
plat::FarToken ShowMouseToken() { return plat::RegisterFar(ShowMouseFar); }

}  // namespace ombrix
