// The menu resource loader: header check, then one heap block per record,
// linked into the title list and each title's entry list as the file orders them.
#include "menus/resource.h"

#include <cstring>

#include "config/ini.h"
#include "platform/dos/files.h"
#include "platform/runtime/exitchain.h"
#include "platform/runtime/heap.h"

namespace ombrix {

std::string_view MenuRecord::Label() const {
  const uint8_t len = Text[0] > kMenuLabelMax ? kMenuLabelMax : Text[0];
  return {reinterpret_cast<const char*>(Text + 1), len};
}

// Links are byte distances between two blocks of the arena, so both ends
// must be arena blocks; the loader makes only those.
MenuRecord* MenuRecord::Follow(int32_t link) const {
  if (link == 0) return nullptr;
  return reinterpret_cast<MenuRecord*>(
      const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(this)) + link);
}

int32_t MenuRecord::LinkTo(const MenuRecord* r) const {
  if (r == nullptr) return 0;
  return static_cast<int32_t>(reinterpret_cast<const uint8_t*>(r) -
                              reinterpret_cast<const uint8_t*>(this));
}

std::string MenuResourceFileName(std::string_view name) {
  return ProgramDir + std::string(name.substr(0, kMenuNameMax)) + ".rsc";
}

namespace {

// One 32-byte record; a short read is a read error, as a typed record read is.
[[gnu::noinline]] void ReadRecord(plat::File& f, void* block) {
  uint16_t records = 0;
  uint32_t bytes = 0;
  if (plat::RecordRead(f, block, 1, records, bytes) != plat::kDosOk || records != 1) {
    plat::FileClose(f);
    plat::RunErrorAt(plat::kRunErrDiskRead, __builtin_return_address(0));
  }
}

}  // namespace

MenuRecord* LoadMenuResource(std::string_view name) {
  plat::File f;
  if (plat::FileOpen(MenuResourceFileName(name), plat::OpenMode::Read, f, kMenuRecordSize) !=
      plat::kDosOk)
    return nullptr;
  uint8_t header[kMenuRecordSize];
  ReadRecord(f, header);
  if (std::memcmp(header + kMenuMagicOffset, kMenuMagic, sizeof kMenuMagic) != 0) {
    plat::FileClose(f);
    return nullptr;
  }
  MenuRecord* first = nullptr;
  MenuRecord* title = nullptr;      // current title
  MenuRecord* lastEntry = nullptr;  // last entry of the current title
  uint32_t length = 0, pos = 0;
  if (plat::FileLength(f, length) != plat::kDosOk) {
    plat::FileClose(f);
    plat::RunError(plat::kRunErrDiskRead);
  }
  // Byte positions, not record counts: a trailing fragment is seen and its short read fails.
  for (;;) {
    if (plat::FilePos(f, pos) != plat::kDosOk) {
      plat::FileClose(f);
      plat::RunError(plat::kRunErrDiskRead);
    }
    if (pos >= length) break;
    void* block = plat::HeapTryReserve(kMenuRecordSize);
    if (block == nullptr) {
      plat::FileClose(f);
      plat::RunError(plat::kRunErrHeapOverflow);
    }
    ReadRecord(f, block);
    auto* r = static_cast<MenuRecord*>(block);
    if (r->IsTitle()) {
      r->SetNextTitle(nullptr);
      r->SetEntryLink(nullptr);
      if (title == nullptr)
        first = r;
      else
        title->SetNextTitle(r);
      title = r;
      lastEntry = nullptr;
    } else {
      r->SetEntryLink(nullptr);
      if (title == nullptr) continue;  // before the first title: dropped, the block stays taken
      if (lastEntry == nullptr)
        title->SetEntryLink(r);
      else
        lastEntry->SetEntryLink(r);
      lastEntry = r;
    }
  }
  plat::FileClose(f);
  return first;
}

}  // namespace ombrix
