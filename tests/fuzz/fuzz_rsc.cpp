// Fuzz target: LoadMenuResource with the input as the menu file, whatever
// its length: a menu, or none with its reason. Every run starts on a fresh
// heap, as the records are never freed.
#include <cstdlib>
#include <cstring>

#include "fuzz_common.h"
#include "menus/menubar.h"
#include "menus/resource.h"
#include "platform/runtime/heap.h"

using namespace ombrix;

namespace {

constexpr uint32_t kHeap = 70000;  // room for the 2047 records of a 64 KB file

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::MakeDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 65536) return 0;
  fuzz::Write("FUZZ.rsc", data, size);
  plat::HeapInit(kHeap);
  const uint32_t freeBefore = plat::HeapMemAvail();
  ErrorCode why = 0;
  const MenuRecord* root = LoadMenuResource("FUZZ", why);
  // A file is there: no menu is an invalid one (no read fails here).
  if ((root == nullptr) != (why == kErrMenuInvalid) || (root != nullptr && why != 0)) std::abort();
  const bool whole = size >= kMenuRecordSize;
  const uint32_t records = whole ? static_cast<uint32_t>(size / kMenuRecordSize - 1) : 0;
  const bool magic = whole && std::memcmp(data + kMenuMagicOffset, kMenuMagic, 4) == 0;
  // One block a whole record when the magic holds, none otherwise.
  if (freeBefore - plat::HeapMemAvail() != (magic ? records : 0) * kMenuRecordSize) std::abort();
  uint32_t seen = 0;
  for (const MenuRecord* t = root; t; t = t->NextTitleRecord()) {
    if (!t->IsTitle() || t->Label().size() > kMenuLabelMax) std::abort();
    for (const MenuRecord* e = t->FirstEntry(); e; e = e->NextEntry()) {
      if (e->IsTitle() || e->Label().size() > kMenuLabelMax) std::abort();
      if (++seen > records) std::abort();
    }
    if (++seen > records) std::abort();
  }
  Event alt{};
  alt.Class = AltKey;
  alt.Code = size > 40 ? data[40] : 'A';
  MenuKeyTitle(const_cast<MenuRecord*>(root), alt);
  MenuEntryText(const_cast<MenuRecord*>(root),
                size > 35 ? static_cast<uint16_t>(data[34] | data[35] << 8) : 0);
  return 0;
}
