// The .VDI files of the build, the platform's binding (and its refusals of
// damaged images), and PNG snapshots read back with libpng.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/vdi.h"
#include "platform/script.h"
#include "platform/vdibind.h"
#include "tests/drivers/driver_fixture.h"

using namespace ombrix;

namespace fs = std::filesystem;
using drvtest::Driver;
using drvtest::Image;
using drvtest::kBin;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

TEST(VdiFiles, SmallWithHeaderDescriptorAndTheStandardFont) {
  const std::vector<uint8_t> fnt = ReadBytes(kBin + "/STANDARD.FNT");
  ASSERT_GE(fnt.size(), 256u + 16u + 256u * 16u);
  struct Case {
    const char* file;
    uint16_t maxColor, caps;
  } cases[] = {{"HEADLESS.VDI", 15, 1}, {"HEADL4.VDI", 3, 1}, {"HEADLNC.VDI", 15, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> f = ReadBytes(kBin + "/" + c.file);
    ASSERT_GT(f.size(), 0x200u);
    EXPECT_LT(f.size(), 65536u);
    EXPECT_EQ(Word(&f[0xE0]), 0x1966);
    EXPECT_EQ(Word(&f[0xE2]), 0x0104);
    EXPECT_EQ(Word(&f[0xE4]), 0x12);
    vdi::Descriptor d;
    std::memcpy(&d, &f[256], sizeof d);
    EXPECT_EQ(std::memcmp(d.signature, vdi::kSignature, 8), 0);
    EXPECT_EQ(d.bindVersion, vdi::kBindVersion);
    EXPECT_EQ(d.maxX, 639);
    EXPECT_EQ(d.maxY, 479);
    EXPECT_EQ(d.maxColor, c.maxColor);
    EXPECT_EQ(d.caps, c.caps);
    EXPECT_EQ(d.charWidth, 8);
    EXPECT_EQ(d.charHeight, 16);
    EXPECT_STREQ(d.name, "HEADLESS");
    // The slots and DriverState are left for the loader.
    for (uint32_t i = vdi::kHideMouseSlot; i < vdi::kImageHeaderSize; ++i)
      ASSERT_EQ(f[256 + i], 0) << i;
    ASSERT_EQ(d.fontSize, 16u + 256u * 16u);
    ASSERT_LE(256u + d.fontOffset + d.fontSize, f.size());
    EXPECT_EQ(std::memcmp(&f[256 + d.fontOffset], &fnt[256], d.fontSize), 0);
    EXPECT_EQ(std::memcmp(&f[256 + d.moduleOffset],
                          "\x7f"
                          "ELF",
                          4),
              0);
  }
}

// Modules loaded from memory files: distinct inodes in the process's mappings.
size_t LoadedModules() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  std::set<std::string> inodes;
  while (std::getline(maps, line)) {
    if (line.find("/memfd:ombrix-vdi") == std::string::npos) continue;
    std::istringstream in(line);
    std::string range, perms, offset, dev, inode;
    in >> range >> perms >> offset >> dev >> inode;
    inodes.insert(inode);
  }
  return inodes.size();
}

