// The list box in a running dialog: filling through the call-backs (and the
// 4096-byte rule of the heap arena), the keys, the mouse (one click chooses),
// the arrows held for ticks of timer 1, the elevator's drag, Reload, Done.
// Every key case also checks that the rows painted move by move give the
// picture of a full redraw, on the driver with VdiCopyRect and the one without.
#include "dialogs/listbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "dialogs/scrollbar.h"
#include "gfx/loader.h"
#include "lists_fixture.h"
#include "platform/runtime/heap.h"

namespace liststest {
namespace {

using tktest::MouseAt;

constexpr int16_t kListId = 3;
constexpr int16_t kX = 8, kY = 8;

// What the call-backs deliver, and what they saw.
struct Source {
  std::vector<std::string> entries;
  std::size_t next = 0;
  int nextCalls = 0;
  uint32_t leastMaxAvailAtNext = UINT32_MAX;  // the heap's largest block at each GetNext
};
Source& Src() {
  static Source s;
  return s;
}
void Deliver(BoundedString<kListEntryMax>& text, bool& done) {
  done = Src().next >= Src().entries.size();
  if (!done) text = Src().entries[Src().next++];
}
void GetFirstEntry(BoundedString<kListEntryMax>& text, bool& done) {
  Src().next = 0;
  Deliver(text, done);
}
void GetNextEntry(BoundedString<kListEntryMax>& text, bool& done) {
  Src().nextCalls++;
  Src().leastMaxAvailAtNext = std::min(Src().leastMaxAvailAtNext, plat::HeapMaxAvail());
  Deliver(text, done);
}

std::string Name(int i) { return "Entry " + std::string(i < 10 ? "0" : "") + std::to_string(i); }

void SetEntries(int n) {
  Src() = Source{};
  for (int i = 0; i < n; i++) Src().entries.push_back(Name(i));
}

std::string Repeat(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += line + "\n";
  return s;
}

int IndexOf(const DlgListBox* lb, const ListEntry* wanted) {
  int i = 0;
  for (const ListEntry* e = lb->FirstEntry; e != nullptr; e = e->NextEntry, i++)
    if (e == wanted) return i;
  return -1;
}

class ListBoxTest : public ListsTest {
 protected:
  DlgListBox* Build(Dialog& d, int entries, int16_t rows = 8) {
    SetEntries(entries);
    auto* lb = new DlgListBox(kX, kY, 12, rows, kListId, GetFirstEntry, GetNextEntry);
    EXPECT_NE(lb, nullptr);
    d.Insert(lb);
    d.Draw();
    return lb;
  }
  DlgVScrollBar* Bar(DlgListBox* lb) { return lb->ScrollBar; }
  // The text area and the scroll column.
  Rect Whole(const DlgListBox* lb) {
    const Rect& b = lb->Bounds;
    return {b.x1, b.y1, int16_t(b.x2 + 2 * CharWidth), b.y2};
  }
  // Middle of row k, dialog-relative.
  int16_t RowX(const DlgListBox* lb) { return int16_t(lb->Bounds.x1 + 3 * CharWidth); }
  int16_t RowY(const DlgListBox* lb, int k) {
    return int16_t(lb->Bounds.y1 + CharHeight * k + CharHeight / 2);
  }
  // TopEntry is entry TopIndex, CurrentEntry CursorRow entries after it, and
  // the scroll bar shows TopIndex.
  void ExpectConsistent(DlgListBox* lb) {
    EXPECT_EQ(IndexOf(lb, lb->TopEntry), lb->TopIndex);
    EXPECT_EQ(IndexOf(lb, lb->CurrentEntry), lb->TopIndex + lb->CursorRow);
    EXPECT_EQ(Bar(lb)->GetValue(), lb->TopIndex);
  }
};

// ---- keys: state and picture on both drivers ------------------------------

struct KeyCase {
  const char* name;
  int entries;
  std::string script;
  int16_t wantRow, wantTop;
  int moves;  // NotifyListMoved sent
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class ListKeys : public ListBoxTest, public ::testing::WithParamInterface<KeyCase> {
 protected:
  std::vector<uint8_t> RunCase() {
    const KeyCase& c = GetParam();
    Notes().clear();
    Dialog d(300, 200, 0, RecordingHandler);
    DlgListBox* lb = Build(d, c.entries);
    RunScripted(d, c.script);
    EXPECT_EQ(lb->CursorRow, c.wantRow);
    EXPECT_EQ(lb->TopIndex, c.wantTop);
    ExpectConsistent(lb);
    EXPECT_EQ(IdsWithCode(NotifyListMoved), std::vector<int16_t>(c.moves, kListId));
    EXPECT_TRUE(lb->GetSelection().empty());
    const std::vector<uint8_t> painted = Area(d, Whole(lb));
    lb->MarkNotDrawn();
    lb->Draw();
    EXPECT_EQ(painted, Area(d, Whole(lb))) << "rows painted move by move differ from a full redraw";
    d.Done(false);
    return painted;
  }
};

TEST_P(ListKeys, StateAndPictureWithAndWithoutCopyRect) {
  const std::vector<uint8_t> withCopy = RunCase();
  UseDriver("HEADLNC");
  ASSERT_FALSE(HasCopyRect());
  EXPECT_EQ(withCopy, RunCase()) << "the two driver variants show different pictures";
}

const KeyCase kKeyCases[] = {
    {"DownNineTimes", 20, Repeat("key down", 9), 7, 2, 9},
    {"UpScrollsBack", 20, Repeat("key down", 9) + Repeat("key up", 8), 0, 1, 17},
    {"UpAtTheTopDoesNothing", 20, "key up", 0, 0, 0},
    {"DownAtTheEndDoesNothing", 20, "key ctrl+pgdn\n" + Repeat("key down", 8), 7, 12, 8},
    {"DownStopsAtAShortList", 5, Repeat("key down", 6), 4, 0, 4},
    {"PgDnOnce", 20, "key pgdn", 0, 8, 1},
    {"PgDnTwice", 20, Repeat("key pgdn", 2), 0, 11, 2},
    {"PgDnThrice", 20, Repeat("key pgdn", 3), 0, 12, 3},
    {"PgDnFourTimes", 20, Repeat("key pgdn", 4), 0, 12, 3},
    {"PgDnOnAShortList", 8, "key down\nkey pgdn", 1, 0, 1},
    {"PgUpBack", 20, Repeat("key pgdn", 3) + "key pgup", 0, 4, 4},
    {"PgUpToTheStart", 20, Repeat("key pgdn", 3) + Repeat("key pgup", 3), 0, 0, 5},
    {"PgUpAtTopResetsTheRow", 20, Repeat("key down", 3) + "key pgup", 0, 0, 4},
    {"CtrlPgDnShowsTheLastPage", 20, "key ctrl+pgdn", 0, 12, 1},
    {"CtrlPgDnTwice", 20, Repeat("key ctrl+pgdn", 2), 0, 12, 1},
    {"CtrlPgDnWhenTheRestFits", 8, Repeat("key down", 3) + "key ctrl+pgdn", 3, 0, 3},
    {"CtrlPgUp", 20, "key ctrl+pgdn\nkey down\nkey ctrl+pgup", 0, 0, 3},
    {"CtrlPgUpAtTheStart", 20, "key ctrl+pgup", 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Keys, ListKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The list's background and the unmarked row's bar in colours of their own:
// a row moved by one keeps the background it had on either driver.
class ListColours : public ListBoxTest {
 protected:
  std::string IniExtra() override { return "[colors]\nDlgListBkGnd=7\n"; }
  // PgDn, then the keys; clickRow >= 0 clicks that row first.
  std::vector<uint8_t> PgDnThen(int clickRow, const std::string& keys) {
    Dialog d(300, 200, 0, RecordingHandler);
    DlgListBox* lb = Build(d, 20);
    std::string script = "key pgdn\n";
    if (clickRow >= 0) script += "click " + At(d, RowX(lb), RowY(lb, clickRow)) + "\n";
    RunScripted(d, script + keys);
    const std::vector<uint8_t> painted = Area(d, Whole(lb));
    d.Done(false);
    return painted;
  }
};

TEST_F(ListColours, MovedRowsKeepTheirBackgroundWithAndWithoutCopyRect) {
  ASSERT_NE(ColorScheme[DlgListBkGnd], ColorScheme[DlgItemBkGnd]);
  struct {
    int clickRow;
    const char* keys;
  } cases[] = {{-1, "key up"}, {7, "key down"}};  // the rows move down, and up
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    UseDriver("HEADLESS");
    ASSERT_TRUE(HasCopyRect());
    const std::vector<uint8_t> withCopy = PgDnThen(c.clickRow, c.keys);
    EXPECT_NE(std::count(withCopy.begin(), withCopy.end(), ColorScheme[DlgListBkGnd]), 0);
    UseDriver("HEADLNC");
    ASSERT_FALSE(HasCopyRect());
    EXPECT_EQ(withCopy, PgDnThen(c.clickRow, c.keys))
        << "the two driver variants show different pictures";
  }
}

// ---- filling, choosing ------------------------------------------------------------

TEST_F(ListBoxTest, FillsFromTheCallBacksAndSizesTheScrollBar) {
  Dialog d(300, 200, 0, RecordingHandler);
  DlgListBox* lb = Build(d, 20);
  EXPECT_EQ(lb->Count, 20);
  EXPECT_EQ(Src().nextCalls, 20);  // the 20th call reports done
  EXPECT_EQ(lb->CurrentEntry, lb->FirstEntry);
  EXPECT_EQ(lb->FirstEntry->EntryText.view(), "Entry 00");
  EXPECT_EQ(lb->FirstEntry->PrevEntry, nullptr);
  EXPECT_EQ(Bar(lb)->Range, 20);
  EXPECT_EQ(Bar(lb)->Page, 8);
  EXPECT_EQ(Bar(lb)->Length, 6 * CharHeight);
  EXPECT_GT(Bar(lb)->ElevatorSize, 0);
  const Rect& b = lb->Bounds;
  EXPECT_EQ(b, (Rect{kX, kY, int16_t(kX + 12 * CharWidth + 2), int16_t(kY + 8 * CharHeight + 1)}));
  // The children: up arrow, down arrow, scroll bar, in the column right of the text.
  auto* up = static_cast<DlgBitmapButton*>(lb->FirstChild);
  auto* down = static_cast<DlgBitmapButton*>(up->Next);
  EXPECT_EQ(up->Id, kListUpArrowId);
  EXPECT_EQ(up->Tag, 'U');
  EXPECT_EQ(up->Bounds,
            (Rect{b.x2, b.y1, int16_t(b.x2 + 2 * CharWidth), int16_t(b.y1 + CharHeight)}));
  EXPECT_EQ(down->Id, kListDownArrowId);
  EXPECT_EQ(down->Bounds.y2, b.y2);
  EXPECT_EQ(down->Next, lb->ScrollBar);
  EXPECT_TRUE(up->Flags & DlgItem::AutoRepeat);
  EXPECT_TRUE(lb->Flags & DlgItem::ChildrenNoFocus);
  EXPECT_EQ(lb->ScrollBar->Id, kListScrollBarId);
  EXPECT_EQ(lb->ScrollBar->Parent, lb);
  d.Done(false);
}

TEST_F(ListBoxTest, SpaceAndEnterChooseTheHighlightedEntry) {
  Dialog d(300, 200, 0, RecordingHandler);
  DlgListBox* lb = Build(d, 20);
  RunScripted(d, "key down\nkey space");
  EXPECT_EQ(lb->GetSelection().view(), "Entry 01");
  EXPECT_EQ(IdsWithCode(NotifyListChosen), std::vector<int16_t>{kListId});
  EXPECT_FALSE(d.Ended);
  RunScripted(d, "key down\nkey enter");
  EXPECT_EQ(lb->GetSelection().view(), "Entry 02");
  const std::vector<Note> tail(Notes().end() - 3, Notes().end());
  EXPECT_EQ(tail,
            (std::vector<Note>{{kListId, NotifyListChosen}, {0, NotifyOk}, {-1, NotifyEnded}}));
  d.Done(false);
}

TEST_F(ListBoxTest, ClickOnAnEmptyRowChangesNothing) {
  Dialog d(300, 200, 0, RecordingHandler);
  DlgListBox* lb = Build(d, 5);
  RunScripted(d, "key down\nclick " + At(d, RowX(lb), RowY(lb, 6)));
  EXPECT_EQ(lb->CursorRow, 1);
  EXPECT_TRUE(lb->GetSelection().empty());
  EXPECT_EQ(IdsWithCode(NotifyListChosen).size(), 0u);
  EXPECT_EQ(IdsWithCode(NotifyListMoved).size(), 1u);  // the Down
  // The highlighted entry stays highlighted.
  EXPECT_EQ(tktest::Pixel(ScreenX(d, lb->Bounds.x1 + 1), ScreenY(d, RowY(lb, 1))),
            ColorScheme[DlgItemColor]);
  d.Done(false);
}

TEST_F(ListBoxTest, PressMovesTheHighlightAndTheReleaseChooses) {
  Dialog d(300, 200, 0, RecordingHandler);
  DlgListBox* lb = Build(d, 20);
  lb->HandleEvent(MouseAt(RowX(lb), RowY(lb, 2), LeftDown));
  EXPECT_EQ(lb->CursorRow, 2);
  EXPECT_EQ(lb->GetSelection().view(), "Entry 02");
  EXPECT_TRUE(Notes().empty());  // a press moves the highlight silently
  lb->HandleEvent(MouseAt(RowX(lb), RowY(lb, 5), LeftUp));
  EXPECT_EQ(lb->CursorRow, 5);
  EXPECT_EQ(lb->GetSelection().view(), "Entry 05");
  EXPECT_EQ(Notes(), (std::vector<Note>{{kListId, NotifyListChosen}, {kListId, NotifyListMoved}}));
  d.Done(false);
}

TEST_F(ListBoxTest, OneClickInTheDialogChooses) {
  Dialog d(300, 200, 0, RecordingHandler);
  DlgListBox* lb = Build(d, 20);
  RunScripted(d, "move " + At(d, RowX(lb), RowY(lb, 2)) + "\npress\nmove " +
                     At(d, RowX(lb), RowY(lb, 5)) + "\nrelease");
  EXPECT_EQ(lb->CursorRow, 5);
  EXPECT_EQ(lb->GetSelection().view(), "Entry 05");
  EXPECT_EQ(IdsWithCode(NotifyListChosen), std::vector<int16_t>{kListId});
  d.Done(false);
}

// Rows between two rows and the border columns hit nothing (the tests are strict).
TEST_F(ListBoxTest, RowHitsAreStrict) {
  Dialog d(300, 200, 0, RecordingHandler);
  DlgListBox* lb = Build(d, 20);
  const int16_t x1 = lb->Bounds.x1, y1 = lb->Bounds.y1;
  const Event misses[] = {MouseAt(x1, RowY(lb, 3), LeftUp),
                          MouseAt(int16_t(x1 + 12 * CharWidth), RowY(lb, 3), LeftUp),
                          MouseAt(RowX(lb), int16_t(y1 + 3 * CharHeight), LeftUp)};
  for (const Event& e : misses) lb->HandleEvent(e);
  EXPECT_EQ(lb->CursorRow, 0);
  EXPECT_TRUE(Notes().empty());
  lb->HandleEvent(MouseAt(int16_t(x1 + 1), int16_t(y1 + 3 * CharHeight + 1), LeftUp));
  EXPECT_EQ(lb->CursorRow, 3);
  d.Done(false);
}

TEST_F(ListBoxTest, LongEntriesAreCutOnScreenButWholeInTheSelection) {
  const std::string longText = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";  // 40 characters
  Dialog d(300, 360, 0, RecordingHandler);
  Src() = Source{{longText, "short"}};
  auto* whole = new DlgListBox(kX, kY, 12, 4, kListId, GetFirstEntry, GetNextEntry);
  Src() = Source{{longText.substr(0, 12), "short"}};
  auto* cut = new DlgListBox(kX, kY + 100, 12, 4, 4, GetFirstEntry, GetNextEntry);
  d.Insert(whole);
  d.Insert(cut);
  d.Draw();
  const Rect area = Whole(whole);
  EXPECT_EQ(Area(d, area), Area(d, area.Moved(0, 100)));
  RunScripted(d, "key space");
  EXPECT_EQ(whole->GetSelection().view(), longText);
  // An entry is held with at most 63 characters.
  Src() = Source{{std::string(70, 'x')}};
  whole->Reload();
  EXPECT_EQ(whole->FirstEntry->EntryText.view(), std::string(63, 'x'));
  d.Done(false);
}

// ---- the children -------------------------------------------------------------------

// During the drag only the outline moves; the release makes the entry at the
// bar's new value the top entry and highlights it.
TEST_F(ListBoxTest, DraggingTheElevatorToTheEnd) {
  Dialog d(300, 200, 0, RecordingHandler);
  DlgListBox* lb = Build(d, 20);
  DlgVScrollBar* bar = Bar(lb);
  const int16_t x = int16_t(bar->Bounds.x1 + CharWidth);
  const int16_t grab = int16_t(bar->Bounds.y1 + 1 + bar->ElevatorPos() + bar->ElevatorSize / 2);
  const int16_t end = int16_t(bar->Bounds.y2 - 1);
  bar->HandleEvent(MouseAt(x, grab, LeftDown));
  bar->HandleEvent(MouseAt(x, end, MouseMoved));
  EXPECT_EQ(lb->TopIndex, 0) << "the list moves only when the drag ends";
  EXPECT_EQ(lb->CursorRow, 0);
  bar->HandleEvent(MouseAt(x, end, LeftUp));
  EXPECT_EQ(bar->GetValue(), 12);
  EXPECT_EQ(lb->TopIndex, 12);
  EXPECT_EQ(lb->CursorRow, 0);
  EXPECT_EQ(lb->CurrentEntry->EntryText.view(), "Entry 12");
  EXPECT_EQ(IdsWithCode(NotifyListMoved), std::vector<int16_t>{kListId});
  d.Done(false);
}

TEST_F(ListBoxTest, DraggingTheElevatorInTheDialog) {
  Dialog d(300, 200, 0, RecordingHandler);
  DlgListBox* lb = Build(d, 20);
  DlgVScrollBar* bar = Bar(lb);
  const int16_t x = int16_t(bar->Bounds.x1 + CharWidth);
  const int16_t grab = int16_t(bar->Bounds.y1 + 1 + bar->ElevatorSize / 2);
  RunScripted(d, "move " + At(d, x, grab) + "\npress\nmove " + At(d, x, bar->Bounds.y2 - 1) +
                     "\nrelease\nkey down");
  EXPECT_EQ(lb->TopIndex, 12);
  EXPECT_EQ(lb->CursorRow, 1);  // the focus came back to the list box: Down reached it
  EXPECT_TRUE(lb->Flags & DlgItem::Focused);
  ExpectConsistent(lb);
  d.Done(false);
}

struct HoldCase {
  const char* name;
  bool downArrow;
  int ticks;
  int16_t wantRow, wantTop;
};
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class ArrowHeld : public ListBoxTest, public ::testing::WithParamInterface<HoldCase> {};

// One entry per tick of timer 1 while the arrow is held, one more at the release.
TEST_P(ArrowHeld, MovesOneEntryPerTick) {
  const HoldCase& c = GetParam();
  Dialog d(300, 200, 0, RecordingHandler);
  DlgListBox* lb = Build(d, 20);
  std::string script = c.downArrow ? "" : "key ctrl+pgdn\n" + Repeat("key down", 7);
  const DlgItem* arrow = c.downArrow ? lb->FirstChild->Next : lb->FirstChild;
  const int16_t cx = int16_t((arrow->Bounds.x1 + arrow->Bounds.x2) / 2);
  const int16_t cy = int16_t((arrow->Bounds.y1 + arrow->Bounds.y2) / 2);
  script += "move " + At(d, cx, cy) + "\npress\n" + Repeat("wait 55", c.ticks) + "release";
  RunScripted(d, script);
  EXPECT_EQ(lb->CursorRow, c.wantRow);
  EXPECT_EQ(lb->TopIndex, c.wantTop);
  ExpectConsistent(lb);
  EXPECT_TRUE(lb->Flags & DlgItem::Focused) << "the arrow asks the focus for the list box";
  d.Done(false);
}

INSTANTIATE_TEST_SUITE_P(Ticks, ArrowHeld,
                         ::testing::Values(HoldCase{"DownClick", true, 0, 1, 0},
                                           HoldCase{"DownThreeTicks", true, 3, 4, 0},
                                           HoldCase{"DownTenTicks", true, 10, 7, 4},
                                           HoldCase{"DownPastTheEnd", true, 30, 7, 12},
                                           HoldCase{"UpFourTicks", false, 4, 2, 12},
                                           HoldCase{"UpTenTicks", false, 10, 0, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the empty list, the full heap, Reload, Done ------------------------------------

TEST_F(ListBoxTest, EmptyListIgnoresEverything) {
  Dialog d(300, 200, 0, RecordingHandler);
  DlgListBox* lb = Build(d, 0);
  EXPECT_EQ(lb->Count, 0);
  EXPECT_EQ(lb->FirstEntry, nullptr);
  EXPECT_EQ(Bar(lb)->ElevatorSize, 0);
  const DlgItem* down = lb->FirstChild->Next;
  const std::string arrow = At(d, (down->Bounds.x1 + down->Bounds.x2) / 2, down->Bounds.y1 + 4);
  RunScripted(d, "key down\nkey pgdn\nkey ctrl+pgdn\nkey space\nclick " +
                     At(d, RowX(lb), RowY(lb, 0)) + "\nclick " + arrow);
  EXPECT_TRUE(IdsWithCode(NotifyListMoved).empty());
  EXPECT_TRUE(IdsWithCode(NotifyListChosen).empty());
  EXPECT_TRUE(lb->GetSelection().empty());
  EXPECT_EQ(lb->CursorRow, 0);
  d.Done(false);
}

struct HeapCase {
  const char* name;
  uint32_t room;  // the heap's largest free block before the list box is built
  int16_t count;  // entries expected; 0: some, fewer than delivered
};

class FullHeap : public ListBoxTest, public ::testing::WithParamInterface<HeapCase> {};

// Filling stops, without a message, once the largest free block is 4096 bytes
// or less; GetNext is asked only while more is free; the first entry always comes.
TEST_P(FullHeap, FillingStopsEarly) {
  std::vector<void*> fillers;
  while (plat::HeapMaxAvail() > GetParam().room) {
    const uint32_t take = plat::HeapMaxAvail() - GetParam().room;
    fillers.push_back(plat::HeapReserve(take < 16 ? 16 : take));
  }
  SetEntries(1000);
  auto* lb = new DlgListBox(kX, kY, 12, 8, kListId, GetFirstEntry, GetNextEntry);
  ASSERT_NE(lb, nullptr);
  if (GetParam().count != 0) {
    EXPECT_EQ(lb->Count, GetParam().count);
  } else {
    EXPECT_GT(lb->Count, 1);
    EXPECT_LT(lb->Count, 1000);
  }
  EXPECT_LE(plat::HeapMaxAvail(), kListFillReserve);
  EXPECT_EQ(Src().nextCalls, lb->Count - 1);
  if (Src().nextCalls > 0) {
    EXPECT_GT(Src().leastMaxAvailAtNext, kListFillReserve);
  }
  EXPECT_EQ(lb->ScrollBar->Range, lb->Count);
  lb->Done(true);
  for (void* f : fillers) plat::HeapRelease(f);
}

INSTANTIATE_TEST_SUITE_P(Room, FullHeap,
                         ::testing::Values(HeapCase{"OnlyTheFirst", 4096, 1},
                                           HeapCase{"SomeEntries", 8192, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Everything the arena has goes to fillers (the program ends in these tests).
void ReserveAll() {
  while (plat::HeapMaxAvail() > 0) plat::HeapReserve(plat::HeapMaxAvail());
}
void GrabTheHeapThenDeliver(BoundedString<kListEntryMax>& text, bool& done) {
  ReserveAll();
  GetNextEntry(text, done);
}

// No room for an arrow or for an entry that the test let through: the heap's
// run-time error ends the program (a forked child here).
TEST_F(ListBoxTest, NoRoomForAChildOrAnEntryIsRunTimeError203) {
  const auto noRoomForChildren = [] {
    void* box = plat::HeapReserve(sizeof(DlgListBox));
    ReserveAll();
    plat::HeapRelease(box);  // the only free block: the list box fits, its arrows do not
    SetEntries(5);
    new DlgListBox(kX, kY, 12, 8, kListId, GetFirstEntry, GetNextEntry);
  };
  const auto heapTakenByGetNext = [] {
    SetEntries(5);
    new DlgListBox(kX, kY, 12, 8, kListId, GetFirstEntry, GrabTheHeapThenDeliver);
  };
  for (const auto& body :
       {std::function<void()>(noRoomForChildren), std::function<void()>(heapTakenByGetNext)}) {
    const testsupport::ChildResult r = testsupport::RunChild(body, {.withStderr = true});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 203) << r.out;
    EXPECT_NE(r.out.find("203"), std::string::npos) << r.out;
  }
}

TEST_F(ListBoxTest, ReloadRefillsFromTheTop) {
  Dialog d(300, 200, 0, RecordingHandler);
  DlgListBox* lb = Build(d, 20);
  RunScripted(d, Repeat("key down", 10) + "key space");
  EXPECT_FALSE(lb->GetSelection().empty());
  const uint32_t freeBefore = plat::HeapMemAvail();
  lb->Reload();  // same 20 entries: the old ones were freed
  EXPECT_EQ(plat::HeapMemAvail(), freeBefore);
  SetEntries(3);
  lb->Reload();
  EXPECT_EQ(lb->Count, 3);
  EXPECT_EQ(lb->CursorRow, 0);
  EXPECT_EQ(lb->TopIndex, 0);
  EXPECT_TRUE(lb->GetSelection().empty());
  EXPECT_EQ(Bar(lb)->Range, 3);
  EXPECT_EQ(Bar(lb)->ElevatorSize, 0);
  ExpectConsistent(lb);
  const std::vector<uint8_t> shown = Area(d, Whole(lb));
  lb->MarkNotDrawn();
  lb->Draw();
  EXPECT_EQ(shown, Area(d, Whole(lb)));
  d.Done(false);
}

TEST_F(ListBoxTest, DoneFreesEveryEntryAndChild) {
  const uint32_t before = plat::HeapMemAvail();
  SetEntries(50);
  auto* lb = new DlgListBox(kX, kY, 12, 8, kListId, GetFirstEntry, GetNextEntry);
  ASSERT_NE(lb, nullptr);
  EXPECT_LT(plat::HeapMemAvail(), before - 50 * sizeof(ListEntry));
  lb->Done(true);
  EXPECT_EQ(plat::HeapMemAvail(), before);
}

// Hide clears the text area, the arrows, the bar and the scroll column; Show
// brings the same picture back.
TEST_F(ListBoxTest, HideFillsTheWholeBoxWithTheBackground) {
  Dialog d(300, 200, 0, RecordingHandler);
  DlgListBox* lb = Build(d, 20);
  const std::vector<uint8_t> shown = Area(d, Whole(lb));
  lb->Hide();
  const std::vector<uint8_t> area = Area(d, Whole(lb));
  EXPECT_EQ(area, std::vector<uint8_t>(area.size(), d.Background));
  RunScripted(d, "key down");
  EXPECT_EQ(lb->CursorRow, 0);
  lb->Show();
  EXPECT_EQ(Area(d, Whole(lb)), shown);
  d.Done(false);
}

}  // namespace
}  // namespace liststest
