// Fuzz target: LoadMenuResource with the input as the menu file. A file
// shorter than its header or with a trailing fragment is a deliberate
// run-time error (disk read), so the input is cut to whole records; the
// error path itself is covered by the menu tests. Every run starts on a fresh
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
  if (size < kMenuRecordSize || size >= 65536) return 0;
  size -= size % kMenuRecordSize;
  fuzz::Write("FUZZ.rsc", data, size);
  plat::HeapInit(kHeap);
  const uint32_t freeBefore = plat::HeapMemAvail();
  const MenuRecord* root = LoadMenuResource("FUZZ");
  const uint32_t records = static_cast<uint32_t>(size / kMenuRecordSize - 1);
  const bool magic = std::memcmp(data + kMenuMagicOffset, kMenuMagic, 4) == 0;
  // One block a record when the magic holds, none otherwise.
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
