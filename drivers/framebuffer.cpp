// The framebuffer engine: every operation of the driver's function table on a
// screen of colour numbers in memory. See framebuffer.h for the conventions.
#include "drivers/framebuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "abi/le.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define OMBRIX_FB_AVX2 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fb {

const Rgb kPalette16[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};
const Rgb kPalette4[4] = {
    {0x00, 0x00, 0x00}, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0xFF}};

const Rgb* Palette(const Engine& e, int* count) {
  if (e.maxColor >= 15) {
    if (count) *count = 16;
    return kPalette16;
  }
  if (count) *count = 4;
  return kPalette4;
}

namespace {

#if defined(OMBRIX_FB_AVX2)
bool HasAvx2 = false;  // the processor runs the wide row loops
#endif

// The pointer: 'X' outline (black), '#' fill (white), '.' transparent.
constexpr char kArrow[kCursorHeight][kCursorWidth + 1] = {
    "X..........", "XX.........", "X#X........", "X##X.......", "X###X......",
    "X####X.....", "X#####X....", "X######X...", "X#######X..", "X########X.",
    "X#####XXXXX", "X##X##X....", "X#X.X##X...", "XX..X##X...", "X....X##X..",
    ".....X##X..", "......X##X.", "......X##X.", ".......XX..",
};

constexpr int32_t kImageHeader = 4;

struct Rect {
  int32_t x1, y1, x2, y2;  // screen coordinates, inclusive; empty when x2 < x1 or y2 < y1
  bool Empty() const { return x2 < x1 || y2 < y1; }
};

inline int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

// Where drawing may land: the viewport cut to the screen.
Rect Clip(const Engine& e) {
  return {Max(e.vx1, 0), Max(e.vy1, 0), Min(e.vx2, e.width - 1), Min(e.vy2, e.height - 1)};
}

// A viewport-relative rectangle in screen coordinates, cut to the clip area.
Rect ClippedRect(const Engine& e, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const Rect c = Clip(e);
  return {Max(e.vx1 + x1, c.x1), Max(e.vy1 + y1, c.y1), Min(e.vx1 + x2, c.x2),
          Min(e.vy1 + y2, c.y2)};
}

inline uint8_t* At(Engine& e, int32_t x, int32_t y) { return e.pixels + y * kPitch + x; }

// ---- the changed area ---------------------------------------------------------

inline int64_t Area(const Box& b) { return int64_t{b.x2 - b.x1 + 1} * (b.y2 - b.y1 + 1); }
inline Box Union(const Box& a, const Box& b) {
  return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// Two boxes become one when their union covers at most this many pixels more
// than both apart: each box shown costs a call of its own.
constexpr int64_t kMergeSlack = 4096;

// Adds the pixels of r (screen coordinates, cut to the screen here) to the
// changed area.
void Changed(Engine& e, const Rect& r) {
  const Rect s = {Max(r.x1, 0), Max(r.y1, 0), Min(r.x2, e.width - 1), Min(r.y2, e.height - 1)};
  if (s.Empty()) return;
  Box b = {static_cast<int16_t>(s.x1), static_cast<int16_t>(s.y1), static_cast<int16_t>(s.x2),
           static_cast<int16_t>(s.y2)};
  for (int i = 0; i < e.changedCount; ++i) {  // already covered: the usual case of a busy screen
    const Box& c = e.changed[i];
    if (c.x1 <= b.x1 && c.y1 <= b.y1 && c.x2 >= b.x2 && c.y2 >= b.y2) return;
  }
  // Boxes that overlap or lie close join b (a box that holds b takes it whole);
  // the grown box is compared with every box again.
  for (int i = 0; i < e.changedCount;) {
    const Box u = Union(e.changed[i], b);
    if (Area(u) <= Area(e.changed[i]) + Area(b) + kMergeSlack) {
      b = u;
      e.changed[i] = e.changed[--e.changedCount];
      i = 0;
    } else {
      ++i;
    }
  }
  if (e.changedCount < kChangeBoxes) {
    e.changed[e.changedCount++] = b;
    return;
  }
  // No room: b joins the box it grows least.
  int best = 0;
  int64_t least = INT64_MAX;
  for (int i = 0; i < e.changedCount; ++i) {
    const int64_t grow = Area(Union(e.changed[i], b)) - Area(e.changed[i]);
    if (grow < least) least = grow, best = i;
  }
  e.changed[best] = Union(e.changed[best], b);
}

void ChangedAll(Engine& e) { Changed(e, {0, 0, e.width - 1, e.height - 1}); }

// Font images: a valid header, else the built-in font.
const uint8_t* ValidFont(const uint8_t* f) {
  if (!f) return nullptr;
  const auto* h = reinterpret_cast<const vdi::FontHeader*>(f);
  if (h->width < 1 || h->width > vdi::kFontMaxWidth || h->height < 1 ||
      h->height > vdi::kFontMaxHeight)
    return nullptr;
  if (h->count < 1 || h->count > vdi::kFontMaxCount) return nullptr;
  return f;
}

const uint8_t* FontOf(const Engine& e, const uint8_t* image) {
  const auto* st = reinterpret_cast<const vdi::DriverState*>(image + vdi::kDriverStateOffset);
  const uint8_t* f = ValidFont(st->fontImage);
  return f ? f : e.builtinFont;
}

void Configure(Engine& e, const uint8_t* image) {
#if defined(OMBRIX_FB_AVX2)
  __builtin_cpu_init();
  HasAvx2 = __builtin_cpu_supports("avx2");
#endif
  const auto* d = reinterpret_cast<const vdi::Descriptor*>(image);
  e.width = static_cast<int16_t>(Min(d->maxX + 1, kMaxWidth));
  e.height = static_cast<int16_t>(Min(d->maxY + 1, kMaxHeight));
  e.maxColor = d->maxColor >= 15 ? 15 : 3;
  e.caps = d->caps;
  e.charWidth = static_cast<uint8_t>(d->charWidth);
  e.charHeight = static_cast<uint8_t>(d->charHeight);
  e.builtinFont =
      ValidFont(d->fontSize >= sizeof(vdi::FontHeader) ? image + d->fontOffset : nullptr);
  e.vx1 = e.vy1 = 0;
  e.vx2 = static_cast<int16_t>(e.width - 1);
  e.vy2 = static_cast<int16_t>(e.height - 1);
  e.linePattern = 0xFF;
  e.mode = 0;
  e.configured = true;
}

// ---- the pointer ------------------------------------------------------------

void CursorRemove(Engine& e) {
  if (!e.cursorShown) return;
  for (int r = 0; r < kCursorHeight; ++r) {
    const int32_t y = e.cursorY + r;
    if (y < 0 || y >= e.height) continue;
    for (int c = 0; c < kCursorWidth; ++c) {
      const int32_t x = e.cursorX + c;
      if (x >= 0 && x < e.width) *At(e, x, y) = e.underCursor[r * kCursorWidth + c];
    }
  }
  Changed(e, {e.cursorX, e.cursorY, e.cursorX + kCursorWidth - 1, e.cursorY + kCursorHeight - 1});
  e.cursorShown = false;
  ++e.changes;
}

void CursorDraw(Engine& e, int16_t x0, int16_t y0) {
  CursorRemove(e);  // never two images, never a lost save-under
  e.cursorX = x0;
  e.cursorY = y0;
  const uint8_t white = e.maxColor;
  for (int r = 0; r < kCursorHeight; ++r) {
    const int32_t y = y0 + r;
    if (y < 0 || y >= e.height) continue;
    for (int c = 0; c < kCursorWidth; ++c) {
      const int32_t x = x0 + c;
      if (x < 0 || x >= e.width) continue;
      uint8_t* p = At(e, x, y);
      e.underCursor[r * kCursorWidth + c] = *p;
      const char k = kArrow[r][c];
      if (k == 'X') *p = 0;
      if (k == '#') *p = white;
    }
  }
  Changed(e, {x0, y0, x0 + kCursorWidth - 1, y0 + kCursorHeight - 1});
  e.cursorShown = true;
  ++e.changes;
}

// ---- the drawing bracket ----------------------------------------------------

// The toolkit's HideMouse/ShowMouse through the image's slots; the engine
// itself lifts a pointer that is still shown (no toolkit, or an unbalanced one).
class Bracket {
 public:
  Bracket(Engine& e, uint8_t* image, bool draws = true) : e_(e), image_(image) {
    if (e_.host && e_.host->farCall) {
      if (uint32_t t = le::Get32(image_ + vdi::kHideMouseSlot)) e_.host->farCall(t);
    }
    if (e_.cursorShown) {
      lifted_ = true;
      x_ = e_.cursorX;
      y_ = e_.cursorY;
      CursorRemove(e_);
    }
    if (draws) ++e_.changes;
  }
  ~Bracket() {
    if (lifted_) CursorDraw(e_, x_, y_);
    if (e_.host && e_.host->farCall) {
      if (uint32_t t = le::Get32(image_ + vdi::kShowMouseSlot)) e_.host->farCall(t);
    }
  }
  Bracket(const Bracket&) = delete;
  Bracket& operator=(const Bracket&) = delete;

 private:
  Engine& e_;
  uint8_t* image_;
  bool lifted_ = false;
  int16_t x_ = 0, y_ = 0;
};

// ---- drawing ----------------------------------------------------------------

inline void Plot(Engine& e, int32_t x, int32_t y, uint8_t colour) {
  uint8_t* p = At(e, x, y);
  *p = e.mode == 1 ? static_cast<uint8_t>((*p ^ colour) & e.maxColor) : colour;
}

void FillRect(Engine& e, const Rect& r, uint8_t colour) {
  if (r.Empty()) return;
  Changed(e, r);
  const int32_t n = r.x2 - r.x1 + 1;
  if (e.mode != 1 && n == kPitch) {  // whole rows lie back to back: one fill
    std::memset(At(e, 0, r.y1), colour,
                static_cast<size_t>(n) * static_cast<size_t>(r.y2 - r.y1 + 1));
    return;
  }
  for (int32_t y = r.y1; y <= r.y2; ++y) {
    uint8_t* p = At(e, r.x1, y);
    if (e.mode == 1) {
      for (int32_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>((p[i] ^ colour) & e.maxColor);
    } else {
      std::memset(p, colour, static_cast<size_t>(n));
    }
  }
}

void Bar(Engine& e, uint8_t*, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  FillRect(e, ClippedRect(e, x1, y1, x2, y2), colour & e.maxColor);
}

void InvertBar(Engine& e, uint8_t*, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const Rect r = ClippedRect(e, x1, y1, x2, y2);
  if (r.Empty()) return;
  Changed(e, r);
  const int32_t n = r.x2 - r.x1 + 1;
  for (int32_t y = r.y1; y <= r.y2; ++y) {
    uint8_t* p = At(e, r.x1, y);
    for (int32_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>((p[i] ^ e.maxColor) & e.maxColor);
  }
}

void Line(Engine& e, uint8_t*, int16_t ax, int16_t ay, int16_t bx, int16_t by, uint8_t c8) {
  const Rect c = Clip(e);
  int32_t x = e.vx1 + ax, y = e.vy1 + ay;
  const int32_t x2 = e.vx1 + bx, y2 = e.vy1 + by;
  const uint8_t colour = c8 & e.maxColor;
  const uint8_t pattern = static_cast<uint8_t>(e.linePattern);
  const int32_t dx = x2 > x ? x2 - x : x - x2, sx = x2 > x ? 1 : -1;
  const int32_t dy = y2 > y ? y2 - y : y - y2, sy = y2 > y ? 1 : -1;
  // Every pixel of the line lies in the box of its ends, cut to the clip area.
  Changed(e, {Max(Min(x, x2), c.x1), Max(Min(y, y2), c.y1), Min(Max(x, x2), c.x2),
              Min(Max(y, y2), c.y2)});
  // Bit 7 of the pattern for the first pixel, then the next bits, rotating.
  if (dx == 0 || dy == 0) {
    // Along an axis (window frames): only the pixels inside the clip area are visited.
    const bool across = dy == 0;
    const int32_t fixed = across ? y : x, lo = across ? c.y1 : c.x1, hi = across ? c.y2 : c.x2;
    if (fixed < lo || fixed > hi) return;
    const int32_t from = across ? x : y, step = across ? sx : sy;
    const int32_t first = across ? c.x1 : c.y1, last = across ? c.x2 : c.y2;
    // Steps i = 0 .. n reach from + step * i; keep those in first .. last.
    int32_t i1 = step > 0 ? first - from : from - last;
    int32_t i2 = step > 0 ? last - from : from - first;
    i1 = Max(i1, 0);
    i2 = Min(i2, across ? dx : dy);
    if (i1 > i2) return;
    const int32_t stride = across ? step : step * kPitch;
    uint8_t* p = across ? At(e, from + step * i1, y) : At(e, x, from + step * i1);
    if (e.mode == 1) {
      for (int32_t i = i1; i <= i2; ++i, p += stride)
        if (pattern & (0x80u >> (i & 7))) *p = static_cast<uint8_t>((*p ^ colour) & e.maxColor);
    } else if (pattern == 0xFF && across) {
      std::memset(step > 0 ? p : p - (i2 - i1), colour, static_cast<size_t>(i2 - i1 + 1));
    } else {
      for (int32_t i = i1; i <= i2; ++i, p += stride)
        if (pattern & (0x80u >> (i & 7))) *p = colour;
    }
    return;
  }
  int32_t err = dx - dy;
  for (uint32_t i = 0;; ++i) {
    if ((pattern & (0x80u >> (i & 7))) && x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2)
      Plot(e, x, y, colour);
    if (x == x2 && y == y2) break;
    const int32_t e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

// Draws rows of 1-bit pixels (high bit leftmost) with set bits in the colour.
void Bits(Engine& e, int32_t x0, int32_t y0, int32_t w, int32_t h, const uint8_t* bits,
          int32_t stride, uint8_t colour) {
  const Rect c = Clip(e);
  const int32_t cx1 = Max(x0, c.x1), cx2 = Min(x0 + w - 1, c.x2);
  if (cx2 < cx1) return;
  Changed(e, {cx1, Max(y0, c.y1), cx2, Min(y0 + h - 1, c.y2)});
  for (int32_t r = 0; r < h; ++r) {
    const int32_t y = y0 + r;
    if (y < c.y1) continue;
    if (y > c.y2) break;
    const uint8_t* row = bits + r * stride;
    for (int32_t x = cx1; x <= cx2; ++x) {
      const int32_t k = x - x0;
      if (row[k >> 3] & (0x80u >> (k & 7))) Plot(e, x, y, colour);
    }
  }
}

// The byte argument is not read: rows are whole bytes, (width + 7) / 8 of them.
void Bitmap(Engine& e, uint8_t*, int16_t x0, int16_t y0, int16_t w, int16_t h, uint8_t, uint8_t c8,
            const uint8_t* bits) {
  if (w <= 0 || h <= 0 || !bits) return;
  Bits(e, e.vx1 + x0, e.vy1 + y0, w, h, bits, (w + 7) / 8, c8 & e.maxColor);
}

__attribute__((noinline)) void DrawText(Engine& e, uint8_t* image, int16_t x0, int16_t y0,
                                        const uint8_t* s, uint8_t c8, uint8_t attribute) {
  const uint8_t* font = FontOf(e, image);
  if (!s || !font) return;
  const auto* fh = reinterpret_cast<const vdi::FontHeader*>(font);
  const int32_t fw = fh->width, fhgt = fh->height;
  const uint8_t colour = c8 & e.maxColor;
  const bool underline = attribute == 1;
  const int32_t underRow = fhgt - 1;  // the cell's last row: below every descender
  const Rect c = Clip(e);
  int32_t x = e.vx1 + x0;
  const int32_t y = e.vy1 + y0;
  if (y > c.y2 || y + fhgt - 1 < c.y1) return;
  // Rows of the cell that lie in the clip area.
  const int32_t r1 = Max(0, c.y1 - y), r2 = Min(fhgt - 1, c.y2 - y);
  const uint8_t cellMask = static_cast<uint8_t>(0xFF00 >> fw);
  const uint8_t n = s[0];
  for (int i = 1; i <= n; ++i, x += fw) {
    if (x > c.x2) break;
    if (x + fw - 1 < c.x1) continue;
    const uint8_t ch = s[i];
    const uint8_t* glyph = ch < fh->count ? font + sizeof(vdi::FontHeader) + ch * fhgt : nullptr;
    // Columns of the cell in the clip area, as a mask over the glyph's bits.
    const int32_t c1 = Max(0, c.x1 - x), c2 = Min(fw - 1, c.x2 - x);
    const uint8_t cols = static_cast<uint8_t>((0xFF >> c1) & (0xFF00 >> (c2 + 1)));
    for (int32_t r = r1; r <= r2; ++r) {
      // The underline joins the glyph's row, so each pixel is drawn once (also in mode 1).
      uint8_t bits = glyph ? glyph[r] & cellMask : 0;
      if (underline && r == underRow) bits = cellMask;
      bits &= cols;
      if (!bits) continue;
      uint8_t* p = At(e, x, y + r);
      for (int32_t k = c1; k <= c2; ++k)
        if (bits & (0x80u >> k)) {
          p[k] = e.mode == 1 ? static_cast<uint8_t>((p[k] ^ colour) & e.maxColor) : colour;
        }
    }
  }
}

// The glyphs' cells that lie in the clip area join the changed area; the
// drawing itself stays a function of its own (its loops keep their registers).
void Text(Engine& e, uint8_t* image, int16_t x0, int16_t y0, const uint8_t* s, uint8_t c8,
          uint8_t attribute) {
  const uint8_t* font = FontOf(e, image);
  if (!s || !font) return;
  const auto* fh = reinterpret_cast<const vdi::FontHeader*>(font);
  const Rect c = Clip(e);
  const int32_t x = e.vx1 + x0, y = e.vy1 + y0;
  Changed(e, {Max(x, c.x1), Max(y, c.y1), Min(x + s[0] * fh->width - 1, c.x2),
              Min(y + fh->height - 1, c.y2)});
  DrawText(e, image, x0, y0, s, c8, attribute);
}

// ---- images -----------------------------------------------------------------

#if defined(OMBRIX_FB_AVX2)
// Wide forms of the row loops, taken when the processor has AVX2: 64 pixels a step.

__attribute__((target("avx2"))) int32_t PackAvx2(const uint8_t* src, uint8_t* dst, int32_t n) {
  const __m256i weights = _mm256_set1_epi16(0x0110);  // left pixel x 16 + right pixel x 1
  int32_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 32));
    const __m256i p =
        _mm256_packus_epi16(_mm256_maddubs_epi16(a, weights), _mm256_maddubs_epi16(b, weights));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i / 2), _mm256_permute4x64_epi64(p, 0xD8));
  }
  return i;
}

__attribute__((target("avx2"))) int32_t UnpackAvx2(const uint8_t* src, uint8_t* dst, int32_t n) {
  const __m256i low = _mm256_set1_epi8(0x0F);
  int32_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i b = _mm256_permute4x64_epi64(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i / 2)), 0xD8);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(b, 4), low);
    const __m256i lo = _mm256_and_si256(b, low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_unpacklo_epi8(hi, lo));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 32), _mm256_unpackhi_epi8(hi, lo));
  }
  return i;
}
#endif

