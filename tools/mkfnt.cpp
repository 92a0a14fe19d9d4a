// mkfnt: builds a code page 437 .FNT font file from a Linux console font.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/psffont.h"

namespace {

// Turns a console font into a .FNT file in one pass: arguments, parsing, building the 256 cells,
// then writing. All reading and building happens before the output is opened, so a bad font leaves
// an existing output file untouched. The exit status is 2 for wrong usage and 1 when reading or
// writing fails.
void Usage(FILE* out) {
  std::fputs(
      "Usage: mkfnt [--report] FONT.psf[.gz] OUTPUT.FNT\n"
      "Builds a code page 437 font file from a console font (PSF1 or PSF2 with a\n"
      "Unicode table, at most 8 pixels wide and 32 high, plain or gzip-compressed).\n"
      "Each of the 256 cells takes the font's glyph for its Unicode character;\n"
      "cells the font lacks (block and shade characters, box lines, control-range\n"
      "symbols) are drawn by mkfnt. The .FNT file is what the toolkit loads and\n"
      "what vdipack --font embeds in a driver as its built-in font.\n"
      "\n"
      "  --report  list the cells that were drawn rather than taken from the font\n"
      "  --help    show this text\n",
      out);
}

// Strips the folder and then the suffixes in list order, .gz first so that the one beneath it is
// exposed: "fonts/a.psfu.gz" becomes "a". A name that consists only of a suffix is kept, so the
// result does not become empty that way.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (const char* ext : {".gz", ".psfu", ".psf"}) {
    const size_t n = std::strlen(ext);
    if (name.size() > n && name.compare(name.size() - n, n, ext) == 0) name.resize(name.size() - n);
  }
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  bool report = false;
  const char* paths[2] = {nullptr, nullptr};
  int npaths = 0;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      Usage(stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--report"))
      report = true;
    else if (argv[i][0] == '-' || npaths == 2) {
      // Reached for an unknown option or a third path; the count test also keeps paths from being
      // written past its end.
      std::fprintf(stderr, "mkfnt: unexpected argument '%s'\n", argv[i]);
      Usage(stderr);
      return 2;
    } else {
      paths[npaths++] = argv[i];
    }
  }
  if (npaths != 2) {
    Usage(stderr);
    return 2;
  }

  mkfnt::ConsoleFont font;
  std::string error;
  if (!mkfnt::ReadPsfFile(paths[0], font, error)) {
    std::fprintf(stderr, "mkfnt: %s: %s\n", paths[0], error.c_str());
    return 1;
  }
  const mkfnt::Cp437Font built = mkfnt::BuildCp437Font(font);
  // Readable text for the head of the file. It ends in 0x1A, the DOS end-of-file character, so
  // that typing the file stops there. snprintf cuts an overlong note to fit.
  char note[160];
  std::snprintf(note, sizeof note,
                "Ombrix font, code page 437, %ux%u, from the console font %s\r\n\x1A", font.width,
                font.height, BaseName(paths[0]).c_str());
  const std::vector<uint8_t> bytes = mkfnt::BuildFntFile(built.image, note);

  FILE* out = std::fopen(paths[1], "wb");
  if (!out) {
    std::fprintf(stderr, "mkfnt: cannot create %s\n", paths[1]);
    return 1;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose comes first in the condition so that it runs even after a short write. It also flushes
  // the buffer, so a full disk may show only here.
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "mkfnt: cannot write %s\n", paths[1]);
    std::remove(paths[1]);
    return 1;
  }
  if (report) {
    std::printf("%s: %ux%u, %zu bytes, %zu of 256 cells drawn:", paths[1], font.width, font.height,
                bytes.size(), built.drawn.count());
    for (int c = 0; c < 256; ++c)
      if (built.drawn[c]) std::printf(" %02X", c);
    std::printf("\n");
  }
  return 0;
}
