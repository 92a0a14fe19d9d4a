// The toolkit's own mouse pointer: position, limits, drawing bracket and the
// mouse queue, fed by MouseCallback from the mouse driver (interrupt 33h).
#pragma once
#include <cstdint>

#include "input/event.h"
#include "platform/machine/intr.h"
#include "platform/runtime/fixedtable.h"

namespace ombrix {

inline constexpr int kMouseQueueSlots = 16;  // ring of mouse records; 15 can wait

struct MouseRecord {
  uint16_t Mask;
  int16_t X;
  int16_t Y;
};

struct MouseData {
  bool MousePresent;
  bool MouseHandlerInstalled;
  uint16_t MouseLock;
  uint16_t HideCount;
  int16_t MouseX, MouseY;
  int16_t DrawnX, DrawnY;
  int16_t MouseXMin, MouseYMin, MouseXMax, MouseYMax;
  int16_t LastMickeyX, LastMickeyY;
  uint8_t PrevButtons;
  plat::FixedTable<MouseRecord, 0, kMouseQueueSlots - 1> MouseQueue;
  uint8_t QueueWrite, QueueRead;
  plat::FarToken PrevRoutine;  // the routine the driver had before ours
};
extern MouseData Mouse;

void MouseKernelInit();  // start-up state: locked, hidden, no mouse, no handler
// The driver's pointer was just drawn (VdiCursorInit) or taken down
// (VdiCursorDone): the hide count becomes 0 or 1 to match.
void PointerDrawn();
void PointerTakenDown();
void ResetMouse();
void InstallMouseHandler();
void RemoveMouseHandler();
void LockMouse();
void UnlockMouse();
void HideMouse();  // begin drawing (nests)
void ShowMouse();  // end drawing
void SetMousePos(int16_t x, int16_t y);
void SetMouseLimits(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void ResetMouseQueue();  // both indexes 0 (caller holds the lock)
bool TakeMouseEvent(Event& e);
void MouseCallback(plat::Regs& r);  // the user routine: BX buttons, SI/DI raw counts
plat::FarToken HideMouseToken();    // far-call tokens handed to the video driver
plat::FarToken ShowMouseToken();

}  // namespace ombrix
