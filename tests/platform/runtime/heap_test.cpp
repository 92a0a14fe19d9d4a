// The heap arena: first fit, 16-byte alignment, coalescing, the largest free
// block and the run-time errors of an exhausted heap and a foreign pointer.
#include "platform/runtime/heap.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>

#include "platform/runtime/exitchain.h"
#include "tests/platform/core_support.h"

using namespace plat;

namespace {

// Addresses as integers, so that alignment can be tested with % and distances taken between
// separate blocks.
uintptr_t U(void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(Heap, SizesAlignmentAndZero) {
  HeapInit(4096);
  EXPECT_EQ(HeapSize(), 4096u);
  EXPECT_EQ(HeapMaxAvail(), 4096u);
  EXPECT_EQ(HeapMemAvail(), 4096u);
  void* a = HeapReserve(1);
  void* b = HeapReserve(17);
  void* z1 = HeapReserve(0);
  void* z2 = HeapReserve(0);
  for (void* p : {a, b, z1, z2}) {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(U(p) % 16, 0u);
  }
  // A request for 0 bytes still takes a granule of its own, which is why both are counted as 16 in
  // the sum below.
  EXPECT_NE(z1, z2);
  EXPECT_EQ(U(b) - U(a), 16u);  // 1 byte takes one granule, 17 take two
  EXPECT_EQ(HeapMemAvail(), 4096u - 16 - 32 - 16 - 16);
  for (void* p : {a, b, z1, z2}) HeapRelease(p);
  EXPECT_EQ(HeapMaxAvail(), 4096u);
  HeapRelease(nullptr);
  // 1000 bytes hold 62 granules, 62 * 16 = 992; the last 8 bytes are given up.
  HeapInit(1000);  // rounded down to whole granules
  EXPECT_EQ(HeapSize(), 992u);
}

TEST(Heap, MaxAvailIsExact) {
  HeapInit(8192);
  void* a = HeapReserve(1000);
  void* b = HeapReserve(3000);
  HeapRelease(a);
  // The requests round up to 1008 and 3008, so the tail has 4176 bytes and beats the 1008-byte
  // hole in front of b.
  uint32_t max = HeapMaxAvail();
  EXPECT_EQ(max, 8192u - 1008 - 3008);
  // HeapTryReserve answers nullptr where HeapReserve would end the program with run-time error
  // 203.
  EXPECT_EQ(HeapTryReserve(max + 1), nullptr);
  void* c = HeapTryReserve(max);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(HeapMaxAvail(), 1008u);  // the hole left by a
  HeapRelease(c);
  HeapRelease(b);
  EXPECT_EQ(HeapMaxAvail(), 8192u);
}

TEST(Heap, FirstFitAndCoalescing) {
  HeapInit(4096);
  void* p[4];
  // 4 * 1024 fills the arena to the last byte, so the blocks carry no header inside it.
  for (void*& q : p) q = HeapReserve(1024);
  EXPECT_EQ(HeapTryReserve(1), nullptr);
  HeapRelease(p[0]);
  HeapRelease(p[2]);
  // MemAvail adds up both holes; MaxAvail sees one of them, as p[1] still lies between.
  EXPECT_EQ(HeapMemAvail(), 2048u);
  EXPECT_EQ(HeapMaxAvail(), 1024u);
  void* small = HeapReserve(100);
  EXPECT_EQ(small, p[0]);  // the lowest hole that fits
  HeapRelease(small);
  HeapRelease(p[1]);  // joins both neighbours
  EXPECT_EQ(HeapMaxAvail(), 3072u);
  void* big = HeapReserve(3072);
  EXPECT_EQ(big, p[0]);
  HeapRelease(big);
  HeapRelease(p[3]);
  EXPECT_EQ(HeapMaxAvail(), 4096u);
  EXPECT_EQ(HeapMemAvail(), 4096u);
}

// Random reserve/release against a model: blocks never overlap, stay
// aligned, keep their contents, and the free totals add up.
TEST(Heap, RandomTrafficKeepsBlocksApart) {
  const uint32_t size = 64 * 1024;
  HeapInit(size);
  // A fixed seed gives the same sequence on every run, so a failing step can be repeated.
  std::mt19937 rng(12345);
  // Ordered by address, so the neighbours of a new block are found by lower_bound. The size is the
  // one asked for, not the rounded one.
  std::map<uintptr_t, std::pair<uint32_t, uint8_t>> live;  // address -> size, fill byte
  uint32_t used = 0;
  for (int step = 0; step < 4000; ++step) {
    // An empty model forces a reserve, which also keeps rng() % live.size() from dividing by zero.
    // Otherwise about two steps in three reserve, so the arena tends to fill up.
    bool reserve = live.empty() || rng() % 3 != 0;
    if (reserve) {
      uint32_t n = rng() % 2000;
      void* p = HeapTryReserve(n);
      // 16 stays 16 and 17 becomes 32; 0 needs its own case, as the formula would give 0.
      uint32_t rounded = n == 0 ? 16 : (n + 15) / 16 * 16;
      if (!p) {
        // A refusal is right only if no free block could hold the rounded size.
        EXPECT_LT(HeapMaxAvail(), rounded);
        continue;
      }
      ASSERT_EQ(U(p) % 16, 0u);
      auto next = live.lower_bound(U(p));
      if (next != live.end()) {
        ASSERT_LE(U(p) + rounded, next->first);
      }
      if (next != live.begin()) {
        auto prev = std::prev(next);
        // The unrounded size is enough here: p is aligned, so at or past the end of prev's bytes
        // it is past prev's rounding tail too.
        ASSERT_LE(prev->first + prev->second.first, U(p));
      }
      auto fill = static_cast<uint8_t>(rng());
      std::memset(p, fill, n);
      live[U(p)] = {n, fill};
      used += rounded;
    } else {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      auto* bytes = reinterpret_cast<uint8_t*>(it->first);
      // A changed byte means that another block or the heap's own bookkeeping wrote into this one.
      for (uint32_t i = 0; i < it->second.first; ++i) ASSERT_EQ(bytes[i], it->second.second);
      used -= it->second.first == 0 ? 16 : (it->second.first + 15) / 16 * 16;
      HeapRelease(bytes);
      live.erase(it);
    }
    ASSERT_EQ(HeapMemAvail(), size - used);
    ASSERT_LE(HeapMaxAvail(), HeapMemAvail());
  }
  for (auto& [addr, info] : live) HeapRelease(reinterpret_cast<void*>(addr));
  EXPECT_EQ(HeapMaxAvail(), size);
}

TEST(Heap, SizeFromTheEnvironment) {
  struct Case {
    const char* value;  // nullptr: unset
    uint32_t size;
    bool reported;
  } cases[] = {{"100000", 100000, false}, {nullptr, 450000, false}, {"4096", 4096, false},
               {"lots", 450000, true},    {"abc", 450000, true},    {"8", 450000, true},
               {"67108865", 450000, true}};
  for (const Case& c : cases) {
    auto r = testsupport::RunChild(
        [&] {
          // Drops the arena the child inherited, so that HeapSize sets up a new one from the
          // variable.
          HeapDiscard();
          if (c.value)
            setenv("OMBRIX_HEAP", c.value, 1);
          else
            unsetenv("OMBRIX_HEAP");
          std::printf("[%u]", HeapSize());
          // _exit does not flush stdio buffers, so the size would be lost without this.
          std::fflush(stdout);
          _exit(0);
        },
        {.withStderr = true});
    // The brackets keep the match off the numbers in the report, which names 4096 and 450000
    // itself.
    EXPECT_NE(r.out.find("[" + std::to_string(c.size) + "]"), std::string::npos) << r.out;
    const bool reported =
        r.out.find(std::string("ombrix: OMBRIX_HEAP=") + (c.value ? c.value : "") +
                   " is not accepted: a whole number from 4096 to 67108864 (bytes of heap); "
                   "using 450000\n") != std::string::npos;
    EXPECT_EQ(reported, c.reported) << r.out;
  }
}

// 1000 rounds to 1008 and leaves 16 bytes, too few for the second request. The error ends the
// process, hence the child.
TEST(Heap, ExhaustedHeapIsRunTimeError203) {
  auto r = coretest::RunInChild([] {
    HeapInit(1024);
    HeapReserve(1000);
    HeapReserve(100);
  });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 203);
  EXPECT_NE(r.out.find("Runtime error 203 at "), std::string::npos) << r.out;
}

TEST(Heap, ForeignOrReleasedPointerIsRunTimeError204) {
  for (int kind = 0; kind < 3; ++kind) {
    auto r = coretest::RunInChild([kind] {
      HeapInit(1024);
      auto* p = static_cast<char*>(HeapReserve(64));
      static char outside[32];
      if (kind == 0) HeapRelease(outside);
      if (kind == 1) HeapRelease(p + 16);  // inside a block, not its start
      HeapRelease(p);
      // Kind 2 passes both ifs, so this second release is the one that ends it.
      HeapRelease(p);  // twice
    });
    EXPECT_TRUE(r.exited) << kind;
    EXPECT_EQ(r.code, 204) << kind;
  }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
namespace {
// The sanitizer build poisons free spans and the rounding tail of each block.
TEST(HeapSanitizer, UseAfterReleaseAndOverrunAreCaught) {
  for (int kind = 0; kind < 2; ++kind) {
    auto r = coretest::RunInChild([kind] {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);  // the expected report would only clutter the log
      HeapInit(1024);
      // volatile keeps the compiler from dropping writes whose values are never read.
      auto* p = static_cast<volatile char*>(HeapReserve(20));
      if (kind == 0) {
        HeapRelease(const_cast<char*>(p));
        p[0] = 1;
      } else {
        // 20 bytes take two granules, 32 bytes; offset 20 is the first byte of the poisoned tail.
        p[20] = 1;  // inside the granule, beyond the 20 bytes asked for
      }
      // Reached only if the write went unnoticed; the code 0 then fails the test.
      std::exit(0);
    });
    EXPECT_NE(r.code, 0) << kind;
  }
}
}  // namespace
#endif
