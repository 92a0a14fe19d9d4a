// The rectangle's and the screen layout's arithmetic narrows checked: a result
// outside 16 bits ends the program with run-time error 201 instead of wrapping
// into a rectangle somewhere else; in range it is the plain result, also at
// compile time.
#include "base/rect.h"

#include <gtest/gtest.h>

#include "gfx/layout.h"

using namespace ombrix;

namespace {

static_assert(Rect{0, 0, 9, 4}.Width() == 10 && Rect{0, 0, 9, 4}.Height() == 5);
static_assert(Rect{1, 2, 3, 4}.Moved(-1, 10) == Rect{0, 12, 2, 14});

TEST(Rect, ArithmeticOutside16BitsIsRunTimeError201) {
  const struct {
    const char* what;
    void (*call)();
  } kCases[] = {
      {"Width",
       [] {
         (void)Rect{-32768, 0, 32767, 0}.Width();
       }},
      {"Height",
       [] {
         (void)Rect{0, -2, 0, 32766}.Height();
       }},
      {"Moved right",
       [] {
         (void)Rect{0, 0, 32000, 10}.Moved(800, 0);
       }},
      {"Moved up",
       [] {
         (void)Rect{0, -32000, 10, 0}.Moved(0, -800);
       }},
      {"DesktopToScreenY", [] { (void)DesktopToScreenY(32767); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(201), "");
  }
  EXPECT_EQ((Rect{-16384, 0, 16382, 0}.Width()), 32767);
  EXPECT_EQ((Rect{0, 0, 32000, 10}.Moved(767, -10)), (Rect{767, -10, 32767, 0}));
}

}  // namespace
