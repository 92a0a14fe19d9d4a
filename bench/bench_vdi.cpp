// The HEADLESS driver, loaded through the platform's binding from the real
// HEADLESS.VDI, against the machine's own limits measured in the same run:
// a full-screen VdiBar against memset of the same pixels, a full-screen
// VdiGetImage + VdiPutImage against memcpy of the same bytes, and VdiText in
// characters per second. The ratios and their goals are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "abi/vdi_abi.h"
#include "bench_support.h"
#include "platform/binding/vdibind.h"
#include "video/vdi.h"

using namespace ombrix;

namespace {

// At one byte a pixel this is 307200 bytes, the amount that both the memset and the VdiBar
// benchmark report per pass, so their rates compare directly.
constexpr size_t kPixels = 640 * 480;
// 640 x 480 pixels at half a byte each make 153600 bytes, or 320 a line. It counts pixel data
// only; the buffers for real images take their size from VdiImageSize.
constexpr size_t kImageBytes = 480 * 320;  // 4 bits a pixel

// Stays allocated until the process ends, because the driver entry installed by BindHeadless works
// with this memory.
uint8_t* Image = nullptr;

// Each benchmark that draws calls this before its first Vdi call, so a run filtered down to one
// benchmark still gets its driver.
bool BindHeadless() {
  if (Image) return true;
  std::ifstream f(std::string(OMBRIX_BIN_DIR) + "/HEADLESS.VDI", std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(f),
                                  std::istreambuf_iterator<char>()};
  // A missing file reads as an empty vector and ends here too. Without this test the subtraction
  // below could wrap to a huge size.
  if (file.size() <= vdi::kFileHeaderSize) return false;
  const uint32_t size = static_cast<uint32_t>(file.size() - vdi::kFileHeaderSize);
  // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100 bytes
  // would become 115 / 16 * 16 = 112.
  Image = static_cast<uint8_t*>(std::aligned_alloc(16, (size + 15) / 16 * 16));
  // Only what follows the header is copied; the binding gets the header separately, from the
  // file's own buffer.
  std::memcpy(Image, file.data() + vdi::kFileHeaderSize, size);
  const char* reason = nullptr;
  vdi::EntryFn entry = plat::BindVideoDriver(file.data(), Image, size, &reason);
  if (!entry) {
    std::fprintf(stderr, "HEADLESS.VDI does not bind: %s\n", reason ? reason : "?");
    return false;
  }
  SetVideoDriverEntry(entry, Image);
  VdiInit();
  return true;
}

void BM_Memset_Screen(benchmark::State& state) {
  std::vector<uint8_t> screen(kPixels);
  uint8_t c = 0;
  for (auto _ : state) {
    // The colour runs 1 to 15, then 0, and changes on every pass. The wrap of c from 255 to 0
    // doesn't disturb the cycle, as 256 is a multiple of 16.
    std::memset(screen.data(), ++c & 15, kPixels);
    // Makes the compiler treat the buffer as read, so it can't drop the stores.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPixels));
}
BENCHMARK(BM_Memset_Screen);

void BM_VdiBar_FullScreen(benchmark::State& state) {
  if (!BindHeadless()) return state.SkipWithError("no HEADLESS.VDI");
  // Corners are inclusive: 0 to 639 and 0 to 479 cover 640 x 480 pixels, which is kPixels.
  VdiSetViewport(0, 0, 639, 479);
  uint8_t c = 0;
  for (auto _ : state) VdiBar(0, 0, 639, 479, ++c & 15);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPixels));
}
BENCHMARK(BM_VdiBar_FullScreen);

// The limit: the image's bytes copied out and back in.
void BM_Memcpy_ImageBytes(benchmark::State& state) {
  // The copy starts 4 bytes into save, hence the 4 extra bytes: it ends exactly at 153604.
  std::vector<uint8_t> screen(kImageBytes, 3), save(kImageBytes + 4);
  for (auto _ : state) {
    std::memcpy(save.data() + 4, screen.data(), kImageBytes);
    benchmark::ClobberMemory();
    std::memcpy(screen.data(), save.data() + 4, kImageBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kImageBytes * 2));
}
BENCHMARK(BM_Memcpy_ImageBytes);

// For comparison: the screen's pixels (a byte each) copied out and back in.
void BM_Memcpy_ScreenPixels(benchmark::State& state) {
  std::vector<uint8_t> screen(kPixels, 3), save(kPixels);
  for (auto _ : state) {
    std::memcpy(save.data(), screen.data(), kPixels);
    benchmark::ClobberMemory();
    std::memcpy(screen.data(), save.data(), kPixels);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPixels * 2));
}
BENCHMARK(BM_Memcpy_ScreenPixels);

