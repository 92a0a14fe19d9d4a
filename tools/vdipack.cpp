// vdipack: packs a video driver module (a shared object, or a WebAssembly
// module for a program in a web page), the display's
// parameters and a built-in font into a .VDI file: the 256-byte file header
// with the magic words and version, then the driver image (descriptor with
// the checksum of the whole file, the two callback slots, DriverState, the
// module, the font). Parameters the framebuffer engine cannot honour are refused, and the
// packed image must pass the binding's own checks (platform/binding/vdicheck.h)
// before it is written. `--check FILE` runs those checks on a driver file
// and says why the binding would refuse it.
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "abi/le.h"
#include "abi/vdi_abi.h"
#include "platform/binding/vdicheck.h"

namespace {

void Usage(FILE* out) {
  std::fprintf(
      out,
      "usage: vdipack --module FILE.so --font FILE.FNT [options] -o OUT.VDI\n"
      "       vdipack --check FILE.VDI\n"
      "\n"
      "Packs a video driver module, the display's parameters and a built-in font\n"
      "(the font image of a .FNT file, as mkfnt writes it) into a .VDI driver file\n"
      "smaller than %u bytes. Parameters the drivers cannot honour are refused.\n"
      "\n"
      "  --module FILE   the driver's shared object, or its WebAssembly module for\n"
      "                  a program in a web page (exports %s)\n"
      "  --font FILE     a .FNT file whose font image becomes the built-in font; its\n"
      "                  cell (%u to %u pixels wide, 1 to %u high) is the driver's cell\n"
      "  --max-x N       largest screen x, %u to %u (default %u)\n"
      "  --max-y N       largest screen y, %u to %u (default %u)\n"
      "  --max-color N   largest colour number: %u (16 colours, default) or %u (4 colours)\n"
      "  --caps N        capability bits, 0 or 1; bit 0: VdiCopyRect usable (default 1)\n"
      "  -o FILE         the .VDI file to write\n"
      "  --check FILE    check a driver file as the driver loader and the binding do;\n"
      "                  prints why it would be refused (exit 1) or that it is taken\n"
      "  --help          this text\n",
      vdi::kFileSizeLimit, vdi::kEntrySymbol, 1u, vdi::kFontMaxWidth, vdi::kFontMaxHeight,
      vdi::kScreenMinMax, vdi::kScreenMaxX, vdi::kScreenMaxX, vdi::kScreenMinMax, vdi::kScreenMaxY,
      vdi::kScreenMaxY, vdi::kMaxColor16, vdi::kMaxColor4);
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  out.clear();
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool Number(const char* s, long& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 0);
  if (errno || !end || *end || end == s) return false;
  out = v;
  return true;
}

int Fail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int Fail(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::fprintf(stderr, "vdipack: ");
  std::vfprintf(stderr, fmt, ap);
  std::fprintf(stderr, "\n");
  va_end(ap);
  return 1;
}

uint32_t Align16(uint32_t v) { return (v + 15u) & ~15u; }

// A display parameter and the values the engine honours.
struct Param {
  const char* option;
  long value;
  long lo, hi;       // the range taken
  bool colourCount;  // only the two colour counts
};

// 0 when the drivers honour the parameter; else 1, with the message printed.
int CheckParam(const Param& p) {
  if (p.colourCount) {
    if (p.value == vdi::kMaxColor16 || p.value == vdi::kMaxColor4) return 0;
    return Fail("%s %ld: the drivers have %u or %u as the largest colour (16 or 4 colours)",
                p.option, p.value, vdi::kMaxColor16, vdi::kMaxColor4);
  }
  if (p.value >= p.lo && p.value <= p.hi) return 0;
  return Fail("%s %ld: the drivers take %ld to %ld", p.option, p.value, p.lo, p.hi);
}

// The font image of a .FNT file, checked as the drivers read it.
int ReadFont(const std::string& path, std::vector<uint8_t>& image) {
  std::vector<uint8_t> fnt;
  if (!ReadFile(path, fnt)) return Fail("cannot read font %s", path.c_str());
  if (fnt.size() < vdi::kFileHeaderSize + sizeof(vdi::FontHeader) ||
      le::Get16(&fnt[vdi::kMagicOffset]) != vdi::kFntMagic1 ||
      le::Get16(&fnt[vdi::kMagicOffset + 2]) != vdi::kFntMagic2 ||
      le::Get16(&fnt[vdi::kMagicOffset + 4]) < vdi::kFntVersion)
    return Fail("%s is no .FNT font file (mkfnt writes them)", path.c_str());
  vdi::FontHeader fh;
  std::memcpy(&fh, &fnt[vdi::kFileHeaderSize], sizeof fh);
  const size_t glyphs = sizeof fh + static_cast<size_t>(fh.count) * fh.height;
  if (fh.width < 1 || fh.width > vdi::kFontMaxWidth || fh.height < 1 ||
      fh.height > vdi::kFontMaxHeight || fh.count < 1 || fh.count > vdi::kFontMaxCount ||
      fnt.size() - vdi::kFileHeaderSize < glyphs)
    return Fail(
        "%s: font image of %ux%u pixels and %u glyphs; the drivers take 1 to %u wide, "
        "1 to %u high and 1 to %u glyphs",
        path.c_str(), fh.width, fh.height, fh.count, vdi::kFontMaxWidth, vdi::kFontMaxHeight,
        vdi::kFontMaxCount);
  image.assign(fnt.begin() + vdi::kFileHeaderSize, fnt.begin() + vdi::kFileHeaderSize + glyphs);
  return 0;
}

// The format of the module a driver file carries, as its first bytes say:
// the file is checked as the binding of a program of that kind checks it.
plat::ModuleFormat FileModuleFormat(const std::vector<uint8_t>& file) {
  vdi::Descriptor d;
  if (file.size() < vdi::kFileHeaderSize + sizeof d) return plat::kHostModuleFormat;
  std::memcpy(&d, file.data() + vdi::kFileHeaderSize, sizeof d);
  const uint64_t start = uint64_t{vdi::kFileHeaderSize} + d.moduleOffset;
  if (start + d.moduleSize > file.size()) return plat::kHostModuleFormat;
  return plat::ModuleFormatOf(file.data() + start, d.moduleSize);
}

int Check(const char* path) {
  std::vector<uint8_t> file;
  if (!ReadFile(path, file)) return Fail("cannot read %s", path);
  plat::DriverCheck check;
  int loadError = 0;
  if (!plat::CheckDriverFile(file.data(), file.size(), check, loadError, FileModuleFormat(file))) {
    if (loadError > 0)
      std::printf("%s: refused (driver load error %d): %s\n", path, loadError, check.reason);
    else
      std::printf("%s: refused (the loader stops with a run-time error): %s\n", path, check.reason);
    return 1;
  }
  std::printf("%s: a valid driver file\n", path);
  return 0;
}

int Write(const std::string& out, const std::vector<uint8_t>& file) {
  const std::string tmp = out + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return Fail("cannot create %s", tmp.c_str());
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), out.c_str()) != 0) {
    std::remove(tmp.c_str());
    return Fail("cannot write %s", out.c_str());
  }
  return 0;
}

