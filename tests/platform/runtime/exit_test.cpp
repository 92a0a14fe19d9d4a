// The exit chain, run-time errors with their fault address, user breaks and
// the range check of the fixed tables, each in a child process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/runtime/exitchain.h"
#include "platform/runtime/fixedtable.h"
#include "tests/platform/core_support.h"

extern "C" char __executable_start;

using namespace plat;

namespace {

// An address inside the program image, 0x12345 bytes from its start.
const void* ImageAddress() {
  return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(&__executable_start) + 0x12345);
}

// Three procedures in the style of a unit's exit handler: each saves the
// procedure before it and re-installs it when it runs.
ExitProcFn g_savedA, g_savedB, g_savedC;
int g_haltInB = -1;

void ProcA() {
  std::printf("A%u ", ExitCode());
  SetExitProc(g_savedA);
}
void ProcB() {
  std::printf("B%u ", ExitCode());
  SetExitProc(g_savedB);
  if (g_haltInB >= 0) Halt(static_cast<uint16_t>(g_haltInB));
  std::printf("b ");
}
void ProcC() {
  std::printf("C%u%s ", ExitCode(), HasErrorAddr() ? "!" : "");
  SetExitProc(g_savedC);
}
void ProcClear() {
  std::printf("clear ");
  ClearErrorAddr();
}

void InstallABC() {
  g_savedA = GetExitProc();
  SetExitProc(ProcA);
  g_savedB = GetExitProc();
  SetExitProc(ProcB);
  g_savedC = GetExitProc();
  SetExitProc(ProcC);
}

TEST(ExitChain, NewestFirstThenTheCode) {
  struct Case {
    uint16_t code;
    int status;
  } cases[] = {{0, 0}, {7, 7}, {255, 255}, {256 + 3, 3}};
  for (const Case& c : cases) {
    auto r = coretest::RunInChild([&] {
      InstallABC();
      std::printf("unflushed ");
      Halt(c.code);
    });
    std::string n = std::to_string(c.code);
    EXPECT_EQ(r.out, "unflushed C" + n + " B" + n + " b A" + n + " ");
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, c.status);
  }
}

TEST(ExitChain, HaltInsideAnExitProcedureGoesOnWithTheNewCode) {
  auto r = coretest::RunInChild([] {
    InstallABC();
    g_haltInB = 9;
    Halt(4);
  });
  EXPECT_EQ(r.out, "C4 B4 A9 ");
  EXPECT_EQ(r.code, 9);
}

TEST(ExitChain, ExitWithoutHaltRunsTheChainOnceWithCode0) {
  // A return from main is a call of exit with main's result.
  struct Case {
    int exitStatus;
    int haltInB;
    const char* out;
    int status;
  } cases[] = {
      {0, -1, "C0 B0 b A0 ", 0},
      {5, -1, "C0 B0 b A0 ", 5},
      {0, 9, "C0 B0 A9 ", 9},  // Halt inside that chain ends with its code
  };
  for (const Case& c : cases) {
    auto r = coretest::RunInChild([&] {
      InstallABC();
      g_haltInB = c.haltInB;
      std::exit(c.exitStatus);
    });
    EXPECT_EQ(r.out, c.out) << c.exitStatus << " " << c.haltInB;
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, c.status) << c.out;
  }
}

[[gnu::noinline]] void FailHere() {
  RunError(201);
  std::printf("never");
}

uint32_t ImageOffset(const void* fn) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fn) -
                               reinterpret_cast<uintptr_t>(&__executable_start));
}

// The printed address lies inside FailHere, and ErrorAddr gives the same pair.
void ExpectAddressInside(const std::string& out, const void* fn, const char* prefix) {
  unsigned seg = 0, ofs = 0;
  std::string pattern = std::string(prefix) + "%4X:%4X.";
  std::size_t at = out.find(prefix);
  ASSERT_NE(at, std::string::npos) << out;
  ASSERT_EQ(std::sscanf(out.c_str() + at, pattern.c_str(), &seg, &ofs), 2) << out;
  uint32_t fault = seg << 16 | ofs;
  uint32_t start = ImageOffset(fn);
  EXPECT_GT(fault, start) << out;
  EXPECT_LT(fault, start + 256) << out;
}

TEST(RunErrors, MessageAndFaultAddress) {
  auto r = coretest::RunInChild([] {
    InstallABC();
    FailHere();
  });
  EXPECT_EQ(r.code, 201);
  EXPECT_EQ(r.out.rfind("C201! B201 b A201 Runtime error 201 at ", 0), 0u) << r.out;
  ExpectAddressInside(r.out, reinterpret_cast<const void*>(&FailHere), "Runtime error 201 at ");
  EXPECT_EQ(r.out.back(), '\n');
}

TEST(RunErrors, ExitProcedureSeesAndClearsTheAddress) {
  auto r = coretest::RunInChild([] {
    SetExitProc([] {
      FaultAddr a = ErrorAddr();
      std::printf("%u at %04X:%04X", ExitCode(), a.seg, a.ofs);
      ClearErrorAddr();
    });
    FailHere();
  });
  EXPECT_EQ(r.code, 201);
  ExpectAddressInside(r.out, reinterpret_cast<const void*>(&FailHere), "201 at ");
  EXPECT_EQ(r.out.find("Runtime error"), std::string::npos) << r.out;
}