void BM_VdiGetPutImage_FullScreen(benchmark::State& state) {
  if (!BindHeadless()) return state.SkipWithError("no HEADLESS.VDI");
  VdiSetViewport(0, 0, 639, 479);
  std::vector<uint8_t> save(static_cast<size_t>(VdiImageSize(0, 0, 639, 479)));
  for (auto _ : state) {
    // The image goes back to the corner it came from, and the next pass reuses the same buffer, so
    // no allocation is timed.
    VdiGetImage(0, 0, 639, 479, save.data());
    VdiPutImage(0, 0, save.data(), 0);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kImageBytes * 2));
}
BENCHMARK(BM_VdiGetPutImage_FullScreen);

// The two halves on their own.
void BM_VdiGetImage_FullScreen(benchmark::State& state) {
  if (!BindHeadless()) return state.SkipWithError("no HEADLESS.VDI");
  VdiSetViewport(0, 0, 639, 479);
  std::vector<uint8_t> save(static_cast<size_t>(VdiImageSize(0, 0, 639, 479)));
  for (auto _ : state) {
    VdiGetImage(0, 0, 639, 479, save.data());
    benchmark::ClobberMemory();
  }
  // One direction only, so the bytes aren't doubled as they are in the combined benchmark.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kImageBytes));
}
BENCHMARK(BM_VdiGetImage_FullScreen);

void BM_VdiPutImage_FullScreen(benchmark::State& state) {
  if (!BindHeadless()) return state.SkipWithError("no HEADLESS.VDI");
  VdiSetViewport(0, 0, 639, 479);
  std::vector<uint8_t> save(static_cast<size_t>(VdiImageSize(0, 0, 639, 479)));
  // The put needs an image that a get has written, not the vector's initial zeros. Done before the
  // loop, it stays out of the timing.
  VdiGetImage(0, 0, 639, 479, save.data());
  for (auto _ : state) VdiPutImage(0, 0, save.data(), 0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kImageBytes));
}
BENCHMARK(BM_VdiPutImage_FullScreen);

void BM_VdiText_80Chars(benchmark::State& state) {
  if (!BindHeadless()) return state.SkipWithError("no HEADLESS.VDI");
  VdiSetViewport(0, 0, 639, 479);
  const std::string line =
      "Ombrix: Datei Bearbeiten Hilfe - \x84\x94\x81\x8E\x99\x9A\xE1 0123456789 "
      "abcdefghijklmnopqrstuvwxyz!";
  const std::string text = line.substr(0, 80);
  int16_t y = 0;
  for (auto _ : state) {
    VdiText(0, y, text, 15, 0);
    // Steps down 16 lines a pass and wraps: after 448 comes 464 % 464 = 0, so y takes 29 values
    // and stays well inside int16_t.
    y = static_cast<int16_t>((y + 16) % 464);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetLabel("items = characters");
}
BENCHMARK(BM_VdiText_80Chars);

// name's time over limit's, printed beside its goal.
void Ratio(const bench::Collector& c, bench::Goals& verdicts, const char* what, const char* name,
           const char* limit, double goal) {
  const double a = c.Time(name), b = c.Time(limit);
  // Without a usable time for both there is neither a line nor a verdict; a limit of zero would
  // also divide by zero.
  if (a < 0 || b <= 0) return;
  const double r = a / b;
  std::printf("%-40s %6.2f x %s", what, r, limit);
  verdicts.Check(r, goal, 0, " x");
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  bench::Collector c;
  bench::RunBenchmarks(argc, argv, c);
  std::printf("\n");
  bench::Goals verdicts;
  // The names must match the functions registered with BENCHMARK, since Ratio looks the times up
  // by them. A bar of 90 us against a memset of 60 us would print 1.50, within the goal of 2.
  Ratio(c, verdicts, "full-screen VdiBar", "BM_VdiBar_FullScreen", "BM_Memset_Screen", 2);
  Ratio(c, verdicts, "full-screen VdiGetImage + VdiPutImage", "BM_VdiGetPutImage_FullScreen",
        "BM_Memcpy_ImageBytes", 3);
  // The same measurement against a copy of twice as many bytes, 307200 each way instead of 153600.
  Ratio(c, verdicts, "full-screen VdiGetImage + VdiPutImage", "BM_VdiGetPutImage_FullScreen",
        "BM_Memcpy_ScreenPixels", 3);
  const double t = c.Time("BM_VdiText_80Chars");
  if (t > 0) std::printf("VdiText: %.1f million characters per second\n", 80e3 / t);
  benchmark::Shutdown();
  return verdicts.ExitStatus();
}
