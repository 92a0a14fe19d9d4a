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

// One 32-byte record: 0, kErrMenuInvalid for a short read at the end of the
// file, kErrMenuUnreadable for a failed read.
ErrorCode ReadRecord(plat::File& f, void* block) {
  uint16_t records = 0;
  uint32_t bytes = 0;
  if (plat::RecordRead(f, block, 1, records, bytes) != plat::kDosOk) return kErrMenuUnreadable;
  return records == 1 ? 0 : kErrMenuInvalid;
}

ErrorCode OpenFailure(plat::DosError e) {
  return e == plat::kDosFileNotFound || e == plat::kDosPathNotFound ? kErrMenuMissing
                                                                    : kErrMenuUnreadable;
}

// Reads the records after the header into the lists; 0 or why it stopped.
ErrorCode ReadRecords(plat::File& f, MenuRecord*& first) {
  MenuRecord* title = nullptr;      // current title
  MenuRecord* lastEntry = nullptr;  // last entry of the current title
  uint32_t length = 0, pos = 0;
  if (plat::FileLength(f, length) != plat::kDosOk) return kErrMenuUnreadable;
  // Byte positions, not record counts: a trailing fragment is seen and its short read fails.
  // The position is asked once and then counted on: each record read moves it by one record.
  if (plat::FilePos(f, pos) != plat::kDosOk) return kErrMenuUnreadable;
  for (;; pos += kMenuRecordSize) {
    if (pos >= length) return 0;
    void* block = plat::HeapTryReserve(kMenuRecordSize);
    if (block == nullptr) {
      plat::FileClose(f);
      plat::RunError(plat::kRunErrHeapOverflow);
    }
    if (const ErrorCode e = ReadRecord(f, block); e != 0) {
      plat::HeapRelease(block);  // what the fragment or failed read was to fill
      return e;
    }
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
}

}  // namespace

MenuRecord* LoadMenuResource(std::string_view name, ErrorCode& why) {
  plat::File f;
  if (const plat::DosError e =
          plat::FileOpen(MenuResourceFileName(name), plat::OpenMode::Read, f, kMenuRecordSize);
      e != plat::kDosOk) {
    why = OpenFailure(e);
    return nullptr;
  }
  uint8_t header[kMenuRecordSize];
  MenuRecord* first = nullptr;
  why = ReadRecord(f, header);
  if (why == 0 && std::memcmp(header + kMenuMagicOffset, kMenuMagic, sizeof kMenuMagic) != 0)
    why = kErrMenuInvalid;
  if (why == 0) why = ReadRecords(f, first);
  if (why == 0 && first == nullptr) why = kErrMenuInvalid;
  plat::FileClose(f);
  return why == 0 ? first : nullptr;
}

MenuRecord* LoadMenuResource(std::string_view name) {
  ErrorCode why = 0;
  return LoadMenuResource(name, why);
}

}  // namespace ombrix
