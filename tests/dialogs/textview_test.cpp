// The text view in a running dialog: wrapping into rows, the scroll keys, the
// arrows and the elevator, Enter left to the dialog, SetText from outside the
// dialog's step, the empty text, the cut at the most bytes, and the heap.
#include "dialogs/textview.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "dialogs/scrollbar.h"
#include "gfx/loader.h"
#include "lists_fixture.h"
#include "platform/runtime/heap.h"

namespace liststest {
namespace {

constexpr int16_t kViewId = 4;
constexpr int16_t kX = 8, kY = 8;

std::string Numbered(int from, int to) {
  std::string s;
  for (int i = from; i < to; i++)
    s += (i > from ? "\n" : "") + std::string("Zeile ") + std::to_string(i);
  return s;
}

std::vector<std::string> Rows(const DlgTextView& v) {
  std::vector<std::string> rows;
  for (int16_t i = 0; i < v.RowCount; i++) rows.emplace_back(v.RowText(i));
  return rows;
}

// ---- wrapping -----------------------------------------------------------------

struct WrapCase {
  const char* name;
  int16_t columns;
  std::string text;
  std::vector<std::string> rows;
};
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class Wrap : public ListsTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(Wrap, LinesBecomeRows) {
  const WrapCase& c = GetParam();
  DlgTextView v(kX, kY, c.columns, 5, kViewId, c.text);
  EXPECT_EQ(Rows(v), c.rows);
  EXPECT_EQ(v.GetText(), c.text);
  v.Done(false);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Wrap,
    ::testing::Values(
        WrapCase{"empty", 10, "", {""}},
        WrapCase{"lines", 10, "eins\n\nzwei\n", {"eins", "", "zwei", ""}},
        WrapCase{"crlf", 10, "eins\r\nzwei", {"eins", "zwei"}},
        WrapCase{"fits exactly", 5, "abcde", {"abcde"}},
        WrapCase{"at the last space", 10, "ein langer Satz hier", {"ein langer", "Satz hier"}},
        WrapCase{"space right after", 3, "abc def", {"abc", "def"}},
        WrapCase{"word cut hard", 4, "abcdefghij x", {"abcd", "efgh", "ij x"}}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

// ---- in a dialog ----------------------------------------------------------------

class TextViewTest : public ListsTest {
 protected:
  DlgTextView* Build(Dialog& d, const std::string& text, int16_t rows = 5) {
    auto* v = new DlgTextView(kX, kY, 20, rows, kViewId, text);
    EXPECT_NE(v, nullptr);
    d.Insert(v);
    d.Draw();
    return v;
  }
  static DlgVScrollBar* Bar(DlgTextView* v) { return v->ScrollBar; }
  Rect TextArea(const DlgTextView* v) { return v->Bounds; }
};

struct KeyCase {
  const char* name;
  std::string script;
  int16_t wantTop;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class ViewKeys : public TextViewTest, public ::testing::WithParamInterface<KeyCase> {};

// 20 rows, 5 shown: the top row runs from 0 to 15; the bar follows; the rows
// on the screen are those a view of the text from that row on shows.
TEST_P(ViewKeys, ScrollTheTopRowAndTheBar) {
  const KeyCase& c = GetParam();
  Dialog d(320, 200, 0, RecordingHandler);
  DlgTextView* v = Build(d, Numbered(0, 20));
  RunScripted(d, c.script);
  EXPECT_EQ(v->TopRow, c.wantTop);
  EXPECT_EQ(Bar(v)->GetValue(), c.wantTop);
  const std::vector<uint8_t> shown = Area(d, TextArea(v));
  v->SetText(Numbered(c.wantTop, 20));
  EXPECT_EQ(shown, Area(d, TextArea(v))) << "rows from " << c.wantTop;
  EXPECT_TRUE(Notes().empty() || Notes().back().NotifyCode != NotifyOk);
  d.Done(false);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ViewKeys,
    ::testing::Values(KeyCase{"Down", "key down\nkey down\nkey down", 3},
                      KeyCase{"UpAtTheTop", "key up", 0}, KeyCase{"PgDn", "key pgdn", 5},
                      KeyCase{"PgDnPastTheEnd", "key pgdn\nkey pgdn\nkey pgdn\nkey pgdn", 15},
                      KeyCase{"PgUp", "key pgdn\nkey pgdn\nkey pgup", 5},
                      KeyCase{"End", "key end", 15}, KeyCase{"CtrlPgDn", "key ctrl+pgdn", 15},
                      KeyCase{"Home", "key end\nkey home", 0},
                      KeyCase{"CtrlPgUp", "key pgdn\nkey ctrl+pgup", 0},
                      KeyCase{"WheelNotch", "key down\nkey down\nkey down\nkey up", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The arrows scroll one row and hand the focus back to the view, so the next
// key scrolls it; the elevator dragged to the end shows the last page.
TEST_F(TextViewTest, ArrowsAndElevatorScrollAndKeepTheFocus) {
  Dialog d(320, 200, 0, RecordingHandler);
  DlgTextView* v = Build(d, Numbered(0, 20));
  const DlgItem* down = v->FirstChild->Next;
  const int16_t ax = int16_t(down->Bounds.x1 + CharWidth), ay = int16_t(down->Bounds.y1 + 4);
  RunScripted(d, "click " + At(d, ax, ay) + "\nclick " + At(d, ax, ay) + "\nkey down");
  EXPECT_EQ(v->TopRow, 3);
  EXPECT_EQ(d.FocusedItem, v);
  DlgVScrollBar* bar = Bar(v);
  const int16_t x = int16_t(bar->Bounds.x1 + CharWidth);
  const int16_t grab = int16_t(bar->Bounds.y1 + 1 + bar->ElevatorPos() + bar->ElevatorSize / 2);
  RunScripted(
      d, "move " + At(d, x, grab) + "\npress\nmove " + At(d, x, bar->Bounds.y2 - 1) + "\nrelease");
  EXPECT_EQ(v->TopRow, 15);
  EXPECT_EQ(bar->GetValue(), 15);
  d.Done(false);
}

// Enter is not the view's: the dialog accepts.
TEST_F(TextViewTest, EnterAcceptsTheDialog) {
  Dialog d(320, 200, 0, RecordingHandler);
  DlgTextView* v = Build(d, Numbered(0, 20));
  RunScripted(d, "key down\nkey enter");
  EXPECT_TRUE(d.Ended);
  EXPECT_TRUE(d.Accepted());
  EXPECT_EQ(v->TopRow, 1);
  d.Done(false);
}

// SetText called by the application (viewport elsewhere) draws in the
// dialog's inner area from the top: the picture of a view made with the text.
TEST_F(TextViewTest, SetTextFromOutsideTheStepRedrawsInPlace) {
  Dialog d(320, 200, 0, RecordingHandler);
  DlgTextView* v = Build(d, Numbered(0, 20));
  RunScripted(d, "key end");
  SetDesktopViewport();
  v->SetText("neu\nzwei Zeilen");
  EXPECT_EQ(v->TopRow, 0);
  EXPECT_EQ(Bar(v)->ElevatorSize, 0) << "two rows fit: no elevator";
  // The box without the focus ring, which only d's view has.
  const Rect box = {kX, kY, int16_t(v->Bounds.x2 + 2 * CharWidth), v->Bounds.y2};
  const std::vector<uint8_t> shown = Area(d, box);
  Dialog e(320, 200, 0, RecordingHandler);
  e.Insert(new DlgTextView(kX, kY, 20, 5, kViewId, std::string("neu\nzwei Zeilen")));
  e.Draw();
  EXPECT_EQ(shown, Area(e, box));
  e.Done(false);
  d.Done(false);
}

// A log: lines appended to a view at its end keep the end in view; a view
// scrolled up stays; past the most bytes the oldest whole lines go.
TEST_F(TextViewTest, AppendLineFollowsTheEndLikeALog) {
  Dialog d(320, 200, 0, RecordingHandler);
  DlgTextView* v = Build(d, "");
  for (int i = 0; i < 8; i++) v->AppendLine("Zeile " + std::to_string(i));
  EXPECT_EQ(v->GetText(), Numbered(0, 8));
  EXPECT_EQ(v->TopRow, 3) << "the last five of eight";
  const std::vector<uint8_t> shown = Area(d, TextArea(v));
  RunScripted(d, "key up\nkey up");
  v->AppendLine(u8"Zeile 8");
  EXPECT_EQ(v->TopRow, 1) << "scrolled up: it stays";
  RunScripted(d, "key end");
  v->AppendLine("Zeile 9");
  EXPECT_EQ(v->TopRow, 5);
  v->SetText(Numbered(3, 8));
  EXPECT_EQ(shown, Area(d, TextArea(v))) << "the rows drawn are those of the end";
  const std::string line(1000, 'x');
  v->SetText("");
  for (int i = 0; i < 70; i++) v->AppendLine(line);
  EXPECT_LE(v->GetText().size(), kTextViewMax);
  EXPECT_EQ(v->GetText().size() % 1001, 1000u) << "whole lines only";
  d.Done(false);
}

// An empty text: one empty row, no elevator, every scroll key changes nothing.
TEST_F(TextViewTest, EmptyTextIgnoresTheScrollKeys) {
  Dialog d(320, 200, 0, RecordingHandler);
  DlgTextView* v = Build(d, "");
  RunScripted(d, "key down\nkey pgdn\nkey end");
  EXPECT_EQ(v->RowCount, 1);
  EXPECT_EQ(v->TopRow, 0);
  EXPECT_EQ(Bar(v)->ElevatorSize, 0);
  d.Done(false);
}

// A text beyond the most bytes is cut there; Done gives back every block.
TEST_F(TextViewTest, LongTextIsCutAndDoneFreesIt) {
  const uint32_t before = plat::HeapMemAvail();
  auto* v = new DlgTextView(kX, kY, 40, 5, kViewId, std::string(kTextViewMax + 100, 'x'));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetText().size(), kTextViewMax);
  EXPECT_EQ(v->RowCount, int16_t((kTextViewMax + 39) / 40));
  v->Done(true);
  EXPECT_EQ(plat::HeapMemAvail(), before);
}

// Sizes outside what the view takes are brought into it; a text that finds no
// room in the heap arena is the heap's run-time error (a forked child here).
TEST_F(TextViewTest, BadSizesAreClampedAndNoRoomIsRunTimeError203) {
  DlgTextView small(kX, kY, 0, 1, kViewId, std::string("abc"));
  EXPECT_EQ(small.Columns, 1);
  EXPECT_EQ(small.Rows, kTextViewMinRows);
  EXPECT_EQ(Rows(small), (std::vector<std::string>{"a", "b", "c"}));
  DlgTextView wide(kX, kY, 1000, 5, kViewId, std::string(300, 'w'));
  EXPECT_EQ(wide.Columns, kTextViewMaxColumns);
  EXPECT_EQ(wide.RowCount, 2);
  small.Done(false);
  wide.Done(false);
  const testsupport::ChildResult r = testsupport::RunChild(
      [] {
        auto* v = new DlgTextView(kX, kY, 20, 5, kViewId, std::string());
        while (plat::HeapMaxAvail() > 0) plat::HeapReserve(plat::HeapMaxAvail());
        v->SetText("no room for this");
      },
      {.withStderr = true});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 203) << r.out;
}

}  // namespace
}  // namespace liststest
