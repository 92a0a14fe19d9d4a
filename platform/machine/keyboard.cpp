// The BIOS keyboard (interrupt 16h): a buffer of 15 keystrokes filled as an
// enhanced keyboard's BIOS fills it, the read and test services of both sets
// and the shift flags.
//
// Keystrokes are stored in enhanced form (224 before the scan code of the
// separate cursor block). The standard services 00h/01h show what an 84-key
// BIOS shows: 224 becomes 0, and keystrokes that such a keyboard cannot make
// (F11, F12, Ctrl+Up, Alt+Enter, ...) are skipped and dropped.
//
// Every service call is an interrupt point. Idle: a test that finds nothing
// when nothing was delivered since the previous test (no tick, no mouse
// change) is a quiet empty test. It first lets the script runner carry out a
// command; otherwise the second quiet empty test since a keystroke was last
// seen, and every one after it, waits for host input or the next tick (at
// most one tick) before it answers. A test right after a delivery answers at
// once, so the program takes a timer or mouse event without delay. A read
// (00h/10h) with nothing waiting repeats such tests until a key arrives.
#include <atomic>
#include <mutex>

#include "platform/machine/clock.h"
#include "platform/machine/devices.h"
#include "platform/machine/hostinput.h"
#include "platform/machine/hostring.h"
#include "platform/machine/intr.h"
#include "platform/runtime/exitchain.h"

namespace plat {

namespace {

constexpr int kSlots = 16;  // one slot stays free, so 15 keystrokes wait at most
constexpr uint8_t kEnhancedPrefix = 224;

struct KeyboardState {
  // Host threads post while the main thread reads; scan code in the high
  // byte, character in the low byte. An empty buffer is seen without the
  // lock: the common case of every event-loop turn.
  HostRing<uint16_t, kSlots> keys;
  std::atomic<uint8_t> shiftFlags{0};
  int emptyStreak = 0;  // quiet empty tests in a row (main thread only)
};
KeyboardState Keyboard;

// Extended keystrokes (character 0) that an 84-key keyboard's BIOS knows.
bool StandardKnows(uint8_t scan) {
  return scan == 3 || scan == 15 || (scan >= 16 && scan <= 25) || (scan >= 30 && scan <= 38) ||
         (scan >= 44 && scan <= 50) || (scan >= 59 && scan <= 68) || (scan >= 71 && scan <= 73) ||
         scan == 75 || scan == 77 || (scan >= 79 && scan <= 132);
}

// The keystroke as the chosen service set reports it; false if the standard
// services skip it.
bool ServiceView(uint16_t key, bool extended, uint16_t& out) {
  uint8_t ch = static_cast<uint8_t>(key & 0xFF);
  const uint8_t scan = static_cast<uint8_t>(key >> 8);
  if (!extended) {
    // A typed character 224 (scan 0) stays; the cursor block's prefix goes.
    if (ch == kEnhancedPrefix && scan != 0) ch = 0;
    if (ch == 0 && !StandardKnows(scan)) return false;
  }
  out = static_cast<uint16_t>((scan << 8) | ch);
  return true;
}

// Front keystroke in the service's view, dropping those the standard set skips.
bool Front(bool extended, bool remove, uint16_t& out) {
  if (Keyboard.keys.Empty()) return false;
  std::lock_guard<std::mutex> g(Keyboard.keys.lock);
  while (!Keyboard.keys.Empty()) {
    const bool shown = ServiceView(Keyboard.keys.Front(), extended, out);
    if (!shown || remove) Keyboard.keys.Pop();
    if (shown) return true;
  }
  return false;
}

// A test or read found nothing: run the script or wait, as the header says.
// False when a script command ran: its input must not be seen before the
// next test, so a loop that empties the buffer cannot swallow it.
bool OnEmpty() {
  // Something was just delivered (a tick, a mouse change): answer at once so
  // the program takes it before any wait.
  if (dev::TakeDelivered()) return true;
  dev::RecordIdle();
  if (dev::ScriptStep(Keyboard.emptyStreak >= 1)) return false;
  if (Keyboard.emptyStreak < 2) ++Keyboard.emptyStreak;
  if (Keyboard.emptyStreak >= 2) IdleWait();
  return true;
}

void Test(Regs& r, bool extended) {
  dev::ClearWake();
  uint16_t key;
  if (!Front(extended, false, key)) {
    // After an idle wait, input that arrived during it is answered at once.
    if (!OnEmpty() || !Front(extended, false, key)) {
      r.zf = true;
      return;
    }
  }
  Keyboard.emptyStreak = 0;
  r.ax = key;
  r.zf = false;
}

void Read(Regs& r, bool extended) {
  for (;;) {
    dev::ClearWake();
    uint16_t key;
    if (Front(extended, true, key)) {
      Keyboard.emptyStreak = 0;
      r.ax = key;
      return;
    }
    OnEmpty();
    InterruptPoint();
  }
}

}  // namespace

namespace dev {

void KeyboardReset() {
  Keyboard.keys.Reset();
  Keyboard.shiftFlags = 0;
  Keyboard.emptyStreak = 0;
  RegisterFarAt(MakeToken(0xF000, 0xE82E), KeyboardService);
  SetIntVec(kIntKeyboard, MakeToken(0xF000, 0xE82E));
}

int KeyboardFree() {
  std::lock_guard<std::mutex> g(Keyboard.keys.lock);
  return kSlots - 1 - Keyboard.keys.Used();
}

void KeyboardService(Regs& r) {
  InterruptPoint();
  switch (r.ah()) {
    case 0x00:
      Read(r, false);
      break;
    case 0x10:
      Read(r, true);
      break;
    case 0x01:
      Test(r, false);
      break;
    case 0x11:
      Test(r, true);
      break;
    case 0x02:
    case 0x12:  // 12h: the same low byte; the extended high byte is not modelled
      r.set_al(Keyboard.shiftFlags);
      if (r.ah() == 0x12) r.set_ah(0);
      break;
    default:
      break;
  }
}

}  // namespace dev

void dev::BufferKeystroke(uint8_t ch, uint8_t scan) {
  {
    std::lock_guard<std::mutex> g(Keyboard.keys.lock);
    // Full: dropped, as the BIOS drops it.
    if (!Keyboard.keys.Push(static_cast<uint16_t>((scan << 8) | ch))) return;
  }
  WakeIdle();
}

void PostKeystroke(uint8_t ch, uint8_t scan) {
  dev::RecordKey(ch, scan, 0);
  dev::BufferKeystroke(ch, scan);
}

void PostUserBreak() {
  dev::RecordBreak();
  RequestBreak();
  WakeIdle();
}

void SetShiftFlags(uint8_t flags) { Keyboard.shiftFlags = flags; }

}  // namespace plat
