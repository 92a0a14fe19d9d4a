// Internal glue between the simulated devices (not for the toolkit): the
// reset hooks that PlatformInit runs, and what the keyboard, the clock, the
// mouse driver and the script runner tell each other about idleness.
#pragma once
#include <cstdint>
#include <string>

#include "platform/machine/intr.h"

namespace plat::dev {

// A scripted run longer than an hour is taken for a mistake.
inline constexpr int64_t kMaxScriptTimeoutS = 3600;

// Settings read once by PlatformInit and again by PlatformResetForTests.
struct Settings {
  bool virtualClock = false;
  bool mousePresent = true;
  uint16_t emsPages = 128;
  std::string script;            // OMBRIX_SCRIPT, empty for none
  uint32_t scriptTimeoutS = 10;  // OMBRIX_SCRIPT_TIMEOUT, 1 to kMaxScriptTimeoutS
  std::string startDir;          // the directory the program was started in
  std::string record;            // OMBRIX_RECORD, empty for none
  uint32_t recordMaxWaitMs = 0;  // OMBRIX_RECORD_MAXWAIT, 0: waits as long as they were
};
const Settings& CurrentSettings();

// Far-call tokens of fixed routines (the "BIOS" and the drivers): the vector
// table starts out with these.
void RegisterFarAt(FarToken token, FarProc proc);

// Device resets, each back to its start state under the current settings.
void KeyboardReset();
void ClockReset();
void MouseReset();
void EmsReset();
void ScriptReset();  // forgets the script; PlatformInit loads OMBRIX_SCRIPT afterwards
void RecordStop();   // ends a recording, writing what it held back
void RecordReset();  // opens OMBRIX_RECORD's file when that is set

// The BIOS routines installed on the vectors.
void KeyboardService(Regs& r);  // int 16h
void MouseService(Regs& r);     // int 33h
void EmsService(Regs& r);       // int 67h

// Tests: keep the EMS pages in plain memory that the frame cannot map (the
// fallback: one page shown in two frame pages is two copies), from the next
// EmsReset on.
void EmsForceNoSharingForTests(bool on);
bool EmsSharesPages();  // the pool is a memory file that frame pages can map

// A driver's poll hook is set (a window is open): no headless time-out.
bool HasPollHook();

// Keyboard buffer state as the script runner needs it.
int KeyboardFree();  // keystrokes that still fit into the BIOS buffer

// Mouse driver: delivers the host changes that arrived to the user routine.
// Returns the number of ring entries taken (0: nothing arrived).
int MouseDeliver();
bool MouseIdle();                            // nothing waits to be delivered
void MousePosition(int16_t& x, int16_t& y);  // the driver's own pointer model

// Set by an interrupt point that handed anything to the program (a tick, a
// mouse change); the keyboard test reads and clears it to tell a quiet test.
bool TakeDelivered();
// Forgets an earlier WakeIdle, before a test looks at the buffer, so that
// only input arriving after the look cuts the following idle wait short.
void ClearWake();

// Script runner, called from a keyboard test that found nothing pending and
// nothing was delivered since the previous test; again says the test before
// found nothing either. True when a command was carried out (its input shows
// from the next test on). The first command waits for such a second empty
// test: emptying the buffer while the program starts (the driver loader's
// flush) ends with one empty test long before the program is idle.
bool ScriptStep(bool again);
// The end of a real-clock wait (NowNs time), 0 for none: an idle wait ends
// there, so the next command comes on time.
uint64_t ScriptWakeNs();
// At every interrupt point: the headless time-out.
void ScriptCheckTimeout();
// The poll hook changed: a window stops the time-out, its end starts it again.
void ScriptPublishDeadline();
// The break watch, on its own thread: fires the time-out when it is due at
// nowNs (monotonic); returns when it falls due, 0 when there is none to watch.
uint64_t ScriptWatch(uint64_t nowNs);
// Loads the script file named by the setting; a line that cannot be read
// ends the process with 2 and a message naming file and line.
void ScriptLoadFromSettings();

// The real clock's monotonic time in nanoseconds (injectable for tests).
uint64_t NowNs();

// Keyboard: a keystroke into the BIOS buffer as it is (no recording).
void BufferKeystroke(uint8_t ch, uint8_t scan);
// Host keys: the scan code that PostTypedChar gives a typed character.
uint8_t TypedCharScan(uint8_t cp437);
// Mouse driver: where the pointer stands once the motions posted so far are
// delivered (main thread).
void PointerTarget(int16_t& x, int16_t& y);

// The session recorder (OMBRIX_RECORD, record.cpp): each input as it reaches
// the platform. Any thread; nothing happens while no recording runs.
void RecordKey(uint8_t ch, uint8_t scan, uint8_t mods);  // a keystroke, the modifiers held
void RecordChar(uint8_t cp437);                          // a typed character
void RecordMotion();                                     // the pointer moved
void RecordButtons(uint8_t buttons);                     // the button state changed
void RecordBreak();                                      // a user break
void RecordSnap(const std::string& name);                // a script's snap, named as written
void RecordTimeOfDay();  // a script's timeofday: the time of day it set
// The snapshot key (Ctrl+Alt+S): true when a recording takes it (the program
// never sees it); the picture is taken when the program is next idle.
bool RecordSnapKey();
// At a quiet empty keyboard test: takes a requested snapshot once all
// earlier input is taken (main thread).
void RecordIdle();

}  // namespace plat::dev
