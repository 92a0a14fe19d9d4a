// GetEvent, PutEvent and the interrupt-time routines allocate nothing: a
// counting operator new for this test program, armed only around the loops.
#include <atomic>
#include <cstdlib>
#include <new>

#include "input_fixture.h"
#include "platform/machine/clock.h"
#include "platform/machine/hostinput.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

// Kept out of line: inlined into gtest, g++ would take malloc/free for a new/delete mismatch.
[[gnu::noinline]] void* operator new(std::size_t n) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace inputtest {
namespace {

struct Counting {
  Counting() {
    gAllocations = 0;
    gCounting = true;
  }
  ~Counting() { gCounting = false; }
};

TEST_F(InputTest, EventPathsAllocateNothing) {
  ASSERT_EQ(CreateTimer(0, Periodic, 400), 0);
  ASSERT_EQ(CreateTimer(1, Periodic, 50), 1);
  Event e{};
  long allocations;
  {
    Counting counting;
    for (int i = 0; i < 20000; ++i) GetEvent(e);  // mostly nothing pending, some timer events
    for (int i = 0; i < 20000; ++i) {
      Event posted{};
      posted.Class = CommandEvent;
      posted.Command = static_cast<uint16_t>(i);
      PutEvent(posted);
      GetEvent(e);
    }
    for (int i = 0; i < 2000; ++i) {
      Callback(static_cast<uint16_t>(i & 1), static_cast<int16_t>(i), 0);
      GetEvent(e);
      plat::ClockAdvance(1);
      plat::InterruptPoint();
      GetEvent(e);
    }
    allocations = gAllocations;
  }
  EXPECT_EQ(allocations, 0);
  // The counter works: an allocation in the window is seen.
  {
    Counting counting;
    // A direct call: new-expressions may be elided by the optimiser, this may not.
    ::operator delete(::operator new(16));
    allocations = gAllocations;
  }
  EXPECT_EQ(allocations, 1);
}

}  // namespace
}  // namespace inputtest
