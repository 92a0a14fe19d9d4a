// Interrupt vectors, far-call tokens and software interrupts.
//
// A vector holds a 32-bit far-call token (segment in the high word, offset in
// the low word). The far-call table maps tokens to host routines, so a routine
// can keep the previous vector and chain to it as a DOS program does. Intr()
// calls the routine behind a vector with a register block, like "int n".
// Interrupt routines only ever run on the main thread (see InterruptPoint in
// platform/machine/clock.h), so toolkit code is never interrupted in the middle.
#pragma once
#include <cstdint>

namespace plat {

struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
  bool zf = false;  // zero flag (keyboard test: set when no key is waiting)
  bool cf = false;  // carry flag
  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(ax & 0xFF); }
  void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
  uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t bl() const { return static_cast<uint8_t>(bx & 0xFF); }
};

using FarToken = uint32_t;  // segment:offset; 0 is nil
using FarProc = void (*)(Regs& r);

inline constexpr uint16_t TokenSeg(FarToken t) { return static_cast<uint16_t>(t >> 16); }
inline constexpr uint16_t TokenOfs(FarToken t) { return static_cast<uint16_t>(t & 0xFFFF); }
inline constexpr FarToken MakeToken(uint16_t seg, uint16_t ofs) {
  return (static_cast<FarToken>(seg) << 16) | ofs;
}

FarToken RegisterFar(FarProc proc);  // a stable token for proc (the same proc gives the same token)
FarProc FarProcOf(FarToken token);   // nullptr for an unknown token
void CallFar(FarToken token, Regs& r);  // unknown or nil token: does nothing
void CallFar(FarToken token);           // ... with an empty register block

FarToken GetIntVec(uint8_t vector);
void SetIntVec(uint8_t vector, FarToken token);
void Intr(uint8_t vector, Regs& r);  // call the routine behind the vector

// Host memory behind a real-mode segment:offset, for the few areas the
// platform simulates (a driver's device header, the EMS page frame).
// nullptr for any other address.
uint8_t* SegPtr(uint16_t seg, uint16_t ofs);
// Lets the platform's devices publish such areas.
void MapSegment(uint16_t seg, uint8_t* host, uint32_t size);
void UnmapSegment(uint16_t seg);

// Interrupts as the toolkit uses them.
inline constexpr uint8_t kIntTimerTick = 0x1C;
inline constexpr uint8_t kIntKeyboard = 0x16;
inline constexpr uint8_t kIntMouse = 0x33;
inline constexpr uint8_t kIntEms = 0x67;

// The idle wait: whoever installs a routine on interrupt 1Ch may say in how
// many ticks it next has work (1: the next tick; 0xFFFFFFFF: none). An idle
// program then sleeps until that tick or until input comes, and every tick
// that fell due meanwhile is delivered when it wakes. nullptr: every tick.
using TickWorkFn = uint32_t (*)();
void SetTickWork(TickWorkFn fn);

// Brings the devices up once (vectors 16h, 1Ch, 33h, 67h, settings, script);
// every other call is harmless. The toolkit's start-up calls it first.
void PlatformInit();
// Tests: drop all device state and read the settings again.
void PlatformResetForTests();

}  // namespace plat
