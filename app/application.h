// The application lifecycle: opening the one main application and closing it.
//
// OpenMainApplication brings the toolkit up in a fixed order (memory manager,
// font, video driver with the event sources, menu manager, main client,
// optional scroll bars, the two standard timers) and returns an ErrorCode
// instead of stopping, so the application reports start-up problems itself.
// The application then runs its own loop of GetEvent and DispatchEvent and
// ends with CloseMainApplication, which shows the closing notice and shuts
// the toolkit down.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/bstring.h"
#include "base/errors.h"
#include "input/event.h"
#include "menus/menuman.h"

namespace ombrix {

struct Dialog;
struct DlgVScrollBar;
struct DlgHScrollBar;

// Option flags of OpenMainApplication (other bits are kept with the main
// client and mean nothing).
enum AppOption : uint16_t {
  NoFontFile = 1,  // skip LoadFont; the driver's built-in font is used
  // No help title on the bar; F1 with no pull-down open is an ordinary key
  // for the clients. F1 in an open pull-down still asks the online help for
  // the entry, and a running dialog's F1 for its help topic.
  NoHelp = kMenuNoHelpFlag,
  WithScrollBars = 16,  // vertical bar at the right edge, horizontal at the bottom
  // The status line at the bottom of the screen (app/statusline.h), below the
  // main area and its scroll bars; its client comes after theirs.
  WithStatusLine = 32,
  // An addition: CloseMainApplication shows no closing notice (the notice
  // with its contact address is the default, for a program that carries it).
  NoClosingNotice = 64,
};

inline constexpr std::size_t kAppNameMax = 31;  // the whole name; AppName keeps 12

// The standard timers, created for every application.
inline constexpr uint16_t kBlinkTimerId = 0;  // edit-line cursor
inline constexpr uint16_t kBlinkTimerMs = 400;
inline constexpr uint16_t kRepeatTimerId = 1;  // auto-repeat of pressed items
inline constexpr uint16_t kRepeatTimerMs = 50;

// The main window's scroll bars.
inline constexpr int16_t kVScrollItemId = 30013;
inline constexpr int16_t kHScrollItemId = 30014;
inline constexpr int16_t kScrollRange = 2048;
inline constexpr char kVScrollClientName[] = "VScrollBar";
inline constexpr char kHScrollClientName[] = "HScrollBar";

// Error codes returned by OpenMainApplication besides the loaders' own.
inline constexpr ErrorCode kErrAlreadyOpen = 30;
inline constexpr ErrorCode kErrNoMenu = 20;
inline constexpr ErrorCode kErrNoMainClient = 34;

// The closing notice.
inline constexpr int kNoticeLines = 13;
inline constexpr int16_t kNoticeButtonId = 99;

struct ApplicationState {
  bool AppOpen = false;  // set once the guard is passed, never cleared
  uint16_t AppFlags = 0;
  BoundedString<kAppNameMax> Name;  // names the menu resource file and the main client
  Dialog* VScrollDialog = nullptr;
  Dialog* HScrollDialog = nullptr;
  DlgVScrollBar* VScrollItem = nullptr;
  DlgHScrollBar* HScrollItem = nullptr;
  int16_t VScrollClient = -1;
  int16_t HScrollClient = -1;
  int16_t BlinkTimerSlot = -1;
  int16_t RepeatTimerSlot = -1;
};
extern ApplicationState Application;

// Handlers of the clients "VScrollBar" and "HScrollBar": pass the event on to
// the main window's scroll-bar item (its HandleEvent); nothing while none exists.
void VScrollBarHandler(Event e);
void HScrollBarHandler(Event e);

// Opens the main application once; 0 on success. 30 when it was opened
// before (nothing changes); the loaders' codes (nothing after them is done);
// 20 without a menu (21 for an invalid menu file, 22 for one that cannot be
// read) and 34 without a main client (the remaining steps still
// run, the application should report and end). handler gets the main
// client's events: commands, mouse on the main area or on no client, and
// keys, timers and idle events while the focus is on the main area.
ErrorCode OpenMainApplication(EventHandler handler, uint16_t flags, std::string_view name);
// Says on standard error, in the host's encoding, why the application could
// not start: "Fehler " + code + ": " + its ErrorMessage, then, when a lookup
// recorded one (ErrorPath), "Datei: " + the file it looked for. For the
// application's start-up failure branch; nothing for 0.
void ReportStartError(ErrorCode code);
// Shows the closing notice (modal; not with NoClosingNotice), removes the
// timers and scroll bars, then CloseGraphics and DoneVirtualMemory. Once, after the loop, when the
// open returned 0; the program is expected to end afterwards.
void CloseMainApplication();
// The 13 lines of the closing notice: column, row, colour and text (cp437).
struct NoticeLine {
  int16_t Column, Row;
  uint8_t Colour;
  const char* Text;
};
extern const NoticeLine kClosingNotice[kNoticeLines];

}  // namespace ombrix