// Two pixels a byte, the left one in the high nibble; an odd last pixel
// leaves the low nibble 0.
void PackRow(const uint8_t* src, uint8_t* dst, int32_t n) {
  int32_t i = 0;
#if defined(OMBRIX_FB_AVX2)
  if (HasAvx2) {
    // Pairs one by one up to an aligned target: a store across two cache lines costs two.
    for (; i + 2 <= n && (reinterpret_cast<uintptr_t>(dst + i / 2) & 31) != 0; i += 2)
      dst[i / 2] = static_cast<uint8_t>(((src[i] & 15) << 4) | (src[i + 1] & 15));
    i += PackAvx2(src + i, dst + i / 2, n - i);
  }
#endif
#if defined(__SSE2__)
  const __m128i hiMask = _mm_set1_epi16(0x00F0);
  for (; i + 32 <= n; i += 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
    const __m128i wa =
        _mm_or_si128(_mm_and_si128(_mm_slli_epi16(a, 4), hiMask), _mm_srli_epi16(a, 8));
    const __m128i wb =
        _mm_or_si128(_mm_and_si128(_mm_slli_epi16(b, 4), hiMask), _mm_srli_epi16(b, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i / 2), _mm_packus_epi16(wa, wb));
  }
#endif
  for (; i + 2 <= n; i += 2)
    dst[i / 2] = static_cast<uint8_t>(((src[i] & 15) << 4) | (src[i + 1] & 15));
  if (i < n) dst[i / 2] = static_cast<uint8_t>((src[i] & 15) << 4);
}