struct Options {
  std::string module, font, out;
  Param maxX{"--max-x", vdi::kScreenMaxX, vdi::kScreenMinMax, vdi::kScreenMaxX, false};
  Param maxY{"--max-y", vdi::kScreenMaxY, vdi::kScreenMinMax, vdi::kScreenMaxY, false};
  Param maxColor{"--max-color", vdi::kMaxColor16, 0, 0, true};
  Param caps{"--caps", vdi::kCapsCopyRect, 0, vdi::kCapsKnown, false};
};

int Pack(const Options& o) {
  std::vector<uint8_t> so, font;
  if (!ReadFile(o.module, so)) return Fail("cannot read module %s", o.module.c_str());
  if (int rc = ReadFont(o.font, font)) return rc;
  vdi::FontHeader fh;
  std::memcpy(&fh, font.data(), sizeof fh);

  const uint32_t moduleOffset = Align16(vdi::kImageHeaderSize);
  const uint64_t fontOffset = (moduleOffset + so.size() + 15) / 16 * 16;
  const uint64_t fileSize = vdi::kFileHeaderSize + fontOffset + font.size();
  if (fileSize >= vdi::kFileSizeLimit)
    return Fail("%s would be %llu bytes; a driver file must stay below %u", o.out.c_str(),
                static_cast<unsigned long long>(fileSize), vdi::kFileSizeLimit);

  std::vector<uint8_t> file(fileSize, 0);
  const char banner[] = "Ombrix video driver\r\n\x1a";
  std::memcpy(file.data(), banner, sizeof banner - 1);
  le::Put16(&file[vdi::kMagicOffset], vdi::kVdiMagic1);
  le::Put16(&file[vdi::kMagicOffset + 2], vdi::kVdiMagic2);
  le::Put16(&file[vdi::kMagicOffset + 4], vdi::kVdiVersion);

  uint8_t* image = file.data() + vdi::kFileHeaderSize;
  vdi::Descriptor d{};
  std::memcpy(d.signature, vdi::kSignature, sizeof d.signature);
  d.bindVersion = vdi::kBindVersion;
  d.moduleOffset = moduleOffset;
  d.moduleSize = static_cast<uint32_t>(so.size());
  d.fontOffset = static_cast<uint32_t>(fontOffset);
  d.fontSize = static_cast<uint32_t>(font.size());
  d.maxX = static_cast<uint16_t>(o.maxX.value);
  d.maxY = static_cast<uint16_t>(o.maxY.value);
  d.maxColor = static_cast<uint16_t>(o.maxColor.value);
  d.caps = static_cast<uint16_t>(o.caps.value);
  d.charWidth = fh.width;
  d.charHeight = fh.height;
  std::memcpy(image, &d, sizeof d);
  std::memcpy(image + moduleOffset, so.data(), so.size());
  std::memcpy(image + fontOffset, font.data(), font.size());
  // Last: the checksum over every other byte of the file.
  const auto imageSize = static_cast<uint32_t>(file.size() - vdi::kFileHeaderSize);
  d.checksum = vdi::FileChecksum(file.data(), image, imageSize);
  std::memcpy(image, &d, sizeof d);

  // What the binding would refuse is never written.
  plat::DriverCheck check;
  if (!plat::CheckDriverImage(file.data(), image, imageSize, check,
                              plat::ModuleFormatOf(so.data(), d.moduleSize)))
    return Fail("%s: %s", o.module.c_str(), check.reason);
  return Write(o.out, file);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    }
    Param* p = a == "--max-x"       ? &o.maxX
               : a == "--max-y"     ? &o.maxY
               : a == "--max-color" ? &o.maxColor
               : a == "--caps"      ? &o.caps
                                    : nullptr;
    // Every option takes a value; an unknown one is named as such, wherever it stands.
    if (!p && a != "--check" && a != "--module" && a != "--font" && a != "-o")
      return Fail("unknown option %s (see --help)", a.c_str());
    if (i + 1 >= argc) return Fail("%s needs a value (see --help)", a.c_str());
    const char* v = argv[++i];
    if (p) {
      if (!Number(v, p->value)) return Fail("%s %s: not a number", a.c_str(), v);
      if (int rc = CheckParam(*p)) return rc;
    } else if (a == "--check") {
      if (argc != 3) return Fail("--check takes one file and no other options");
      return Check(v);
    } else if (a == "--module") {
      o.module = v;
    } else if (a == "--font") {
      o.font = v;
    } else {
      o.out = v;
    }
  }
  if (o.module.empty() || o.font.empty() || o.out.empty())
    return Fail("--module, --font and -o are required (see --help)");
  return Pack(o);
}
