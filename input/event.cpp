// The single event source. GetEvent never waits: it takes, in this order, a
// posted event, a mouse record, an expired timer or a keystroke, lets Shift
// with the cursor keys move the pointer when there is no mouse driver, and
// stamps the record with TickCount. It allocates nothing; every queue is a
// fixed ring.
#include "input/event.h"

#include "input/mouse.h"
#include "input/timer.h"
#include "platform/machine/intr.h"
#include "platform/runtime/fixedtable.h"

namespace ombrix {

bool KeyboardExtended = false;

void SetKeyboardExtended(bool extended) { KeyboardExtended = extended; }

namespace {

// BIOS keyboard services (interrupt 16h).
constexpr uint8_t kKbdRead = 0x00, kKbdTest = 0x01, kKbdShiftFlags = 0x02;
constexpr uint8_t kKbdReadExt = 0x10, kKbdTestExt = 0x11;
constexpr uint8_t kShiftRight = 0x01, kShiftLeft = 0x02;

// Posted events; only the main program touches it. Full at 15 so that the
// indexes alone tell full from empty.
struct UserQueueRec {
  plat::FixedTable<Event, 0, kUserQueueSlots - 1> Slots;
  uint8_t Write, Read;
};
UserQueueRec UserQueue;

inline uint8_t NextIndex(uint8_t i) { return static_cast<uint8_t>((i + 1) % kUserQueueSlots); }

inline plat::Regs KeyboardCall(uint8_t service) {
  plat::Regs r;
  r.set_ah(service);
  plat::Intr(plat::kIntKeyboard, r);
  return r;
}

bool IsFuncKeyCode(uint8_t sc) {
  static constexpr uint8_t kKeys[] = {KeyHome, KeyUp,   KeyPgUp,   KeyLeft,     KeyRight,
                                      KeyEnd,  KeyDown, KeyPgDn,   KeyCtrlPgDn, KeyCtrlPgUp,
                                      KeyF11,  KeyF12,  KeyCtrlIns};
  if (sc >= KeyF1 && sc <= KeyF10) return true;
  for (uint8_t k : kKeys)
    if (k == sc) return true;
  return false;
}

// The letter of an Alt+letter scan code on the German layout, or 0.
char AltLetter(uint8_t sc) {
  if (sc >= 16 && sc <= 25) return AltLetterTable[sc - 16];
  if (sc >= 30 && sc <= 38) return AltLetterTable[sc - 30 + 10];
  if (sc >= 44 && sc <= 50) return AltLetterTable[sc - 44 + 19];
  return 0;
}

void TranslateKeystroke(uint8_t ch, uint8_t sc, Event& e) {
  if (ch != 0 && ch != 224) {
    if (ch >= 1 && ch <= 26) {
      e.Class = CtrlKey;
      e.Code = static_cast<uint8_t>(ch + 96);
    } else {
      e.Class = CharKey;
      e.Code = ch;
    }
    return;
  }
  if (const char letter = AltLetter(sc)) {
    e.Class = AltKey;
    e.Code = static_cast<uint8_t>(letter);
  } else if (IsFuncKeyCode(sc)) {
    e.Class = FuncKey;
    e.Code = sc;
  }
  // Any other extended key is consumed and stays NoEvent.
}

// Without a mouse driver, Shift with a cursor key moves the pointer one pixel.
void EmulatePointer(Event& e) {
  const uint8_t flags = KeyboardCall(kKbdShiftFlags).al();
  if (e.Class != FuncKey) return;
  if (e.Code != KeyUp && e.Code != KeyLeft && e.Code != KeyRight && e.Code != KeyDown) return;
  if ((flags & (kShiftRight | kShiftLeft)) == 0 || Mouse.MousePresent) return;
  if (Mouse.MouseLock == 0) {
    int16_t x = Mouse.MouseX, y = Mouse.MouseY;
    if (e.Code == KeyUp) --y;
    if (e.Code == KeyDown) ++y;
    if (e.Code == KeyLeft) --x;
    if (e.Code == KeyRight) ++x;
    SetMousePos(x, y);
  }
  // A movement event also when the pointer stood at a limit or is locked.
  e.Class = MouseEvent;
  e.Code = MouseMoved;
  e.X = Mouse.MouseX;
  e.Y = Mouse.MouseY;
}

}  // namespace

namespace {
IdleObserver Observer = nullptr;
}

void SetIdleObserver(IdleObserver observer) { Observer = observer; }

void GetEvent(Event& e) {
  e.Class = NoEvent;
  if (UserQueue.Read != UserQueue.Write) {
    e = UserQueue.Slots[UserQueue.Read];
    UserQueue.Read = NextIndex(UserQueue.Read);
  } else if (TakeMouseEvent(e) || TakeTimerEvent(e)) {
    // filled by the mouse queue or the timer table
  } else if (!KeyboardCall(KeyboardExtended ? kKbdTestExt : kKbdTest).zf) {
    const plat::Regs key = KeyboardCall(KeyboardExtended ? kKbdReadExt : kKbdRead);
    TranslateKeystroke(key.al(), key.ah(), e);
  }
  EmulatePointer(e);
  e.Time = TickCount();
  if (e.Class == NoEvent && Observer != nullptr) Observer();
}

void PutEvent(Event e) {
  const uint8_t next = NextIndex(UserQueue.Write);
  if (next == UserQueue.Read) return;  // full: dropped without notice
  UserQueue.Slots[UserQueue.Write] = e;
  UserQueue.Write = next;
}

void FlushEvents() {
  // The standard services whatever KeyboardExtended says.
  while (!KeyboardCall(kKbdTest).zf) KeyboardCall(kKbdRead);
  // Under the lock, so the mouse callback never sees half-reset indexes.
  LockMouse();
  ResetMouseQueue();
  UnlockMouse();
  ResetUserQueue();
}

void ResetUserQueue() {
  UserQueue.Write = 0;
  UserQueue.Read = 0;
}

}  // namespace ombrix
