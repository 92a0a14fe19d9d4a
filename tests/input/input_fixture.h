// Shared fixture of the input tests: the real platform on the virtual clock,
// brought up as the driver loader does, with a recording video driver that
// logs every call (function number and arguments) without allocating.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "input/event.h"
#include "input/mouse.h"
#include "input/timer.h"
#include "platform/machine/intr.h"
#include "video/vdi.h"

using namespace ombrix;

namespace inputtest {

struct DriverCall {
  uint16_t fn;
  int argc;
  intptr_t args[8];
};

struct Recorder {
  static constexpr int kMax = 256;
  DriverCall calls[kMax];
  int count = 0;
  int32_t result = 0;  // what every call returns
  uint8_t text[257];   // the length-prefixed string of the last VdiText
  void Clear() { count = 0; }
};
extern Recorder Rec;

int ArgCount(uint16_t fn);  // arguments of a driver function, from the operation table
int32_t RecordingEntry(uint8_t* image, uint16_t fn, const intptr_t* args);
extern uint8_t RecorderImage[256];

// The cursor calls (init, done, hide, show) logged since the last Clear, as
// "hide 320 240" lines.
std::string CursorLog();

// Platform reset with the mouse setting, kernel start-up state, then the
// driver loader's steps: mouse reset and handler, limits 0..639 x 0..479,
// pointer at the centre, flush, pointer drawn, timers emptied, hook in.
void StartInput(bool mouse, bool extended = false);

Event NextEvent();                 // GetEvent into a zeroed record
void Deliver(uint32_t ticks = 0);  // ticks fall due and reach the program now

// Calls MouseCallback as the driver would, with buttons and raw counters.
void Callback(uint16_t buttons, int16_t rawX, int16_t rawY);

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { StartInput(true); }
};

class NoMouseTest : public ::testing::Test {
 protected:
  void SetUp() override { StartInput(false); }
};

}  // namespace inputtest
