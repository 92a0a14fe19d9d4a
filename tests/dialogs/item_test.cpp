// The item model: the notification protocol with its default/cancel rule,
// strict hit tests, the event tests, traversal, hiding and showing, focus
// requests through the queue, allocation from the heap arena and ownership.
#include "tests/dialogs/dialog_fixture.h"

using namespace dlgtest;

namespace {

// The tests that need no dialog use bare items on the stack or the arena; what handlers receive is
// gathered in the global Rec.
class ItemTest : public DialogTest {};

// A group child that records what its parent's HandleEvent is given.
struct RecordingGroup : DlgGroup {
  Notes got;
  std::vector<Event> others;  // every other event
  using DlgGroup::DlgGroup;
  void HandleEvent(Event e) override {
    if (e.Class == NotifyEvent)
      got.push_back({e.ItemId, e.NotifyCode});
    else
      others.push_back(e);
  }
};

TEST_F(ItemTest, ConstructorSetsTheStartState) {
  DlgItem* it = new DlgItem(12, 34, 7);
  ASSERT_NE(it, nullptr);
  // The base constructor knows only the left top corner; right and bottom stay 0 until someone
  // sets them.
  EXPECT_EQ(it->Bounds, (Rect{12, 34, 0, 0}));
  EXPECT_EQ(it->Flags, DlgItem::NotDrawn);
  // A handler for items outside a dialog; Insert replaces it with the dialog's own, as the
  // traversal test shows.
  EXPECT_EQ(it->ItemHandler, &StdDialogHandler);
  EXPECT_EQ(it->SavedFlags, 0);
  EXPECT_EQ(it->Next, nullptr);
  EXPECT_EQ(it->Parent, nullptr);
  EXPECT_EQ(it->Owner, nullptr);
  DlgGroup* g = new DlgGroup(1, 2, 3);
  EXPECT_EQ(g->Flags, DlgItem::NotDrawn | DlgItem::IsGroup);
  EXPECT_EQ(g->FirstChild, nullptr);
  // Neither item was inserted, so the test still owns both; true also frees the object itself.
  it->Done(true);
  g->Done(true);
}

TEST_F(ItemTest, NotifyFollowsWithOkAndCancelBelowThousand) {
  struct Case {
    uint16_t flags;
    // Signed here but unsigned in the event: -2 arrives as 65536 - 2 = 65534.
    int16_t code;
    Notes want;
  };
  const Case cases[] = {
      {0, 3, {{5, 3}}},
      {DlgItem::IsDefault, 3, {{5, 3}, {5, NotifyOk}}},
      {DlgItem::IsCancel, 1, {{5, 1}, {5, NotifyCancel}}},
      {DlgItem::IsDefault | DlgItem::IsCancel, 3, {{5, 3}, {5, NotifyOk}, {5, NotifyCancel}}},
      {DlgItem::IsDefault | DlgItem::IsCancel, 1001, {{5, 1001}}},
      {DlgItem::IsDefault, 999, {{5, 999}, {5, NotifyOk}}},
      // Signed comparison: a code above 32767 counts as negative, so below 1000.
      {DlgItem::IsDefault, -2, {{5, 65534}, {5, NotifyOk}}},
  };
  for (const Case& c : cases) {
    // A new item for each case, so no flags carry over from the one before.
    DlgItem item(0, 0, 5);
    item.Flags |= c.flags;
    // The handler is a plain function pointer, so the lambda cannot capture and writes to Rec. A
    // failed ASSERT leaves only the lambda; the missing note then fails the comparison below too.
    item.ItemHandler = [](Event e) {
      ASSERT_EQ(e.Class, NotifyEvent);
      Rec.notes.push_back({e.ItemId, e.NotifyCode});
    };
    Rec.notes.clear();
    item.Notify(c.code);
    EXPECT_EQ(Rec.notes, c.want) << "flags " << c.flags << " code " << c.code;
  }
}

TEST_F(ItemTest, ChildNotifiesItsParentButFollowUpsGoToItsHandler) {
  RecordingGroup g(0, 0, 40);
  DlgItem* child = new DlgItem(0, 0, 41);
  g.AddChild(child);
  // No dialog takes this group in, so the test makes the call itself; after Dialog::Insert the
  // Parent links are there without it.
  g.AdoptChildren();
  child->ItemHandler = [](Event e) { Rec.notes.push_back({e.ItemId, e.NotifyCode}); };
  child->SetDefault();
  child->Notify(NotifyPressed);
  // The pressed code went to the parent alone and NotifyOk to the child's handler alone; neither
  // record holds both.
  EXPECT_EQ(g.got, (Notes{{41, NotifyPressed}}));
  EXPECT_EQ(Rec.notes, (Notes{{41, NotifyOk}}));
  g.Done(false);  // frees the child; the group itself lives on the stack
  EXPECT_EQ(g.FirstChild, nullptr);
}

// A static text inside a group (a list box's title) hands its events to the group.
TEST_F(ItemTest, StaticTextInAGroupHandsItsEventsToTheGroup) {
  RecordingGroup g(0, 0, 40);
  auto* text = new DlgStaticText(0, 0, 41, "Titel");
  g.AddChild(text);
  g.AdoptChildren();
  text->ItemHandler = [](Event e) { Rec.others.push_back(e); };
  text->HandleEvent(KeyOf(CharKey, 'x'));
  text->HandleEvent(MouseAt(3, 4));
  ASSERT_EQ(g.others.size(), 2u);
  EXPECT_EQ(g.others[0].Class, CharKey);
  EXPECT_EQ(g.others[0].Code, 'x');
  EXPECT_EQ(g.others[1].Class, MouseEvent);
  EXPECT_TRUE(Rec.others.empty());  // the group, not the item's handler
  g.Done(false);
}

TEST_F(ItemTest, ContainsIsStrict) {
  DlgItem item(10, 20, 1);
  item.Bounds = {10, 20, 30, 40};
  struct Case {
    int16_t x, y;
    bool in;
  };
  // The edges themselves do not count: x must be 11 to 29 and y 21 to 39. The first two points are
  // the outermost hits, and four of the misses lie exactly on an edge.
  const Case cases[] = {{11, 21, true},  {29, 39, true},  {20, 30, true},  {10, 30, false},
                        {30, 30, false}, {20, 20, false}, {20, 40, false}, {9, 30, false}};
  for (const Case& c : cases) {
    Event e{};
    e.Class = MouseEvent;
    e.X = c.x;
    e.Y = c.y;
    EXPECT_EQ(item.Contains(e), c.in) << c.x << "," << c.y;
  }
}

TEST_F(ItemTest, LeftPressAndReleaseTests) {
  struct Case {
    uint8_t cls, code;
    bool press, release;
  };
  // Class and code must both fit: a press outside the window counts, an added MouseMoved bit does
  // not spoil a release, but LeftDown's value in a key or caption event is no press.
  const Case cases[] = {
      {MouseEvent, LeftDown, true, false},
      {MouseOutside, LeftDown, true, false},
      {MouseEvent, LeftUp, false, true},
      {MouseOutside, LeftUp | MouseMoved, false, true},
      {MouseEvent, RightDown | MouseMoved, false, false},
      {CharKey, LeftDown, false, false},
      {CaptionEvent, LeftDown, false, false},
  };
  for (const Case& c : cases) {
    Event e{};
    e.Class = c.cls;
    e.Code = c.code;
    // Without the casts the uint8_t values would be printed as characters.
    EXPECT_EQ(IsLeftPress(e), c.press) << int(c.cls) << "/" << int(c.code);
    EXPECT_EQ(IsLeftRelease(e), c.release) << int(c.cls) << "/" << int(c.code);
  }
}

TEST_F(ItemTest, TraversalVisitsChildrenAfterTheirGroup) {
  Dialog d(200, 100, 0, RecordingHandler);
  DlgItem* a = new DlgItem(0, 0, 1);
  DlgGroup* g = new DlgGroup(0, 0, 2);
  DlgItem* c1 = new DlgItem(0, 0, 3);
  DlgItem* c2 = new DlgItem(0, 0, 4);
  DlgItem* b = new DlgItem(0, 0, 5);
  // The children go in before the group is inserted; inserting the group alone then gives them
  // their Owner too.
  g->AddChild(c1);
  g->AddChild(c2);
  d.Insert(a);
  d.Insert(g);
  d.Insert(b);
  EXPECT_EQ(c1->Parent, g);
  EXPECT_EQ(c2->Owner, &d);
  EXPECT_EQ(c1->ItemHandler, &StdDialogHandler);  // children keep their own handler
  EXPECT_EQ(g->ItemHandler, &RecordingHandler);

  auto walk = [&](bool focus) {
    std::vector<int16_t> ids;
    for (DlgItem* it = d.Items; it != nullptr; it = focus ? it->NextFocus() : it->NextItem())
      ids.push_back(it->Id);
    return ids;
  };
  EXPECT_EQ(walk(false), (std::vector<int16_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(walk(true), (std::vector<int16_t>{1, 2, 3, 4, 5}));
  // The group stays a stop for the focus; only its children 3 and 4 drop out.
  g->Flags |= DlgItem::ChildrenNoFocus;
  EXPECT_EQ(walk(true), (std::vector<int16_t>{1, 2, 5}));
  // After the last child the walk goes on with the item behind the group; after the last item it
  // ends with null and does not wrap round.
  EXPECT_EQ(c2->NextItem(), b);
  EXPECT_EQ(b->NextItem(), nullptr);
  EXPECT_EQ(d.ItemById(4), c2);
  EXPECT_EQ(d.ItemById(9), nullptr);
  d.Done(false);  // never drawn: nothing to close
}

// A group as a child breaks the one-level rule: the program ends with the
// rule's words and run-time error 201 before anything is linked.
TEST_F(ItemTest, AGroupIsRefusedAsAChild) {
  DlgGroup outer(0, 0, 1);
  outer.AddChild(nullptr);  // a failed new is still ignored
  EXPECT_EQ(outer.FirstChild, nullptr);
  // The body runs in a child process, so the run-time error does not end the test program and
  // outer stays empty here.
  const auto r = testsupport::RunChild(
      [&] {
        outer.AddChild(new DlgGroup(0, 0, 2));
        std::printf("linked\n");
      },
      {.withStderr = true, .returnStatus = 250});
  EXPECT_EQ(r.code, 201);
  // rfind with start 0 can match only at the beginning, so the message must be the first output.
  EXPECT_EQ(r.out.rfind("AddChild: a group's children are not groups\n", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find("linked"), std::string::npos) << r.out;
  outer.Done(false);
}

TEST_F(ItemTest, HideAndShow) {
  Dialog d(300, 200, 0, RecordingHandler);
  d.SetBackground(5);
  auto* text = new DlgStaticText(10, 10, 1, "Text");
  auto* button = new DlgButton(20, 40, 80, 30, 2, "Knopf");
  d.Insert(text);
  d.Insert(button);

  // Never drawn: only flags change.
  const std::vector<uint8_t> before = Screen();
  button->Hide();
  EXPECT_EQ(button->Flags & 0x2480, 0x2480);
  // SavedFlags hold the state from before Hide, and Show goes back to it.
  EXPECT_EQ(button->SavedFlags, DlgItem::NotDrawn);
  EXPECT_EQ(Screen(), before);
  d.Draw();  // a hidden item is not drawn
  EXPECT_EQ(In(d, 20, 40), 5);
  EXPECT_NE(button->Flags & DlgItem::NotDrawn, 0);
  button->Show();
  // Show restored NotDrawn from SavedFlags, and drawing the button in the visible dialog cleared
  // it again.
  EXPECT_EQ(button->Flags, 0);
  EXPECT_EQ(In(d, 20, 40), C(DlgItemColor));

  // Shown and not hidden: Show does nothing.
  const std::vector<uint8_t> drawn = Screen();
  button->Show();
  EXPECT_EQ(Screen(), drawn);

  // Drawn: Hide paints Bounds in the dialog's background; a change while hidden is lost.
  button->Hide();
  EXPECT_EQ(In(d, 20, 40), 5);
  // The far corner, 20 + 80 and 40 + 30.
  EXPECT_EQ(In(d, 100, 70), 5);
  button->Flags &= static_cast<uint16_t>(~DlgItem::Disabled);
  // If a second Hide saved the flags again, SavedFlags would hold the hidden state and Show could
  // not bring the button back.
  button->Hide();  // already hidden: SavedFlags stay
  EXPECT_EQ(button->SavedFlags & DlgItem::Disabled, 0);
  button->Show();
  EXPECT_EQ(button->Flags & (DlgItem::Hidden | DlgItem::Disabled | DlgItem::NotDrawn), 0);
  EXPECT_EQ(In(d, 20, 40), C(DlgItemColor));  // drawn again
  d.Done(false);
}

TEST_F(ItemTest, GroupHidesAndShowsItsChildren) {
  DlgGroup g(0, 0, 1);
  DlgItem* c = new DlgItem(0, 0, 2);
  g.AddChild(c);
  g.AdoptChildren();
  c->Flags |= DlgItem::Checked;
  g.Hide();
  EXPECT_NE(c->Flags & DlgItem::Hidden, 0);
  c->Flags &= static_cast<uint16_t>(~DlgItem::Checked);  // lost at Show
  g.Show();
  // Checked comes back from the flags saved at Hide; NotDrawn remains because the group is in no
  // dialog and was never drawn.
  EXPECT_EQ(c->Flags, DlgItem::Checked | DlgItem::NotDrawn);
  EXPECT_EQ(g.Flags & DlgItem::Hidden, 0);
  g.Done(false);
}

TEST_F(ItemTest, RequestFocusPostsTheRequest) {
  Dialog d(100, 100, 0, RecordingHandler);
  DlgItem* it = new DlgItem(0, 0, 77);
  d.Insert(it);
  it->RequestFocus();
  Event e{};
  // The request waits in the queue until it is fetched; DialogRef tells the reader which dialog it
  // is meant for.
  GetEvent(e);
  EXPECT_EQ(e.Class, NotifyEvent);
  EXPECT_EQ(e.ItemId, 77);
  EXPECT_EQ(e.NotifyCode, NotifyFocusRequest);
  EXPECT_EQ(e.DialogRef, &d);
  d.Done(false);
}

TEST_F(ItemTest, NoRoomInTheArenaGivesNoItem) {
  std::vector<void*> blocks;
  // Takes the largest free block each time. With nothing left it asks for 1 byte, which fails and
  // ends the loop.
  while (void* b = plat::HeapTryReserve(plat::HeapMaxAvail() > 0 ? plat::HeapMaxAvail() : 1))
    blocks.push_back(b);
  // The items' operator new reports failure with null instead of throwing, and the constructor is
  // then not run.
  EXPECT_EQ(new DlgButton(0, 0, 10, 10, 1, "OK"), nullptr);
  EXPECT_EQ(new DlgGroup(0, 0, 1), nullptr);
  Dialog d(100, 100, 0, RecordingHandler);
  d.Insert(nullptr);  // a failed allocation inserted unchecked
  EXPECT_EQ(d.Items, nullptr);
  // The arena is shared by the whole program, so later tests need these blocks back.
  for (void* b : blocks) plat::HeapRelease(b);
}

TEST_F(ItemTest, DoneReturnsEveryBlockOnce) {
  const uint32_t free0 = plat::HeapMemAvail();
  Dialog* d = new Dialog(300, 200, Dialog::HasCaption, RecordingHandler);
  ASSERT_NE(d, nullptr);
  DlgGroup* g = new DlgGroup(0, 0, 1);
  g->AddChild(new DlgButton(5, 5, 40, 20, 2, "A"));
  g->AddChild(new DlgCheckBox(5, 40, 3, "B"));
  d->Insert(new DlgStaticText(0, 0, 4, "C"));
  d->Insert(g);
  // Drawn first, so the count at the end also covers whatever showing the dialog reserved.
  d->Draw();
  EXPECT_LT(plat::HeapMemAvail(), free0);
  d->Done(true);
  EXPECT_EQ(plat::HeapMemAvail(), free0);  // a second free would have stopped the program
}

}  // namespace
