// The edit line in a running dialog: leaving the highlight, insertion in its
// three cursor situations, scrolling, Home, End, Left, Right, Backspace, the
// input modes, the blink on timer 0 and the notifications. Every editing case
// also checks that the cells painted key by key give the picture of a full
// redraw, on the driver with VdiCopyRect and on the one without.
#include "dialogs/editline.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "gfx/loader.h"
#include "lists_fixture.h"
#include "platform/machine/clipboard.h"
#include "platform/machine/textentry.h"

namespace liststest {
namespace {

constexpr int16_t kEditId = 2;
constexpr int16_t kX = 16, kY = 20;

std::string Repeat(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += line + "\n";
  return s;
}

class EditLineTest : public ListsTest {
 protected:
  // A dialog holding one edit line (the first item, so Run focuses it) and,
  // optionally, a second one that Tab reaches.
  DlgEditLine* Build(Dialog& d, int16_t width, int16_t maxLen, const std::string& text,
                     bool second = false) {
    auto* ed = new DlgEditLine(kX, kY, width, maxLen, kEditId, text);
    EXPECT_NE(ed, nullptr);
    d.Insert(ed);
    if (second) d.Insert(new DlgEditLine(kX, kY + 40, 10, 20, 7, "other"));
    d.Draw();
    return ed;
  }
  // Pixel colour at the top-left of the cell of column k.
  uint8_t CellPixel(const Dialog& d, const DlgEditLine* ed, int k) {
    return tktest::Pixel(ScreenX(d, ed->Bounds.x1 + 4 + k * CharWidth + 1),
                         ScreenY(d, ed->Bounds.y1 + 3));
  }
  std::vector<uint8_t> Field(const Dialog& d, const DlgEditLine* ed) {
    const Rect& b = ed->Bounds;
    return Area(d, {b.x1, b.y1, b.x2, b.y2});
  }
};

// ---- editing: state and picture on both drivers --------------------------

struct EditCase {
  const char* name;
  int16_t width, maxLen;
  const char* text;
  std::string script;
  const char* wantText;
  int16_t wantCol, wantPos;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditCases : public EditLineTest, public ::testing::WithParamInterface<EditCase> {
 protected:
  // Runs the case; returns the field's pixels after the keys.
  std::vector<uint8_t> RunCase() {
    const EditCase& c = GetParam();
    Dialog d(320, 120, 0, RecordingHandler);
    DlgEditLine* ed = Build(d, c.width, c.maxLen, c.text);
    RunScripted(d, c.script);
    EXPECT_EQ(ed->GetText().view(), c.wantText);
    EXPECT_EQ(ed->CursorCol, c.wantCol);
    EXPECT_EQ(ed->CursorPos, c.wantPos);
    EXPECT_FALSE(ed->Flags & DlgItem::Focused);
    // The cursor is hidden after an edit, so the cells drawn key by key must
    // equal a full redraw of the same state.
    const std::vector<uint8_t> painted = Field(d, ed);
    ed->Draw();
    EXPECT_EQ(painted, Field(d, ed)) << "cells painted key by key differ from a full redraw";
    d.Done(false);
    return painted;
  }
};

TEST_P(EditCases, StateAndPictureWithAndWithoutCopyRect) {
  ASSERT_TRUE(HasCopyRect());
  const std::vector<uint8_t> withCopy = RunCase();
  UseDriver("HEADLNC");
  ASSERT_FALSE(HasCopyRect());
  const std::vector<uint8_t> withoutCopy = RunCase();
  EXPECT_EQ(withCopy, withoutCopy) << "the two driver variants show different pictures";
}

const std::string kHome = "key home\n";
const EditCase kEditCases[] = {
    // The first character leaves the highlight, is inserted at the cursor and keeps the rest.
    {"FirstCharKeepsText", 10, 20, "hello", "type x", "hellox", 6, 6},
    {"InsertBeforeText", 10, 20, "hello", kHome + "type xy", "xyhello", 2, 2},
    // Cursor in the last column: the window scrolls one column per character.
    {"ScrollPerChar", 5, 20, "", "type abcdefg", "abcdefg", 4, 7},
    {"InsertMidTextInLastColumn", 5, 20, "abcdefghij", kHome + Repeat("key right", 4) + "type X",
     "abcdXefghij", 4, 5},
    // The character that fills the text takes the last column; the next is ignored.
    {"FillingCharStays", 5, 6, "abcd", "type efg", "abcdef", 4, 5},
    {"FillingCharInsideText", 5, 6, "abcde", kHome + Repeat("key right", 4) + "type X", "abcdXe", 4,
     4},
    {"Width13MaxLen12", 13, 12, "", "type abcdefghijklm", "abcdefghijkl", 12, 12},
    {"RightScrollsInLastColumn", 5, 20, "abcdefghij", kHome + Repeat("key right", 6), "abcdefghij",
     4, 6},
    {"LeftScrollsAtColumn0", 5, 20, "abcdefghij",
     kHome + Repeat("key right", 6) + Repeat("key left", 6), "abcdefghij", 0, 0},
    {"LeftAtStartDoesNothing", 5, 20, "abcdefghij", kHome + "key left", "abcdefghij", 0, 0},
    {"RightAtEndDoesNothing", 10, 20, "abc", "key right", "abc", 3, 3},
    {"EndOnFullText", 13, 12, "abcdefghijkl", kHome + "key end", "abcdefghijkl", 11, 11},
    {"EndOnFullScrolledText", 5, 8, "abcdefgh", kHome + "key end", "abcdefgh", 4, 7},
    {"BackspaceAtEnd", 10, 20, "hello", "key end\nkey backspace", "hell", 4, 4},
    {"BackspaceInside", 10, 20, "hello", "key left\nkey backspace", "helo", 3, 3},
    {"BackspacePullsCharIntoLastColumn", 5, 20, "abcdefghij",
     kHome + Repeat("key right", 6) + Repeat("key left", 2) + "key backspace", "abcefghij", 1, 3},
    {"BackspaceLeftOfWindow", 5, 20, "abcdefghij",
     kHome + Repeat("key right", 5) + Repeat("key left", 4) + "key backspace", "bcdefghij", 0, 0},
    {"BackspaceAtVeryBeginning", 10, 20, "hello", kHome + "key backspace", "hello", 0, 0},
    // Backspace as the first key empties the field; the second does nothing.
    {"FirstBackspaceEmpties", 10, 20, "hello", "key backspace\nkey backspace", "", 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Keys, EditCases, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the highlight --------------------------------------------------------

TEST_F(EditLineTest, FocusedFieldIsHighlightedUntilTheFirstKey) {
  Dialog d(320, 120, 0, RecordingHandler);
  DlgEditLine* ed = Build(d, 10, 20, "hello");
  RunScripted(d, "");
  EXPECT_TRUE(ed->Flags & DlgItem::Focused);
  EXPECT_EQ(CellPixel(d, ed, 8), ColorScheme[DlgItemColor]);  // highlighted field
  RunScripted(d, "type x");
  EXPECT_EQ(CellPixel(d, ed, 8), ColorScheme[DlgEditBkGnd]);  // normal colours again
  EXPECT_EQ(ed->GetText().view(), "hellox");
  d.Done(false);
}

TEST_F(EditLineTest, FirstBackspaceEmptiesWithoutChangeNotification) {
  Dialog d(320, 120, 0, RecordingHandler);
  DlgEditLine* ed = Build(d, 10, 20, "hello");
  RunScripted(d, "key backspace\nkey backspace");
  EXPECT_EQ(ed->GetText().view(), "");
  EXPECT_TRUE(IdsWithCode(NotifyEditChanged).empty());
  EXPECT_EQ(CellPixel(d, ed, 0), ColorScheme[DlgEditBkGnd]);
  d.Done(false);
}

TEST_F(EditLineTest, ClickWhileEditingHighlightsAgain) {
  {
    Dialog d(320, 120, 0, RecordingHandler);
    DlgEditLine* ed = Build(d, 10, 20, "hello");
    RunScripted(d, "type ab\nclick " + At(d, ed->Bounds.x1 + 20, ed->Bounds.y1 + 8));
    EXPECT_TRUE(ed->Flags & DlgItem::Focused);
    EXPECT_EQ(CellPixel(d, ed, 9), ColorScheme[DlgItemColor]);
    d.Done(false);
  }
  Dialog d(320, 120, 0, RecordingHandler);
  DlgEditLine* ed = Build(d, 10, 20, "hello");
  RunScripted(d,
              "type ab\nclick " + At(d, ed->Bounds.x1 + 20, ed->Bounds.y1 + 8) + "\nkey backspace");
  EXPECT_EQ(ed->GetText().view(), "");  // not "helloa": the click highlighted the field again
  d.Done(false);
}

// The field's look after each key it handles.
struct WatchedEdit : DlgEditLine {
  std::vector<uint8_t> afterKeys;  // colour of an empty cell's top-left pixel
  using DlgEditLine::DlgEditLine;
  void HandleEvent(Event e) override {
    DlgEditLine::HandleEvent(e);
    if (e.Class != CharKey) return;
    const Rect vp = GetViewport();
    afterKeys.push_back(
        tktest::Pixel(vp.x1 + Bounds.x1 + 4 + 8 * CharWidth + 1, vp.y1 + Bounds.y1 + 3));
  }
};

// A key that ends the focus highlight while the mouse holds the field down:
// Pressed alone keeps the field highlighted until the release.
TEST_F(EditLineTest, PressedFieldIsHighlightedWhileTheMouseHoldsIt) {
  Dialog d(320, 120, 0, RecordingHandler);
  auto* ed = new WatchedEdit(kX, kY, 10, 20, kEditId, "hello");
  d.Insert(ed);
  d.Draw();
  RunScripted(d, "move " + At(d, ed->Bounds.x1 + 20, ed->Bounds.y1 + 8) +
                     "\npress\ntype x\nrelease\ntype y");
  EXPECT_EQ(ed->GetText().view(), "helloxy");
  EXPECT_EQ(ed->afterKeys,
            (std::vector<uint8_t>{ColorScheme[DlgItemColor], ColorScheme[DlgEditBkGnd]}));
  d.Done(false);
}

// ---- the host's clipboard -----------------------------------------------------

std::vector<std::string> Copied;

TEST_F(EditLineTest, CtrlInsCopiesTheWholeTextAsUtf8AndChangesNothing) {
  Copied.clear();
  plat::SetClipboardWriter([](const char* utf8) { Copied.push_back(utf8); });
  SetKeyboardExtended(true);  // Ctrl+Ins is a key of the extended keyboard
  Dialog d(320, 120, 0, RecordingHandler);
  // "gr\x81n" is "grün" in code page 437; wider than the field, so it scrolls.
  DlgEditLine* ed = Build(d, 4, 20, "gr\x81n");
  RunScripted(d, "key ctrl+ins");
  EXPECT_TRUE(ed->Flags & DlgItem::Focused) << "as first key it keeps the highlight";
  RunScripted(d, "type ab\nkey left");
  const size_t changed = IdsWithCode(NotifyEditChanged).size();
  RunScripted(d, "key ctrl+ins");
  EXPECT_EQ(Copied, (std::vector<std::string>{"gr\xc3\xbcn",
                                              "gr\xc3\xbc"
                                              "nab"}));
  EXPECT_EQ(ed->GetText().view(), "gr\x81nab");
  EXPECT_EQ(ed->CursorPos, 5);
  EXPECT_EQ(ed->CursorCol, 2);
  EXPECT_EQ(IdsWithCode(NotifyEditChanged).size(), changed);
  EXPECT_TRUE(IdsWithCode(NotifyEditDone).empty());
  // Without a driver's clipboard (headless) the key does nothing at all.
  plat::SetClipboardWriter(nullptr);
  EXPECT_FALSE(plat::CopyToClipboard("x"));
  RunScripted(d, "key ctrl+ins");
  EXPECT_EQ(Copied.size(), 2u);
  EXPECT_EQ(ed->GetText().view(), "gr\x81nab");
  d.Done(false);
  SetKeyboardExtended(false);
}

TEST_F(EditLineTest, APressOnTheFieldCountsAsATapOnATextField) {
  Dialog d(320, 120, 0, RecordingHandler);
  DlgEditLine* ed = Build(d, 10, 20, "hello", true);
  const uint32_t before = plat::TextEntryTaps();
  RunScripted(d, "type x\nkey tab\nclick " + At(d, 300, 100));
  EXPECT_EQ(plat::TextEntryTaps(), before) << "keys and a click beside it are no tap";
  RunScripted(d, "click " + At(d, ed->Bounds.x1 + 20, ed->Bounds.y1 + 8));
  EXPECT_EQ(plat::TextEntryTaps(), before + 1);
  d.Done(false);
}

// ---- notifications ----------------------------------------------------------

TEST_F(EditLineTest, EveryInsertionAndDeletionNotifiesChanged) {
  Dialog d(320, 120, 0, RecordingHandler);
  DlgEditLine* ed = Build(d, 10, 20, "");
  RunScripted(d, "type abc\nkey backspace\nkey home\nkey backspace");
  EXPECT_EQ(ed->GetText().view(), "ab");
  EXPECT_EQ(IdsWithCode(NotifyEditChanged), std::vector<int16_t>(4, kEditId));
  d.Done(false);
}

TEST_F(EditLineTest, EnterSendsEditDoneThenTheDialogSendsOk) {
  Dialog d(320, 120, 0, RecordingHandler);
  DlgEditLine* ed = Build(d, 10, 20, "");
  RunScripted(d, "type a\nkey enter");
  EXPECT_TRUE(d.Ended);
  EXPECT_TRUE(d.Accepted());
  const std::vector<Note> tail(Notes().end() - 3, Notes().end());
  EXPECT_EQ(tail, (std::vector<Note>{{kEditId, NotifyEditDone}, {0, NotifyOk}, {-1, NotifyEnded}}));
  EXPECT_EQ(ed->GetText().view(), "a");
  d.Done(false);
}

TEST_F(EditLineTest, EscIsInsertedInMode0BeforeTheDialogCancels) {
  Dialog d(320, 120, 0, RecordingHandler);
  DlgEditLine* ed = Build(d, 10, 20, "");
  RunScripted(d, "type ab\nkey esc");
  EXPECT_EQ(ed->GetText().view(), "ab\x1b");
  EXPECT_TRUE(d.Ended);
  EXPECT_FALSE(d.Accepted());
  const std::vector<Note> tail(Notes().end() - 3, Notes().end());
  EXPECT_EQ(tail, (std::vector<Note>{
                      {kEditId, NotifyEditChanged}, {0, NotifyCancel}, {-1, NotifyEnded}}));
  d.Done(false);
}

// Leaving the item after a change sends NotifyEditDone once; Modified is then clear.
TEST_F(EditLineTest, BackspaceAtTheBeginningMarksModifiedForLeaving) {
  Dialog d(320, 160, 0, RecordingHandler);
  DlgEditLine* ed = Build(d, 10, 20, "hello", true);
  RunScripted(d, "key home\nkey backspace");
  EXPECT_EQ(ed->GetText().view(), "hello");
  EXPECT_TRUE(ed->Modified);
  EXPECT_TRUE(IdsWithCode(NotifyEditChanged).empty());
  EXPECT_TRUE(IdsWithCode(NotifyEditDone).empty());
  RunScripted(d, "key tab");
  EXPECT_FALSE(ed->Modified);
  EXPECT_EQ(IdsWithCode(NotifyEditDone), std::vector<int16_t>{kEditId});
  d.Done(false);
}

TEST_F(EditLineTest, LeavingWithoutChangeSendsNoEditDone) {
  Dialog d(320, 160, 0, RecordingHandler);
  Build(d, 10, 20, "hello", true);
  RunScripted(d, "key home\nkey end\nkey tab");
  EXPECT_TRUE(IdsWithCode(NotifyEditDone).empty());
  EXPECT_EQ(IdsWithCode(NotifyFocusLost), (std::vector<int16_t>{kEditId, kEditId}));
  d.Done(false);
}

// ---- input modes ------------------------------------------------------------

struct ModeCase {
  uint8_t mode;
  const char* typed;
  const char* kept;
};

class InputModes : public EditLineTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(InputModes, FilterCharacters) {
  Dialog d(320, 120, 0, RecordingHandler);
  DlgEditLine* ed = Build(d, 20, 30, "");
  ed->InputMode = GetParam().mode;
  RunScripted(d, std::string("type ") + GetParam().typed);
  EXPECT_EQ(ed->GetText().view(), GetParam().kept);
  d.Done(false);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, InputModes,
    ::testing::Values(ModeCase{EditInteger, "3", "3"}, ModeCase{EditInteger, ".", ""},
                      ModeCase{EditInteger, "+-09aE", "+-09"}, ModeCase{EditNumber, ".", "."},
                      ModeCase{EditNumber, "E", "E"}, ModeCase{EditNumber, "e", ""},
                      ModeCase{EditNumber, "-1.5E+3x", "-1.5E+3"},
                      ModeCase{EditAnyChar, "a.e", "a.e"}));

// ---- the cursor ---------------------------------------------------------------

// The cell of column k at every timer 0 event of the run.
TEST_F(EditLineTest, CursorBlinksOnTimer0WhileEditing) {
  Dialog d(320, 120, 0, RecordingHandler);
  DlgEditLine* ed = Build(d, 10, 20, "hello");
  std::vector<uint8_t> cell4;
  Probe() = [&](const Event& e) {
    if (e.Class == TimerEvent && e.TimerId == 0) cell4.push_back(CellPixel(d, ed, 4));
  };
  RunScripted(d, "wait 400\nkey left\nwait 400\nwait 400\nwait 400");
  // Highlighted: no blinking; then the cursor on the "o" shows, hides, shows.
  EXPECT_EQ(cell4, (std::vector<uint8_t>{ColorScheme[DlgItemColor], ColorScheme[DlgText],
                                         ColorScheme[DlgEditBkGnd], ColorScheme[DlgText]}));
  d.Done(false);
}

// With the standard timers sleepy (as the application makes them), the
// blink wakes an idle program only while the cursor shows: not while the
// field is highlighted (Run highlights it anew), and again after each blink.
TEST_F(EditLineTest, TheShownCursorLetsTheBlinkWakeAnIdleProgram) {
  SetTimerSleepy(0, true);
  SetTimerSleepy(1, true);
  Dialog d(320, 120, 0, RecordingHandler);
  Build(d, 10, 20, "hello");
  RunScripted(d, "wait 400");
  EXPECT_EQ(TicksToNextWake(), 0xFFFFFFFFu);  // highlighted: nothing blinks
  RunScripted(d, "key left\nwait 400\nwait 400");
  const uint32_t next = TicksToNextWake();  // each blink takes the next one
  EXPECT_GE(next, 1u);
  EXPECT_LE(next, MsToTicks(400));
  d.Done(false);
}

TEST_F(EditLineTest, AnyOtherEventHidesTheShownCursor) {
  Dialog d(320, 120, 0, RecordingHandler);
  DlgEditLine* ed = Build(d, 10, 20, "hello");
  std::vector<uint8_t> cell5;
  Probe() = [&](const Event& e) {
    if (e.Class == TimerEvent && e.TimerId == 0) cell5.push_back(CellPixel(d, ed, 5));
  };
  RunScripted(d, "key end\nwait 400\ntype !");
  EXPECT_EQ(cell5, std::vector<uint8_t>{ColorScheme[DlgText]});
  EXPECT_EQ(ed->GetText().view(), "hello!");
  EXPECT_TRUE(ed->CursorHidden) << "the edit hid the cursor";
  const std::vector<uint8_t> painted = Field(d, ed);
  ed->Draw();
  EXPECT_EQ(painted, Field(d, ed));
  d.Done(false);
}

// ---- construction and the text ---------------------------------------------------

TEST_F(EditLineTest, InitAndSetTextPlaceTheCursorAsEnd) {
  struct {
    int16_t width, maxLen;
    std::string text;
    int16_t col, pos;
  } cases[] = {
      {10, 20, "", 0, 0},        {10, 20, "hello", 5, 5},
      {5, 20, "abcdefgh", 4, 8}, {13, 12, "abcdefghijkl", 11, 11},
      {5, 8, "abcdefgh", 4, 7},  {10, 20, std::string(300, 'x'), 9, 255},
  };
  for (const auto& c : cases) {
    DlgEditLine ed(0, 0, c.width, c.maxLen, 1, c.text);
    EXPECT_EQ(ed.CursorCol, c.col) << c.text.size();
    EXPECT_EQ(ed.CursorPos, c.pos) << c.text.size();
    EXPECT_EQ(ed.GetText().size(), std::min<std::size_t>(c.text.size(), 255));
    DlgEditLine other(0, 0, c.width, c.maxLen, 1, "zz");
    other.SetText(c.text);
    EXPECT_EQ(other.CursorCol, c.col);
    EXPECT_EQ(other.CursorPos, c.pos);
  }
  DlgEditLine ed(8, 4, 13, 12, 1, "");
  EXPECT_EQ(ed.Bounds, (Rect{8, 4, int16_t(8 + 13 * CharWidth + 5), int16_t(4 + CharHeight + 4)}));
  EXPECT_EQ(ed.InputMode, EditAnyChar);
  EXPECT_FALSE(ed.Modified);
  const DlgEditLine odd(0, 0, 0, 300, 1, "");  // outside the declared ranges
  EXPECT_EQ(odd.Width, 1);
  EXPECT_EQ(odd.MaxLen, kEditTextMax);
}

// A full text that fits the window is shown from its first character.
TEST_F(EditLineTest, FullTextThatFitsIsShownFromItsStart) {
  Dialog d(320, 160, 0, RecordingHandler);
  auto* full = new DlgEditLine(kX, kY, 13, 12, 1, "abcdefghijkl");
  auto* roomy = new DlgEditLine(kX, kY + 40, 13, 20, 2, "abcdefghijkl");
  d.Insert(full);
  d.Insert(roomy);
  d.Draw();
  const Rect& a = full->Bounds;
  EXPECT_EQ(Area(d, a), Area(d, a.Moved(0, 40)));
  d.Done(false);
}

TEST_F(EditLineTest, SetTextRedrawsWithoutNotifying) {
  Dialog d(320, 160, 0, RecordingHandler);
  auto* ed = new DlgEditLine(kX, kY, 10, 20, kEditId, "hello");
  auto* same = new DlgEditLine(kX, kY + 40, 10, 20, 9, "A.TXT");
  d.Insert(ed);
  d.Insert(same);
  d.Draw();
  RunScripted(d, "type x");
  Notes().clear();
  ed->SetText("A.TXT");
  EXPECT_EQ(ed->GetText().view(), "A.TXT");
  EXPECT_EQ(ed->CursorPos, 5);
  EXPECT_TRUE(Notes().empty());
  EXPECT_TRUE(ed->Modified);  // from the typed x; SetText leaves it
  EXPECT_EQ(Field(d, ed), Area(d, same->Bounds));
  d.Done(false);
}

TEST_F(EditLineTest, DisabledLineIgnoresKeysAndIsDrawnGrey) {
  Dialog d(320, 160, 0, RecordingHandler);
  DlgEditLine* ed = Build(d, 10, 20, "hello");
  ed->Flags |= DlgItem::Disabled;
  ed->Draw();
  EXPECT_EQ(tktest::Pixel(ScreenX(d, ed->Bounds.x1 + 5), ScreenY(d, ed->Bounds.y1)),
            ColorScheme[DlgDisableCol]);
  RunScripted(d, "type abc\nkey backspace");
  EXPECT_EQ(ed->GetText().view(), "hello");
  d.Done(false);
}

TEST_F(EditLineTest, HiddenFocusLineDoesNotBlink) {
  Dialog d(320, 120, 0, RecordingHandler);
  DlgEditLine* ed = Build(d, 10, 20, "hello");
  RunScripted(d, "key end");
  ed->Hide();
  const std::vector<uint8_t> hidden = Field(d, ed);
  RunScripted(d, "wait 400\ntype x\nwait 400");
  EXPECT_EQ(Field(d, ed), hidden);
  EXPECT_EQ(ed->GetText().view(), "hello");
  d.Done(false);
}

}  // namespace
}  // namespace liststest