int Shell(const std::string& cmd) {
  const int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// vdipack: other parameters make another display; a file of 64 KB is refused.
TEST(Vdipack, PacksParametersAndRefusesLargeFiles) {
  TempDir dir;
  const std::vector<uint8_t> file = ReadBytes(kBin + "/HEADLESS.VDI");
  vdi::Descriptor d;
  std::memcpy(&d, &file[256], sizeof d);
  const fs::path so = dir / "module.so";
  {
    std::ofstream(so, std::ios::binary)
        .write(reinterpret_cast<const char*>(&file[256 + d.moduleOffset]), d.moduleSize);
  }
  const std::string pack =
      kBin + "/vdipack --module " + so.string() + " --font " + kBin + "/STANDARD.FNT";
  EXPECT_EQ(Shell(kBin + "/vdipack --help"), 0);
  ASSERT_EQ(Shell(pack + " --name SMALL --max-x 319 --max-y 199 --caps 0 -o " + dir / "SMALL.VDI"),
            0);
  {
    Image img(ReadBytes(dir / "SMALL.VDI"));
    const char* reason = nullptr;
    vdi::EntryFn e = plat::BindVideoDriver(img.bytes, img.size, &reason);
    ASSERT_NE(e, nullptr) << reason;
    intptr_t none[8] = {};
    e(img.bytes, vdi::kInit, none);
    EXPECT_EQ(e(img.bytes, vdi::kMaxX, none), 319);
    EXPECT_EQ(e(img.bytes, vdi::kMaxY, none), 199);
    EXPECT_EQ(e(img.bytes, vdi::kCaps, none), 0);
    EXPECT_EQ(e(img.bytes, vdi::kViewMaxX, none), 319);
    plat::UnbindVideoDriver(img.bytes);
  }
  // A module of 61025 bytes makes a file of exactly 65536 bytes (the font
  // starts 16-aligned after it): refused.
  std::vector<uint8_t> big(&file[256 + d.moduleOffset], &file[256 + d.moduleOffset] + d.moduleSize);
  big.resize(61025, 0);
  const fs::path bigSo = dir / "big.so";
  std::ofstream(bigSo, std::ios::binary)
      .write(reinterpret_cast<const char*>(big.data()), big.size());
  const fs::path bigOut = dir / "BIG.VDI";
  EXPECT_EQ(Shell(kBin + "/vdipack --module " + bigSo.string() + " --font " + kBin +
                  "/STANDARD.FNT --name BIG -o " + bigOut.string()),
            1);
  EXPECT_FALSE(fs::exists(bigOut));
  // One byte less moves the font 16 bytes down: 65520 bytes, taken.
  big.resize(61024);
  std::ofstream(bigSo, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(big.data()), big.size());
  EXPECT_EQ(Shell(kBin + "/vdipack --module " + bigSo.string() + " --font " + kBin +
                  "/STANDARD.FNT --name BIG -o " + bigOut.string()),
            0);
  EXPECT_EQ(fs::file_size(bigOut), 65520u);
  // Wrong inputs: no font, a font of another cell, an unknown option.
  EXPECT_EQ(Shell(pack.substr(0, pack.find(" --font")) + " --name X -o " + dir / "X.VDI"), 1);
  EXPECT_EQ(Shell(pack + " --name X --cell 8x14 -o " + dir / "X.VDI"), 1);
  EXPECT_EQ(Shell(pack + " --name X --bogus 1 -o " + dir / "X.VDI"), 1);
  EXPECT_FALSE(fs::exists(dir / "X.VDI"));
}

TEST(Binding, LoadsTheModuleFromMemoryOnly) {
  Driver d("HEADLESS.VDI");
  ASSERT_TRUE(d.Ok());
  std::ifstream maps("/proc/self/maps");
  std::string line;
  bool fromMemfd = false;
  while (std::getline(maps, line))
    fromMemfd = fromMemfd || line.find("/memfd:ombrix-vdi") != std::string::npos;
  EXPECT_TRUE(fromMemfd);
  EXPECT_EQ(VdiMaxX(), 639);
}

TEST(Binding, TwoImagesHaveTwoScreensAndRebindingStartsAfresh) {
  const size_t before = LoadedModules();
  {
    Driver a("HEADLESS.VDI");
    Image b(ReadBytes(kBin + "/HEADL4.VDI"));
    const char* reason = nullptr;
    vdi::EntryFn eb = plat::BindVideoDriver(b.bytes, b.size, &reason);
    ASSERT_NE(eb, nullptr) << reason;
    EXPECT_EQ(LoadedModules(), before + 2);
    // Binding the same block again replaces the earlier module.
    eb = plat::BindVideoDriver(b.bytes, b.size, &reason);
    ASSERT_NE(eb, nullptr) << reason;
    EXPECT_EQ(LoadedModules(), before + 2);
    intptr_t none[8] = {};
    eb(b.bytes, vdi::kInit, none);
    VdiClear(9);  // through a's entry
    uint8_t* pb = nullptr;
    int32_t pitch = 0;
    intptr_t fbArgs[8] = {reinterpret_cast<intptr_t>(&pb), reinterpret_cast<intptr_t>(&pitch)};
    eb(b.bytes, vdi::kFramebuffer, fbArgs);
    EXPECT_EQ(a.Px(10, 10), 9);
    EXPECT_EQ(pb[10 * pitch + 10], 0);
    EXPECT_EQ(eb(b.bytes, vdi::kMaxColor, none), 3);
    plat::UnbindVideoDriver(b.bytes);
    EXPECT_EQ(LoadedModules(), before + 1);
  }
  EXPECT_EQ(LoadedModules(), before);
  for (int i = 0; i < 3; ++i) {
    Driver d("HEADLESS.VDI");
    ASSERT_TRUE(d.Ok());
    EXPECT_EQ(d.Px(10, 10), 0);
    VdiClear(static_cast<uint8_t>(5 + i));
  }
}

// Damaged images, each made from the real one: a reason, no entry, no crash.
TEST(Binding, RefusesDamagedImages) {
  const std::vector<uint8_t> file = ReadBytes(kBin + "/HEADLESS.VDI");
  ASSERT_GT(file.size(), 0x200u);
  vdi::Descriptor good;
  std::memcpy(&good, &file[256], sizeof good);
  using Patch = std::function<void(std::vector<uint8_t>&, vdi::Descriptor&)>;
  struct Case {
    const char* what;
    Patch patch;
  } cases[] = {
      {"signature", [](auto&, auto& d) { d.signature[3] = 'Y'; }},
      {"bind version", [](auto&, auto& d) { d.bindVersion = 2; }},
      {"module missing", [](auto&, auto& d) { d.moduleSize = 0; }},
      {"module beyond the image", [](auto&, auto& d) { d.moduleOffset = 60000; }},
      {"module size wraps", [](auto&, auto& d) { d.moduleSize = 0xFFFFFFF0u; }},
      {"module in the header", [](auto&, auto& d) { d.moduleOffset = 0x10; }},
      {"font beyond the image", [](auto&, auto& d) { d.fontOffset += 100000; }},
      {"font too short", [](auto&, auto& d) { d.fontSize = 8; }},
      {"font overlaps the module", [](auto&, auto& d) { d.fontOffset = d.moduleOffset + 64; }},
      {"font header", [](auto& f, auto& d) { f[256 + d.fontOffset + 1] = 0; }},  // height 0
      {"width 0", [](auto&, auto& d) { d.maxX = 0; }},
      {"cell", [](auto&, auto& d) { d.charHeight = 99; }},
      {"name", [](auto&, auto& d) { std::memset(d.name, 'A', sizeof d.name); }},
      {"no ELF", [](auto& f, auto& d) { f[256 + d.moduleOffset + 1] = 'X'; }},
      {"module cut short", [](auto&, auto& d) { d.moduleSize /= 2; }},
      {"program headers",
       [](auto& f, auto& d) {
         uint64_t phoff;
         uint16_t phnum;
         std::memcpy(&phoff, &f[256 + d.moduleOffset + 0x20], 8);
         std::memcpy(&phnum, &f[256 + d.moduleOffset + 0x38], 2);
         std::memset(&f[256 + d.moduleOffset + phoff], 0xFF, 56u * phnum);
       }},
      {"image too short", [](auto& f, auto&) { f.resize(256 + 0x40); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> f = file;
    vdi::Descriptor d = good;
    c.patch(f, d);
    if (f.size() >= 256 + sizeof d) std::memcpy(&f[256], &d, sizeof d);
    Image img(f);
    const char* reason = nullptr;
    EXPECT_EQ(plat::BindVideoDriver(img.bytes, img.size, &reason), nullptr);
    ASSERT_NE(reason, nullptr);
    EXPECT_GT(std::strlen(reason), 5u);
  }
  // The intact copy binds.
  Image img(file);
  const char* reason = nullptr;
  EXPECT_NE(plat::BindVideoDriver(img.bytes, img.size, &reason), nullptr) << reason;
  plat::UnbindVideoDriver(img.bytes);
}

TEST(Binding, ModuleWithoutEntryFunctionFails) {
  std::vector<uint8_t> file = ReadBytes(kBin + "/HEADLESS.VDI");
  const std::vector<uint8_t> so = ReadBytes(OMBRIX_NOENTRY_MODULE);
  ASSERT_GT(so.size(), 64u);
  vdi::Descriptor d;
  std::memcpy(&d, &file[256], sizeof d);
  std::vector<uint8_t> font(&file[256 + d.fontOffset], &file[256 + d.fontOffset] + d.fontSize);
  file.resize(256 + 0x80);
  d.moduleOffset = 0x80;
  d.moduleSize = static_cast<uint32_t>(so.size());
  d.fontOffset = static_cast<uint32_t>((0x80 + so.size() + 15) / 16 * 16);
  std::memcpy(&file[256], &d, sizeof d);
  file.resize(256 + d.fontOffset);
  file.insert(file.end(), font.begin(), font.end());
  std::memcpy(&file[256 + 0x80], so.data(), so.size());
  Image img(file);
  const char* reason = nullptr;
  EXPECT_EQ(plat::BindVideoDriver(img.bytes, img.size, &reason), nullptr);
  ASSERT_NE(reason, nullptr);
  EXPECT_NE(std::string(reason).find("entry"), std::string::npos) << reason;
}

// ---- snapshots ----------------------------------------------------------------

struct Png {
  bool ok = false;
  uint32_t width = 0, height = 0, format = 0;
  std::vector<uint8_t> rgb;
};

Png ReadPng(const fs::path& path) {
  Png r;
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return r;
  r.width = img.width, r.height = img.height, r.format = img.format;
  img.format = PNG_FORMAT_RGB;
  r.rgb.resize(PNG_IMAGE_SIZE(img));
  r.ok = png_image_finish_read(&img, nullptr, r.rgb.data(), 0, nullptr) != 0;
  return r;
}

const uint8_t kPc16[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                              {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                              {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                              {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

TEST(Snapshot, WritesTheScreenWithThePointerAsPng) {
  TempDir dir;
  Driver d("HEADLESS.VDI");
  ASSERT_TRUE(d.Ok());
  d.Fill(9);
  VdiCursorInit(200, 100);
  const fs::path file = dir / "snap.png";
  ASSERT_TRUE(plat::TakeSnapshot(file.c_str()));
  const Png png = ReadPng(file);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 480u);
  EXPECT_TRUE(png.format & PNG_FORMAT_FLAG_COLORMAP);  // an 8-bit palette image
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint8_t* p = &png.rgb[(y * 640 + x) * 3];
      const uint8_t* want = kPc16[d.Px(x, y)];
      ASSERT_TRUE(p[0] == want[0] && p[1] == want[1] && p[2] == want[2]) << x << "," << y;
    }
  // The pointer is in the picture: black outline at its hot spot, white fill.
  EXPECT_EQ(png.rgb[(100 * 640 + 200) * 3], 0);
  EXPECT_EQ(png.rgb[(102 * 640 + 201) * 3], 255);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Snapshot, FourColourPaletteAndFailures) {
  TempDir dir;
  {
    Driver d("HEADL4.VDI");
    ASSERT_TRUE(d.Ok());
    VdiClear(1);
    const fs::path file = dir / "four.png";
    ASSERT_TRUE(plat::TakeSnapshot(file.c_str()));
    const Png png = ReadPng(file);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.rgb[0], 0x55);  // light cyan
    EXPECT_EQ(png.rgb[1], 0xFF);
    EXPECT_FALSE(plat::TakeSnapshot((dir / "no/such/dir/x.png").c_str()));
    EXPECT_FALSE(fs::exists(dir / "no"));
  }
  // Without a bound driver there is no snapshot.
  EXPECT_FALSE(plat::TakeSnapshot((dir / "none.png").c_str()));
  EXPECT_FALSE(fs::exists(dir / "none.png"));
}

}  // namespace
