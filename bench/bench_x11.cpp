// The X11 driver's frames in a real X window (window_frames.h).
#include "window_frames.h"

int main(int argc, char** argv) { return WindowFramesMain(argc, argv, "X11", "bench_x11"); }
