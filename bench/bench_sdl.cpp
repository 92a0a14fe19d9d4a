// The SDL driver's frames in a real X window (window_frames.h).
#include "window_frames.h"

int main(int argc, char** argv) { return WindowFramesMain(argc, argv, "SDL", "bench_sdl"); }
