// The block of memory the web driver shares with the page's script (the
// program runs in a worker; the page and the worker see one memory). The
// page posts input into the ring and takes finished frames; the driver takes
// the input at interrupt points and writes a frame when the page has taken
// the one before. Every field is a 32-bit word, read and written with
// atomic operations on both sides (Atomics on the page). The page finds the
// block through the program's exported function ombrix_web_shared(); the
// driver hands it over with ombrix_web_attach() (both in platform/web/webhost.cpp).
#pragma once
#include <cstdint>

namespace webvdi {

inline constexpr int32_t kMagic = 0x574D424F;  // "OBMW": the block is set up
inline constexpr int kRingSlots = 512;         // events; a full ring drops what comes
inline constexpr int kEventWords = 4;
inline constexpr int kClipMax =
    1024;  // bytes of copied text (an edit line's 255 characters in UTF-8)

// Input events: the first word of a ring slot, then up to three arguments.
enum EventKind : int32_t {
  kEvKey = 1,      // key, character (Unicode), flags: a key went down
  kEvFlags = 2,    // flags: the modifier state changed (a key went up, focus)
  kEvPointer = 3,  // x, y: the pointer is over this screen pixel
  kEvButtons = 4,  // buttons: bit 1 left, 2 right, 4 middle
  kEvWheel = 5,    // notches: positive away from the user
  kEvBlur = 6,     // the page lost the focus: nothing stays held down
  kEvPaste = 7,    // up to three characters (Unicode, 0 for none) of pasted text, typed when idle
};

// Keys of a key event that are no character: the host-key numbers of the
// named keys (0x100 up, abi/hostkeys.h), and this one.
inline constexpr int32_t kKeyBreak = 0x1FF;  // Pause / Cancel: with Ctrl a user break

// Flag word of key and flags events: the BIOS shift flags (bit 0 right Shift,
// 1 left Shift, 2 Ctrl, 3 Alt, 5 NumLock, 6 CapsLock) and bit 8 for AltGr.
inline constexpr int32_t kFlagAltGr = 0x100;

struct Shared {
  int32_t magic;
  int32_t width, height;  // the screen in pixels
  int32_t frame;          // address of the frame: width * height RGBA pixels
  int32_t frameSeq;       // driver: frames written
  int32_t takenSeq;       // page: the frame it last took (equal to frameSeq: free to write)
  int32_t wake;           // page: counts up with every post and take; the driver waits on it
  int32_t head;           // page: events written (the slot is head % kRingSlots)
  int32_t tail;           // driver: events taken
  int32_t settled;        // driver: how long the program has been idle with nothing new (capped)
  int32_t ring[kRingSlots][kEventWords];
  int32_t clipSeq;      // driver: texts copied for the page to put onto the clipboard
  int32_t clipLen;      // bytes of the last one
  int32_t editTaps;     // driver: presses an edit line took (the page brings up a phone's keyboard)
  char clip[kClipMax];  // UTF-8, no zero byte at the end
};

inline constexpr int32_t kSettledCap = 1 << 20;
inline constexpr int32_t kSettledIdleWait = 1000;  // what one idle wait adds

}  // namespace webvdi

extern "C" {
// In the program (platform/web/webhost.cpp): the driver hands its block over,
// and the page asks for it.
void ombrix_web_attach(webvdi::Shared* shared);
webvdi::Shared* ombrix_web_shared();
}
