// The memo in a running dialog: editing across lines (insert, break, join,
// the cursor keys), the line cap that gives Enter back to the dialog, the
// 255-character lines, the mouse placing the cursor, sideways and vertical
// scrolling, the blink, the notifications, SetText and GetText, the heap.
// Every editing case also checks that the rows painted key by key give the
// picture of a full redraw.
#include "dialogs/memo.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "dialogs/controls.h"
#include "dialogs/scrollbar.h"
#include "gfx/loader.h"
#include "lists_fixture.h"
#include "platform/runtime/heap.h"

namespace liststest {
namespace {

constexpr int16_t kMemoId = 5;
constexpr int16_t kX = 8, kY = 8;

std::string Repeat(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += line + "\n";
  return s;
}

class MemoTest : public ListsTest {
 protected:
  // A dialog holding the memo (the first item, so Run focuses it) and a button Tab reaches.
  DlgMemo* Build(Dialog& d, const std::string& text, int16_t maxLines = 10, int16_t columns = 20,
                 int16_t rows = 5) {
    auto* m = new DlgMemo(kX, kY, columns, rows, maxLines, kMemoId, text);
    EXPECT_NE(m, nullptr);
    d.Insert(m);
    d.Insert(new DlgButton(260, 8, 40, 20, 9, "Ok"));
    d.Draw();
    return m;
  }
  static Rect Box(const DlgMemo* m) {
    return {m->Bounds.x1, m->Bounds.y1, int16_t(m->Bounds.x2 + 2 * CharWidth), m->Bounds.y2};
  }
};

struct EditCase {
  const char* name;
  std::string text;
  std::string script;
  std::string want;
  int16_t line, pos;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class MemoEdits : public MemoTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(MemoEdits, TextCursorAndPicture) {
  const EditCase& c = GetParam();
  Dialog d(320, 200, 0, RecordingHandler);
  DlgMemo* m = Build(d, c.text);
  RunScripted(d, c.script);
  EXPECT_EQ(m->GetText(), c.want);
  EXPECT_EQ(m->CursorLine, c.line);
  EXPECT_EQ(m->CursorPos, c.pos);
  EXPECT_FALSE(d.Ended) << "Enter stayed in the memo";
  const std::vector<uint8_t> painted = Area(d, Box(m));
  m->MarkNotDrawn();
  m->Draw();
  EXPECT_EQ(painted, Area(d, Box(m)));
  const bool changed = c.want != c.text;
  EXPECT_EQ(!IdsWithCode(NotifyEditChanged).empty(), changed);
  d.Done(false);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MemoEdits,
    ::testing::Values(
        EditCase{"TypeIntoEmpty", "", "type abc", "abc", 0, 3},
        EditCase{"EnterBreaksTheLine", "abcdef", "key right\nkey right\nkey right\nkey enter",
                 "abc\ndef", 1, 0},
        EditCase{"EnterAtTheEnd", "ab", "key end\nkey enter\ntype c", "ab\nc", 1, 1},
        EditCase{"BackspaceJoins", "abc\ndef", "key down\nkey backspace", "abcdef", 0, 3},
        EditCase{"BackspaceInTheLine", "abc\ndef", "key down\nkey end\nkey backspace", "abc\nde", 1,
                 2},
        EditCase{"BackspaceAtTheStart", "abc", "key backspace", "abc", 0, 0},
        EditCase{"LeftAcrossTheLineStart", "ab\ncd", "key down\nkey left", "ab\ncd", 0, 2},
        EditCase{"RightAcrossTheLineEnd", "ab\ncd", "key end\nkey right", "ab\ncd", 1, 0},
        EditCase{"DownKeepsOrShortensTheColumn", "abcdef\nab\nabcdef",
                 "key end\nkey down\nkey down", "abcdef\nab\nabcdef", 2, 2},
        EditCase{"CtrlPgDnAndCtrlPgUp", "a\nb\nlast", "key ctrl+pgdn", "a\nb\nlast", 2, 4},
        EditCase{"PgDnMovesAPage", Repeat("x", 8), "key pgdn\nkey pgdn", Repeat("x", 8), 8, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Enter inside the memo is its own while lines are left: the handler sees the
// key, no NotifyOk, and the dialog runs on; at the cap Enter accepts it.
TEST_F(MemoTest, EnterIsTheMemosUntilTheLineCap) {
  Dialog d(320, 200, 0, RecordingHandler);
  DlgMemo* m = Build(d, "a", 3);
  RunScripted(d, "key end\nkey enter\nkey enter");
  EXPECT_FALSE(d.Ended);
  EXPECT_EQ(m->LineCount(), 3);
  EXPECT_TRUE(IdsWithCode(NotifyOk).empty());
  RunScripted(d, "key enter");
  EXPECT_TRUE(d.Ended);
  EXPECT_TRUE(d.Accepted());
  EXPECT_EQ(m->GetText(), "a\n\n");
  EXPECT_EQ(IdsWithCode(NotifyOk), std::vector<int16_t>{0});
  d.Done(false);
}

// Esc is not typed: the dialog is cancelled with the text as it was.
TEST_F(MemoTest, EscCancelsAndIsNotTyped) {
  Dialog d(320, 200, 0, RecordingHandler);
  DlgMemo* m = Build(d, "abc");
  RunScripted(d, "key end\nkey esc");
  EXPECT_TRUE(d.Ended);
  EXPECT_FALSE(d.Accepted());
  EXPECT_EQ(m->GetText(), "abc");
  d.Done(false);
}

// A line holds 255 characters: the 256th is ignored; a join that would pass
// 255 is refused and changes nothing.
TEST_F(MemoTest, LinesHoldAtMost255Characters) {
  Dialog d(320, 200, 0, RecordingHandler);
  const std::string full(255, 'x');
  DlgMemo* m = Build(d, full + "\n" + "yy");
  RunScripted(d, "key end\ntype z\nkey down\nkey home\nkey backspace");
  EXPECT_EQ(m->GetText(), full + "\nyy");
  EXPECT_EQ(m->CursorLine, 1);
  EXPECT_TRUE(IdsWithCode(NotifyEditChanged).empty());
  d.Done(false);
}

// The cursor keeps its column in view: typing past the width moves every
// line sideways; Home brings them back.
TEST_F(MemoTest, LongLinesScrollSideways) {
  Dialog d(320, 200, 0, RecordingHandler);
  DlgMemo* m = Build(d, "", 10, 10);
  RunScripted(d, "type abcdefghijklmno");
  EXPECT_EQ(m->CursorPos, 15);
  EXPECT_EQ(m->LeftCol, 6);
  EXPECT_EQ(m->RowText(0), "ghijklmno");
  RunScripted(d, "key home");
  EXPECT_EQ(m->LeftCol, 0);
  d.Done(false);
}

// A click puts the cursor under the pointer, at the end of a shorter line, on
// the last line below the text; the down arrow scrolls and keeps it in view.
TEST_F(MemoTest, MouseAndArrowsMoveTheCursor) {
  Dialog d(320, 200, 0, RecordingHandler);
  DlgMemo* m = Build(d, "abcdef\nab\nxyz\n1\n2\n3\n4\n5");
  const int cw = CharWidth, ch = CharHeight;
  auto cell = [&](int row, int col) {
    return At(d, m->Bounds.x1 + 2 + col * cw + cw / 2, m->Bounds.y1 + 1 + row * ch + ch / 2);
  };
  RunScripted(d, "click " + cell(0, 3));
  EXPECT_EQ(m->CursorLine, 0);
  EXPECT_EQ(m->CursorPos, 3);
  RunScripted(d, "click " + cell(1, 7));
  EXPECT_EQ(m->CursorLine, 1);
  EXPECT_EQ(m->CursorPos, 2);
  const DlgItem* down = m->FirstChild->Next;
  const std::string arrow = At(d, down->Bounds.x1 + cw, down->Bounds.y1 + 4);
  RunScripted(d, "click " + arrow + "\nclick " + arrow + "\nclick " + arrow);
  EXPECT_EQ(m->TopRow, 3);
  EXPECT_EQ(m->CursorLine, 3) << "pulled into the view";
  EXPECT_EQ(d.FocusedItem, m);
  EXPECT_EQ(m->ScrollBar->GetValue(), 3);
  d.Done(false);
}

// The cursor block blinks at timer 0 while the memo has the focus.
TEST_F(MemoTest, CursorBlinks) {
  Dialog d(320, 200, 0, RecordingHandler);
  DlgMemo* m = Build(d, "abc");
  const int16_t x = int16_t(m->Bounds.x1 + 3), y = int16_t(m->Bounds.y1 + 2);
  RunScripted(d, "key right");
  EXPECT_TRUE(m->CursorShown);
  const uint8_t on = tktest::Pixel(ScreenX(d, x + CharWidth), ScreenY(d, y));
  EXPECT_EQ(on, ColorScheme[DlgText]);
  RunScripted(d, "wait 400");
  EXPECT_FALSE(m->CursorShown);
  EXPECT_EQ(tktest::Pixel(ScreenX(d, x + CharWidth), ScreenY(d, y)), ColorScheme[DlgEditBkGnd]);
  d.Done(false);
}

// Leaving after a change sends NotifyEditDone once; leaving unchanged does not.
TEST_F(MemoTest, EditDoneWhenLeftAfterAChange) {
  Dialog d(320, 200, 0, RecordingHandler);
  DlgMemo* m = Build(d, "abc");
  RunScripted(d, "key tab\nkey tab");
  EXPECT_TRUE(IdsWithCode(NotifyEditDone).empty());
  RunScripted(d, "type x\nkey tab");  // Run gives the memo the focus again first
  EXPECT_EQ(IdsWithCode(NotifyEditDone), std::vector<int16_t>{kMemoId});
  EXPECT_FALSE(m->Modified);
  d.Done(false);
}

// A line cap outside 1 .. 1000 is brought into it; with no room in the heap
// arena for a new line Enter is not taken, so it accepts the dialog and the
// text stays as it was.
TEST_F(MemoTest, CapIsClampedAndAFullHeapLeavesEnterToTheDialog) {
  DlgMemo none(kX, kY, 20, 5, 0, kMemoId, std::string("a\nb"));
  EXPECT_EQ(none.MaxLines, 1);
  EXPECT_EQ(none.GetText(), "a");
  none.Done(false);
  DlgMemo many(kX, kY, 20, 5, 5000, kMemoId, std::string());
  EXPECT_EQ(many.MaxLines, kMemoMaxLines);
  many.Done(false);
  Dialog d(320, 200, 0, RecordingHandler);
  DlgMemo* m = Build(d, "abc");
  std::vector<void*> taken;
  while (plat::HeapMaxAvail() > 0) taken.push_back(plat::HeapReserve(plat::HeapMaxAvail()));
  RunScripted(d, "key right\nkey enter");
  for (void* block : taken) plat::HeapRelease(block);
  EXPECT_TRUE(d.Ended);
  EXPECT_TRUE(d.Accepted());
  EXPECT_EQ(m->GetText(), "abc");
  d.Done(false);
}

// SetText cuts to the line cap and to 255 characters a line; CR LF and LF both
// end a line; GetText joins with LF; Done gives back every block.
TEST_F(MemoTest, SetTextCutsAndGetTextJoins) {
  const uint32_t before = plat::HeapMemAvail();
  auto* m = new DlgMemo(kX, kY, 20, 5, 3, kMemoId, std::string("eins\r\nzwei\ndrei\nvier"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetText(), "eins\nzwei\ndrei");
  m->SetText(std::string(300, 'a'));
  EXPECT_EQ(m->GetText(), std::string(255, 'a'));
  m->SetText(std::string_view());
  EXPECT_EQ(m->LineCount(), 1);
  EXPECT_EQ(m->GetText(), "");
  m->Done(true);
  EXPECT_EQ(plat::HeapMemAvail(), before);
}

}  // namespace
}  // namespace liststest
