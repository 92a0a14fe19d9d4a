// PNG snapshots of the engine's screen: 8 bits a pixel with the display's
// palette. Written to a temporary name beside the target and renamed, so a
// failed write leaves no half file behind. The system's libpng is loaded at
// the first snapshot, not with the driver: most runs take none, and binding
// libpng and what it needs would cost every start.
#include "drivers/snapshot.h"

#include <dlfcn.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace snap {

namespace {

#define OMBRIX_STR2(x) #x
#define OMBRIX_STR(x) OMBRIX_STR2(x)
// The libpng the headers belong to, by its shared-object name.
constexpr char kLibPng[] =
    "libpng" OMBRIX_STR(PNG_LIBPNG_VER_DLLNUM) ".so." OMBRIX_STR(PNG_LIBPNG_VER_SONUM);

// The libpng functions a snapshot calls.
struct Png {
  decltype(&png_create_write_struct) createWrite;
  decltype(&png_create_info_struct) createInfo;
  decltype(&png_destroy_write_struct) destroyWrite;
  decltype(&png_set_longjmp_fn) setLongjmp;
  decltype(&png_init_io) initIo;
  decltype(&png_set_IHDR) setIhdr;
  decltype(&png_set_PLTE) setPlte;
  decltype(&png_write_info) writeInfo;
  decltype(&png_write_row) writeRow;
  decltype(&png_write_end) writeEnd;
};

template <typename F>
bool Bind(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

// The table, loaded at the first snapshot (the driver's calls come from one
// thread); nullptr when libpng or one of its functions is missing.
Png g_png;
enum class Loaded { NotYet, Yes, No } g_loaded = Loaded::NotYet;

bool BindAll(void* lib) {
  Png& p = g_png;
  return Bind(lib, "png_create_write_struct", p.createWrite) &&
         Bind(lib, "png_create_info_struct", p.createInfo) &&
         Bind(lib, "png_destroy_write_struct", p.destroyWrite) &&
         Bind(lib, "png_set_longjmp_fn", p.setLongjmp) && Bind(lib, "png_init_io", p.initIo) &&
         Bind(lib, "png_set_IHDR", p.setIhdr) && Bind(lib, "png_set_PLTE", p.setPlte) &&
         Bind(lib, "png_write_info", p.writeInfo) && Bind(lib, "png_write_row", p.writeRow) &&
         Bind(lib, "png_write_end", p.writeEnd);
}

const Png* LoadPng() {
  if (g_loaded == Loaded::NotYet) {
    g_loaded = Loaded::No;
    if (void* lib = dlopen(kLibPng, RTLD_NOW | RTLD_LOCAL)) {
      if (BindAll(lib))
        g_loaded = Loaded::Yes;  // kept loaded for the rest of the run
      else
        dlclose(lib);
    }
  }
  return g_loaded == Loaded::Yes ? &g_png : nullptr;
}

bool Write(const Png& p, FILE* f, const fb::Engine& e) {
  png_structp png = p.createWrite(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = p.createInfo(png);
  if (!info) {
    p.destroyWrite(&png, nullptr);
    return false;
  }
  // libpng's errors come back here (what png_jmpbuf does).
  if (setjmp(*p.setLongjmp(png, longjmp, sizeof(jmp_buf)))) {
    p.destroyWrite(&png, &info);
    return false;
  }
  p.initIo(png, f);
  p.setIhdr(png, info, static_cast<png_uint_32>(e.width), static_cast<png_uint_32>(e.height), 8,
            PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
            PNG_FILTER_TYPE_DEFAULT);
  int count = 0;
  const fb::Rgb* pal = fb::Palette(e, &count);
  png_color colours[16];
  for (int i = 0; i < count; ++i) colours[i] = {pal[i].r, pal[i].g, pal[i].b};
  p.setPlte(png, info, colours, count);
  p.writeInfo(png, info);
  for (int y = 0; y < e.height; ++y) {
    // Colour numbers beyond the palette cannot occur: every write is masked.
    p.writeRow(png, const_cast<png_bytep>(fb::Pixels(e) + y * fb::kPitch));
  }
  p.writeEnd(png, info);
  p.destroyWrite(&png, &info);
  return true;
}

}  // namespace

int32_t WritePng(const fb::Engine& e, const char* hostPath) {
  if (!hostPath || !*hostPath || e.width <= 0 || e.height <= 0) return -1;
  const Png* png = LoadPng();
  if (!png) return -1;
  char tmp[4096];
  const int n = std::snprintf(tmp, sizeof tmp, "%s.tmp", hostPath);
  if (n < 0 || n >= static_cast<int>(sizeof tmp)) return -1;
  FILE* f = std::fopen(tmp, "wb");
  if (!f) return -1;
  const bool ok = Write(*png, f, e);
  if (std::fclose(f) != 0 || !ok || std::rename(tmp, hostPath) != 0) {
    std::remove(tmp);
    return -1;
  }
  return 0;
}

}  // namespace snap
