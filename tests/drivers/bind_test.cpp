// The .VDI files of the build, the platform's binding (and its refusals of
// damaged images, also in the module's dynamic section), vdipack with its
// refusals and --check, and PNG snapshots read back with libpng.
#include <elf.h>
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

#include "platform/binding/vdibind.h"
#include "platform/session/script.h"
#include "tests/drivers/driver_fixture.h"
#include "video/vdi.h"

using namespace ombrix;

namespace fs = std::filesystem;
using drvtest::DescOf;
using drvtest::Driver;
using drvtest::Image;
using drvtest::kBin;
using drvtest::ModuleAt;
using drvtest::Reseal;
using drvtest::SetDesc;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The checksum is CRC-32: the check value of "123456789".
constexpr uint8_t kCrcCheck[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
static_assert(vdi::Crc32(kCrcCheck, sizeof kCrcCheck) == 0xCBF43926u);
// ... also summed in two runs.
static_assert(vdi::Crc32(kCrcCheck + 4, 5, vdi::Crc32(kCrcCheck, 4)) == 0xCBF43926u);
// A longer text: whole eight-byte steps and a tail, split at every place.
constexpr char kFox[] = "The quick brown fox jumps over the lazy dog";
constexpr uint32_t kFoxCrc = 0x414FA339u;

std::vector<uint8_t> Headless() { return ReadBytes(kBin + "/HEADLESS.VDI"); }

// Binds the file's image; the reason of a refusal, "" when it binds (and is unbound again).
std::string BindReason(const std::vector<uint8_t>& file) {
  Image img(file);
  const char* reason = nullptr;
  if (plat::BindVideoDriver(img.header, img.bytes, img.size, &reason)) {
    plat::UnbindVideoDriver(img.bytes);
    return "";
  }
  return reason ? reason : "(no reason)";
}

// A command's exit code and what it wrote on both streams.
struct Output {
  int code = -1;
  std::string text;
};
Output Command(const std::string& cmd) {
  Output o;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return o;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) o.text.append(buf, n);
  const int rc = pclose(p);
  o.code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return o;
}

