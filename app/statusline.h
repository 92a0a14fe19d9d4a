// The status line: an optional row at the bottom of the screen with key hints
// ("F1 Hilfe", "Alt+X Ende") that send commands, and a text of the program at
// its right end. It is off unless the application opens it with the option
// WithStatusLine of OpenMainApplication; then the main area (and the main
// window's scroll bars) end above it.
//
// A hint sends its command as a CommandEvent through DispatchEvent, so it
// reaches the main client as a menu command does: when its key is pressed
// while no pull-down or dialog runs (a menu key of the same key wins: F1
// with help enabled opens the help), or when it is clicked (pressed and
// released over it; the hint shows pressed meanwhile). The line never keeps
// the keyboard focus: after a mouse event on it, keys go to the main client.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/bstring.h"
#include "base/utf8text.h"
#include "input/event.h"
#include "platform/runtime/fixedtable.h"

namespace ombrix {

inline constexpr int kStatusHintMax = 8;               // hints on the line
inline constexpr std::size_t kStatusHintTextMax = 24;  // characters of one hint
inline constexpr std::size_t kStatusTextMax = 64;      // characters of the program's text
inline constexpr char kStatusLineClientName[] = "StatusLine";

struct StatusHint {
  uint8_t KeyClass = 0;  // FuncKey, AltKey or CtrlKey: the class of the key's event
  uint8_t KeyCode = 0;   // its Code: KeyF1 for F1, 'X' for Alt+X
  uint16_t Command = 0;  // sent as a CommandEvent
  BoundedString<kStatusHintTextMax> Text;  // up to the first blank the key's name
  int16_t X1 = 0, X2 = 0;                  // the hint's area on the line, pixels
};

struct StatusLineState {
  bool Open = false;
  int16_t Client = -1;  // the line's client, "StatusLine"
  int16_t HintCount = 0;
  plat::FixedTable<StatusHint, 0, kStatusHintMax - 1> Hints;
  BoundedString<kStatusTextMax> Text;
  int16_t PressedHint = -1;   // the hint where the held left button went down, or -1
  bool ShownPressed = false;  // ... drawn pressed: the pointer is on it
};
extern StatusLineState StatusLine;

// Height of the line in pixels: two frame lines and a row of text, CharHeight + 6.
int16_t StatusLineHeight();
// The last screen row of the main area: above the line when it is open.
int16_t MainAreaBottom();

// Registers the line's client at the bottom of the screen and draws it empty;
// OpenMainApplication calls it for WithStatusLine. false (and the line stays
// off) when the client table is full.
bool OpenStatusLine();
// Forgets the line: no hints, no text, its keys no longer taken.
void ResetStatusLine();
// Adds a hint right of the others and redraws the line. The key: keyClass
// and keyCode as the key's Event has them (FuncKey and KeyF1; AltKey and
// 'X'). false, and nothing changes, while the line is not open, with 8 hints
// there, for an empty text, or when the hint does not fit on the line.
bool AddStatusHint(std::string_view text, uint8_t keyClass, uint8_t keyCode, uint16_t command);
// The same with a UTF-8 text (u8"F4 Ändern"), converted to code page 437 once.
inline bool AddStatusHint(Utf8Text text, uint8_t keyClass, uint8_t keyCode, uint16_t command) {
  return AddStatusHint(ToCp437(text), keyClass, keyCode, command);
}
// The program's text at the right end of the line, cut to 64 characters and
// to the room the hints leave; redrawn at once. Kept while the line is off.
void SetStatusText(std::string_view text);
inline void SetStatusText(Utf8Text text) { SetStatusText(ToCp437(text)); }  // UTF-8, converted once
void DrawStatusLine();  // the whole line, in its own area whatever the viewport

// The line's client handler: presses, releases and moves over the hints.
void StatusLineHandler(Event e);

}  // namespace ombrix
