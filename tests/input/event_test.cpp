// The event source: priority order, posted events, key translation, the
// keyboard pointer emulation and FlushEvents.
#include <string>

#include "input_fixture.h"
#include "platform/machine/clock.h"
#include "platform/machine/hostinput.h"

namespace inputtest {
namespace {

// Spies on interrupt 16h: the services asked for, in order, then chains on.
plat::FarToken gPrevKeyboard;
std::string gServices;
// AH is written down before chaining because the keyboard services return their results in the
// same registers: a read hands back the scan code in AH. Each request becomes two hex digits and a
// space, so AH 0x10 adds "10 ".
void KeyboardSpy(plat::Regs& r) {
  static const char kHex[] = "0123456789ABCDEF";
  gServices += kHex[r.ah() >> 4];
  gServices += kHex[r.ah() & 15];
  gServices += ' ';
  plat::CallFar(gPrevKeyboard, r);
}
// The old vector must be saved before the spy replaces it, since the spy chains through it.
// Installing twice would store the spy as its own predecessor, and the next keyboard request would
// call itself without end.
void InstallKeyboardSpy() {
  gServices.clear();
  gPrevKeyboard = plat::GetIntVec(plat::kIntKeyboard);
  plat::SetIntVec(plat::kIntKeyboard, plat::RegisterFar(KeyboardSpy));
}

Event Command(uint16_t code) {
  Event e{};
  e.Class = CommandEvent;
  e.Command = code;
  return e;
}

TEST_F(InputTest, NothingPendingGivesNoEventStampedWithTickCount) {
  Deliver(5);
  Event e{};
  e.X = 1234;
  GetEvent(e);
  EXPECT_EQ(e.Class, NoEvent);
  // 65531 is 65536 - 5: the stamp falls by one per delivered tick and wraps in 16 bits.
  EXPECT_EQ(e.Time, 65531);
  EXPECT_EQ(e.X, 1234);  // fields of no delivered variant keep what they held
}

// The four sources are filled in exactly the reverse of the order expected back, so delivery by
// arrival would fail at the first check. The order is posted events, then mouse, then timers, then
// the keyboard.
TEST_F(InputTest, SourcesComeInPriorityOrder) {
  plat::PostKeystroke('k', 37);
  ASSERT_GE(CreateTimer(9, OneShot, 0), 0);
  plat::PostMouseMotion(3, 4);
  PutEvent(Command(101));
  // The timer was created with a delay of 0 but is only pending once a tick has run.
  Deliver(1);

  Event e = NextEvent();
  EXPECT_EQ(e.Class, CommandEvent);
  EXPECT_EQ(e.Command, 101);
  e = NextEvent();
  EXPECT_EQ(e.Class, MouseEvent);
  EXPECT_EQ(e.Code, MouseMoved);
  // The motion of 3 and 4 is added to the starting position 320, 240.
  EXPECT_EQ(e.X, 323);
  EXPECT_EQ(e.Y, 244);
  e = NextEvent();
  EXPECT_EQ(e.Class, TimerEvent);
  EXPECT_EQ(e.TimerId, 9);
  e = NextEvent();
  EXPECT_EQ(e.Class, CharKey);
  EXPECT_EQ(e.Code, 'k');
  EXPECT_EQ(NextEvent().Class, NoEvent);
}

// A full queue refuses the newest event and does not overwrite the oldest: commands 1 to 15 come
// back in order and 16 is lost. Overwriting would make the first command read 2.
TEST_F(InputTest, UserQueueHoldsFifteenAndDropsTheSixteenth) {
  for (uint16_t i = 1; i <= 16; ++i) PutEvent(Command(i));
  for (uint16_t i = 1; i <= 15; ++i) {
    const Event e = NextEvent();
    ASSERT_EQ(e.Class, CommandEvent);
    EXPECT_EQ(e.Command, i);
  }
  EXPECT_EQ(NextEvent().Class, NoEvent);
  // The ring goes on working across its wrap.
  PutEvent(Command(77));
  EXPECT_EQ(NextEvent().Command, 77);
}

TEST_F(InputTest, PostedEventIsStampedAgainWhenDelivered) {
  Event posted = Command(5);
  posted.Time = 1234;
  PutEvent(posted);
  Deliver(3);
  const Event e = NextEvent();
  EXPECT_EQ(e.Class, CommandEvent);
  // The 1234 set by the poster is replaced at delivery: three ticks give 65536 - 3 = 65533.
  EXPECT_EQ(e.Time, 65533);
}

// ch and sc are the character and scan code of one keystroke, cls and code the event expected from
// it. With cls NoEvent, code is not compared.
struct KeyCase {
  uint8_t ch, sc;
  uint8_t cls, code;
  const char* what;
};

// Characters 1 to 26 become CtrlKey with the letter at ch + 96, so Enter (13) is the same event as
// Ctrl+M, while Esc (27) lies just past that range and stays a character. With character 0 the
// scan code decides: letter positions give AltKey in the German layout (44 is Y, 21 is Z), listed
// function and cursor keys give FuncKey with the scan code as Code, and other codes give nothing.
TEST_F(InputTest, KeystrokesTranslate) {
  const KeyCase cases[] = {
      {1, 30, CtrlKey, 'a', "Ctrl+A"},
      {13, 28, CtrlKey, 'm', "Enter"},
      {10, 28, CtrlKey, 'j', "Ctrl+Enter"},
      {8, 14, CtrlKey, 'h', "Backspace"},
      {9, 15, CtrlKey, 'i', "Tab"},
      {26, 21, CtrlKey, 'z', "Ctrl+Z"},
      {27, 1, CharKey, 27, "Esc"},
      {32, 57, CharKey, 32, "Space"},
      {'a', 30, CharKey, 'a', "a"},
      {0x84, 40, CharKey, 0x84, "ae umlaut"},
      {0, 44, AltKey, 'Y', "Alt+Y"},
      {0, 21, AltKey, 'Z', "Alt+Z"},
      {0, 16, AltKey, 'Q', "Alt+Q"},
      {0, 25, AltKey, 'P', "Alt+P"},
      {0, 30, AltKey, 'A', "Alt+A"},
      {0, 38, AltKey, 'L', "Alt+L"},
      {0, 50, AltKey, 'M', "Alt+M"},
      {0, 26, NoEvent, 0, "Alt+ue, past the top row"},
      {0, 39, NoEvent, 0, "past the middle row"},
      {0, 51, NoEvent, 0, "past the bottom row"},
      {224, 200, NoEvent, 0, "224 with an unknown scan code"},
      {224, 83, NoEvent, 0, "Del"},
      {224, 82, NoEvent, 0, "Ins"},
      {0, 83, NoEvent, 0, "keypad Del"},
      {0, 15, NoEvent, 0, "Shift+Tab"},
      {0, 84, NoEvent, 0, "Shift+F1"},
      {0, 94, NoEvent, 0, "Ctrl+F1"},
      {0, 104, NoEvent, 0, "Alt+F1"},
      {0, 59, FuncKey, 59, "F1"},
      {0, 68, FuncKey, 68, "F10"},
      {0, 133, FuncKey, 133, "F11"},
      {0, 134, FuncKey, 134, "F12"},
      {224, 71, FuncKey, 71, "Home"},
      {224, 72, FuncKey, 72, "Up"},
      {224, 73, FuncKey, 73, "PgUp"},
      {224, 75, FuncKey, 75, "Left"},
      {224, 77, FuncKey, 77, "Right"},
      {224, 79, FuncKey, 79, "End"},
      {0, 80, FuncKey, 80, "Down"},
      {0, 81, FuncKey, 81, "PgDn"},
      {0, 118, FuncKey, 118, "Ctrl+PgDn"},
      {0, 132, FuncKey, 132, "Ctrl+PgUp"},
      {0, 116, NoEvent, 0, "Ctrl+Right"},
  };
  KeyboardExtended = true;  // the extended services hand keystrokes over unchanged
  for (const KeyCase& c : cases) {
    plat::PostKeystroke(c.ch, c.sc);
    Event e{};
    GetEvent(e);
    EXPECT_EQ(e.Class, c.cls) << c.what;
    if (c.cls != NoEvent) {
      EXPECT_EQ(e.Code, c.code) << c.what;
    }
    EXPECT_EQ(NextEvent().Class, NoEvent) << c.what << ": the keystroke is consumed";
  }
}

// Keys enter at the host side here, so their conversion to keystrokes is covered as well as the
// translation. The same table runs with the standard and the extended services, and both must give
// identical events.
TEST_F(InputTest, HostKeysTranslateWithBothServiceSets) {
  struct HostCase {
    plat::HostKey key;
    uint8_t mods;
    uint8_t cls, code;
    const char* what;
  };
  const HostCase cases[] = {
      {plat::CharHostKey('a'), plat::kModCtrl, CtrlKey, 'a', "Ctrl+A"},
      {plat::HostKey::Enter, 0, CtrlKey, 'm', "Enter"},
      {plat::HostKey::Esc, 0, CharKey, 27, "Esc"},
      {plat::HostKey::Space, 0, CharKey, 32, "Space"},
      {plat::CharHostKey('y'), plat::kModAlt, AltKey, 'Y', "Alt+Y"},
      {plat::CharHostKey('z'), plat::kModAlt, AltKey, 'Z', "Alt+Z"},
      {plat::HostKey::Del, 0, NoEvent, 0, "Del"},
      {plat::HostKey::Ins, 0, NoEvent, 0, "Ins"},
      {plat::HostKey::Tab, plat::kModShift, NoEvent, 0, "Shift+Tab"},
      {plat::HostKey::Right, 0, FuncKey, 77, "Right"},
      {plat::HostKey::F2, 0, FuncKey, KeyF2, "F2"},
      {plat::HostKey::F5, 0, FuncKey, KeyF5, "F5"},
      {plat::HostKey::F9, 0, FuncKey, KeyF9, "F9"},
  };
  for (bool extended : {false, true}) {
    KeyboardExtended = extended;
    for (const HostCase& c : cases) {
      // Stops the test if the key is not accepted, as the event read next would not belong to this
      // case.
      ASSERT_TRUE(plat::PostHostKey(c.key, c.mods)) << c.what;
      const Event e = NextEvent();
      EXPECT_EQ(e.Class, c.cls) << c.what << " extended " << extended;
      if (c.cls != NoEvent) {
        EXPECT_EQ(e.Code, c.code) << c.what << " extended " << extended;
      }
      EXPECT_EQ(NextEvent().Class, NoEvent) << c.what;
    }
  }
}

TEST_F(InputTest, KeyboardServicesFollowTheSetting) {
  InstallKeyboardSpy();
  NextEvent();
  // With an empty buffer only the test (01) and the shift flags (02) are asked for; a read (00)
  // would wait for a key.
  EXPECT_EQ(gServices, "01 02 ");
  gServices.clear();
  plat::PostKeystroke('x', 45);
  EXPECT_EQ(NextEvent().Class, CharKey);
  EXPECT_EQ(gServices, "01 00 02 ");

  KeyboardExtended = true;
  gServices.clear();
  plat::PostKeystroke('x', 45);
  EXPECT_EQ(NextEvent().Class, CharKey);
  // The setting switches test and read to 11 and 10, but the shift flags still come from service
  // 02.
  EXPECT_EQ(gServices, "11 10 02 ");

  // A posted event needs no keyboard test, but the shift flags are still read.
  gServices.clear();
  PutEvent(Command(1));
  NextEvent();
  EXPECT_EQ(gServices, "02 ");

  // FlushEvents reads with the standard services whatever the setting says.
  gServices.clear();
  plat::PostKeystroke('x', 45);
  plat::PostKeystroke('y', 44);
  FlushEvents();
  // One test and read for each of the two keys, then a last test that finds the buffer empty. The
  // shift flags are not asked for.
  EXPECT_EQ(gServices, "01 00 01 00 01 ");
}

TEST_F(NoMouseTest, ShiftWithCursorKeysMovesThePointer) {
  struct MoveCase {
    uint8_t sc;
    uint8_t shift;
    int16_t x, y;
  };
  // The cases build on each other from 320, 240, so their order matters. Left Shift alone moves 2
  // sideways (321 to 323 would be wrong after the first step: it goes on to 322 only if right
  // Shift moved 1).
  const MoveCase cases[] = {
      {KeyRight, 0x01, 321, 240},  // right Shift
      {KeyRight, 0x02, 322, 240},  // left Shift
      {KeyDown, 0x02, 322, 241},  {KeyLeft, 0x03, 321, 241}, {KeyUp, 0x01, 321, 240},
  };
  ASSERT_FALSE(Mouse.MousePresent);
  for (const MoveCase& c : cases) {
    plat::SetShiftFlags(c.shift);
    plat::PostKeystroke(0, c.sc);
    Rec.Clear();
    // Taken before the event is fetched, because fetching it moves the pointer; the cursor must be
    // hidden at the old position before it is shown at the new one.
    const int16_t oldX = Mouse.MouseX, oldY = Mouse.MouseY;
    const Event e = NextEvent();
    ASSERT_EQ(e.Class, MouseEvent) << int(c.sc);
    EXPECT_EQ(e.Code, MouseMoved);
    EXPECT_EQ(e.X, c.x);
    EXPECT_EQ(e.Y, c.y);
    EXPECT_EQ(CursorLog(), "hide " + std::to_string(oldX) + " " + std::to_string(oldY) + "\nshow " +
                               std::to_string(c.x) + " " + std::to_string(c.y) + "\n");
  }
  // Other function keys with Shift, and cursor keys without it, stay keys.
  plat::SetShiftFlags(0x01);
  plat::PostKeystroke(0, KeyHome);
  EXPECT_EQ(NextEvent().Class, FuncKey);
  plat::SetShiftFlags(0x04);  // Ctrl is not Shift
  plat::PostKeystroke(0, KeyRight);
  EXPECT_EQ(NextEvent().Class, FuncKey);
}

TEST_F(NoMouseTest, ShiftRightAtTheLimitOrLockedStillGivesAMovement) {
  // 639 is the right limit, so the step is cut off there, yet the key still arrives as a movement
  // and not as a FuncKey.
  SetMousePos(639, 100);
  plat::SetShiftFlags(0x02);
  plat::PostKeystroke(0, KeyRight);
  Event e = NextEvent();
  EXPECT_EQ(e.Class, MouseEvent);
  EXPECT_EQ(e.Code, MouseMoved);
  EXPECT_EQ(e.X, 639);
  EXPECT_EQ(e.Y, 100);

  LockMouse();
  Rec.Clear();
  plat::PostKeystroke(0, KeyLeft);
  e = NextEvent();
  EXPECT_EQ(e.Class, MouseEvent);
  EXPECT_EQ(e.X, 639);  // locked: the pointer stays
  // While locked, the cursor is neither hidden nor redrawn.
  EXPECT_EQ(CursorLog(), "");
  UnlockMouse();
}

// The pointer emulation applies only without a mouse driver. With one present, the same Shift and
// cursor key is delivered as a plain function key and the pointer stays at 320.
TEST_F(InputTest, ShiftRightWithAMouseDriverStaysAKey) {
  ASSERT_TRUE(Mouse.MousePresent);
  plat::SetShiftFlags(0x02);
  plat::PostKeystroke(0, KeyRight);
  const Event e = NextEvent();
  EXPECT_EQ(e.Class, FuncKey);
  EXPECT_EQ(e.Code, KeyRight);
  EXPECT_EQ(Mouse.MouseX, 320);
}

// The timer has already expired when the flush runs, and it alone survives: both keystrokes, the
// motion and the posted command are discarded, as the NoEvent after the timer shows.
TEST_F(InputTest, FlushEventsKeepsAnExpiredTimer) {
  ASSERT_EQ(CreateTimer(4, OneShot, 0), 0);
  plat::PostKeystroke('a', 30);
  plat::PostKeystroke('b', 48);
  plat::PostMouseMotion(5, 0);
  PutEvent(Command(3));
  Deliver(1);
  FlushEvents();
  Event e = NextEvent();
  EXPECT_EQ(e.Class, TimerEvent);
  EXPECT_EQ(e.TimerId, 4);
  EXPECT_EQ(NextEvent().Class, NoEvent);
  EXPECT_EQ(Mouse.MouseLock, 0);  // the lock taken for the reset is given back
}

}  // namespace
}  // namespace inputtest
