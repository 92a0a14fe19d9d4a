// The example program doc1 run end to end: the real program in a copy of its
// folder, driven by scripts on the headless driver (and once on the SDL
// driver under Xvfb), checked by exit code, standard output and pixels of
// its snapshots at the places that tell the story (dialog, message box, edit
// line, list rows, check box, help window, closing notice).
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/demo/demo_run.h"

namespace {

using e2e::Picture;
using e2e::RunResult;

// Screen places of the example dialog with the headless driver's 8x16 cell:
// the dialog (35x13 cells, centred) has its inner area from (180, 137).
constexpr int kDialogBgX = 185, kDialogBgY = 340;  // inside the dialog, below the list
constexpr uint8_t kDlgBkGnd = 11, kScrnBkGnd = 0, kMenueFrame = 9, kMenueBkGnd = 11;
// The edit line's field: "DlgEditBkGnd" (15), highlighted "DlgItemColor" (0).
constexpr int kFieldX1 = 190, kFieldY1 = 175, kFieldX2 = 295, kFieldY2 = 191;
constexpr int kFieldEmptyX = 292, kFieldEmptyY = 183;  // right of any short text
// The list's text rows: 12 columns, 8 rows of 16 pixels.
constexpr int kListX1 = 190, kListX2 = 283, kListY = 202, kRowH = 16, kRows = 8;
constexpr uint8_t kListBkGnd = 15;
// The check box's square and its inside.
constexpr int kBoxX1 = 341, kBoxY1 = 314, kBoxX2 = 351, kBoxY2 = 324;
// Click targets.
constexpr const char* kClickOk = "click 416 169";
constexpr const char* kClickCancel = "click 416 217";
constexpr const char* kClickHidden = "click 346 320";
constexpr const char* kPointerAway = "move 630 470";  // the pointer off everything checked
// The message box at (100, 100): its area in "ErrorBkGnd".
constexpr int kMsgX = 110, kMsgY = 200;
constexpr uint8_t kErrorBkGnd = 12;
constexpr int kMsgTextX1 = 102, kMsgTextY1 = 128, kMsgTextX2 = 418, kMsgTextY2 = 150;  // its text
// The online help window (51x13 cells, centred): its white text box left of
// the example dialog, and its background right of it.
constexpr int kHelpBoxX1 = 128, kHelpBoxY1 = 149, kHelpBoxX2 = 420, kHelpBoxY2 = 320;
constexpr int kHelpBgX = 500, kHelpBgY = 300;
// The closing notice (67x19 cells, centred): inside it, left of everything else.
constexpr int kNoticeX = 60, kNoticeY = 380;

// Opens the example dialog from the menu: Alt+D, then Enter on its first entry.
constexpr const char* kOpenDialog = "key alt+d\nkey enter\n";
// The end command from the same pull-down (hot key E), and the notice's button.
constexpr const char* kEndProgram = "key alt+d\nkey e\nsnap notice\nkey enter\n";

bool DialogShown(const Picture& p) { return p.at(kDialogBgX, kDialogBgY) == kDlgBkGnd; }
bool MessageBoxShown(const Picture& p) { return p.at(kMsgX, kMsgY) == kErrorBkGnd; }
bool FieldHighlighted(const Picture& p) { return p.at(kFieldEmptyX, kFieldEmptyY) == 0; }
int BoxMarks(const Picture& p) { return p.countNot(kBoxX1, kBoxY1, kBoxX2, kBoxY2, 15); }
std::vector<uint8_t> Field(const Picture& p) {
  return p.area(kFieldX1, kFieldY1, kFieldX2, kFieldY2);
}
// Rows of the list that show an entry (any pixel besides the background).
int FilledRows(const Picture& p) {
  int n = 0;
  for (int k = 0; k < kRows; ++k)
    n += p.countNot(kListX1, kListY + k * kRowH, kListX2, kListY + k * kRowH + kRowH - 1,
                    kListBkGnd) > 0;
  return n;
}
std::string RowClick(int k) {
  return "click 230 " + std::to_string(kListY + k * kRowH + kRowH / 2) + "\n" + kPointerAway;
}

// A FIFO (kind 0) or a link to /dev/zero (kind 1) in a data file's place.
void Special(const std::string& path, int kind) {
  ASSERT_TRUE(testsupport::MakeSpecialFile(path, testsupport::kSpecialFiles[kind]));
}

class Doc1 : public e2e::DemoRun {
 protected:
  // A normal end: exit code 0 and nothing on standard output.
  void ExpectCleanEnd(const RunResult& r) {
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
  }
};

// A script's first command waits for the program's first idle moment: the
// start screen with the menu bar drawn.
TEST_F(Doc1, FirstCommandSeesTheStartScreen) {
  const RunResult r = Run(std::string("snap start\n") + kEndProgram);
  ExpectCleanEnd(r);
  const Picture start = Snap("start");
  EXPECT_EQ(start.at(5, 0), kMenueFrame) << "the menu bar is drawn";
  EXPECT_EQ(start.at(5, 5), kMenueBkGnd);
}

TEST_F(Doc1, MenuOpensTheDialogAndTheEndCommandShowsTheClosingNotice) {
  // "wait 1" first: the start screen is complete after the first idle moment.
  const RunResult r = Run(std::string("wait 1\nsnap start\n") + kOpenDialog +
                          "snap dialog\nkey esc\n" + "snap closed\n" + kEndProgram);
  ExpectCleanEnd(r);
  const Picture start = Snap("start"), dialog = Snap("dialog"), closed = Snap("closed"),
                notice = Snap("notice");
  EXPECT_FALSE(DialogShown(start));
  EXPECT_TRUE(DialogShown(dialog));
  EXPECT_FALSE(FieldHighlighted(dialog));  // the static text has the focus first
  EXPECT_EQ(FilledRows(dialog), 6);        // doc1, its INI, menu, help files, driver
  EXPECT_EQ(BoxMarks(dialog), 0);
  EXPECT_EQ(closed.px, start.px) << "the dialog's background came back";
  EXPECT_EQ(notice.at(kNoticeX, kNoticeY), kDlgBkGnd);
  EXPECT_EQ(start.at(kNoticeX, kNoticeY), kScrnBkGnd);
}

// How the example dialog ends: a name and "Ok" (by click or Enter) shows the
// name in a message box; "Abbruch" or Esc shows none.
struct Ending {
  const char* name;
  const char* keys;
  bool messageBox;
};
class Doc1Ending : public Doc1, public ::testing::WithParamInterface<Ending> {};

TEST_P(Doc1Ending, MessageBoxOnlyWhenAccepted) {
  const Ending& c = GetParam();
  const RunResult r = Run(std::string(kOpenDialog) + "key tab\ntype hallo\n" + c.keys + "\n" +
                          kPointerAway + "\nsnap ended\nkey enter\nsnap after\n" + kEndProgram);
  ExpectCleanEnd(r);
  const Picture ended = Snap("ended"), after = Snap("after");
  EXPECT_EQ(MessageBoxShown(ended), c.messageBox);
  EXPECT_EQ(DialogShown(ended), c.messageBox) << "the dialog stays under its message box only";
  EXPECT_FALSE(MessageBoxShown(after));
  EXPECT_FALSE(DialogShown(after));
}

INSTANTIATE_TEST_SUITE_P(Endings, Doc1Ending,
                         ::testing::Values(Ending{"OkClicked", kClickOk, true},
                                           Ending{"Enter", "key enter", true},
                                           Ending{"AbbruchClicked", kClickCancel, false},
                                           Ending{"Esc", "key esc", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Doc1, OkWithAnEmptyNameKeepsTheDialogWithTheEditLineFocused) {
  const RunResult r = Run(std::string(kOpenDialog) + "snap before\n" + kClickOk + "\n" +
                          kPointerAway + "\nsnap ok\nkey enter\nsnap enter\ntype x\nkey enter\n" +
                          "snap named\nkey enter\n" + kEndProgram);
  ExpectCleanEnd(r);
  const Picture before = Snap("before"), ok = Snap("ok"), enter = Snap("enter"),
                named = Snap("named");
  EXPECT_FALSE(FieldHighlighted(before));
  for (const Picture* p : {&ok, &enter}) {
    EXPECT_TRUE(DialogShown(*p));
    EXPECT_FALSE(MessageBoxShown(*p));
  }
  EXPECT_TRUE(FieldHighlighted(ok)) << "the edit line got the focus";
  // Enter in the focused edit line first takes its highlight away; the
  // refused "Ok" leaves the focus there, so typing goes into the edit line.
  EXPECT_TRUE(MessageBoxShown(named));
}

TEST_F(Doc1, CheckBoxRefillsTheListWithHiddenFilesButNoDirectories) {
  ASSERT_TRUE(testsupport::WriteFile(app + "/.aaa", "versteckt"));
  std::filesystem::create_directory(app + "/Unterordner");
  const RunResult r = Run(std::string(kOpenDialog) + "snap plain\n" + kClickHidden + "\n" +
                          kPointerAway + "\nsnap hidden\n" + kClickHidden + "\n" + kPointerAway +
                          "\nsnap again\n" + kClickCancel + "\n" + kEndProgram);
  ExpectCleanEnd(r);
  const Picture plain = Snap("plain"), hidden = Snap("hidden"), again = Snap("again");
  EXPECT_EQ(FilledRows(plain), 6);
  EXPECT_EQ(BoxMarks(plain), 0);
  EXPECT_EQ(FilledRows(hidden), 7) << "the hidden file joins, the directory stays out";
  EXPECT_GT(BoxMarks(hidden), 0);
  EXPECT_EQ(FilledRows(again), 6) << "unchecked: the hidden file is gone again";
  EXPECT_EQ(BoxMarks(again), 0);
}

// A file chosen from the list lands in the edit line: the field then looks
// exactly as when the same name is typed, and "Ok" shows it.
TEST_F(Doc1, FileChosenFromTheListLandsInTheEditLine) {
  ASSERT_TRUE(testsupport::WriteFile(app + "/.aaa", "versteckt"));
  RunResult r =
      Run(std::string(kOpenDialog) + kClickHidden + "\n" + RowClick(0) + "\nsnap chosen\n" +
          kClickOk + "\n" + kPointerAway + "\nsnap box\n" + "key enter\n" + kEndProgram);
  ExpectCleanEnd(r);
  const Picture chosen = Snap("chosen"), box = Snap("box");
  r = Run(std::string(kOpenDialog) + "key tab\ntype AAA~1\nkey tab\nsnap typed\n" + kClickOk +
          "\n" + kPointerAway + "\nsnap typedbox\nkey enter\n" + kEndProgram);
  ExpectCleanEnd(r);
  const Picture typed = Snap("typed"), typedBox = Snap("typedbox");
  EXPECT_FALSE(FieldHighlighted(chosen));
  const std::vector<uint8_t> field = Field(chosen);
  EXPECT_GT(std::count(field.begin(), field.end(), 0), 20) << "a name shows";
  EXPECT_EQ(Field(chosen), Field(typed)) << "the field shows AAA~1, the hidden file's name";
  EXPECT_TRUE(MessageBoxShown(box));
  EXPECT_GT(box.countNot(kMsgTextX1, kMsgTextY1, kMsgTextX2, kMsgTextY2, kErrorBkGnd), 20);
  EXPECT_EQ(box.area(kMsgTextX1, kMsgTextY1, kMsgTextX2, kMsgTextY2),
            typedBox.area(kMsgTextX1, kMsgTextY1, kMsgTextX2, kMsgTextY2))
      << "the message box shows the chosen name";
}

TEST_F(Doc1, SecondOpeningKeepsTheCheckBoxEvenAfterAbbruch) {
  ASSERT_TRUE(testsupport::WriteFile(app + "/.aaa", "versteckt"));
  const RunResult r = Run(std::string(kOpenDialog) + kClickHidden + "\n" + kPointerAway +
                          "\nsnap first\n" + kClickCancel + "\n" + kOpenDialog + kPointerAway +
                          "\nsnap second\nkey esc\n" + kEndProgram);
  ExpectCleanEnd(r);
  const Picture first = Snap("first"), second = Snap("second");
  EXPECT_TRUE(DialogShown(second));
  EXPECT_GT(BoxMarks(second), 0);
  EXPECT_EQ(second.area(kBoxX1, kBoxY1, kBoxX2, kBoxY2),
            first.area(kBoxX1, kBoxY1, kBoxX2, kBoxY2));
  EXPECT_EQ(FilledRows(second), 7) << "the list comes up with the hidden file";
}

// F1 shows a topic of the online help: in the example dialog its help topic
// "Beispiel", in the open pull-down the label of the highlighted entry. Without
// that topic in ONLINE.HLP the same key shows nothing.
struct HelpCase {
  const char* name;
  const char* open;  // the keys that bring up the dialog or the pull-down
  const char* topic;
};
class Doc1Help : public Doc1, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(Doc1Help, F1ShowsTheTopic) {
  const HelpCase& c = GetParam();
  auto script = [&](const std::string& run) {
    return std::string(c.open) + "snap before" + run + "\nkey f1\nsnap help" + run +
           "\nkey enter\nsnap back" + run + "\nkey esc\n" + kEndProgram;
  };
  RunResult r = Run(script(""));
  ExpectCleanEnd(r);
  const Picture before = Snap("before"), help = Snap("help"), back = Snap("back");
  EXPECT_EQ(help.at(kHelpBgX, kHelpBgY), kDlgBkGnd);
  EXPECT_EQ(help.at(kHelpBoxX1, kHelpBoxY2), 15);
  const int textPixels = help.countNot(kHelpBoxX1, kHelpBoxY1, kHelpBoxX2, kHelpBoxY2, 15);
  EXPECT_GT(textPixels, 300) << "the topic's lines are written into the box";
  EXPECT_EQ(back.px, before.px) << "Enter closes the help, the screen is as before";

  const std::string line = std::string("[") + c.topic + "]";
  std::string hlp = testsupport::ReadFile(app + "/ONLINE.HLP");
  const size_t at = hlp.find(line);
  ASSERT_NE(at, std::string::npos) << "ONLINE.HLP lacks " << line;
  hlp.replace(at, line.size(), "[Anderes]");
  ASSERT_TRUE(testsupport::WriteFile(app + "/ONLINE.HLP", hlp));
  r = Run(script("_notopic"));
  ExpectCleanEnd(r);
  EXPECT_EQ(Snap("help_notopic").px, Snap("before_notopic").px) << "no topic, no help window";
}

INSTANTIATE_TEST_SUITE_P(
    Help, Doc1Help,
    ::testing::Values(HelpCase{"InTheDialog", kOpenDialog, "Beispiel"},
                      HelpCase{"InThePullDown", "key alt+d\n", "Beispieldialog"},
                      // Command 0, as the separator before it.
                      HelpCase{"OnTheEndEntry", "key alt+d\nkey up\n", "Ende"}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO or /dev/zero in the online help's place is no help file, and one
// with a line longer than any text line before the topic cannot be read: F1
// shows nothing, and the program goes on to its normal end.
TEST_F(Doc1, F1WithAHelpFileThatCannotBeReadShowsNothing) {
  const std::string online = testsupport::ReadFile(app + "/ONLINE.HLP");
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind < 2 ? testsupport::kSpecialFiles[kind].what : "a line of 70000 bytes");
    std::filesystem::remove(app + "/ONLINE.HLP");
    if (kind < 2)
      Special(app + "/ONLINE.HLP", kind);
    else
      ASSERT_TRUE(
          testsupport::WriteFile(app + "/ONLINE.HLP", std::string(70000, 'x') + "\r\n" + online));
    const RunResult r =
        Run(std::string(kOpenDialog) + "snap before\nkey f1\nsnap help\nkey esc\n" + kEndProgram);
    ExpectCleanEnd(r);
    EXPECT_EQ(Snap("help").px, Snap("before").px);
  }
}

// The help texts fit the text boxes of their windows: a line starts 2 pixels
// inside the box, so 37 columns fit the online help's box (38 cells wide) and
// 59 the keyword topic window's (60 cells); longer lines run over the frame.
TEST_F(Doc1, HelpLinesFitTheirWindows) {
  for (auto [file, width] : {std::pair{"ONLINE.HLP", 37}, std::pair{"DOC1.HLP", 59}}) {
    std::ifstream in(app + "/" + file, std::ios::binary);
    std::string line;
    int n = 0;
    bool inTopic = false;  // lines before the first topic are never shown
    while (std::getline(in, line)) {
      ++n;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] == '[') inTopic = true;
      if (inTopic && !line.empty() && line[0] != '[') {
        EXPECT_LE(static_cast<int>(line.size()), width) << file << " line " << n << ": " << line;
      }
    }
  }
}

TEST_F(Doc1, UserBreakIsReported) {
  const RunResult r = Run(std::string(kOpenDialog) + "type abc\nbreak\n");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out,
            "Interner Fehler Nummer 255\n"
            "Benutzer Abbruch des Programms durch CTRL-C.\n");
}

