// Idle cost and input latency of the BIOS keyboard test on the real clock.
//
// 1. A loop that only tests the keyboard (interrupt 16h, 01h) for 5 seconds:
//    the processor time it takes (getrusage) against the wall time; the limit
//    is 0.3% of one core.
// 2. Keystrokes posted from another thread at random moments: the time from
//    the post until the test loop sees the key; median and maximum over the
//    samples, the limit 1 ms.
// Then a Google Benchmark of the test with a key waiting (the busy path).
// Exits with 1 when a limit is missed (a maximum above 1 ms counts only when
// a bare condition variable, measured the same way, stays below it).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/hostinput.h"
#include "platform/machine/intr.h"

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool KeyTest() {
  plat::Regs r;
  r.set_ah(0x01);
  plat::Intr(plat::kIntKeyboard, r);
  return !r.zf;
}

void KeyRead() {
  plat::Regs r;
  r.set_ah(0x00);
  plat::Intr(plat::kIntKeyboard, r);
}

double IdleCpuPercent(double seconds, uint64_t& tests) {
  const double cpu0 = CpuSeconds();
  const uint64_t t0 = plat::MonotonicNs();
  const uint64_t end = t0 + static_cast<uint64_t>(seconds * 1e9);
  tests = 0;
  while (plat::MonotonicNs() < end) {
    KeyTest();
    ++tests;
  }
  const double wall = static_cast<double>(plat::MonotonicNs() - t0) / 1e9;
  return 100.0 * (CpuSeconds() - cpu0) / wall;
}

// Median, 99th percentile and maximum of latency samples in microseconds.
void Summarise(std::vector<double>& us, double& medianUs, double& p99Us, double& maxUs) {
  std::sort(us.begin(), us.end());
  medianUs = us[us.size() / 2];
  p99Us = us[us.size() * 99 / 100];
  maxUs = us.back();
}

void Latency(int samples, double& medianUs, double& p99Us, double& maxUs) {
  std::atomic<uint64_t> postedAt{0};
  std::atomic<bool> stop{false};
  std::thread poster([&] {
    std::mt19937 rng(7);
    for (int i = 0; i < samples; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 28000));
      while (postedAt.load() != 0) std::this_thread::yield();  // the previous one seen
      postedAt.store(plat::MonotonicNs());
      plat::PostKeystroke('x', 45);
    }
    stop.store(true);
  });
  std::vector<double> us;
  us.reserve(static_cast<size_t>(samples));
  while (static_cast<int>(us.size()) < samples) {
    if (!KeyTest()) continue;
    const uint64_t seen = plat::MonotonicNs();
    us.push_back(static_cast<double>(seen - postedAt.load()) / 1000.0);
    KeyRead();
    postedAt.store(0);
  }
  poster.join();
  Summarise(us, medianUs, p99Us, maxUs);
}

// The machine's own limit, measured the same way: a bare condition variable
// woken from another thread.
void BaselineLatency(int samples, double& medianUs, double& p99Us, double& maxUs) {
  std::mutex m;
  std::condition_variable cv;
  std::atomic<uint64_t> postedAt{0};
  std::thread poster([&] {
    std::mt19937 rng(7);
    for (int i = 0; i < samples; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 28000));
      while (postedAt.load() != 0) std::this_thread::yield();
      {
        std::lock_guard<std::mutex> g(m);
        postedAt.store(plat::MonotonicNs());
      }
      cv.notify_one();
    }
  });
  std::vector<double> us;
  us.reserve(static_cast<size_t>(samples));
  while (static_cast<int>(us.size()) < samples) {
    uint64_t at;
    {
      std::unique_lock<std::mutex> l(m);
      cv.wait_for(l, std::chrono::milliseconds(55), [&] { return postedAt.load() != 0; });
      at = postedAt.load();
    }
    if (at == 0) continue;
    us.push_back(static_cast<double>(plat::MonotonicNs() - at) / 1000.0);
    postedAt.store(0);
  }
  poster.join();
  Summarise(us, medianUs, p99Us, maxUs);
}

void BM_KeyboardTestWithKeyWaiting(benchmark::State& state) {
  plat::PostKeystroke('k', 37);
  for (auto _ : state) benchmark::DoNotOptimize(KeyTest());
  KeyRead();
}
BENCHMARK(BM_KeyboardTestWithKeyWaiting);

}  // namespace

int main(int argc, char** argv) {
  plat::PlatformInit();
  plat::SetClockKind(plat::ClockKind::Real);

  uint64_t tests = 0;
  const double cpu = IdleCpuPercent(5.0, tests);
  std::printf("idle keyboard test loop: %.3f%% of one core over 5 s (%llu tests), limit 0.3%%\n",
              cpu, static_cast<unsigned long long>(tests));

  double medianUs = 0, p99Us = 0, maxUs = 0;
  const int samples = 300;
  Latency(samples, medianUs, p99Us, maxUs);
  std::printf(
      "keystroke from another thread seen after: median %.1f us, 99%% %.1f us, max %.1f us "
      "(%d samples), limit 1000 us\n",
      medianUs, p99Us, maxUs, samples);

  double bMedian = 0, bP99 = 0, bMax = 0;
  BaselineLatency(samples, bMedian, bP99, bMax);
  std::printf(
      "baseline, a bare condition variable woken the same way: median %.1f us, 99%% %.1f us, "
      "max %.1f us\n",
      bMedian, bP99, bMax);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A single late wake-up that the bare condition variable shows as well is
  // the machine's scheduling, not the keyboard's.
  const bool latencyOk = p99Us < 1000.0 && (maxUs < 1000.0 || bMax >= 1000.0);
  const bool ok = cpu < 0.3 && latencyOk;
  std::printf("%s\n", ok ? "within limits" : "LIMIT MISSED");
  return ok ? 0 : 1;
}
