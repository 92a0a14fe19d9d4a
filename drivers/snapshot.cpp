// PNG snapshots of the engine's screen: 8 bits a pixel with the display's
// palette. Written to a temporary name beside the target and renamed, so a
// failed write leaves no half file behind.
#include "drivers/snapshot.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace snap {

namespace {

bool Write(FILE* f, const fb::Engine& e) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(e.width), static_cast<png_uint_32>(e.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  int count = 0;
  const fb::Rgb* pal = fb::Palette(e, &count);
  png_color colours[16];
  for (int i = 0; i < count; ++i) colours[i] = {pal[i].r, pal[i].g, pal[i].b};
  png_set_PLTE(png, info, colours, count);
  png_write_info(png, info);
  for (int y = 0; y < e.height; ++y) {
    // Colour numbers beyond the palette cannot occur: every write is masked.
    png_write_row(png, const_cast<png_bytep>(fb::Pixels(e) + y * fb::kPitch));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

int32_t WritePng(const fb::Engine& e, const char* hostPath) {
  if (!hostPath || !*hostPath || e.width <= 0 || e.height <= 0) return -1;
  char tmp[4096];
  const int n = std::snprintf(tmp, sizeof tmp, "%s.tmp", hostPath);
  if (n < 0 || n >= static_cast<int>(sizeof tmp)) return -1;
  FILE* f = std::fopen(tmp, "wb");
  if (!f) return -1;
  const bool ok = Write(f, e);
  if (std::fclose(f) != 0 || !ok || std::rename(tmp, hostPath) != 0) {
    std::remove(tmp);
    return -1;
  }
  return 0;
}

}  // namespace snap
