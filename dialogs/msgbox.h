// The message box: one line of text with a warning icon and a default "OK"
// button in a small modal dialog on the "ErrorBkGnd" colour. Enter, a click
// on "OK" or Space on it confirm; Esc does not. It runs its own loop, so it
// may be shown from anywhere, also from inside another dialog's handler.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/utf8text.h"
#include "input/event.h"

namespace ombrix {

struct Dialog;

inline constexpr std::size_t kMessageTextMax = 255;
inline constexpr int16_t kMessageBoxHeight = 95;      // pixels, whatever the font
inline constexpr int16_t kMessageBoxMinColumns = 40;  // longer texts: length + 2 columns
inline constexpr int16_t kWarningIconWidth = 37;
inline constexpr int16_t kWarningIconHeight = 35;
inline constexpr int kWarningIconRowBytes = 5;  // high bit leftmost, 3 bits of padding

// The warning triangle, one bit a pixel, drawn in colour 0 at (30, 35) of the box.
extern const uint8_t WarningIcon[kWarningIconHeight * kWarningIconRowBytes];

// Shows text (cut to 255 characters; the line shows at most 64) with the
// frame's top-left at desktop position (x, y); returns once confirmed, with
// the screen beneath restored.
void MessageBox(int16_t x, int16_t y, std::string_view text);
// The same with a UTF-8 text (u8"Datei gelöscht"), converted to code page 437 once.
inline void MessageBox(int16_t x, int16_t y, Utf8Text text) { MessageBox(x, y, ToCp437(text)); }
// The box's handler: NotifyOk ends it; NotifyCancel and all else are ignored.
void MessageBoxHandler(Event e);

// MessageBox in steps, for callers that watch the open box (tests): the width
// in columns for a text of that length, and the filling of a dialog made as
//   Dialog box(CharWidth * MessageBoxColumns(n), kMessageBoxHeight, 0, MessageBoxHandler);
// with position, colour, text, button, drawing and icon. Then Run and Done(false).
int16_t MessageBoxColumns(std::size_t textLength);
void MessageBoxPrepare(Dialog& box, int16_t x, int16_t y, std::string_view text);

}  // namespace ombrix
