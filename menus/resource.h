// The menu resource file: its name, its layout and the loader that turns it
// into the title and entry lists the menu bar runs from.
//
// A file is a 32-byte header (bytes 28 to 31 the magic 0x65 0x19 0x05 0x15)
// followed by 32-byte records, each one title or one entry. Every record is
// kept in a 32-byte block of the heap arena of its own, byte for byte as read,
// so the heap counts the menu as the system counts it. The two link fields
// at offsets 24 and 28 are four bytes wide and cannot hold a host pointer;
// they hold 32-bit references into the arena instead: the signed distance in
// bytes from the record to the record it links to, 0 for nil (a record never
// links to itself). The arena is far smaller than 2 GB, so every distance fits.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/errors.h"

namespace ombrix {

inline constexpr int kMenuRecordSize = 32;
inline constexpr int kMenuLabelMax = 19;  // characters of a label after its length byte
inline constexpr int kMenuNameMax = 31;   // characters of the application name in the file name
inline constexpr uint8_t kMenuMagic[4] = {0x65, 0x19, 0x05, 0x15};  // header bytes 28 to 31
inline constexpr int kMenuMagicOffset = 28;

// Flags of a record: exactly 1 is a title; any other value is an entry whose
// bits mean the following (the others, bit 0 included, are not interpreted).
inline constexpr uint8_t kMenuTitleFlags = 0x01;
inline constexpr uint8_t kMenuSeparator = 0x02;
inline constexpr uint8_t kMenuDisabled = 0x40;
inline constexpr uint8_t kMenuChecked = 0x80;

static_assert(std::endian::native == std::endian::little,
              "records are kept byte for byte as read; Command is little-endian in the file");

// One title or entry, exactly as it lies in the file (32 bytes), with the
// links filled in by the loader. Read the links only through the accessors.
struct MenuRecord {
  uint8_t Flags;
  uint8_t HotKey;    // title: A-Z for Alt+letter; entry: as NationalUpCase makes it; 0 none
  uint16_t Command;  // entries: the command code sent when chosen
  uint8_t Text[1 + kMenuLabelMax];  // length byte, then the characters (code page 437)
  int32_t NextTitle;                // titles: link to the next title (entries: file bytes)
  int32_t EntryLink;                // title: its first entry; entry: the next entry

  bool IsTitle() const { return Flags == kMenuTitleFlags; }
  bool IsSeparator() const { return !IsTitle() && (Flags & kMenuSeparator) != 0; }
  bool IsDisabled() const { return !IsTitle() && (Flags & kMenuDisabled) != 0; }
  bool IsChecked() const { return !IsTitle() && (Flags & kMenuChecked) != 0; }
  // The label with its ampersands; a length byte above 19 counts as 19, so the
  // label never reaches into the link fields.
  std::string_view Label() const;

  MenuRecord* NextTitleRecord() const { return Follow(NextTitle); }  // titles only
  MenuRecord* NextEntry() const { return Follow(EntryLink); }        // entries only
  MenuRecord* FirstEntry() const { return Follow(EntryLink); }       // titles only
  void SetNextTitle(const MenuRecord* r) { NextTitle = LinkTo(r); }
  void SetEntryLink(const MenuRecord* r) { EntryLink = LinkTo(r); }

 private:
  MenuRecord* Follow(int32_t link) const;
  int32_t LinkTo(const MenuRecord* r) const;
};
static_assert(sizeof(MenuRecord) == kMenuRecordSize, "a record is one 32-byte block");
static_assert(offsetof(MenuRecord, Text) == 4 && offsetof(MenuRecord, NextTitle) == 24 &&
                  offsetof(MenuRecord, EntryLink) == 28,
              "the file's field offsets");

// The menu file of an application: ProgramDir + name (cut to 31) + ".rsc".
// This is the whole name given to OpenMainApplication, not the 12-character AppName.
std::string MenuResourceFileName(std::string_view name);

// Why no menu was loaded, as the start-up reports it.
inline constexpr ErrorCode kErrMenuMissing = 20;     // no file of that name
inline constexpr ErrorCode kErrMenuInvalid = 21;     // a file, but no menu file
inline constexpr ErrorCode kErrMenuUnreadable = 22;  // there, but it cannot be opened or read

// Loads the menu file of the application called name and returns the first
// title (MenuRoot), or nullptr with why set: kErrMenuMissing when the file is
// missing; kErrMenuInvalid when it is shorter than its header, has a wrong
// magic, holds no title or ends in a fragment shorter than 32 bytes;
// kErrMenuUnreadable when it cannot be opened (no permission, a FIFO, a
// device, a folder) or a read fails. why is 0 with a menu. Entries before the
// first title are dropped (their blocks stay taken). No heap for a record is
// run-time error 203. The file is closed on every path. The records are never
// freed; those read from a file found invalid half-way stay taken too.
MenuRecord* LoadMenuResource(std::string_view name, ErrorCode& why);
MenuRecord* LoadMenuResource(std::string_view name);  // the same, the reason dropped

}  // namespace ombrix