// n pixels from a packed row whose first pixel is pixel k (k even or odd).
void UnpackRow(const uint8_t* src, int32_t k, uint8_t* dst, int32_t n, uint8_t mask) {
  int32_t i = 0;
  if (k & 1) {
    if (n > 0) dst[i++] = src[k >> 1] & 15 & mask;
    ++k;
  }
  src += k >> 1;  // now nibble-aligned: pixel i of dst is the high nibble of src[(i - i0) / 2]
  const int32_t i0 = i;
#if defined(OMBRIX_FB_AVX2)
  if (HasAvx2 && mask == 15) i += UnpackAvx2(src, dst + i, n - i);
#endif
#if defined(__SSE2__)
  if (mask == 15) {
    const __m128i low = _mm_set1_epi8(0x0F);
    for (; i + 32 <= n; i += 32) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + (i - i0) / 2));
      const __m128i hi = _mm_and_si128(_mm_srli_epi16(b, 4), low);
      const __m128i lo = _mm_and_si128(b, low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(hi, lo));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 16), _mm_unpackhi_epi8(hi, lo));
    }
  }
#endif
  for (; i < n; ++i) {
    const int32_t j = i - i0;
    const uint8_t b = src[j >> 1];
    dst[i] = static_cast<uint8_t>(((j & 1) ? b & 15 : b >> 4) & mask);
  }
}

