// The checks of WebAssembly driver modules (the web build's drivers), on a
// small module built here: accepted whole, refused with a reason for each
// kind of damage the page's module loader would trust; and an image with
// such a module taken by a web program's checks only, not by this host's
// binding, with vdipack --check telling which kind of program takes it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/binding/vdibind.h"
#include "platform/binding/vdicheck.h"
#include "tests/drivers/driver_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends v as unsigned LEB128, the module format's variable-length integer: seven bits a byte,
// lowest first, the high bit set while more follow. 4096 becomes 0x80 0x20. The do loop makes 0
// take one byte instead of none.
void Leb(Bytes& out, uint32_t v) {
  do {
    const uint8_t b = v & 0x7F;
    v >>= 7;
    out.push_back(static_cast<uint8_t>(b | (v ? 0x80 : 0)));
  } while (v);
}
// The length counts bytes and no terminator follows: "env" is 3, 'e', 'n', 'v'.
void Name(Bytes& out, const std::string& s) {
  Leb(out, static_cast<uint32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}
// The length covers the body only, not the id or the length itself.
Bytes Section(uint8_t id, const Bytes& body) {
  Bytes out{id};
  Leb(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// What a module is made of; each field one thing a case changes.
struct Parts {
  // dylinkFirst matters only while dylink is set.
  bool dylink = true, dylinkFirst = true, customBefore = false;
  uint32_t memory = 4096, needed = 0;
  Bytes entryParams = {0x7F, 0x7F, 0x7F};  // i32 image, i32 function, i32 args
  Bytes entryResults = {0x7F};             // i32
  std::string importModule = "env";
  std::string exportName = vdi::kEntrySymbol;
  bool typesTwice = false;
};

// A side module with one function, exported as the entry: returns 0.
Bytes BuildModule(const Parts& p) {
  Bytes dylink;
  Name(dylink, "dylink.0");
  dylink.push_back(1);  // memory and table
  // A subsection's length precedes its content, so the content is built apart and measured. It
  // holds memory size, memory alignment as a power of two (2 means 4 bytes), table size and table
  // alignment: 5 bytes for a memory of 4096.
  Bytes mem;
  Leb(mem, p.memory);
  Leb(mem, 2);
  Leb(mem, 0);
  Leb(mem, 0);
  Leb(dylink, static_cast<uint32_t>(mem.size()));
  dylink.insert(dylink.end(), mem.begin(), mem.end());
  // At 0 the whole subsection is left out, rather than written with a count of 0.
  if (p.needed) {
    dylink.push_back(2);  // libraries needed
    Bytes libs;
    Leb(libs, p.needed);
    for (uint32_t i = 0; i < p.needed; ++i) Name(libs, "libother.so");
    Leb(dylink, static_cast<uint32_t>(libs.size()));
    dylink.insert(dylink.end(), libs.begin(), libs.end());
  }
  // One type, which gets index 0. 0x60 marks a function type; the counted parameters and the
  // counted results follow.
  Bytes types{1, 0x60};
  Leb(types, static_cast<uint32_t>(p.entryParams.size()));
  types.insert(types.end(), p.entryParams.begin(), p.entryParams.end());
  Leb(types, static_cast<uint32_t>(p.entryResults.size()));
  types.insert(types.end(), p.entryResults.begin(), p.entryResults.end());
  Bytes imports{1};
  Name(imports, p.importModule);
  Name(imports, "memory");
  // Kind 2 is a memory; flag 0 means a minimum without a maximum, here one page of 64 KiB.
  imports.insert(imports.end(), {2, 0, 1});
  const Bytes functions{1, 0};
  Bytes exports{1};
  Name(exports, p.exportName);
  // Kind 0 is a function. The only import is a memory and takes no function index, so the module's
  // own function is number 0.
  exports.insert(exports.end(), {0, 0});
  const Bytes code{1, 4, 0, 0x41, 0, 0x0B};  // no locals; i32.const 0; end

  Bytes m{0, 'a', 's', 'm', 1, 0, 0, 0};
  auto add = [&m](const Bytes& s) { m.insert(m.end(), s.begin(), s.end()); };
  // Moves the dynamic-linking section to second place while still ahead of the types; the expected
  // reason then is its place, not its absence.
  if (p.customBefore) {
    Bytes custom;
    Name(custom, "producers");
    add(Section(0, custom));
  }
  if (p.dylink && p.dylinkFirst) add(Section(0, dylink));
  add(Section(1, types));
  if (p.typesTwice) add(Section(1, types));
  // Behind the types the section is expected to count as missing, unlike behind another custom
  // section.
  if (p.dylink && !p.dylinkFirst) add(Section(0, dylink));
  add(Section(2, imports));
  add(Section(3, functions));
  add(Section(7, exports));
  // Has to stay last with a 6-byte body: one case raises the byte 7 from the module's end, which
  // is this section's length, from 6 to 7.
  add(Section(10, code));
  return m;
}

// Gives the empty string for an accepted module, so one value tells both the verdict and its
// ground.
std::string Reason(const Bytes& m) {
  plat::DriverCheck c;
  return plat::CheckWasmModule(m.data(), static_cast<uint32_t>(m.size()), c) ? "" : c.reason;
}

TEST(WasmCheck, TakesAWholeModuleAndRefusesEachDamage) {
  // The undamaged module has to pass first; otherwise a refusal below might not come from the
  // damage.
  ASSERT_EQ(Reason(BuildModule({})), "");
  // A case changes the parts the module is built from, or its bytes.
  const struct {
    const char* what;
    // Runs before the module is built, so lengths stay consistent with the change; bytes runs on
    // the finished module and leaves lengths as they were. A null one is skipped.
    std::function<void(Parts&)> parts;
    std::function<void(Bytes&)> bytes;
    const char* reason;
  } cases[] = {
      {"no module", nullptr, [](Bytes& m) { m[1] = 'b'; }, "no WebAssembly module"},
      {"no dynamic-linking section", [](Parts& p) { p.dylink = false; }, nullptr,
       "has no dynamic-linking section"},
      {"dynamic-linking section later", [](Parts& p) { p.dylinkFirst = false; }, nullptr,
       "has no dynamic-linking section"},
      {"needs a library", [](Parts& p) { p.needed = 1; }, nullptr, "needs other libraries"},
      {"asks for 1 GB", [](Parts& p) { p.memory = 1u << 30; }, nullptr, "too much memory"},
      {"imports from elsewhere", [](Parts& p) { p.importModule = "wasi"; }, nullptr,
       "other than the program"},
      {"no entry", [](Parts& p) { p.exportName = "entry"; }, nullptr, "does not export"},
      {"dynamic-linking section after another custom one", [](Parts& p) { p.customBefore = true; },
       nullptr, "is not first"},
      {"entry of another type", [](Parts& p) { p.entryParams = {0x7F}; }, nullptr, "wrong type"},
      {"entry returning i64", [](Parts& p) { p.entryResults = {0x7E}; }, nullptr, "wrong type"},
      {"entry returning nothing", [](Parts& p) { p.entryResults = {}; }, nullptr, "wrong type"},
      {"a section twice", [](Parts& p) { p.typesTwice = true; }, nullptr, "repeated section"},
      {"cut short", nullptr, [](Bytes& m) { m.resize(m.size() - 3); }, "beyond its end"},
      {"the last section's length too long", nullptr, [](Bytes& m) { m[m.size() - 7] += 1; },
       "beyond its end"},
  };
  for (const auto& c : cases) {
    Parts p;
    if (c.parts) c.parts(p);
    Bytes m = BuildModule(p);
    if (c.bytes) c.bytes(m);
    const std::string why = Reason(m);
    // Also fails when a damaged module is accepted: its reason is empty and contains none of the
    // expected texts.
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": \"" << why << "\"";
  }
}

// HEADLESS.VDI with its module replaced by the small WebAssembly module.
Bytes WebImageFile() {
  const Bytes headless = testsupport::ReadBytes(drvtest::kBin + "/HEADLESS.VDI");
  const vdi::Descriptor old = drvtest::DescOf(headless);
  const Bytes module = BuildModule({});
  // Everything ahead of the module is kept as it is; the descriptor in it is replaced further
  // down.
  Bytes f(headless.begin(), headless.begin() + drvtest::ModuleAt(headless));
  f.insert(f.end(), module.begin(), module.end());
  while (f.size() % 16) f.push_back(0);
  vdi::Descriptor d = old;
  // The module's own length, without the zeros that pad the file to a multiple of 16.
  d.moduleSize = static_cast<uint32_t>(module.size());
  // Offsets in the descriptor count from the end of the file header, so the header's size is taken
  // off here and added again when the font is read from the old file.
  d.fontOffset = static_cast<uint32_t>(f.size() - vdi::kFileHeaderSize);
  f.insert(f.end(), headless.begin() + vdi::kFileHeaderSize + old.fontOffset,
           headless.begin() + vdi::kFileHeaderSize + old.fontOffset + old.fontSize);
  drvtest::SetDesc(f, d);
  // Comes after the descriptor is written, when no byte of the file changes any more.
  drvtest::Reseal(f);
  return f;
}

TEST(WasmCheck, AWebDriverIsForAWebProgramOnly) {
  const Bytes f = WebImageFile();
  plat::DriverCheck c;
  // A start value that neither expectation below accepts, so 0 and 11 have to come from the
  // checks.
  int loadError = -2;
  EXPECT_TRUE(plat::CheckDriverFile(f.data(), f.size(), c, loadError, plat::ModuleFormat::Wasm))
      << c.reason;
  EXPECT_EQ(loadError, 0);
  // The same bytes without the Wasm format named: only the kind of program asking differs from the
  // check above.
  EXPECT_FALSE(plat::CheckDriverFile(f.data(), f.size(), c, loadError));
  EXPECT_EQ(loadError, 11);
  EXPECT_NE(std::string(c.reason).find("for a web page"), std::string::npos) << c.reason;
  // This host's binding refuses it for the same reason.
  drvtest::Image img(f);
  const char* reason = nullptr;
  EXPECT_EQ(plat::BindVideoDriver(img.header, img.bytes, img.size, &reason), nullptr);
  // c still holds the refusal of the check above; the next check reuses it, so this comparison has
  // to come first.
  EXPECT_STREQ(reason, c.reason);
  // And a shared object is not for a web program.
  const Bytes headless = testsupport::ReadBytes(drvtest::kBin + "/HEADLESS.VDI");
  EXPECT_FALSE(plat::CheckDriverFile(headless.data(), headless.size(), c, loadError,
                                     plat::ModuleFormat::Wasm));
  EXPECT_NE(std::string(c.reason).find("not for a web page"), std::string::npos) << c.reason;
}

TEST(WasmCheck, VdipackChecksAWebDriverAsAWebProgramWould) {
  testsupport::TempDir dir;
  const Bytes f = WebImageFile();
  const std::string path = dir / "WEB.VDI";
  testsupport::WriteFile(path, std::string(f.begin(), f.end()));
  // Returns the exit code and the output, error messages included through 2>&1. The code is -1 if
  // the tool could not be started or did not exit by itself.
  auto check = [&]() {
    FILE* p = popen((drvtest::kBin + "/vdipack --check " + path + " 2>&1").c_str(), "r");
    std::string out;
    char buf[256];
    for (size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    // pclose gives a wait status, not the exit code: an exit with 1 arrives as 256 on Linux, hence
    // the macros below.
    const int rc = p ? pclose(p) : -1;
    return std::make_pair(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, out);
  };
  auto [code, out] = check();
  EXPECT_EQ(code, 0) << out;
  Bytes damaged = f;
  // Eight bytes of magic and version and the section's id come before it. The length was 16; 0xFF
  // has the high bit set and draws in the next byte, the name length 8, so it now reads as 127 + 8
  // * 128 = 1151.
  damaged[drvtest::ModuleAt(damaged) + 9] = 0xFF;  // the dynamic-linking section's length
  drvtest::Reseal(damaged);
  testsupport::WriteFile(path, std::string(damaged.begin(), damaged.end()));
  std::tie(code, out) = check();
  EXPECT_EQ(code, 1) << out;
  EXPECT_NE(out.find("load error 11"), std::string::npos) << out;
}

}  // namespace
