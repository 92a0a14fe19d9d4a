// The event record and the single event source.
#pragma once
#include <cstdint>

namespace ombrix {

struct Dialog;

enum EventClass : uint8_t {
  MouseEvent = 0,
  MouseOutside = 2,
  CharKey = 3,
  AltKey = 4,
  CtrlKey = 5,
  FuncKey = 6,
  CommandEvent = 10,
  NotifyEvent = 11,
  TimerEvent = 12,
  CaptionEvent = 13,
  NoEvent = 15,
};

// Mouse change mask (Code of the mouse classes).
enum : uint8_t {
  MouseMoved = 1,
  LeftDown = 2,
  LeftUp = 4,
  RightDown = 8,
  RightUp = 16,
  MiddleDown = 32,
  MiddleUp = 64,
};

// Passed by value everywhere; the variant part's meaning depends on Class.
struct Event {
  uint16_t Time;  // TickCount when GetEvent returned it (counts down)
  uint8_t Class;  // EventClass
  union {
    struct {  // mouse and key classes
      uint8_t Code;
      int16_t X;
      int16_t Y;
    };
    struct {  // CommandEvent
      uint16_t Command;
    };
    struct {  // NotifyEvent
      int16_t ItemId;
      uint16_t NotifyCode;
      Dialog* DialogRef;
    };
    struct {  // TimerEvent
      uint16_t TimerId;
      uint16_t TimerSlot;
    };
  };
};

using EventHandler = void (*)(Event e);

inline constexpr int kUserQueueSlots = 16;  // ring of posted events; 15 can wait

// Scan codes delivered as FuncKey.
enum : uint8_t {
  KeyF1 = 59,
  KeyF2 = 60,
  KeyF3 = 61,
  KeyF4 = 62,
  KeyF5 = 63,
  KeyF6 = 64,
  KeyF7 = 65,
  KeyF8 = 66,
  KeyF9 = 67,
  KeyF10 = 68,
  KeyHome = 71,
  KeyUp = 72,
  KeyPgUp = 73,
  KeyLeft = 75,
  KeyRight = 77,
  KeyEnd = 79,
  KeyDown = 80,
  KeyPgDn = 81,
  KeyCtrlPgDn = 118,
  KeyCtrlPgUp = 132,
  KeyF11 = 133,
  KeyF12 = 134,
  KeyCtrlIns = 146,  // an addition: copies an edit line's text to the host's clipboard
};

inline constexpr char AltLetterTable[] = "QWERTZUIOPASDFGHJKLYXCVBNM";

extern bool KeyboardExtended;             // BIOS services 10h/11h instead of 00h/01h
void SetKeyboardExtended(bool extended);  // the keyboard setting: KernelInit, LoadVideoDriver

void GetEvent(Event& e);  // never waits; NoEvent when nothing is pending
// Called by GetEvent each time it answers NoEvent: the program has taken all
// input and reacted to it. One observer; nullptr (the start) removes it.
using IdleObserver = void (*)();
void SetIdleObserver(IdleObserver observer);
void PutEvent(Event e);  // into UserQueue; dropped when 15 wait
void FlushEvents();      // keystrokes, mouse queue and UserQueue; timers stay
void ResetUserQueue();   // start-up state (both indexes 0)

}  // namespace ombrix
