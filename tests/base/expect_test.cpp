// The checked rules and the checked narrowing, each broken in a child
// process: the rule's words on standard error, then run-time error 201
// through the exit chain, whose procedures still run.
#include "base/expect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/narrow.h"
#include "platform/runtime/exitchain.h"
#include "tests/support/test_support.h"

using namespace ombrix;

namespace {

[[gnu::noinline]] int Halve(int v) {
  OMBRIX_EXPECT(v % 2 == 0, "only even numbers are halved");
  return v / 2;
}

[[gnu::noinline]] int16_t Narrow(int32_t v) { return I16(v); }

// The function that must hold the fault address.
const void* g_site = nullptr;

uint32_t Linear(plat::FaultAddr a) { return static_cast<uint32_t>(a.seg) << 16 | a.ofs; }

// Says whether the fault address lies in the first 256 bytes of g_site.
void ExitNote() {
  const uint32_t fault = Linear(plat::ErrorAddr()), start = Linear(plat::FaultAddrOf(g_site));
  std::printf("exit proc %u%s\n", plat::ExitCode(),
              fault > start && fault < start + 256 ? " in the checking function" : "");
}

testsupport::ChildResult InChild(const void* site, void (*body)()) {
  g_site = site;
  return testsupport::RunChild(
      [body] {
        plat::SetExitProc(ExitNote);
        body();
      },
      {.withStderr = true, .returnStatus = 250});
}

TEST(Expect, AKeptRuleCostsNothingVisible) {
  EXPECT_EQ(Halve(8), 4);
  EXPECT_EQ(Narrow(-32768), -32768);
  EXPECT_EQ(Narrow(32767), 32767);
}

TEST(Expect, ABrokenRuleSaysItsWordsThenEndsWithRunTimeError201) {
  const auto r =
      InChild(reinterpret_cast<const void*>(&Halve), [] { std::printf("%d\n", Halve(7)); });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 201);
  EXPECT_EQ(r.out.rfind("only even numbers are halved\nexit proc 201 in the checking "
                        "function\nRuntime error 201 at ",
                        0),
            0u)
      << r.out;
}

TEST(Expect, ANarrowingOutsideSixteenBitsSaysTheValueThenIsARangeCheckError) {
  struct Case {
    void (*body)();
    const char* said;
  };
  const Case cases[] = {
      {+[] { std::printf("%d\n", Narrow(32768)); }, "I16: 32768 is outside -32768 .. 32767\n"},
      {+[] { std::printf("%d\n", Narrow(-32769)); }, "I16: -32769 is outside -32768 .. 32767\n"},
  };
  for (const Case& c : cases) {
    const auto r = InChild(reinterpret_cast<const void*>(&Narrow), c.body);
    EXPECT_EQ(r.code, 201);
    EXPECT_EQ(r.out.rfind(std::string(c.said) +
                              "exit proc 201 in the checking function\nRuntime error 201 at ",
                          0),
              0u)
        << r.out;
  }
}

}  // namespace
