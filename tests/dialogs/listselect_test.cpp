// The list box's selection from the program: SelectedIndex and Select (the
// view moved as little as needed, the picture that of a full redraw), the
// highlight and the chosen text kept across Reload while their texts are
// still in the list, and the empty list drawn without a bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/listbox.h"
#include "dialogs/scrollbar.h"
#include "lists_fixture.h"

namespace liststest {
namespace {

std::vector<std::string> source;
std::size_t nextText = 0;
void Next(BoundedString<kListEntryMax>& text, bool& done) {
  done = nextText >= source.size();
  if (!done) text = source[nextText++];
}
void First(BoundedString<kListEntryMax>& text, bool& done) {
  nextText = 0;
  Next(text, done);
}
std::vector<std::string> Numbered(int n, int from = 0) {
  std::vector<std::string> v;
  for (int i = from; i < from + n; i++) v.push_back("Name " + std::to_string(100 + i));
  return v;
}

class ListSelect : public ListsTest {
 protected:
  DlgListBox* Build(Dialog& d, std::vector<std::string> entries) {
    source = std::move(entries);
    auto* lb = new DlgListBox(8, 8, 12, 8, 3, First, Next);
    d.Insert(lb);
    d.Draw();
    return lb;
  }
  // The whole box drawn afresh gives the same pixels as what is shown.
  void ExpectLikeFullRedraw(Dialog& d, DlgListBox* lb) {
    const Rect all{lb->Bounds.x1, lb->Bounds.y1, int16_t(lb->Bounds.x2 + 2 * CharWidth),
                   lb->Bounds.y2};
    const std::vector<uint8_t> shown = Area(d, all);
    lb->MarkNotDrawn();
    lb->Draw();
    EXPECT_EQ(shown, Area(d, all));
  }
};

struct SelectCase {
  const char* name;
  int16_t from;  // selected first (view starting at 0)
  int16_t index;
  bool ok;
  int16_t wantTop, wantRow;
};

class SelectCases : public ListSelect, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectCases, MovesTheHighlightAndTheViewAsLittleAsNeeded) {
  const SelectCase& c = GetParam();
  Dialog d(300, 200, 0, RecordingHandler);
  DlgListBox* lb = Build(d, Numbered(20));
  EXPECT_EQ(lb->SelectedIndex(), 0);
  ASSERT_TRUE(lb->Select(c.from));
  Notes().clear();
  EXPECT_EQ(lb->Select(c.index), c.ok);
  EXPECT_EQ(lb->TopIndex, c.wantTop);
  EXPECT_EQ(lb->CursorRow, c.wantRow);
  EXPECT_EQ(lb->SelectedIndex(), c.wantTop + c.wantRow);
  EXPECT_EQ(lb->ScrollBar->GetValue(), lb->TopIndex);
  EXPECT_EQ(lb->GetSelection().view(), "Name " + std::to_string(100 + lb->SelectedIndex()));
  EXPECT_TRUE(Notes().empty()) << "Select sends no notification";
  ExpectLikeFullRedraw(d, lb);
  d.Done(false);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectCases,
                         ::testing::Values(SelectCase{"InView", 0, 5, true, 0, 5},
                                           SelectCase{"BelowTheView", 0, 12, true, 5, 7},
                                           SelectCase{"AboveTheView", 15, 3, true, 3, 0},
                                           SelectCase{"Last", 0, 19, true, 12, 7},
                                           SelectCase{"NegativeIsRefused", 4, -1, false, 0, 4},
                                           SelectCase{"PastTheEndIsRefused", 4, 20, false, 0, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reload keeps the highlighted entry where its text still is, the view's top
// with it; the chosen text stays while it is in the list.
TEST_F(ListSelect, ReloadKeepsTheHighlightedEntryWhileItExists) {
  Dialog d(300, 200, 0, RecordingHandler);
  DlgListBox* lb = Build(d, Numbered(20));
  ASSERT_TRUE(lb->Select(10));                // view 3 .. 10, bar on the bottom row
  source.insert(source.begin(), "Name 000");  // one more before it
  lb->Reload();
  EXPECT_EQ(lb->SelectedIndex(), 11);
  EXPECT_EQ(lb->CurrentEntry->EntryText.view(), "Name 110");
  EXPECT_EQ(lb->TopIndex, 4) << "the view moves with it";
  EXPECT_EQ(lb->GetSelection().view(), "Name 110");
  ExpectLikeFullRedraw(d, lb);
  // Its entry gone: the highlight starts at the top, the chosen text is emptied.
  source = Numbered(5, 50);
  lb->Reload();
  EXPECT_EQ(lb->SelectedIndex(), 0);
  EXPECT_EQ(lb->TopIndex, 0);
  EXPECT_TRUE(lb->GetSelection().empty());
  ExpectLikeFullRedraw(d, lb);
  d.Done(false);
}

// Of several entries with the same text, the one nearest the old index.
TEST_F(ListSelect, ReloadTakesTheNearestOfEqualTexts) {
  Dialog d(300, 200, 0, RecordingHandler);
  DlgListBox* lb = Build(d, {"a", "x", "b", "c", "d", "x", "e"});
  ASSERT_TRUE(lb->Select(5));
  lb->Reload();
  EXPECT_EQ(lb->SelectedIndex(), 5);
  d.Done(false);
}

// An empty list shows no bar; filled again, the bar is back on the first row.
TEST_F(ListSelect, EmptyListHasNoBar) {
  Dialog d(300, 200, 0, RecordingHandler);
  DlgListBox* lb = Build(d, {});
  EXPECT_EQ(lb->SelectedIndex(), -1);
  EXPECT_FALSE(lb->Select(0));
  d.FocusItem(3);
  const Rect row0{int16_t(lb->Bounds.x1 + 1), int16_t(lb->Bounds.y1 + 1),
                  int16_t(lb->Bounds.x2 - 1), int16_t(lb->Bounds.y1 + CharHeight)};
  for (uint8_t px : Area(d, row0)) ASSERT_EQ(px, ColorScheme[DlgListBkGnd]) << "no bar";
  source = {"eins"};
  lb->Reload();
  EXPECT_EQ(lb->SelectedIndex(), 0);
  const std::vector<uint8_t> filled = Area(d, row0);
  EXPECT_GT(std::count(filled.begin(), filled.end(), ColorScheme[DlgItemColor]), 0) << "the bar";
  d.Done(false);
}

}  // namespace
}  // namespace liststest