TEST(RunErrors, HaltClearsAnEarlierAddressAndRunErrorAtTakesItsArgument) {
  auto r = coretest::RunInChild([] {
    SetExitProc(ProcClear);
    RunErrorAt(100, ImageAddress());
  });
  EXPECT_EQ(r.out, "clear ");
  EXPECT_EQ(r.code, 100);
  FaultAddr a = FaultAddrOf(ImageAddress());
  EXPECT_EQ(a.seg, 0x0001);
  EXPECT_EQ(a.ofs, 0x2345);
  FaultAddr none = FaultAddrOf(nullptr);
  EXPECT_EQ(none.seg | none.ofs, 0);
  // An address in a shared library counts from that library's start.
  Dl_info info{};
  void* sym = dlsym(RTLD_DEFAULT, "printf");
  ASSERT_TRUE(sym && dladdr(sym, &info));
  FaultAddr lib = FaultAddrOf(sym);
  EXPECT_EQ(uint32_t(lib.seg) << 16 | lib.ofs,
            static_cast<uint32_t>(static_cast<char*>(sym) - static_cast<char*>(info.dli_fbase)));
}

// Every signal that asks the program to end is a user break: a hangup and a
// quit key as well as an interrupt and a termination request.
constexpr int kBreakSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

TEST(Breaks, SignalsEndThroughTheChainAtASafePoint) {
  for (int sig : kBreakSignals) {
    auto r = coretest::RunInChild([sig] {
      InstallBreakHandlers();
      InstallBreakHandlers();  // idempotent
      InstallABC();
      CheckBreak();  // nothing pending: no effect
      raise(sig);
      std::printf("alive%d ", BreakPending() ? 1 : 0);
      CheckBreak();
      std::printf("never");
    });
    EXPECT_TRUE(r.exited) << sig;
    EXPECT_EQ(r.code, 255) << sig;
    EXPECT_EQ(r.out, "alive1 C255 B255 b A255 ") << sig;
  }
}

// A second signal before the safe point changes nothing; a third ends the
// process at once, without the chain.
TEST(Breaks, SecondSignalWaitsForTheSafePointThirdEndsAtOnce) {
  struct Case {
    int signals;
    const char* out;
  } cases[] = {{1, "alive C255 B255 b A255 "}, {2, "alive C255 B255 b A255 "}, {3, ""}};
  for (const Case& c : cases) {
    auto r = coretest::RunInChild([&] {
      InstallBreakHandlers();
      InstallABC();
      for (int i = 0; i < c.signals; ++i) raise(SIGINT);
      std::printf("alive ");
      CheckBreak();
      std::printf("never");
    });
    EXPECT_TRUE(r.exited) << c.signals;
    EXPECT_EQ(r.code, 255) << c.signals;
    EXPECT_EQ(r.out, c.out) << c.signals;
  }
}

// Spins without any safe point for up to five seconds of real time.
void SpinWithoutSafePoints() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
  }
}

TEST(Breaks, AProgramThatReachesNoSafePointIsEndedThroughTheChain) {
  for (int sig : kBreakSignals) {
    auto r = testsupport::RunChild(
        [sig] {
          SetBreakGraceForTests(100);
          InstallBreakHandlers();
          InstallABC();
          raise(sig);
          SpinWithoutSafePoints();
          std::printf("survived");
          std::fflush(stdout);
          _exit(3);
        },
        {.withStderr = true});
    EXPECT_TRUE(r.exited) << sig;
    EXPECT_EQ(r.code, 255) << sig;
    EXPECT_NE(r.out.find("no interrupt point"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("C255 B255 b A255 "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("survived"), std::string::npos) << r.out;
  }
}

// A chain that itself never ends, after the break cut into a busy program.
TEST(Breaks, AChainThatDoesNotEndIsCutShort) {
  auto r = testsupport::RunChild(
      [] {
        SetBreakGraceForTests(100);
        StartBreakWatch();
        SetExitProc([] {
          std::printf("stuck ");
          std::fflush(stdout);
          SpinWithoutSafePoints();
          std::printf("unstuck");
        });
        RequestBreak();
        SpinWithoutSafePoints();
        std::printf("survived");
        std::fflush(stdout);
        _exit(3);
      },
      {.withStderr = true});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 255);
  EXPECT_NE(r.out.find("stuck "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("did not end in time"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("unstuck"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("survived"), std::string::npos) << r.out;
}

TEST(Breaks, ABreakDuringTheChainIsIgnored) {
  auto r = coretest::RunInChild([] {
    SetExitProc([] {
      RequestBreak();
      CheckBreak();
      std::printf("done %u", ExitCode());
    });
    Halt(3);
  });
  EXPECT_EQ(r.out, "done 3");
  EXPECT_EQ(r.code, 3);
}

plat::FixedTable<int, 1, 8> g_table;

[[gnu::noinline]] int IndexTable(int i) { return g_table[i]; }

TEST(FixedTables, RangeCheckIsRunTimeError201AtTheIndexingSite) {
  g_table[1] = 11;
  g_table[8] = 88;
  EXPECT_EQ(IndexTable(1) + IndexTable(8), 99);
  EXPECT_TRUE(decltype(g_table)::InRange(8));
  EXPECT_FALSE(decltype(g_table)::InRange(0));
  for (int bad : {0, 9, -1000}) {
    volatile int i = bad;
    auto r = coretest::RunInChild([&] { std::printf("%d", IndexTable(i)); });
    EXPECT_EQ(r.code, 201) << bad;
    ExpectAddressInside(r.out, reinterpret_cast<const void*>(&IndexTable), "Runtime error 201 at ");
  }
}

}  // namespace
