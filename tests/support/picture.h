// Snapshots of the headless driver read back for checks: one colour number
// (0 to 15) a pixel, decoded from the palette PNG the driver writes.
#pragma once
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace e2e {

inline constexpr int kScreenW = 640, kScreenH = 480;

// A snapshot: one colour number (0 to 15) a pixel, row after row.
struct Picture {
  std::vector<uint8_t> px;
  bool ok() const { return px.size() == static_cast<size_t>(kScreenW * kScreenH); }
  uint8_t at(int x, int y) const { return px[static_cast<size_t>(y * kScreenW + x)]; }
  // The pixels of a rectangle (both corners inclusive), for comparing areas.
  std::vector<uint8_t> area(int x1, int y1, int x2, int y2) const {
    std::vector<uint8_t> out;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) out.push_back(at(x, y));
    return out;
  }
  // How many pixels of the rectangle have a colour other than c.
  int countNot(int x1, int y1, int x2, int y2, uint8_t c) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += at(x, y) != c;
    return n;
  }
};

// Decodes the palette PNG of an open file into pic; pic stays empty when the
// file is of another size or kind.
inline void DecodePicture(FILE* f, Picture& pic) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    pic.px.clear();
    return;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  if (png_get_image_width(png, info) == kScreenW && png_get_image_height(png, info) == kScreenH &&
      png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
      png_get_bit_depth(png, info) == 8) {
    pic.px.resize(static_cast<size_t>(kScreenW * kScreenH));
    std::vector<png_bytep> rows(kScreenH);
    for (int y = 0; y < kScreenH; ++y)
      rows[static_cast<size_t>(y)] = &pic.px[static_cast<size_t>(y * kScreenW)];
    png_read_image(png, rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
}

// Reads a snapshot as the driver writes it (colour numbers as palette
// indexes); an empty picture when the file is missing or of another kind.
inline Picture ReadPicture(const std::string& path) {
  Picture pic;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    DecodePicture(f, pic);
    std::fclose(f);
  }
  return pic;
}

}  // namespace e2e
