// Snapshots of a driver's screen as PNG files (libpng), for the "snap"
// command of scripted runs and for tests. The engine's pixels already hold
// the drawn pointer, so the picture shows it where it is.
#pragma once
#include <cstdint>

#include "drivers/framebuffer.h"

namespace snap {

// Writes the screen as an 8-bit palette PNG; 0 on success, -1 on failure
// (nothing is left behind then).
int32_t WritePng(const fb::Engine& e, const char* hostPath);

}  // namespace snap
