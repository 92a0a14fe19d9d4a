// Asking boxes: the message box's look (the "ErrorBkGnd" frame, the warning
// icon, the centred line of text) with two or three buttons of the message
// box's size side by side, "Ja" / "Nein" or "Ja" / "Nein" / "Abbruch", and
// the answer the user chose as the result. They run their own loop, as
// MessageBox does, so they may be shown from anywhere.
//
// Keys and mouse: a click on a button or Space on the focused one takes that
// answer; Enter takes the focused button, which is the default button until
// Tab moves the focus on (Tab goes round the buttons, forward only); Esc takes
// the last button ("Nein" or "Abbruch"). The default button holds the focus
// when the box opens.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/utf8text.h"
#include "dialogs/dialog.h"
#include "input/event.h"

namespace ombrix {

// The answer of an asking box; the numbers are the ids of its buttons.
enum BoxAnswer : int16_t {
  AnswerYes = 1,     // "Ja"
  AnswerNo = 2,      // "Nein"
  AnswerCancel = 3,  // "Abbruch"
};

inline constexpr int16_t kAskButtonWidth = 100;  // as the message box's "OK"
inline constexpr int16_t kAskButtonHeight = 30;
inline constexpr int16_t kAskButtonGap = 8;     // pixels between two buttons
inline constexpr int16_t kAskButtonsLeft = 80;  // the row starts right of the icon

// "Ja" / "Nein" with text (cut to 255 characters; the line shows at most 64),
// the frame's top-left at desktop position (x, y). Returns AnswerYes or
// AnswerNo, with the screen beneath restored. defaultAnswer is AnswerYes or
// AnswerNo (anything else is run-time error 201).
BoxAnswer YesNoBox(int16_t x, int16_t y, std::string_view text,
                   BoxAnswer defaultAnswer = AnswerYes);
// The same with "Abbruch" as the third button: AnswerYes, AnswerNo or
// AnswerCancel, which Esc gives; any of the three may be the default.
BoxAnswer YesNoCancelBox(int16_t x, int16_t y, std::string_view text,
                         BoxAnswer defaultAnswer = AnswerYes);
// Both with a UTF-8 text (u8"Eintrag löschen?"), converted to code page 437 once.
inline BoxAnswer YesNoBox(int16_t x, int16_t y, Utf8Text text,
                          BoxAnswer defaultAnswer = AnswerYes) {
  return YesNoBox(x, y, ToCp437(text), defaultAnswer);
}
inline BoxAnswer YesNoCancelBox(int16_t x, int16_t y, Utf8Text text,
                                BoxAnswer defaultAnswer = AnswerYes) {
  return YesNoCancelBox(x, y, ToCp437(text), defaultAnswer);
}

// The box in steps, for callers that watch it open (tests), as MessageBoxPrepare:
//   AskBox box(buttons, text.size());
//   AskBoxPrepare(box, x, y, text, defaultAnswer);  box.Run();  box.Done(false);
// then box.Answer holds the result.
struct AskBox : Dialog {
  int16_t Buttons;    // 2 or 3
  BoxAnswer Default;  // the answer of the button that opens focused
  BoxAnswer Answer;   // the button chosen; the last one until then
  AskBox(int16_t buttons, std::size_t textLength);
};
// The width in columns: 40, the text's length + 2, or what the button row
// needs beside the icon, whichever is the most.
int16_t AskBoxColumns(std::size_t textLength, int16_t buttons);
void AskBoxPrepare(AskBox& box, int16_t x, int16_t y, std::string_view text,
                   BoxAnswer defaultAnswer);
// The box's handler: a button's NotifyPressed takes its answer, NotifyOk
// (Enter) the focused button's, NotifyCancel (Esc) the last; each ends the box.
void AskBoxHandler(Event e);

}  // namespace ombrix