int32_t ImageSize(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const int64_t w = int64_t{x2} - x1 + 1, h = int64_t{y2} - y1 + 1;
  // Far beyond any screen: the largest answer rather than an overflow.
  const int64_t data64 = (w > 0 && h > 0) ? h * ((w + 1) / 2) : 0;
  if (data64 > 0x7FF00000) return 0x7FFFFFFF;
  const int32_t data = static_cast<int32_t>(data64);
  // 4 bytes for each started 65536 bytes of the total, counted as the window
  // stack counts them back: size - ((size div 65536) + 1) * 4 == data.
  int32_t k = data / 65536 + 1;
  if ((data + 4 * k) / 65536 + 1 != k) ++k;
  return data + 4 * k;
}

// The whole rectangle is read, also where it leaves the viewport; what lies
// off the screen reads as colour 0.
void GetImage(Engine& e, uint8_t*, int16_t rx1, int16_t ry1, int16_t rx2, int16_t ry2,
              uint8_t* buf) {
  if (!buf) return;
  const int32_t x1 = e.vx1 + rx1, y1 = e.vy1 + ry1;
  const int32_t w = rx2 - rx1 + 1, h = ry2 - ry1 + 1;
  le::Put16(buf, static_cast<uint16_t>(w - 1));
  le::Put16(buf + 2, static_cast<uint16_t>(h - 1));
  if (w <= 0 || h <= 0) return;
  const int32_t bpr = (w + 1) / 2;
  uint8_t* out = buf + kImageHeader;
  // Whole rows of the screen lie back to back, as the image's rows do: one run.
  if (w == kPitch && x1 == 0 && w <= e.width && y1 >= 0 && y1 + h <= e.height) {
    PackRow(At(e, 0, y1), out, w * h);
    return;
  }
  for (int32_t r = 0; r < h; ++r, out += bpr) {
    const int32_t y = y1 + r;
    if (y >= 0 && y < e.height && x1 >= 0 && x1 + w <= e.width) {
      PackRow(At(e, x1, y), out, w);
      continue;
    }
    // Partly or wholly off the screen: what lies outside reads as colour 0.
    std::memset(out, 0, static_cast<size_t>(bpr));
    if (y < 0 || y >= e.height) continue;
    for (int32_t i = 0; i < w; ++i) {
      const int32_t x = x1 + i;
      if (x < 0 || x >= e.width) continue;
      const uint8_t v = *At(e, x, y) & 15;
      out[i >> 1] = static_cast<uint8_t>(out[i >> 1] | ((i & 1) ? v : v << 4));
    }
  }
}

