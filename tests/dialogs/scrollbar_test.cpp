// Scroll bars: the derived elevator size and position, SetValue / SetRange
// with their limits, the drawing in fixed colours, and the drag with its
// inverted outline clamped at both ends, along either axis.
#include "dialogs/scrollbar.h"

#include <string>

#include "tests/dialogs/dialog_fixture.h"

using namespace dlgtest;

namespace {

// The track in a colour of its own, apart from the elevator's fixed 7.
class ScrollBarTest : public DialogTest {
 protected:
  std::string IniExtra() override { return "[colors]\nDlgButtonArea=6\n"; }
};

// Records the drag offset and the pixel at the outline's leading corner after each event.
struct WatchedBar : DlgScrollBar {
  std::vector<int16_t> drags;
  std::vector<uint8_t> corners;
  WatchedBar(bool vertical, int16_t x, int16_t y, int16_t len, int16_t page, int16_t range,
             int16_t id)
      : DlgScrollBar(x, y, len, page, range, id, vertical), vertical_(vertical) {}
  void HandleEvent(Event e) override {
    DlgScrollBar::HandleEvent(e);
    if (GrabOffset == -1 || e.Class != MouseEvent) return;
    drags.push_back(DragPos);
    const Rect vp = GetViewport();
    const int ax = vertical_ ? Bounds.x1 + 2 : Bounds.x1 + DragPos + 1;
    const int ay = vertical_ ? Bounds.y1 + DragPos + 1 : Bounds.y1 + 2;
    corners.push_back(Pixel(vp.x1 + ax, vp.y1 + ay));
  }
  bool vertical_;
};

TEST_F(ScrollBarTest, DerivedSizesAndPositions) {
  struct Case {
    int16_t length, page, range;
    int32_t wantLength, wantPage, size;
  };
  const Case cases[] = {
      {84, 8, 20, 84, 8, 34}, {100, 1, 1000, 100, 1, 3}, {50, 10, 10, 50, 10, 0},
      {50, 10, 5, 50, 10, 0}, {50, 1, 0, 50, 1, 0},      {50, 1, -3, 50, 1, 0},
      {0, 2, 10, 3, 2, 1},    {2, 0, 10, 3, 1, 0},       {40, -5, 0, 40, 1, 0},
      {10, 1, 3, 10, 1, 4},  // an odd Range rounds half up: (2 + 10) / 3
  };
  for (const Case& c : cases) {
    DlgVScrollBar bar(10, 20, c.length, c.page, c.range, 7);
    EXPECT_EQ(bar.Length, c.wantLength) << c.length << "/" << c.page << "/" << c.range;
    EXPECT_EQ(bar.Page, c.wantPage) << c.length << "/" << c.page << "/" << c.range;
    EXPECT_EQ(bar.ElevatorSize, c.size) << c.length << "/" << c.page << "/" << c.range;
    EXPECT_EQ(bar.GrabOffset, -1);
    EXPECT_NE(bar.Flags & DlgItem::NoFocus, 0);
    bar.SetValue(5);  // divides by Range only with an elevator
    bar.Draw();
    bar.HandleEvent(MouseAt(12, 25, LeftDown));
    bar.HandleEvent(MouseAt(12, 25, LeftUp));
  }
  DlgVScrollBar v(84, 8, 84, 8, 20, 1);
  v.SetValue(12);
  EXPECT_EQ(v.Value, 12);
  EXPECT_EQ(v.ElevatorPos(), 49);
  EXPECT_EQ(v.Bounds, (Rect{84, 8, static_cast<int16_t>(84 + 2 * CharWidth), 92}));
  DlgHScrollBar h(4, 6, 100, 1, 1000, 2);
  EXPECT_EQ(h.Bounds, (Rect{4, 6, 104, static_cast<int16_t>(6 + 2 * CharWidth)}));
  EXPECT_EQ(h.ElevatorSize, 3);
  h.SetRange(1000);
  EXPECT_EQ(h.ElevatorSize, 2);
}

TEST_F(ScrollBarTest, SetValueAndSetRangeLimits) {
  struct Case {
    int16_t v, want;
  };
  for (const Case& c : {Case{30, 12}, Case{-4, 0}, Case{5, 5}, Case{12, 12}}) {
    DlgVScrollBar bar(0, 0, 84, 8, 20, 1);
    bar.SetValue(c.v);
    EXPECT_EQ(bar.GetValue(), c.want) << c.v;
  }
  DlgVScrollBar bar(0, 0, 84, 8, 20, 1);
  bar.SetValue(12);
  const std::vector<uint8_t> before = Screen();
  bar.SetRange(5);  // not drawn: numbers only
  EXPECT_EQ(Screen(), before);
  EXPECT_NE(bar.Flags & DlgItem::NotDrawn, 0);
  EXPECT_EQ(bar.GetValue(), -3);  // Range - Page, until the next SetValue
  EXPECT_EQ(bar.ElevatorSize, 0);
  bar.SetValue(2);
  EXPECT_EQ(bar.GetValue(), 0);
}

TEST_F(ScrollBarTest, DrawsTheElevatorInFixedColoursAndMovesIt) {
  Dialog d(300, 200, 0, RecordingHandler);
  auto* v = new DlgVScrollBar(50, 10, 84, 8, 20, 1);
  auto* h = new DlgHScrollBar(100, 150, 84, 8, 20, 2);
  d.Insert(v);
  d.Insert(h);
  v->SetValue(12);  // before drawing: no drawing yet
  h->SetValue(12);
  d.Draw();
  const int x1 = 50, y1 = 10, x2 = v->Bounds.x2, pos = 49, e = 34;
  struct Px {
    int x, y, colour;
  };
  auto expect = [&](const char* what, std::initializer_list<Px> pixels) {
    for (const Px& p : pixels)
      EXPECT_EQ(In(d, p.x, p.y), p.colour) << what << " at " << p.x << "," << p.y;
  };
  const int item = C(DlgItemColor), track = 6;
  expect("vertical", {{x1, y1, item},
                      {x2, y1 + 84, item},
                      {x1 + 5, y1 + 10, track},
                      {x1 + 5, y1 + pos, track},
                      {x1 + 5, y1 + pos + 1, 15},
                      {x1 + 1, y1 + pos + 10, 15},
                      {x1 + 5, y1 + pos + 10, 7},
                      {x2 - 1, y1 + pos + 10, 0},
                      {x1 + 5, y1 + pos + e, 0},
                      {x1 + 5, y1 + pos + e + 1, item}});  // at the end: the frame follows
  const int hx = 100, hy = 150, hy2 = h->Bounds.y2;
  expect("horizontal", {{hx + 10, hy + 5, track},
                        {hx + pos + 1, hy + 5, 15},
                        {hx + pos + 10, hy + 1, 15},
                        {hx + pos + 10, hy + 5, 7},
                        {hx + pos + e, hy + 5, 0},
                        {hx + pos + 10, hy2 - 1, 0},
                        {hx + pos + e + 1, hy + 5, item}});

  const std::vector<uint8_t> shown = Screen();
  v->SetValue(12);  // the value already shown: nothing drawn
  EXPECT_EQ(Screen(), shown);
  v->SetValue(0);  // back to the top: the old place is track again
  expect("moved", {{x1 + 5, y1 + 1, 15}, {x1 + 5, y1 + 10, 7}, {x1 + 5, y1 + pos + 10, track}});
  d.Done(false);
}

TEST_F(ScrollBarTest, DragClampsAtBothEndsAndEndsWithScrollDone) {
  struct Case {
    const char* name;
    bool vertical;
    int16_t start;               // Value before the drag
    int pressAt, moveTo;         // p along the axis
    std::vector<int16_t> drags;  // DragPos after the press and the two moves
    int16_t end;                 // Value after the release
  };
  const Case cases[] = {
      {"vertical past the end", true, 0, 10, 80, {0, 49, 49}, 12},
      {"vertical before the start", true, 12, 79, 5, {49, 0, 0}, 0},
      {"horizontal past the end", false, 0, 10, 80, {0, 49, 49}, 12},
      {"horizontal before the start", false, 12, 79, 5, {49, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    Rec = Recorder{};
    Dialog d(300, 200, 0, RecordingHandler);
    d.Insert(new FakeEdit(200, 10, 1));
    auto* bar = new WatchedBar(c.vertical, 20, 10, 84, 8, 20, 30);
    d.Insert(bar);
    bar->SetValue(c.start);
    d.Draw();
    auto at = [&](int p) { return c.vertical ? Pt(d, 25, 10 + 1 + p) : Pt(d, 20 + 1 + p, 15); };
    const uint8_t underStart = In(d, c.vertical ? 22 : 20 + bar->ElevatorPos() + 1,
                                  c.vertical ? 10 + bar->ElevatorPos() + 1 : 12);
    RunScript("move " + at(c.pressAt) + "\npress\nmove " + at(c.moveTo) + "\nmove " +
              at(c.moveTo + 1) + "\nrelease\nkey esc\n");
    d.Run();
    EXPECT_EQ(bar->drags, c.drags) << c.name;
    ASSERT_FALSE(bar->corners.empty());
    EXPECT_EQ(bar->corners[0], underStart ^ 15) << c.name;  // the outline inverts the screen
    EXPECT_EQ(bar->GetValue(), c.end) << c.name;
    EXPECT_EQ(bar->GrabOffset, -1);
    EXPECT_EQ(Rec.notes, (Notes{{1, NotifyFocusGained},
                                {1, NotifyFocusLost},
                                {30, NotifyScrolling},
                                {30, NotifyScrolling},
                                {30, NotifyScrolling},
                                {30, NotifyScrolling},
                                {30, NotifyScrollDone},
                                {0, NotifyCancel},
                                {-1, NotifyEnded}}))
        << c.name;
    // The elevator stands at its new place, the outline is gone.
    const int pos = bar->ElevatorPos();
    EXPECT_EQ(In(d, c.vertical ? 25 : 20 + pos + 10, c.vertical ? 10 + pos + 10 : 15), 7) << c.name;
    d.Done(false);
  }
}

// The elevator (size E at pos) takes presses at p = pos .. pos + E, the row
// just below it included; p = pos + E + 1 is beside it.
TEST_F(ScrollBarTest, PressOnTheRowBelowTheElevatorStillGrabsIt) {
  Dialog d(300, 200, 0, RecordingHandler);
  auto* bar = new DlgVScrollBar(20, 10, 84, 8, 20, 30);
  d.Insert(bar);
  d.Draw();
  const int e = bar->ElevatorSize;
  ASSERT_EQ(e, 34);
  ASSERT_EQ(bar->ElevatorPos(), 0);
  bar->HandleEvent(MouseAt(25, 10 + 1 + e + 1, LeftDown));
  EXPECT_EQ(bar->GrabOffset, -1);
  bar->HandleEvent(MouseAt(25, 10 + 1 + e, LeftDown));
  EXPECT_EQ(bar->GrabOffset, e);
  bar->HandleEvent(MouseAt(25, 10 + 1 + e, LeftUp));
  EXPECT_EQ(bar->GrabOffset, -1);
  d.Done(false);
}

TEST_F(ScrollBarTest, PressBesideTheElevatorDoesNothing) {
  Dialog d(300, 200, 0, RecordingHandler);
  auto* bar = new DlgVScrollBar(20, 10, 84, 8, 20, 30);
  d.Insert(bar);
  d.Draw();
  bar->ItemHandler = RecordingHandler;
  const std::vector<uint8_t> before = Screen();
  bar->HandleEvent(MouseAt(25, 10 + 1 + 60, LeftDown));  // elevator: 1 .. 34
  EXPECT_EQ(bar->GrabOffset, -1);
  EXPECT_TRUE(Rec.notes.empty());
  EXPECT_EQ(Screen(), before);
  bar->HandleEvent(MouseAt(25, 40, MouseMoved));  // no button: activity inside
  EXPECT_EQ(Rec.notes, (Notes{{30, NotifyScrolling}}));
  bar->HandleEvent(MouseAt(5, 40, MouseMoved));  // outside
  bar->HandleEvent(MouseAt(25, 40, LeftUp));     // a release without a drag: no ScrollDone
  EXPECT_EQ(Rec.notes, (Notes{{30, NotifyScrolling}, {30, NotifyScrolling}}));
  EXPECT_EQ(bar->Value, 0);

  // No elevator (Range <= Page): every event is ignored.
  Rec.notes.clear();
  bar->SetRange(8);
  bar->HandleEvent(MouseAt(25, 12, LeftDown));
  bar->HandleEvent(MouseAt(25, 40, MouseMoved));
  EXPECT_TRUE(Rec.notes.empty());
  d.Done(false);
}

}  // namespace
