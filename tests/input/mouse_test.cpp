// The mouse: start values, the driver calls, the callback's seven steps, the
// drawing bracket and the queue.
#include <algorithm>
#include <cstdlib>

#include "input_fixture.h"
#include "platform/machine/hostinput.h"

namespace inputtest {
namespace {

// The queue's records as "mask x y" lines, taking them all.
std::string DrainQueue() {
  std::string out;
  Event e{};
  while (TakeMouseEvent(e))
    out += std::to_string(e.Code) + " " + std::to_string(e.X) + " " + std::to_string(e.Y) + "\n";
  return out;
}

TEST(MouseStartTest, KernelStartValues) {
  Mouse.MouseLock = 0;
  Mouse.HideCount = 0;
  Mouse.MousePresent = true;
  Mouse.MouseHandlerInstalled = true;
  Mouse.LastMickeyX = 5;
  Mouse.PrevButtons = 3;
  Mouse.QueueWrite = 4;
  MouseKernelInit();
  EXPECT_EQ(Mouse.MouseLock, 1);
  EXPECT_EQ(Mouse.HideCount, 1);
  EXPECT_FALSE(Mouse.MousePresent);
  EXPECT_FALSE(Mouse.MouseHandlerInstalled);
  EXPECT_EQ(Mouse.LastMickeyX, 0);
  EXPECT_EQ(Mouse.LastMickeyY, 0);
  EXPECT_EQ(Mouse.PrevButtons, 0);
  Event e{};
  EXPECT_FALSE(TakeMouseEvent(e));
}

TEST(MouseStartTest, ResetReportsPresenceFromTheSetting) {
  StartInput(true);
  EXPECT_TRUE(Mouse.MousePresent);
  EXPECT_TRUE(Mouse.MouseHandlerInstalled);
  StartInput(false);
  EXPECT_FALSE(Mouse.MousePresent);
  EXPECT_FALSE(Mouse.MouseHandlerInstalled);
}

// A user routine that was installed before ours.
int gOtherRoutineCalls;
void OtherRoutine(plat::Regs&) { ++gOtherRoutineCalls; }

TEST(MouseHandlerTest, InstallKeepsThePreviousRoutineAndRemoveGivesItBack) {
  StartInput(true);
  RemoveMouseHandler();
  const plat::FarToken other = plat::RegisterFar(OtherRoutine);
  plat::Regs r;
  r.ax = 0x14;
  r.cx = 0x00FF;
  r.es = plat::TokenSeg(other);
  r.dx = plat::TokenOfs(other);
  plat::Intr(plat::kIntMouse, r);

  InstallMouseHandler();
  EXPECT_EQ(Mouse.PrevRoutine, other);
  InstallMouseHandler();  // a second install changes nothing
  EXPECT_EQ(Mouse.PrevRoutine, other);

  gOtherRoutineCalls = 0;
  plat::PostMouseMotion(7, 0);
  Deliver();
  EXPECT_EQ(Mouse.MouseX, 327);  // ours is called
  EXPECT_EQ(gOtherRoutineCalls, 0);

  RemoveMouseHandler();
  EXPECT_FALSE(Mouse.MouseHandlerInstalled);
  plat::PostMouseMotion(7, 0);
  Deliver();
  EXPECT_EQ(Mouse.MouseX, 327);      // ours is gone
  EXPECT_EQ(gOtherRoutineCalls, 0);  // the old one is back, with call mask 0
  plat::Regs q;
  q.ax = 0x14;
  plat::Intr(plat::kIntMouse, q);
  EXPECT_EQ(plat::MakeToken(q.es, q.dx), other);
}

TEST_F(InputTest, HostMotionAndButtonsReachTheQueue) {
  plat::PostMouseMotion(-20, 10);
  Deliver();
  plat::PostMouseButtons(1);
  Deliver();
  plat::PostMouseButtons(0);
  Deliver();
  EXPECT_EQ(DrainQueue(), "1 300 250\n2 300 250\n4 300 250\n");
}

TEST_F(InputTest, HideShowNest) {
  HideMouse();
  HideMouse();
  EXPECT_EQ(CursorLog(), "hide 320 240\n");
  ShowMouse();
  EXPECT_EQ(Mouse.HideCount, 1);
  EXPECT_EQ(CursorLog(), "hide 320 240\n");  // still hidden
  Mouse.MouseX = 100;
  Mouse.MouseY = 50;
  ShowMouse();
  EXPECT_EQ(CursorLog(), "hide 320 240\nshow 100 50\n");
  EXPECT_EQ(Mouse.DrawnX, 100);
  EXPECT_EQ(Mouse.DrawnY, 50);
  ShowMouse();  // without a matching HideMouse
  EXPECT_EQ(Mouse.HideCount, 0);
  EXPECT_EQ(CursorLog(), "hide 320 240\nshow 100 50\n");
}

TEST_F(InputTest, FarTokensForTheDriverBracket) {
  plat::CallFar(HideMouseToken());
  EXPECT_EQ(Mouse.HideCount, 1);
  plat::CallFar(ShowMouseToken());
  EXPECT_EQ(Mouse.HideCount, 0);
  EXPECT_EQ(CursorLog(), "hide 320 240\nshow 320 240\n");
  EXPECT_NE(HideMouseToken(), ShowMouseToken());
  EXPECT_EQ(HideMouseToken(), HideMouseToken());
}

TEST_F(InputTest, VisibleMovementRedrawsThePointer) {
  Callback(0, 10, 5);
  EXPECT_EQ(CursorLog(), "hide 320 240\nshow 330 245\n");
  EXPECT_EQ(Mouse.DrawnX, 330);
  EXPECT_EQ(Mouse.DrawnY, 245);
  EXPECT_EQ(DrainQueue(), "1 330 245\n");
}

TEST_F(InputTest, MovementWhileHiddenIsQueuedButNotDrawn) {
  HideMouse();
  Rec.Clear();
  Callback(0, 10, 0);
  Callback(0, 15, -5);
  EXPECT_EQ(CursorLog(), "");
  EXPECT_EQ(Mouse.MouseX, 335);
  EXPECT_EQ(Mouse.MouseY, 235);
  EXPECT_EQ(DrainQueue(), "1 330 240\n1 335 235\n");
  ShowMouse();
  EXPECT_EQ(CursorLog(), "show 335 235\n");
}

TEST_F(InputTest, MovementWhileLockedIsAppliedAfterUnlocking) {
  LockMouse();
  Callback(0, 10, 0);
  Callback(1, 20, 0);
  EXPECT_EQ(Mouse.MouseX, 320);
  EXPECT_EQ(DrainQueue(), "");
  EXPECT_EQ(CursorLog(), "");
  UnlockMouse();
  Callback(1, 25, 0);  // the whole distance at once, with the press made meanwhile
  EXPECT_EQ(Mouse.MouseX, 345);
  EXPECT_EQ(DrainQueue(), "3 345 240\n");
  UnlockMouse();  // never below 0
  EXPECT_EQ(Mouse.MouseLock, 0);
}

TEST_F(InputTest, RawCountersWrapAround) {
  Callback(0, 32760, 0);
  EXPECT_EQ(Mouse.MouseX, 639);  // a jump this large stops at the limit, it does not wrap past it
  Mouse.MouseX = 320;
  Callback(0, -32766, 0);  // 32760 -> -32766 is +10 across the wrap
  EXPECT_EQ(Mouse.MouseX, 330);
  Callback(0, 32766, 0);  // and -4 back
  EXPECT_EQ(Mouse.MouseX, 326);
  EXPECT_EQ(Mouse.LastMickeyX, 32766);
}

TEST_F(InputTest, ClampingAtTheLimits) {
  Callback(0, 1000, -1000);
  EXPECT_EQ(Mouse.MouseX, 639);
  EXPECT_EQ(Mouse.MouseY, 0);
  DrainQueue();
  Rec.Clear();
  Callback(0, 1010, -1000);  // further right at the limit, no button change
  EXPECT_EQ(DrainQueue(), "");
  EXPECT_EQ(CursorLog(), "");
  EXPECT_EQ(Mouse.LastMickeyX, 1010);
  Callback(0, 1005, -1000);  // back left by 5 from the limit, not from beyond it
  EXPECT_EQ(Mouse.MouseX, 634);
}

TEST_F(InputTest, ButtonChangesMakeTheMask) {
  struct ButtonCase {
    uint16_t buttons;
    int16_t rawX;
    uint16_t mask;
  };
  const ButtonCase cases[] = {
      {1, 0, LeftDown},
      {0, 0, LeftUp},
      {2, 0, RightDown},
      {0, 0, RightUp},
      {4, 0, MiddleDown},
      {0, 0, MiddleUp},
      {1, 3, LeftDown | MouseMoved},
      {6, 3, LeftUp | RightDown | MiddleDown},
      {6, 3, 0},
      {0, 3, RightUp | MiddleUp},
  };
  for (const ButtonCase& c : cases) {
    Callback(c.buttons, c.rawX, 0);
    Event e{};
    if (c.mask == 0) {
      EXPECT_FALSE(TakeMouseEvent(e));
      continue;
    }
    ASSERT_TRUE(TakeMouseEvent(e)) << c.mask;
    EXPECT_EQ(e.Class, MouseEvent);
    EXPECT_EQ(e.Code, c.mask);
    EXPECT_FALSE(TakeMouseEvent(e));
  }
}

TEST_F(InputTest, FullQueueKeepsAPressForLater) {
  for (int16_t i = 1; i <= 15; ++i) Callback(0, i, 0);
  Callback(1, 16, 0);  // no room: the press is lost for now
  EXPECT_EQ(Mouse.PrevButtons, 0);
  EXPECT_EQ(Mouse.MouseX, 336);  // the position still follows

  Event e = NextEvent();
  EXPECT_EQ(e.Class, MouseEvent);
  EXPECT_EQ(e.X, 321);
  Callback(1, 17, 0);
  EXPECT_EQ(Mouse.PrevButtons, 1);
  std::string rest = DrainQueue();
  EXPECT_EQ(rest.substr(rest.rfind('\n', rest.size() - 2) + 1), "3 337 240\n");
  EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 15);
}

TEST_F(InputTest, SetMousePosClampsAndQueuesNothing) {
  SetMousePos(-5, 900);
  EXPECT_EQ(Mouse.MouseX, 0);
  EXPECT_EQ(Mouse.MouseY, 479);
  EXPECT_EQ(CursorLog(), "hide 320 240\nshow 0 479\n");
  EXPECT_EQ(DrainQueue(), "");
}

TEST_F(InputTest, SetMouseLimitsMovesToTheTopLeftCorner) {
  SetMouseLimits(0, 0, 639, 479);
  EXPECT_EQ(Mouse.MouseX, 0);
  EXPECT_EQ(Mouse.MouseY, 0);
  EXPECT_EQ(Mouse.MouseLock, 0);
  SetMouseLimits(100, 50, 200, 150);
  EXPECT_EQ(Mouse.MouseX, 100);
  EXPECT_EQ(Mouse.MouseY, 50);
  Callback(0, 500, 500);
  EXPECT_EQ(Mouse.MouseX, 200);
  EXPECT_EQ(Mouse.MouseY, 150);
}

// Limits whose minimum lies above their maximum tell the two clamping orders
// apart: SetMousePos raises to the minimum first and so ends at the maximum,
// the callback lowers to the maximum first and so ends at the minimum.
TEST_F(InputTest, InvertedLimitsFollowEachClampingOrder) {
  SetMouseLimits(200, 150, 100, 50);
  EXPECT_EQ(Mouse.MouseX, 100);
  EXPECT_EQ(Mouse.MouseY, 50);
  SetMousePos(0, 479);
  EXPECT_EQ(Mouse.MouseX, 100);
  EXPECT_EQ(Mouse.MouseY, 50);
  Callback(0, 10, -10);
  EXPECT_EQ(Mouse.MouseX, 200);
  EXPECT_EQ(Mouse.MouseY, 150);
  EXPECT_EQ(DrainQueue(), "1 200 150\n");
}

}  // namespace
}  // namespace inputtest