// Cut by the screen alone, not by the viewport: an image goes back wherever
// GetImage read it, also a saved window that reached above the desktop.
void PutImage(Engine& e, uint8_t*, int16_t px, int16_t py, const uint8_t* buf, uint16_t mode) {
  if (!buf) return;
  const int32_t w = static_cast<int16_t>(le::Get16(buf)) + 1,
                h = static_cast<int16_t>(le::Get16(buf + 2)) + 1;
  if (w <= 0 || h <= 0) return;
  const int32_t x0 = e.vx1 + px, y0 = e.vy1 + py;
  const Rect c = {0, 0, e.width - 1, e.height - 1};
  const Rect r = {Max(x0, c.x1), Max(y0, c.y1), Min(x0 + w - 1, c.x2), Min(y0 + h - 1, c.y2)};
  if (r.Empty()) return;
  Changed(e, r);
  const int32_t bpr = (w + 1) / 2, n = r.x2 - r.x1 + 1;
  if (mode != 1 && n == kPitch && n == w && r.x1 == x0) {  // whole rows on both sides: one run
    UnpackRow(buf + kImageHeader + (r.y1 - y0) * bpr, 0, At(e, 0, r.y1), n * (r.y2 - r.y1 + 1),
              e.maxColor);
    return;
  }
  for (int32_t y = r.y1; y <= r.y2; ++y) {
    const uint8_t* row = buf + kImageHeader + (y - y0) * bpr;
    uint8_t* dst = At(e, r.x1, y);
    if (mode == 1) {
      uint8_t tmp[kMaxWidth];
      UnpackRow(row, r.x1 - x0, tmp, n, e.maxColor);
      for (int32_t i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>(dst[i] ^ tmp[i]);
    } else {
      UnpackRow(row, r.x1 - x0, dst, n, e.maxColor);
    }
  }
}

// A display without the copy (VdiCaps bit 0 clear) leaves the screen as it is.
void CopyRect(Engine& e, uint8_t*, int16_t rsx, int16_t rsy, int16_t rtx, int16_t rty, int16_t rw,
              int16_t rh) {
  if (!(e.caps & vdi::kCapsCopyRect)) return;
  int32_t sx = e.vx1 + rsx, sy = e.vy1 + rsy;
  int32_t tx = e.vx1 + rtx, ty = e.vy1 + rty;
  int32_t w = rw, h = rh;
  if (w <= 0 || h <= 0) return;
  // Cut the target to the clip area and the source to the screen, moving both together.
  const Rect c = Clip(e);
  const Rect s = {0, 0, e.width - 1, e.height - 1};
  int32_t d = Max(Max(c.x1 - tx, s.x1 - sx), 0);
  sx += d, tx += d, w -= d;
  d = Max(Max(c.y1 - ty, s.y1 - sy), 0);
  sy += d, ty += d, h -= d;
  w = Min(w, Min(c.x2 - tx + 1, s.x2 - sx + 1));
  h = Min(h, Min(c.y2 - ty + 1, s.y2 - sy + 1));
  if (w <= 0 || h <= 0) return;
  Changed(e, {tx, ty, tx + w - 1, ty + h - 1});
  // Rows in the order that never reads a row already overwritten.
  if (ty <= sy) {
    for (int32_t r = 0; r < h; ++r)
      std::memmove(At(e, tx, ty + r), At(e, sx, sy + r), static_cast<size_t>(w));
  } else {
    for (int32_t r = h - 1; r >= 0; --r)
      std::memmove(At(e, tx, ty + r), At(e, sx, sy + r), static_cast<size_t>(w));
  }
}

void Clear(Engine& e, uint8_t*, uint8_t colour) {
  ChangedAll(e);
  for (int32_t y = 0; y < e.height; ++y)
    std::memset(At(e, 0, y), colour & e.maxColor, static_cast<size_t>(e.width));
}

// ---- the other operations ------------------------------------------------------

void Init(Engine& e, uint8_t* image) {
  Configure(e, image);
  // The cell follows the loaded font when there is one.
  if (const uint8_t* f = FontOf(e, image)) {
    const auto* fh = reinterpret_cast<const vdi::FontHeader*>(f);
    e.charWidth = fh->width;
    e.charHeight = fh->height;
  }
  e.cursorShown = false;
  std::memset(e.pixels, 0, sizeof e.pixels);
  ChangedAll(e);
  ++e.changes;
}

void Done(Engine& e, uint8_t*) { e.cursorShown = false; }
int16_t MaxX(Engine& e, uint8_t*) { return static_cast<int16_t>(e.width - 1); }
int16_t MaxY(Engine& e, uint8_t*) { return static_cast<int16_t>(e.height - 1); }
int16_t MaxColor(Engine& e, uint8_t*) { return e.maxColor; }
int16_t CharWidth(Engine& e, uint8_t*) { return e.charWidth; }
int16_t CharHeight(Engine& e, uint8_t*) { return e.charHeight; }
int16_t ViewMaxX(Engine& e, uint8_t*) { return static_cast<int16_t>(e.vx2 - e.vx1); }
int16_t ViewMaxY(Engine& e, uint8_t*) { return static_cast<int16_t>(e.vy2 - e.vy1); }

int32_t ImageSizeOf(Engine&, uint8_t*, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  return ImageSize(x1, y1, x2, y2);
}

void SetViewport(Engine& e, uint8_t* image, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  e.vx1 = x1, e.vy1 = y1, e.vx2 = x2, e.vy2 = y2;
  auto* st = reinterpret_cast<vdi::DriverState*>(image + vdi::kDriverStateOffset);
  st->curX = st->curY = 0;
}

void GetViewport(Engine& e, uint8_t*, int16_t* p) {
  if (p) p[0] = e.vx1, p[1] = e.vy1, p[2] = e.vx2, p[3] = e.vy2;
}

void SetLinePattern(Engine& e, uint8_t*, uint16_t pattern) { e.linePattern = pattern; }
void SetMode(Engine& e, uint8_t*, uint8_t mode) { e.mode = mode; }
uint8_t GetMode(Engine& e, uint8_t*) { return e.mode; }
uint16_t Caps(Engine& e, uint8_t*) { return e.caps; }
void CursorShow(Engine& e, uint8_t*, int16_t x, int16_t y) { CursorDraw(e, x, y); }
void CursorHide(Engine& e, uint8_t*, int16_t, int16_t) { CursorRemove(e); }

void HostAttach(Engine& e, uint8_t* image, const vdi::HostServices* host) {
  e.host = host;
  Configure(e, image);
}

void Framebuffer(Engine& e, uint8_t*, uint8_t** pixels, int32_t* pitch) {
  if (pixels) *pixels = e.pixels;
  if (pitch) *pitch = kPitch;
}

// ---- dispatch through the operation table ------------------------------------------

// What an operation does with a pointer that is shown: drawing lifts it off
// the screen around the work (and counts as a change), reading an image
// lifts it without counting.
enum class PointerUse : uint8_t { kStays, kLiftToDraw, kLiftToRead };

using Thunk = int32_t (*)(Engine& e, uint8_t* image, const intptr_t* args);

template <typename Fn>
struct Signature;
template <typename R, typename... P>
struct Signature<R (*)(Engine&, uint8_t*, P...)> {
  template <uint16_t F, auto fn, PointerUse use>
  static int32_t Run(Engine& e, uint8_t* image, const intptr_t* a) {
    static_assert(vdi::Matches<R, P...>(vdi::kOp<F>), "handler differs from the operation table");
    if constexpr (use == PointerUse::kStays) {
      return Apply<fn>(e, image, a, std::index_sequence_for<P...>{});
    } else {
      Bracket b(e, image, use == PointerUse::kLiftToDraw);
      return Apply<fn>(e, image, a, std::index_sequence_for<P...>{});
    }
  }
  template <auto fn, std::size_t... I>
  static int32_t Apply(Engine& e, uint8_t* image, const intptr_t* a, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      fn(e, image, vdi::FromSlot<P>(a[I])...);
      return 0;
    } else {
      return static_cast<int32_t>(fn(e, image, vdi::FromSlot<P>(a[I])...));
    }
  }
};

