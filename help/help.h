// Context help and the keyword dialog, read from text help files.
//
// A help file is ProgramDir + base name + ".HLP", a DOS text file of topics:
// a topic opens with a line that reads exactly "[" + name + "]" and runs up
// to the next line that begins with "[" or the end of the file. "online" is
// the base name of the context help (F1 in a pull-down or in a dialog with a
// help topic); AppName names the file the keyword dialog lists.
//
// Help is optional: a missing file or topic makes every request do nothing,
// without a message; so does a file that cannot be read (a read error, a line
// longer than any text line), from where the reading failed. The reader holds at most one file open
// (HelpFile), and only between a found topic and its last line, or while the keyword list is being
// filled; every path that opens it closes it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bstring.h"
#include "base/utf8text.h"
#include "input/event.h"
#include "platform/dos/files.h"

namespace ombrix {

struct Dialog;

inline constexpr std::size_t kHelpNameMax = 31;       // CurrentHelpFile, listed topic names
inline constexpr std::size_t kHelpShownMax = 60;      // characters of a line that are read to show
inline constexpr std::size_t kHelpLineMax = 255;      // characters of a line searched or listed
inline constexpr std::size_t kHelpListEntryMax = 63;  // a list box entry (ListEnumProc)

// What the topic windows show, in character cells. A line of up to 60
// characters is shown whole: in the context help's window, 38 columns wide,
// a longer one is wrapped at its last blank within 38 columns (cut there when
// a word is longer), so a 60-character line takes two rows. Rows past the
// window's are not shown. helpcheck names lines and topics that do not fit.
inline constexpr std::size_t kOnlineTopicColumns = 38;  // context help (ONLINE.HLP)
inline constexpr std::size_t kOnlineTopicRows = 11;
inline constexpr std::size_t kKeywordTopicColumns = 60;  // a topic of the keyword dialog
inline constexpr std::size_t kKeywordTopicRows = 15;

using HelpName = BoundedString<kHelpNameMax>;
using HelpShownLine = BoundedString<kHelpShownMax>;
using HelpListEntry = BoundedString<kHelpListEntryMax>;

// The help reader's state.
struct HelpState {
  plat::TextFile HelpFile;   // the one file all reading goes through; open or closed
  HelpName CurrentHelpFile;  // base name read by FindHelpTopic/FirstHelpTopic; empty after a
                             // failed SelectHelpFile
};
extern HelpState Help;

// --- The file reader -------------------------------------------------------

// Makes ProgramDir + name + ".HLP" the current help file if it can be opened
// (it is closed again at once); otherwise CurrentHelpFile becomes empty.
bool SelectHelpFile(std::string_view name);

// Opens the current help file and reads up to the line "[" + topic + "]"
// (exact, case included). True: HelpFile stays open after that line, for
// ReadHelpLine. False (no such line, or no file): nothing is left open.
bool FindHelpTopic(std::string_view topic);

// The next line of the topic, cut to 60 characters. atEnd becomes true, and
// HelpFile is closed, when the topic ends: line is then "" at the next topic
// line and " " at the end of the file or a read error. Without an open HelpFile it answers
// the end of the file at once.
void ReadHelpLine(HelpShownLine& line, bool& atEnd);

// The list box's enumeration of the topics of the current help file: the
// characters after "[" (at most 31), a closing "]" at the end removed. The
// file stays open between the calls and is closed when done turns true.
void FirstHelpTopic(HelpListEntry& name, bool& done);
void NextHelpTopic(HelpListEntry& name, bool& done);

// The next row of a line wrapped to width columns, taken off the front of
// rest: all of it when it fits, else up to its last blank within width + 1
// characters (the blanks there dropped), else the first width characters.
// An empty line is one empty row; call until rest is empty.
std::string_view NextHelpRow(std::string_view& rest, std::size_t width);

// Removes every "&" (hot-key marks of menu labels) in place.
template <std::size_t N>
void StripHotkeyMarks(BoundedString<N>& s) {
  char out[N + 1];
  std::size_t n = 0;
  for (char c : s.view())
    if (c != '&') out[n++] = c;
  s.Assign(std::string_view(out, n));
}

// Closes HelpFile if it is open (a reader left in the middle of a topic or of
// the enumeration).
void CloseHelpFile();

// --- The windows -----------------------------------------------------------

// Context help: shows the topic (hot-key marks removed) from "online".
// Does nothing for an empty topic or without the file. Safe to call from a
// dialog's or the menu manager's handler: it runs a modal dialog of its own.
void OnlineHelp(std::string_view topic);
// The same with a UTF-8 topic (u8"Städte"), converted to code page 437 once.
inline void OnlineHelp(Utf8Text topic) { OnlineHelp(ToCp437(topic)); }

// The topic window of the context help (51 x 13 cells, centred) for a topic of
// the current help file; nothing happens when the topic is not found.
void ShowOnlineTopic(std::string_view topic);
// The topic window of the keyword dialog (72 x 17 cells at (50, 60)).
void ShowKeywordTopic(std::string_view topic);
// The topic window on the screen, for a screen reader (an addition): the
// dialog, its topic and the lines it shows, each ended by "\n" (code page
// 437). Window is nullptr while no topic window is open.
struct ShownHelpTopic {
  const Dialog* Window = nullptr;
  HelpName Topic;
  std::string Lines;
};
const ShownHelpTopic& CurrentHelpTopic();

// Both topic windows: ends on NotifyOk (the "OK" button, Enter); Esc does not close it.
void HelpWindowHandler(Event e);

// The keyword dialog "Stichwort:" listing every topic of AppName's help file;
// a chosen topic opens in a topic window above it. Nothing without the file.
void HelpKeywordDialog();
// Ends on NotifyOk ("Ende", Enter); a chosen list entry shows its topic.
void KeywordDialogHandler(Event e);

}  // namespace ombrix
