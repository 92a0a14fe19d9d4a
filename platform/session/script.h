// Scripted input (OMBRIX_SCRIPT): one command a line, carried out when the
// program has taken all earlier input and is idle again.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The picture of the "snap" command; the video driver binding registers it.
using SnapshotHook = bool (*)(const char* hostPath);
void SetSnapshotHook(SnapshotHook hook);
bool TakeSnapshot(const char* hostPath);  // false (and a line on stderr) without a hook

// Parses one script line; false with a message for a line that cannot be read.
bool ScriptCheckLine(std::string_view line, std::string& error);
bool ScriptActive();
// The script's name of a keystroke, as `key` takes it ("alt+d", "shift+tab"),
// with the modifiers given if a name with them makes it, else with the fewest
// that do; empty when no name makes it (a keypad key, Alt with punctuation).
std::string ScriptKeyName(uint8_t ch, uint8_t scan, uint8_t mods);
// The line `timeofday HH:MM:SS.mmm` for a time of day in milliseconds.
std::string ScriptTimeOfDayLine(uint32_t dayMs);

}  // namespace plat

namespace plat {

// Tests: parse script text (lines as in a file) and make it the running
// script; false with "line N: ..." for the first line that cannot be read.
bool ScriptLoadText(std::string_view text, std::string& error);
// Tests: the script's commands have all been carried out.
bool ScriptDone();

}  // namespace plat
