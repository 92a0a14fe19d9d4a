// The web driver module: the framebuffer engine shown on the page's canvas.
// The program runs in a worker; drawing goes to the engine's pixels, and at
// interrupt points (the platform's poll hook) the driver takes the input the
// page posted and, when the pixels changed and the page has taken the last
// frame, writes them as RGBA into the shared frame. The page draws a frame at
// its next display refresh, so frames follow the display's pace.
#include <emscripten/threading.h>

#include <climits>
#include <cstdlib>

#include "abi/vdi_abi.h"
#include "drivers/web/web_driver.h"

namespace webvdi {

Driver* g = nullptr;

namespace {

void Present() {
  const fb::Engine& e = g->engine;
  uint32_t* dst = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(g->shared->frame));
  for (int y = 0; y < e.height; ++y) {
    const uint8_t* src = fb::Pixels(e) + y * fb::kPitch;
    for (int x = 0; x < e.width; ++x) *dst++ = g->lut[src[x] & 15];
  }
  Store(g->shared->frameSeq, Load(g->shared->frameSeq) + 1);
  emscripten_futex_wake(&g->shared->frameSeq, INT_MAX);
}

// Writes a frame when the pixels changed and the page is done with the last one.
bool PresentIfDue() {
  Shared& s = *g->shared;
  if (g->engine.changes == g->presentedChanges && !g->dirty) return false;
  if (Load(s.takenSeq) != Load(s.frameSeq)) return false;
  g->presentedChanges = g->engine.changes;
  g->dirty = false;
  Present();
  return true;
}

bool FramePending() {
  return g->engine.changes != g->presentedChanges || g->dirty ||
         Load(g->shared->takenSeq) != Load(g->shared->frameSeq);
}

// How long the program has been idle with nothing new: quiet polls count one,
// an idle wait (the keyboard was found empty twice) much more. Any input or
// change starts it again. The page's tests read it to know a reaction is done.
void Settle(bool news, uint32_t waitMs) {
  Shared& s = *g->shared;
  if (news || FramePending()) {
    Store(s.settled, 0);
    return;
  }
  const int32_t add = waitMs > 0 ? kSettledIdleWait : 1;
  const int32_t v = Load(s.settled);
  Store(s.settled, v > kSettledCap - add ? kSettledCap : v + add);
}

// The platform's interrupt point: take the page's input, present, and when
// the program is idle (waitMs > 0) sleep until input arrives, the page takes
// a frame, or waitMs ends.
void PollHook(void*, uint32_t waitMs) {
  Shared& s = *g->shared;
  const uint32_t before = g->engine.changes;
  bool news = TakeEvents();
  if (g->host->version >= 2 && g->host->textEntryTaps)
    Store(s.editTaps, static_cast<int32_t>(g->host->textEntryTaps()));
  // An idle program (in its idle wait, or as many quiet polls as one counts)
  // has read its keys: it takes a buffer-full of a paste.
  if ((waitMs > 0 || Load(s.settled) >= kSettledIdleWait) && FeedPaste()) news = true;
  PresentIfDue();
  const double deadline = emscripten_get_now() + waitMs;
  while (waitMs > 0 && !news) {
    const int32_t seen = Load(s.wake);
    if (Load(s.head) != Load(s.tail)) {
      news = TakeEvents();
      continue;
    }
    const double now = emscripten_get_now();
    if (now >= deadline) break;
    emscripten_futex_wait(&s.wake, static_cast<uint32_t>(seen), deadline - now);
    news = TakeEvents();
    PresentIfDue();
  }
  Settle(news || g->engine.changes != before, waitMs);
}

// The shared block, made once and kept by the program: the page keeps the
// one it found, also when the screen is closed and opened again (by this
// module or by another instance of it).
Shared* Block() {
  if (Shared* kept = ombrix_web_shared()) return kept;
  const fb::Engine& e = g->engine;
  Shared* s = static_cast<Shared*>(std::calloc(1, sizeof(Shared)));
  void* frame = std::calloc(static_cast<size_t>(fb::kMaxWidth) * fb::kMaxHeight, 4);
  if (!s || !frame) {
    std::free(s);
    std::free(frame);
    return nullptr;
  }
  s->width = e.width;
  s->height = e.height;
  s->frame = static_cast<int32_t>(reinterpret_cast<uintptr_t>(frame));
  Store(s->magic, kMagic);
  ombrix_web_attach(s);
  return s;
}

// The toolkit's copy for the page, which puts it onto the browser's clipboard
// (the page's frame wait is woken for it).
void CopyText(const char* utf8) {
  Shared& s = *g->shared;
  int n = 0;
  while (utf8[n] && n < kClipMax) ++n;
  while (n > 0 && (utf8[n] & 0xC0) == 0x80) --n;  // whole characters only
  for (int i = 0; i < n; ++i) s.clip[i] = utf8[i];
  Store(s.clipLen, n);
  Store(s.clipSeq, Load(s.clipSeq) + 1);
  emscripten_futex_wake(&s.frameSeq, INT_MAX);
}

bool Open() {
  const fb::Engine& e = g->engine;
  Shared* s = Block();
  if (!s) return false;
  int count = 0;
  const fb::Rgb* pal = fb::Palette(e, &count);
  for (int i = 0; i < 16; ++i) {
    const fb::Rgb& c = pal[i % count];
    g->lut[i] = 0xFF000000u | uint32_t{c.b} << 16 | uint32_t{c.g} << 8 | c.r;  // RGBA in memory
  }
  g->shared = s;
  g->dirty = true;
  g->buttons = 0;
  Store(s->tail, Load(s->head));  // what the page posted while the screen was closed is dropped
  g->pasteHead = g->pasteTail = 0;
  if (g->host->setPollHook) g->host->setPollHook(PollHook, nullptr);
  if (g->host->version >= 2 && g->host->setClipboardWriter) g->host->setClipboardWriter(CopyText);
  return true;
}

void Close() {
  if (!g->shared) return;
  if (g->host->setPollHook) g->host->setPollHook(nullptr, nullptr);
  if (g->host->version >= 2 && g->host->setClipboardWriter) g->host->setClipboardWriter(nullptr);
  g->shared = nullptr;  // the page keeps showing the last frame
}

}  // namespace
}  // namespace webvdi

using webvdi::g;

extern "C" __attribute__((visibility("default"))) int32_t ombrix_vdi_entry(uint8_t* image,
                                                                           uint16_t function,
                                                                           const intptr_t* args) {
  if (!g) {
    g = static_cast<webvdi::Driver*>(std::calloc(1, sizeof(webvdi::Driver)));
    if (!g) return -1;
  }
  switch (function) {
    case vdi::kHostAttach:
      g->host = reinterpret_cast<const vdi::HostServices*>(args[0]);
      break;
    case vdi::kInit: {
      if (!g->host) return -1;
      const int32_t r = fb::Call(g->engine, image, function, args);
      if (!webvdi::Open() && g->host->postUserBreak) g->host->postUserBreak();
      return r;
    }
    case vdi::kDone:
      webvdi::Close();
      break;
    case vdi::kCursorInit:
      // The toolkit's pointer starts here; the page's pointer moves it on from this point.
      g->ptrX = static_cast<int16_t>(args[0]);
      g->ptrY = static_cast<int16_t>(args[1]);
      break;
    case vdi::kSnapshot:
      return -1;  // no PNG writer in the page: the page reads its canvas instead
    default:
      break;
  }
  return fb::Call(g->engine, image, function, args);
}
