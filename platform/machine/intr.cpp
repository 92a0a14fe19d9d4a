// Interrupt vectors, the far-call table, the simulated real-mode memory areas
// and the bring-up of all devices.
//
// Tokens handed out by RegisterFar live in one segment (kFarSeg) and index the
// table directly by offset, so CallFar is a bounds check and a load. The
// fixed routines of the "BIOS" and the drivers sit at addresses of their own
// (a driver's segment must hold its device header), found in a short list.
// Vectors and the far-call table belong to the main thread (interrupt
// routines only run there). The far-call table survives PlatformResetForTests: the toolkit keeps
// tokens across it and a token must stay the same routine.
#include "platform/machine/intr.h"

#include <unistd.h>

#include <cstdio>

#include "platform/machine/devices.h"
#include "platform/runtime/env.h"
#include "platform/runtime/exitchain.h"

namespace plat {

namespace {

constexpr uint16_t kFarSeg = 0xF800;  // segment of the tokens RegisterFar hands out
constexpr int kFarSlots = 1024;
constexpr int kFixedSlots = 16;
constexpr int kAreas = 8;

struct FixedFar {
  FarToken token;
  FarProc proc;
};

struct Area {
  uint32_t linear;  // seg * 16
  uint32_t size;
  uint8_t* host;
  uint16_t seg;
};

struct IntrState {
  FarProc far[kFarSlots]{};  // index i is token kFarSeg:(i + 1) * 4
  int farCount = 0;
  FixedFar fixed[kFixedSlots]{};
  int fixedCount = 0;
  FarToken vectors[256]{};
  Area areas[kAreas]{};
  bool inited = false;
};
IntrState Interrupts;

dev::Settings gSettings;

void ReadSettings() {
  ReportUnknownSettings({"OMBRIX_HEAP", "OMBRIX_EMS", "OMBRIX_MOUSE", "OMBRIX_CLOCK",
                         "OMBRIX_SCALE", "OMBRIX_SCRIPT", "OMBRIX_SCRIPT_TIMEOUT", "OMBRIX_RECORD",
                         "OMBRIX_RECORD_MAXWAIT", "OMBRIX_ACCESS"});
  dev::Settings s;
  s.virtualClock = SettingWord("OMBRIX_CLOCK", {"real", "virtual"}, 0) == 1;
  s.mousePresent = SettingWord("OMBRIX_MOUSE", {"0", "1"}, 1) == 1;
  // 2048 pages (32 MB) is the most an expanded-memory manager can address.
  s.emsPages = static_cast<uint16_t>(SettingInt("OMBRIX_EMS", 0, 2048, 128, "16 KB EMS pages"));
  s.script = GetEnv("OMBRIX_SCRIPT");
  s.scriptTimeoutS = static_cast<uint32_t>(
      SettingInt("OMBRIX_SCRIPT_TIMEOUT", 1, dev::kMaxScriptTimeoutS, 10, "seconds of real time"));
  s.record = GetEnv("OMBRIX_RECORD");
  s.recordMaxWaitMs =
      static_cast<uint32_t>(SettingInt("OMBRIX_RECORD_MAXWAIT", 0, 3600000, 0,
                                       "milliseconds a recorded wait lasts at most, 0: no cap"));
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) s.startDir = cwd;
  gSettings = std::move(s);
}

void ResetDevices() {
  dev::RecordStop();  // first: what it still holds back needs the devices as they are
  for (FarToken& v : Interrupts.vectors) v = 0;
  dev::ClockReset();
  dev::KeyboardReset();
  dev::MouseReset();
  dev::EmsReset();
  dev::ScriptReset();
  dev::RecordReset();
}

void EnsureInit() {
  if (!Interrupts.inited) PlatformInit();
}

}  // namespace

namespace dev {

const Settings& CurrentSettings() { return gSettings; }

void RegisterFarAt(FarToken token, FarProc proc) {
  for (int i = 0; i < Interrupts.fixedCount; ++i)
    if (Interrupts.fixed[i].token == token) {
      Interrupts.fixed[i].proc = proc;
      return;
    }
  if (Interrupts.fixedCount == kFixedSlots) RunError(kRunErrRangeCheck);
  Interrupts.fixed[Interrupts.fixedCount++] = FixedFar{token, proc};
}

}  // namespace dev

FarToken RegisterFar(FarProc proc) {
  if (proc == nullptr) return 0;
  for (int i = 0; i < Interrupts.farCount; ++i)
    if (Interrupts.far[i] == proc) return MakeToken(kFarSeg, static_cast<uint16_t>((i + 1) * 4));
  if (Interrupts.farCount == kFarSlots) RunError(kRunErrRangeCheck);
  Interrupts.far[Interrupts.farCount] = proc;
  ++Interrupts.farCount;
  return MakeToken(kFarSeg, static_cast<uint16_t>(Interrupts.farCount * 4));
}

FarProc FarProcOf(FarToken token) {
  if (token == 0) return nullptr;
  if (TokenSeg(token) == kFarSeg) {
    const uint16_t ofs = TokenOfs(token);
    if (ofs % 4 != 0) return nullptr;
    const int i = ofs / 4 - 1;
    return i >= 0 && i < Interrupts.farCount ? Interrupts.far[i] : nullptr;
  }
  for (int i = 0; i < Interrupts.fixedCount; ++i)
    if (Interrupts.fixed[i].token == token) return Interrupts.fixed[i].proc;
  return nullptr;
}

void CallFar(FarToken token, Regs& r) {
  if (FarProc p = FarProcOf(token)) p(r);
}

void CallFar(FarToken token) {
  Regs r;
  CallFar(token, r);
}

FarToken GetIntVec(uint8_t vector) {
  EnsureInit();
  return Interrupts.vectors[vector];
}

void SetIntVec(uint8_t vector, FarToken token) {
  EnsureInit();
  Interrupts.vectors[vector] = token;
}

void Intr(uint8_t vector, Regs& r) {
  EnsureInit();
  CallFar(Interrupts.vectors[vector], r);
}

uint8_t* SegPtr(uint16_t seg, uint16_t ofs) {
  const uint32_t linear = static_cast<uint32_t>(seg) * 16 + ofs;
  for (const Area& a : Interrupts.areas)
    if (a.host != nullptr && linear >= a.linear && linear - a.linear < a.size)
      return a.host + (linear - a.linear);
  return nullptr;
}

void MapSegment(uint16_t seg, uint8_t* host, uint32_t size) {
  UnmapSegment(seg);
  for (Area& a : Interrupts.areas)
    if (a.host == nullptr) {
      a = Area{static_cast<uint32_t>(seg) * 16, size, host, seg};
      return;
    }
  RunError(kRunErrRangeCheck);  // more areas than the platform ever publishes
}

void UnmapSegment(uint16_t seg) {
  for (Area& a : Interrupts.areas)
    if (a.host != nullptr && a.seg == seg) a = Area{};
}

void PlatformInit() {
  if (Interrupts.inited) return;
  Interrupts.inited = true;  // first: the device resets below use the vector table
  ReadSettings();
  ResetDevices();
  InstallBreakHandlers();
  dev::ScriptLoadFromSettings();
}

void PlatformResetForTests() {
  Interrupts.inited = true;
  ReadSettings();
  ResetDevices();
  dev::ScriptLoadFromSettings();
}

}  // namespace plat