// Start-up errors: the program reports the code in one line and ends with 0.
struct StartError {
  const char* name;
  void (*spoil)(const std::string& dir);
  int code;
  const char* text;  // the code's text (UTF-8)
  const char* file;  // the file the failing lookup looked for, in the program's folder
};

void PatchDriver(const std::string& dir, size_t offset, uint8_t value) {
  std::string vdi = testsupport::ReadFile(dir + "/HEADLESS.VDI");
  ASSERT_GT(vdi.size(), offset);
  vdi[offset] = static_cast<char>(value);
  ASSERT_TRUE(testsupport::WriteFile(dir + "/HEADLESS.VDI", vdi));
}
void EditIni(const std::string& dir, const std::string& from, const std::string& to) {
  std::string ini = testsupport::ReadFile(dir + "/DOC1.INI");
  const size_t at = ini.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  ini.replace(at, from.size(), to);
  ASSERT_TRUE(testsupport::WriteFile(dir + "/DOC1.INI", ini));
}

const StartError kStartErrors[] = {
    {"NoMenuFile", [](const std::string& d) { std::filesystem::remove(d + "/doc1.rsc"); }, 20,
     "Menü-Resourcedatei nicht gefunden.", "doc1.rsc"},
    {"NoIni", [](const std::string& d) { std::filesystem::remove(d + "/DOC1.INI"); }, 1,
     "Initialisierungsdatei nicht gefunden.", "doc1.INI"},
    {"NoHardwareBlock", [](const std::string& d) { EditIni(d, "\n[hardware]", "\n[nothing]"); }, 2,
     "Hardware-Block nicht gefunden.", "DOC1.INI"},
    {"NoVideoKeyword", [](const std::string& d) { EditIni(d, "\nvideo=", "\nvdeo="); }, 3,
     "Videotreiber nicht spezifiziert.", "DOC1.INI"},
    {"MissingDriver", [](const std::string& d) { EditIni(d, "\nvideo=HEADLESS", "\nvideo=NIX"); },
     10, "Videotreiber nicht gefunden.", "NIX.VDI"},
    {"DamagedDriver", [](const std::string& d) { PatchDriver(d, 0xE0, 0x00); }, 11,
     "Kein gültiger Videotreiber.", "HEADLESS.VDI"},
    {"DriverVersion20", [](const std::string& d) { PatchDriver(d, 0xE4, 0x20); }, 12,
     "Falsche Videotreiberversion.", "HEADLESS.VDI"},
    {"DriverVersion11", [](const std::string& d) { PatchDriver(d, 0xE4, 0x11); }, 12,
     "Falsche Videotreiberversion.", "HEADLESS.VDI"},
    // A menu file that is there but no menu file, and an INI file that cannot be read.
    {"DamagedMenuFile",
     [](const std::string& d) { ASSERT_TRUE(testsupport::WriteFile(d + "/doc1.rsc", "no menu")); },
     21, "Menü-Resourcedatei ist ungültig.", "doc1.rsc"},
    {"IniLineLongerThanAnyText",
     [](const std::string& d) {
       EditIni(d, "\n[hardware]", "\n" + std::string(70000, 'x') + "\n[hardware]");
     },
     1, "Initialisierungsdatei nicht gefunden.", "DOC1.INI"},
    // A FIFO or /dev/zero in a data file's place, at once: the INI file's code of a
    // missing file, the menu file's of one that cannot be read.
    {"IniIsAFifo", [](const std::string& d) { Special(d + "/DOC1.INI", 0); }, 1,
     "Initialisierungsdatei nicht gefunden.", "DOC1.INI"},
    {"IniIsDevZero", [](const std::string& d) { Special(d + "/DOC1.INI", 1); }, 1,
     "Initialisierungsdatei nicht gefunden.", "DOC1.INI"},
    {"MenuFileIsAFifo", [](const std::string& d) { Special(d + "/doc1.rsc", 0); }, 22,
     "Fehler beim Laden der Menü-Resourcedatei.", "doc1.rsc"},
    {"MenuFileIsDevZero", [](const std::string& d) { Special(d + "/doc1.rsc", 1); }, 22,
     "Fehler beim Laden der Menü-Resourcedatei.", "doc1.rsc"},
    {"DriverIsAFifo", [](const std::string& d) { Special(d + "/HEADLESS.VDI", 0); }, 10,
     "Videotreiber nicht gefunden.", "HEADLESS.VDI"},
    {"DriverIsDevZero", [](const std::string& d) { Special(d + "/HEADLESS.VDI", 1); }, 10,
     "Videotreiber nicht gefunden.", "HEADLESS.VDI"},
};