struct Handler {
  uint16_t function;
  Thunk run;
};

template <uint16_t F, auto fn, PointerUse use = PointerUse::kStays>
constexpr Handler On() {
  return {F, &Signature<decltype(fn)>::template Run<F, fn, use>};
}

constexpr PointerUse kDraws = PointerUse::kLiftToDraw, kReads = PointerUse::kLiftToRead;

// kSnapshot is the driver module's own.
constexpr Handler kHandlers[] = {
    On<vdi::kInit, Init>(),
    On<vdi::kDone, Done>(),
    On<vdi::kMaxX, MaxX>(),
    On<vdi::kMaxY, MaxY>(),
    On<vdi::kMaxColor, MaxColor>(),
    On<vdi::kCharWidth, CharWidth>(),
    On<vdi::kCharHeight, CharHeight>(),
    On<vdi::kViewMaxX, ViewMaxX>(),
    On<vdi::kViewMaxY, ViewMaxY>(),
    On<vdi::kImageSize, ImageSizeOf>(),
    On<vdi::kSetViewport, SetViewport>(),
    On<vdi::kGetViewport, GetViewport>(),
    On<vdi::kSetLinePattern, SetLinePattern>(),
    On<vdi::kSetMode, SetMode>(),
    On<vdi::kGetMode, GetMode>(),
    On<vdi::kCaps, Caps>(),
    On<vdi::kCursorInit, CursorShow>(),
    On<vdi::kCursorDone, CursorHide>(),
    On<vdi::kCursorHide, CursorHide>(),
    On<vdi::kCursorShow, CursorShow>(),
    On<vdi::kText, Text, kDraws>(),
    On<vdi::kBar, Bar, kDraws>(),
    On<vdi::kGetImage, GetImage, kReads>(),
    On<vdi::kPutImage, PutImage, kDraws>(),
    On<vdi::kClear, Clear, kDraws>(),
    On<vdi::kLine, Line, kDraws>(),
    On<vdi::kInvertBar, InvertBar, kDraws>(),
    On<vdi::kBitmap, Bitmap, kDraws>(),
    On<vdi::kCopyRect, CopyRect, kDraws>(),
    On<vdi::kHostAttach, HostAttach>(),
    On<vdi::kFramebuffer, Framebuffer>(),
};

