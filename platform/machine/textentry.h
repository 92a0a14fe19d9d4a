// Whether the user just tapped a text field: the edit line counts each press
// of the left button it takes, and a driver with an on-screen keyboard (the
// web page on a phone) brings the keyboard up when the count moves on.
#pragma once
#include <cstdint>

namespace plat {

void NoteTextEntryTap();   // an edit line took a press
uint32_t TextEntryTaps();  // presses taken so far

}  // namespace plat
