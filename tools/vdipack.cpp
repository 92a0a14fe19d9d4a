// vdipack: packs a video driver module (a shared object), the display's
// parameters and a built-in font into a .VDI file: the 256-byte file header
// with the magic words and version, then the driver image (descriptor, the
// two callback slots, DriverState, the module, the font).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/vdi_abi.h"

namespace {

const char kUsage[] =
    "usage: vdipack --module FILE.so --font FILE.FNT --name NAME [options] -o OUT.VDI\n"
    "\n"
    "Packs a video driver module, the display's parameters and a built-in font\n"
    "(the body of a .FNT file) into a .VDI driver file smaller than 65536 bytes.\n"
    "\n"
    "  --module FILE   the driver's shared object (exports ombrix_vdi_entry)\n"
    "  --font FILE     a .FNT file whose font image becomes the built-in font\n"
    "  --name NAME     the driver kind, at most 11 characters (HEADLESS, SDL)\n"
    "  --max-x N       largest screen x (default 639)\n"
    "  --max-y N       largest screen y (default 479)\n"
    "  --max-color N   largest colour number (default 15)\n"
    "  --caps N        capability bits; bit 0: VdiCopyRect usable (default 1)\n"
    "  --cell WxH      character cell in pixels (default 8x16)\n"
    "  -o FILE         the .VDI file to write\n"
    "  --help          this text\n";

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

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void PutWord(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

bool Number(const char* s, long lo, long hi, long& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 0);
  if (errno || !end || *end || end == s || v < lo || v > hi) return false;
  out = v;
  return true;
}

int Fail(const char* fmt, const char* arg = "") {
  std::fprintf(stderr, "vdipack: ");
  std::fprintf(stderr, fmt, arg);
  std::fprintf(stderr, "\n");
  return 1;
}

uint32_t Align16(uint32_t v) { return (v + 15u) & ~15u; }

}  // namespace

int main(int argc, char** argv) {
  std::string module, font, name, out;
  long maxX = 639, maxY = 479, maxColor = 15, caps = 1, cellW = 8, cellH = 16;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= argc) return Fail("%s needs a value (see --help)", a.c_str());
    const char* v = argv[++i];
    bool ok = true;
    if (a == "--module")
      module = v;
    else if (a == "--font")
      font = v;
    else if (a == "--name")
      name = v;
    else if (a == "-o")
      out = v;
    else if (a == "--max-x")
      ok = Number(v, 0, 32767, maxX);
    else if (a == "--max-y")
      ok = Number(v, 0, 32767, maxY);
    else if (a == "--max-color")
      ok = Number(v, 1, 255, maxColor);
    else if (a == "--caps")
      ok = Number(v, 0, 0xFFFF, caps);
    else if (a == "--cell") {
      const char* x = std::strchr(v, 'x');
      ok = x && Number(std::string(v, x).c_str(), 1, 8, cellW) && Number(x + 1, 1, 32, cellH);
    } else {
      return Fail("unknown option %s (see --help)", a.c_str());
    }
    if (!ok) return Fail("bad value for %s", a.c_str());
  }
  if (module.empty() || font.empty() || name.empty() || out.empty())
    return Fail("--module, --font, --name and -o are required (see --help)");
  if (name.size() > sizeof(vdi::Descriptor::name) - 1)
    return Fail("name too long: %s", name.c_str());

  std::vector<uint8_t> so, fnt;
  if (!ReadFile(module, so)) return Fail("cannot read module %s", module.c_str());
  if (so.size() < 4 || std::memcmp(so.data(),
                                   "\x7f"
                                   "ELF",
                                   4) != 0)
    return Fail("not a shared object: %s", module.c_str());
  if (!ReadFile(font, fnt)) return Fail("cannot read font %s", font.c_str());
  // The font file: its header, then the font image.
  if (fnt.size() < vdi::kFileHeaderSize + sizeof(vdi::FontHeader) ||
      Word(&fnt[vdi::kMagicOffset]) != vdi::kFntMagic1 ||
      Word(&fnt[vdi::kMagicOffset + 2]) != vdi::kFntMagic2 || Word(&fnt[vdi::kMagicOffset + 4]) < 1)
    return Fail("not a font file: %s", font.c_str());
  const uint8_t* fimg = fnt.data() + vdi::kFileHeaderSize;
  vdi::FontHeader fh;
  std::memcpy(&fh, fimg, sizeof fh);
  const size_t glyphs = sizeof fh + static_cast<size_t>(fh.count) * fh.height;
  if (fh.width < 1 || fh.width > 8 || fh.height < 1 || fh.height > 32 || fh.count < 1 ||
      fh.count > 256 || fnt.size() - vdi::kFileHeaderSize < glyphs)
    return Fail("damaged font image in %s", font.c_str());
  if (fh.width != cellW || fh.height != cellH)
    return Fail("the font's cell differs from --cell: %s", font.c_str());

  const uint32_t moduleOffset = Align16(vdi::kImageHeaderSize);
  const uint32_t fontOffset = Align16(moduleOffset + static_cast<uint32_t>(so.size()));
  const uint32_t imageSize = fontOffset + static_cast<uint32_t>(glyphs);
  const uint64_t fileSize = uint64_t{vdi::kFileHeaderSize} + imageSize;
  if (fileSize >= 65536) {
    std::fprintf(stderr, "vdipack: %s would be %llu bytes; a driver file must stay below 65536\n",
                 out.c_str(), static_cast<unsigned long long>(fileSize));
    return 1;
  }

  std::vector<uint8_t> file(fileSize, 0);
  const std::string banner = "Ombrix video driver " + name + "\r\n\x1a";
  std::memcpy(file.data(), banner.data(), banner.size());
  PutWord(&file[vdi::kMagicOffset], vdi::kVdiMagic1);
  PutWord(&file[vdi::kMagicOffset + 2], vdi::kVdiMagic2);
  PutWord(&file[vdi::kMagicOffset + 4], vdi::kVdiVersion);

  uint8_t* image = file.data() + vdi::kFileHeaderSize;
  vdi::Descriptor d{};
  std::memcpy(d.signature, vdi::kSignature, sizeof d.signature);
  d.bindVersion = vdi::kBindVersion;
  d.moduleOffset = moduleOffset;
  d.moduleSize = static_cast<uint32_t>(so.size());
  d.fontOffset = fontOffset;
  d.fontSize = static_cast<uint32_t>(glyphs);
  d.maxX = static_cast<uint16_t>(maxX);
  d.maxY = static_cast<uint16_t>(maxY);
  d.maxColor = static_cast<uint16_t>(maxColor);
  d.caps = static_cast<uint16_t>(caps);
  d.charWidth = static_cast<uint16_t>(cellW);
  d.charHeight = static_cast<uint16_t>(cellH);
  std::memcpy(d.name, name.data(), name.size());
  std::memcpy(image, &d, sizeof d);
  std::memcpy(image + moduleOffset, so.data(), so.size());
  std::memcpy(image + fontOffset, fimg, glyphs);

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