// Function numbers are even and below 0x100: one slot each, found in one step.
constexpr int kSlots = 0x80;
struct ByNumber {
  Thunk slot[kSlots] = {};
  constexpr ByNumber() {
    for (const Handler& h : kHandlers) slot[h.function >> 1] = h.run;
  }
};
constexpr ByNumber kByNumber;

constexpr bool EveryToolkitOperationHandled() {
  for (const vdi::Operation& op : vdi::kOperations) {
    if (op.function % 2 != 0 || op.function >= 2 * kSlots) return false;
    if (op.toolkit && !kByNumber.slot[op.function >> 1]) return false;
  }
  return true;
}
static_assert(EveryToolkitOperationHandled(), "an operation of the table has no handler");

}  // namespace

int TakeChanges(Engine& e, Box* out) {
  const int n = e.changedCount;
  for (int i = 0; i < n; ++i) out[i] = e.changed[i];
  e.changedCount = 0;
  return n;
}

int32_t Call(Engine& e, uint8_t* image, uint16_t function, const intptr_t* a) {
  if (!e.configured) Configure(e, image);
  const Thunk run =
      function % 2 == 0 && function < 2 * kSlots ? kByNumber.slot[function >> 1] : nullptr;
  return run ? run(e, image, a) : -1;
}

}  // namespace fb