TEST(VdiChecksum, SameValueInEveryRunOfParts) {
  const auto* b = reinterpret_cast<const uint8_t*>(kFox);
  const size_t n = sizeof kFox - 1;
  for (size_t k = 0; k <= n; ++k)
    EXPECT_EQ(vdi::Crc32(b + k, n - k, vdi::Crc32(b, k)), kFoxCrc) << k;
  for (size_t skip = 1; skip < 9; ++skip) {  // each start address against the byte-wise sum
    uint32_t c = 0;
    for (size_t i = skip; i < n; ++i) c = vdi::Crc32(b + i, 1, c);
    EXPECT_EQ(vdi::Crc32(b + skip, n - skip), c) << skip;
  }
}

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
    const vdi::Descriptor d = DescOf(f);
    EXPECT_EQ(std::memcmp(d.signature, vdi::kSignature, 8), 0);
    EXPECT_EQ(d.bindVersion, 3);
    EXPECT_EQ(d.maxX, 639);
    EXPECT_EQ(d.maxY, 479);
    EXPECT_EQ(d.maxColor, c.maxColor);
    EXPECT_EQ(d.caps, c.caps);
    EXPECT_EQ(d.charWidth, 8);
    EXPECT_EQ(d.charHeight, 16);
    EXPECT_EQ(d.checksum, vdi::FileChecksum(f.data(), &f[256], f.size() - 256));
    EXPECT_EQ(d.reserved0, 0);
    for (uint8_t b : d.reserved1) EXPECT_EQ(b, 0);
    // The slots and DriverState are left for the loader.
    for (uint32_t i = vdi::kHideMouseSlot; i < vdi::kImageHeaderSize; ++i)
      ASSERT_EQ(f[256 + i], 0) << i;
    ASSERT_EQ(d.fontSize, 16u + 256u * 16u);
    ASSERT_LE(256u + d.fontOffset + d.fontSize, f.size());
    EXPECT_EQ(std::memcmp(&f[256 + d.fontOffset], &fnt[256], d.fontSize), 0);
    EXPECT_EQ(std::memcmp(&f[ModuleAt(f)],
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

// The module of HEADLESS.VDI as a file of its own.
fs::path ModuleFile(const TempDir& dir) {
  const std::vector<uint8_t> file = Headless();
  const fs::path so = dir / "module.so";
  std::ofstream(so, std::ios::binary)
      .write(reinterpret_cast<const char*>(&file[ModuleAt(file)]), DescOf(file).moduleSize);
  return so;
}

std::string Pack(const fs::path& so) {
  return kBin + "/vdipack --module " + so.string() + " --font " + kBin + "/STANDARD.FNT";
}

// vdipack: other parameters make another display; a file of 64 KB is refused.
TEST(Vdipack, PacksParametersAndRefusesLargeFiles) {
  TempDir dir;
  const fs::path so = ModuleFile(dir);
  EXPECT_EQ(Command(kBin + "/vdipack --help").code, 0);
  const Output small =
      Command(Pack(so) + " --max-x 319 --max-y 199 --caps 0 -o " + dir / "SMALL.VDI");
  ASSERT_EQ(small.code, 0) << small.text;
  {
    Image img(ReadBytes(dir / "SMALL.VDI"));
    const char* reason = nullptr;
    vdi::EntryFn e = plat::BindVideoDriver(img.header, img.bytes, img.size, &reason);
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
  std::vector<uint8_t> big = ReadBytes(so);
  big.resize(61025, 0);
  const fs::path bigSo = dir / "big.so";
  std::ofstream(bigSo, std::ios::binary)
      .write(reinterpret_cast<const char*>(big.data()), big.size());
  const fs::path bigOut = dir / "BIG.VDI";
  const Output tooBig = Command(Pack(bigSo) + " -o " + bigOut.string());
  EXPECT_EQ(tooBig.code, 1);
  EXPECT_NE(tooBig.text.find("65536 bytes"), std::string::npos) << tooBig.text;
  EXPECT_FALSE(fs::exists(bigOut));
  // One byte less moves the font 16 bytes down: 65520 bytes, taken.
  big.resize(61024);
  std::ofstream(bigSo, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(big.data()), big.size());
  EXPECT_EQ(Command(Pack(bigSo) + " -o " + bigOut.string()).code, 0);
  EXPECT_EQ(fs::file_size(bigOut), 65520u);
}

// Every parameter the drivers cannot honour, and every option that would do
// nothing, is refused with a message that says why; nothing is written.
TEST(Vdipack, RefusesWhatTheDriversCannotHonour) {
  TempDir dir;
  const fs::path so = ModuleFile(dir);
  // A font file of 9-pixel cells: a valid header, a font image the drivers cannot draw.
  std::vector<uint8_t> wide = ReadBytes(kBin + "/STANDARD.FNT");
  wide[256] = 9;
  testsupport::WriteFile(dir / "WIDE.FNT", std::string(wide.begin(), wide.end()));
  testsupport::WriteFile(dir / "text.so", std::string(100, 'x'));
  const std::string font = " --font " + kBin + "/STANDARD.FNT";
  const std::string module = " --module " + so.string();
  const struct {
    std::string args;
    const char* says;
  } cases[] = {
      {module + font + " --max-x 799", "--max-x 799: the drivers take 1 to 639"},
      {module + font + " --max-x 5000", "--max-x 5000: the drivers take 1 to 639"},
      {module + font + " --max-x 0", "--max-x 0: the drivers take 1 to 639"},
      {module + font + " --max-y 599", "--max-y 599: the drivers take 1 to 479"},
      {module + font + " --max-y -1", "--max-y -1: the drivers take 1 to 479"},
      {module + font + " --max-color 7", "--max-color 7: the drivers have 15 or 3"},
      {module + font + " --max-color 255", "--max-color 255: the drivers have 15 or 3"},
      {module + font + " --caps 2", "--caps 2: the drivers take 0 to 1"},
      {module + font + " --max-x 6x", "--max-x 6x: not a number"},
      {module + font + " --name HEADLESS", "unknown option --name"},
      {module + font + " --cell 8x16", "unknown option --cell"},
      {module + " --font " + dir / "WIDE.FNT", "font image of 9x16 pixels"},
      {module + " --font " + so.string(), "is no .FNT font file"},
      {" --module " + dir / "text.so" + font, "driver module is no shared object"},
      {" --module " + std::string(OMBRIX_NOENTRY_MODULE) + font,
       "driver module has no entry function ombrix_vdi_entry"},
      {font, "--module, --font and -o are required"},
  };
  for (const auto& c : cases) {
    const Output o = Command(kBin + "/vdipack" + c.args + " -o " + dir / "X.VDI");
    EXPECT_EQ(o.code, 1) << c.args;
    EXPECT_NE(o.text.find(c.says), std::string::npos) << c.args << "\n" << o.text;
    EXPECT_FALSE(fs::exists(dir / "X.VDI")) << c.args;
  }
}

// An unknown option is named as unknown, also where it stands last with no
// value after it; a known option without its value says that.
TEST(Vdipack, NamesAnUnknownOptionAndAMissingValue) {
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {" --bogus", "vdipack: unknown option --bogus (see --help)\n"},
      {" --bogus 5", "vdipack: unknown option --bogus (see --help)\n"},
      {" --module x.so --frob", "vdipack: unknown option --frob (see --help)\n"},
      {" --max-x", "vdipack: --max-x needs a value (see --help)\n"},
      {" -o", "vdipack: -o needs a value (see --help)\n"},
  };
  for (const auto& c : cases) {
    const Output o = Command(kBin + "/vdipack" + c.args);
    EXPECT_EQ(o.code, 1) << c.args;
    EXPECT_EQ(o.text, c.says) << c.args;
  }
}

TEST(Vdipack, HelpSaysTheLimits) {
  const Output o = Command(kBin + "/vdipack --help");
  ASSERT_EQ(o.code, 0);
  for (const char* line :
       {"--max-x N       largest screen x, 1 to 639", "--max-y N       largest screen y, 1 to 479",
        "--max-color N   largest colour number: 15 (16 colours, default) or 3 (4 colours)",
        "--caps N        capability bits, 0 or 1", "1 to 8 pixels wide, 1 to 32 high",
        "--check FILE"})
    EXPECT_NE(o.text.find(line), std::string::npos) << line << "\n" << o.text;
  EXPECT_EQ(o.text.find("--name"), std::string::npos);
  EXPECT_EQ(o.text.find("--cell"), std::string::npos);
}

// mkfnt writes what vdipack --font takes: a .FNT file; a bare font image is no option.
TEST(Vdipack, TakesTheFontFilesMkfntWrites) {
  const Output o =
      Command(kBin + "/mkfnt --image " + std::string(OMBRIX_CONSOLE_FONT) + " /dev/null");
  EXPECT_EQ(o.code, 2);
  EXPECT_NE(o.text.find("unexpected argument '--image'"), std::string::npos) << o.text;
  TempDir dir;
  const Output made =
      Command(kBin + "/mkfnt " + std::string(OMBRIX_CONSOLE_FONT) + " " + dir / "F.FNT");
  ASSERT_EQ(made.code, 0) << made.text;
  const Output packed = Command(kBin + "/vdipack --module " + ModuleFile(dir).string() +
                                " --font " + dir / "F.FNT" + " -o " + dir / "F.VDI");
  EXPECT_EQ(packed.code, 0) << packed.text;
}

// --check says what the binding would say, from the same checks; the file
// header as the driver loader reads it, with the loader's error code.
TEST(Vdipack, CheckPrintsTheBindingsReason) {
  TempDir dir;
  const std::vector<uint8_t> good = Headless();
  using Patch = std::function<void(std::vector<uint8_t>&)>;
  const struct {
    const char* what;
    Patch patch;
    int code;
    const char* says;  // the verdict before the reason
  } cases[] = {
      {"intact", [](auto&) {}, 0, "a valid driver file"},
      {"a module byte", [](auto& f) { f[ModuleAt(f) + 0x300] ^= 1; }, 1, "load error 11"},
      {"a glyph bit", [](auto& f) { f[256 + DescOf(f).fontOffset + 16 + 0x41 * 16 + 5] ^= 1; }, 1,
       "checksum differs"},
      {"the header's banner", [](auto& f) { f[2] ^= 1; }, 1, "checksum differs"},
      {"a segment beyond the module",
       [](auto& f) {
         const std::size_t ph = drvtest::ProgramHeaderAt(f, 0);
         uint64_t filesz;
         std::memcpy(&filesz, &f[ph + 32], 8);
         filesz += DescOf(f).moduleSize;
         std::memcpy(&f[ph + 32], &filesz, 8);
         Reseal(f);
       },
       1, "load error 11"},
      {"version 0x20", [](auto& f) { f[0xE4] = 0x20; }, 1, "load error 12"},
      {"magic", [](auto& f) { f[0xE0] = 0; }, 1, "load error 11"},
      {"64 KB", [](auto& f) { f.resize(65536); }, 1, "run-time error"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> f = good;
    c.patch(f);
    testsupport::WriteFile(dir / "T.VDI", std::string(f.begin(), f.end()));
    const Output o = Command(kBin + "/vdipack --check " + dir / "T.VDI");
    EXPECT_EQ(o.code, c.code) << c.what << "\n" << o.text;
    EXPECT_NE(o.text.find(c.says), std::string::npos) << c.what << "\n" << o.text;
    // The image's reason is the binding's own.
    if (f.size() < 65536 && Word(&f[0xE4]) == 0x12 && Word(&f[0xE0]) == 0x1966) {
      const std::string reason = BindReason(f);
      EXPECT_EQ(reason.empty(), c.code == 0) << c.what << ": " << reason;
      if (!reason.empty()) {
        EXPECT_NE(o.text.find(": " + reason + "\n"), std::string::npos) << o.text;
      }
    }
  }
  EXPECT_EQ(Command(kBin + "/vdipack --check " + dir / "none.VDI").code, 1);
  EXPECT_EQ(Command(kBin + "/vdipack --check " + dir / "T.VDI" + " -o x").code, 1);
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
    vdi::EntryFn eb = plat::BindVideoDriver(b.header, b.bytes, b.size, &reason);
    ASSERT_NE(eb, nullptr) << reason;
    EXPECT_EQ(LoadedModules(), before + 2);
    // Binding the same block again replaces the earlier module.
    eb = plat::BindVideoDriver(b.header, b.bytes, b.size, &reason);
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

// A module that the system keeps after its unbinding (linked with -z
// nodelete) stays loaded under its memory file's /proc/self/fd name; the next
// image's file gets that descriptor number again. Each bind must still run
// the new image's own code.
TEST(Binding, TwoDifferentImagesInARowEachGetTheirOwnModule) {
  TempDir dir;
  const Output packed = Command(kBin + "/vdipack --module " + std::string(OMBRIX_NODELETE_MODULE) +
                                " --font " + kBin + "/STANDARD.FNT -o " + dir / "KEPT.VDI");
  ASSERT_EQ(packed.code, 0) << packed.text;
  const std::vector<uint8_t> kept = ReadBytes(dir / "KEPT.VDI"), headless = Headless();
  intptr_t none[8] = {};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Image a(kept);
    const char* reason = nullptr;
    vdi::EntryFn ea = plat::BindVideoDriver(a.header, a.bytes, a.size, &reason);
    ASSERT_NE(ea, nullptr) << reason;
    EXPECT_EQ(ea(a.bytes, vdi::kMaxX, none), 0x7E57);  // the kept module's answer
    plat::UnbindVideoDriver(a.bytes);
    Image b(headless);
    vdi::EntryFn eb = plat::BindVideoDriver(b.header, b.bytes, b.size, &reason);
    ASSERT_NE(eb, nullptr) << reason;
    EXPECT_NE(eb, ea);
    eb(b.bytes, vdi::kInit, none);
    EXPECT_EQ(eb(b.bytes, vdi::kMaxX, none), 639);
    plat::UnbindVideoDriver(b.bytes);
  }
}

// Damaged images, each made from the real one: a reason that names the
// fault, no entry, no crash. "resealed" cases carry a checksum that fits the
// changed module, as a packer would write it, so the structural checks must
// find the fault; the others the checksum finds.
TEST(Binding, RefusesDamagedImages) {
  const std::vector<uint8_t> file = Headless();
  ASSERT_GT(file.size(), 0x200u);
  using Patch = std::function<void(std::vector<uint8_t>&, vdi::Descriptor&)>;
  // The module's last program header of a type, changed in place.
  const auto phdr = [](std::vector<uint8_t>& f, uint32_t type, auto change) {
    for (int i = drvtest::ProgramHeaderCount(f) - 1; i >= 0; --i) {
      Elf64_Phdr ph;
      std::memcpy(&ph, &f[drvtest::ProgramHeaderAt(f, i)], sizeof ph);
      if (ph.p_type != type) continue;
      change(ph);
      std::memcpy(&f[drvtest::ProgramHeaderAt(f, i)], &ph, sizeof ph);
      return;
    }
    ADD_FAILURE() << "no program header of type " << type;
  };
  const uint32_t moduleSize = DescOf(file).moduleSize;
  struct Case {
    const char* what;
    Patch patch;
    bool reseal;
    const char* says;
  } cases[] = {
      {"signature", [](auto&, auto& d) { d.signature[3] = 'Y'; }, false, "no descriptor"},
      {"bind version 1", [](auto&, auto& d) { d.bindVersion = 1; }, false, "binding version 1"},
      {"bind version 2", [](auto&, auto& d) { d.bindVersion = 2; }, false,
       "binding version 2; this binding reads 3"},
      {"bind version 4", [](auto&, auto& d) { d.bindVersion = 4; }, false, "binding version 4"},
      {"reserved", [](auto&, auto& d) { d.reserved1[5] = 1; }, false, "reserved bytes"},
      {"module missing", [](auto&, auto& d) { d.moduleSize = 0; }, false, "module missing"},
      {"module beyond the image", [](auto&, auto& d) { d.moduleOffset = 60000; }, false,
       "outside the image"},
      {"module size wraps", [](auto&, auto& d) { d.moduleSize = 0xFFFFFFF0u; }, false,
       "outside the image"},
      {"module in the header", [](auto&, auto& d) { d.moduleOffset = 0x10; }, false,
       "outside the image"},
      {"font beyond the image", [](auto&, auto& d) { d.fontOffset += 100000; }, false,
       "font lies outside"},
      {"font too short", [](auto&, auto& d) { d.fontSize = 8; }, false, "font lies outside"},
      {"font overlaps the module", [](auto&, auto& d) { d.fontOffset = d.moduleOffset + 64; },
       false, "overlaps"},
      {"font header", [](auto& f, auto& d) { f[256 + d.fontOffset + 1] = 0; }, false,
       "font is damaged"},  // height 0
      {"width 0", [](auto&, auto& d) { d.maxX = 0; }, false, "largest x 0"},
      {"wider than the engine", [](auto&, auto& d) { d.maxX = 640; }, false, "largest x 640"},
      {"taller than the engine", [](auto&, auto& d) { d.maxY = 480; }, false, "largest y 480"},
      {"8 colours", [](auto&, auto& d) { d.maxColor = 7; }, false, "largest colour 7"},
      {"unknown capability", [](auto&, auto& d) { d.caps = 3; }, false, "capability bits"},
      {"cell", [](auto&, auto& d) { d.charHeight = 14; }, false, "character cell 8x14"},
      {"a module byte", [](auto& f, auto&) { f[ModuleAt(f) + 0x1234] ^= 0x40; }, false, "checksum"},
      {"no ELF", [](auto& f, auto&) { f[ModuleAt(f) + 1] = 'X'; }, true, "no shared object"},
      {"module cut short", [](auto&, auto& d) { d.moduleSize /= 2; }, true, "segment"},
      {"program headers",
       [](auto& f, auto&) {
         std::memset(&f[drvtest::ProgramHeaderAt(f, 0)], 0xFF,
                     sizeof(Elf64_Phdr) * drvtest::ProgramHeaderCount(f));
       },
       true, "segment"},
      // The data segment, moved by whole pages (still aligned), grown within its memory.
      {"a loaded segment beyond the module",
       [&](auto& f, auto&) { phdr(f, PT_LOAD, [](Elf64_Phdr& p) { p.p_offset += 0x10000; }); },
       true, "beyond the end of the driver module"},
      {"a loaded segment longer than the module",
       [&](auto& f, auto&) { phdr(f, PT_LOAD, [&](Elf64_Phdr& p) { p.p_filesz += moduleSize; }); },
       true, "beyond the end of the driver module"},
      {"the dynamic segment beyond the module",
       [&](auto& f, auto&) {
         phdr(f, PT_DYNAMIC, [&](Elf64_Phdr& p) { p.p_offset += moduleSize; });
       },
       true, "beyond the end of the driver module"},
      {"the dynamic segment elsewhere in memory",
       [&](auto& f, auto&) { phdr(f, PT_DYNAMIC, [](Elf64_Phdr& p) { p.p_vaddr += 0x40; }); }, true,
       "not loaded from its own bytes"},
      {"a note beyond the module",
       [&](auto& f, auto&) { phdr(f, PT_NOTE, [&](Elf64_Phdr& p) { p.p_filesz += moduleSize; }); },
       true, "beyond the end of the driver module"},
      {"a note longer than its segment",
       [&](auto& f, auto&) {
         phdr(f, PT_NOTE, [&](Elf64_Phdr& p) {
           uint32_t descsz = 0x1000;
           std::memcpy(&f[ModuleAt(f) + p.p_offset + 4], &descsz, 4);
         });
       },
       true, "notes of segment"},
      {"overlapping segments",
       [&](auto& f, auto&) { phdr(f, PT_LOAD, [](Elf64_Phdr& p) { p.p_vaddr -= 0x1000; }); }, true,
       "overlaps"},
      {"image too short", [](auto& f, auto&) { f.resize(256 + 0x40); }, false, "too short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> f = file;
    vdi::Descriptor d = DescOf(f);
    c.patch(f, d);
    if (f.size() >= 256 + sizeof d) SetDesc(f, d);
    if (c.reseal) Reseal(f);
    // In a child: a check that fails lets the damage reach the system's loader.
    testsupport::ChildResult r = testsupport::RunChild([&] {
      std::printf("%s", BindReason(f).c_str());
      std::exit(0);
    });
    ASSERT_TRUE(r.exited) << "signal " << r.code;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
  // The intact copy binds.
  EXPECT_EQ(BindReason(file), "");
}

// Every entry of the module's dynamic section changed in several ways, one
// at a time. With the checksum left as it was, the checksum refuses each.
// With a checksum made to fit (a module packed damaged), the structural
// checks refuse every value that no entry can hold, and no change ends the
// process: the rest are refused or load. Each bind runs in a child, so a
// change that reached the system's loader and broke it shows as a signal.
TEST(Binding, DamagedDynamicEntriesNeverReachTheLoader) {
  const std::vector<uint8_t> file = Headless();
  const drvtest::DynamicSection dyn = drvtest::DynamicOf(file);
  ASSERT_GE(dyn.entries, 20);
  const uint64_t beyond = DescOf(file).moduleSize + 0x100000;
  const struct {
    const char* what;
    int field;  // 0: the tag, 1: the value
    uint64_t (*change)(uint64_t, uint64_t beyond);
    bool alwaysRefused;  // no entry may hold the result
  } changes[] = {
      {"value beyond the module", 1, [](uint64_t v, uint64_t b) { return v + b; }, true},
      {"value all ones", 1, [](uint64_t, uint64_t) { return ~uint64_t{0}; }, true},
      {"value one bit off", 1, [](uint64_t v, uint64_t) { return v ^ 0x8; }, false},
      {"value zero", 1, [](uint64_t, uint64_t) { return uint64_t{0}; }, false},
      {"tag one bit off", 0, [](uint64_t v, uint64_t) { return v ^ 1; }, false},
      {"tag unknown", 0, [](uint64_t, uint64_t) { return uint64_t{0x6ffffe42}; }, true},
  };
  int refused = 0;
  for (const auto& c : changes)
    for (int e = 0; e < dyn.entries; ++e)
      for (bool reseal : {false, true}) {
        std::vector<uint8_t> f = file;
        const std::size_t at = dyn.at + e * sizeof(Elf64_Dyn) + c.field * 8;
        uint64_t v;
        std::memcpy(&v, &f[at], 8);
        const uint64_t changed = c.change(v, beyond);
        if (changed == v) continue;
        // An init or fini function elsewhere in the code is another program,
        // not damage that a check could see: it runs as code.
        uint64_t tag;
        std::memcpy(&tag, &file[dyn.at + e * sizeof(Elf64_Dyn)], 8);
        if (reseal && !c.alwaysRefused && (tag == DT_INIT || tag == DT_FINI)) continue;
        std::memcpy(&f[at], &changed, 8);
        if (reseal) Reseal(f);
        const testsupport::ChildResult r = testsupport::RunChild([&] {
          std::printf("%s", BindReason(f).c_str());
          std::exit(0);
        });
        const std::string where = std::string(c.what) + ", entry " + std::to_string(e) +
                                  (reseal ? ", resealed" : "") + ": " + r.out;
        ASSERT_TRUE(r.exited) << where << " (signal " << r.code << ")";
        if (!reseal) {
          EXPECT_NE(r.out.find("checksum"), std::string::npos) << where;
        } else {
          EXPECT_EQ(r.out.find("checksum"), std::string::npos) << where;
          EXPECT_TRUE(!c.alwaysRefused || !r.out.empty()) << where;
        }
        refused += !r.out.empty();
      }
  EXPECT_GT(refused, 8 * dyn.entries);
}

TEST(Binding, ModuleWithoutEntryFunctionFails) {
  std::vector<uint8_t> file = Headless();
  const std::vector<uint8_t> so = ReadBytes(OMBRIX_NOENTRY_MODULE);
  ASSERT_GT(so.size(), 64u);
  vdi::Descriptor d = DescOf(file);
  std::vector<uint8_t> font(&file[256 + d.fontOffset], &file[256 + d.fontOffset] + d.fontSize);
  file.resize(256 + 0x80);
  d.moduleOffset = 0x80;
  d.moduleSize = static_cast<uint32_t>(so.size());
  d.fontOffset = static_cast<uint32_t>((0x80 + so.size() + 15) / 16 * 16);
  SetDesc(file, d);
  file.resize(256 + d.fontOffset);
  file.insert(file.end(), font.begin(), font.end());
  std::memcpy(&file[256 + 0x80], so.data(), so.size());
  Reseal(file);
  const std::string reason = BindReason(file);
  EXPECT_NE(reason.find("no entry function"), std::string::npos) << reason;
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