class Doc1Start : public Doc1, public ::testing::WithParamInterface<StartError> {};

TEST_P(Doc1Start, ReportsTheCodeAndEndsNormally) {
  GetParam().spoil(app);
  const RunResult r = Run("");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Programm kann nicht gestartet werden. Fehler: " +
                       std::to_string(GetParam().code) + "\n");
}

// Standard error adds the code's text and the host path the lookup used.
TEST_P(Doc1Start, SaysWhichFileOnStandardError) {
  GetParam().spoil(app);
  const RunResult r = Run("", {}, true);
  EXPECT_EQ(r.code, 0);
  const std::string dir = std::filesystem::canonical(app).string();
  EXPECT_EQ(r.out,
            "Programm kann nicht gestartet werden. Fehler: " + std::to_string(GetParam().code) +
                "\nFehler " + std::to_string(GetParam().code) + ": " + GetParam().text +
                "\nDatei: " + dir + "/" + GetParam().file + "\n");
}

INSTANTIATE_TEST_SUITE_P(Errors, Doc1Start, ::testing::ValuesIn(kStartErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// VDIDir=. is the current folder: started from elsewhere, doc1 names the
// driver file it looked for there.
TEST_F(Doc1, StartedFromAnotherFolderNamesTheDriverLookedFor) {
  const std::string elsewhere = tmp / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  runDir = elsewhere;
  const RunResult r = Run("", {}, true);
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("Fehler: 10\nFehler 10: Videotreiber nicht gefunden.\nDatei: " +
                       std::filesystem::canonical(elsewhere).string() + "/HEADLESS.VDI\n"),
            std::string::npos)
      << r.out;
}

// Without a display a window driver does not run blind (SDL not in its
// off-screen driver): it says how to run instead and the program ends as
// after a break.
TEST_F(Doc1, WindowDriversWithoutADisplayRefuseAndSayWhatToDo) {
  for (const std::string driver : {"SDL", "X11"}) {
    SCOPED_TRACE(driver);
    const std::string file = app + "/" + driver + ".VDI";
    std::filesystem::copy_file(std::string(OMBRIX_DEMO_DIR) + "/" + driver + ".VDI", file);
    SetVideo(driver);
    // In the sanitizer build no leak report either: SDL's video is shut down again.
    const RunResult r =
        Run("", {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER"}, true);
    EXPECT_EQ(r.out.find("LeakSanitizer"), std::string::npos) << r.out;
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 255);
    EXPECT_NE(r.out.find(driver + ".VDI: cannot open the window"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("video=HEADLESS"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("xvfb-run -a"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("exit code 255"), std::string::npos) << r.out;
    std::filesystem::remove(file);
  }
}

// The same program in a real window of each window driver on a virtual X display.
TEST_F(Doc1, RunsInAWindowUnderXvfb) {
  if (system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed: no window run (apt-get install xvfb)";
  for (const std::string driver : {"SDL", "X11"}) {
    SCOPED_TRACE(driver);
    const std::string file = app + "/" + driver + ".VDI";
    std::filesystem::copy_file(std::string(OMBRIX_DEMO_DIR) + "/" + driver + ".VDI", file);
    SetVideo(driver);
    // timeout: with a window driver the script's own time limit does not act.
    // In the sanitizer build the X11 and D-Bus libraries that SDL loads keep
    // allocations past exit, which LeakSanitizer would count as ours.
    const RunResult r =
        Run(std::string(kOpenDialog) + "snap dialog\n" + kClickCancel + "\n" + kPointerAway +
                "\nsnap closed\n" + kEndProgram,
            {"timeout", "60", "xvfb-run", "-a", "env", "ASAN_OPTIONS=detect_leaks=0"});
    ExpectCleanEnd(r);
    const Picture dialog = Snap("dialog"), closed = Snap("closed"), notice = Snap("notice");
    EXPECT_TRUE(DialogShown(dialog));
    EXPECT_EQ(FilledRows(dialog), 7) << "the driver's file joins the list";
    EXPECT_FALSE(DialogShown(closed));
    EXPECT_EQ(notice.at(kNoticeX, kNoticeY), kDlgBkGnd);
    std::filesystem::remove(file);
  }
}

}  // namespace
