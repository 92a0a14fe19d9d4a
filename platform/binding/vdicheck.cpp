// Checks of a driver image before it is bound (see vdicheck.h). The order:
// the descriptor, the file's checksum, then the module's ELF structure:
// header and program headers, the segments' places in the file and in
// memory, notes, the dynamic section, and the tables it names (strings, hash
// tables, symbols, relocations, version records). Every address the loader
// will follow must lie in the module: in a loaded segment's file bytes for
// what it reads, in a writable segment for what it writes, in an executable
// one for what it calls. A limit on counts and chain lengths keeps every walk
// short, also over bytes made to loop.
#include "platform/binding/vdicheck.h"

#include <elf.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "abi/vdi_abi.h"

namespace plat {

namespace {

// Module keeps its segments in a fixed array of this length, so a ninth loadable segment makes
// AddLoad fail and the image is refused.
constexpr int kMaxLoads = 8;
constexpr uint16_t kMaxProgramHeaders = 32;
constexpr uint64_t kPage = 4096;
// 64 MB. CollectLoads holds the address, the size and the end of each segment to it, which also
// keeps later address sums far from wrapping.
constexpr uint64_t kMaxSpan = 64u << 20;  // memory a module may ask for
constexpr uint32_t kMaxWalk = 4096;       // entries of a version chain, symbols of a hash chain

// Copies the value out instead of casting the pointer, because offsets taken from the file need
// not be aligned for T. It checks no bounds: the caller must have shown that sizeof(T) bytes lie
// at p.
template <typename T>
T Read(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// [at, at + len) inside [0, size), without overflow.
bool Within(uint64_t at, uint64_t len, uint64_t size) { return at <= size && len <= size - at; }

// ---- the descriptor ---------------------------------------------------------------

bool Inside(uint32_t offset, uint32_t length, uint32_t size) {
  // An offset below the image header is refused, so neither font nor module can overlay the
  // descriptor. A length of 0 passes here, which is why the callers test for empty parts
  // themselves.
  return offset >= vdi::kImageHeaderSize && Within(offset, length, size);
}

bool CheckFont(const uint8_t* image, const vdi::Descriptor& d, uint32_t size, DriverCheck& out) {
  // The size is compared with FontHeader first, so the header read further down is covered by the
  // range that Inside accepts.
  if (d.fontSize < sizeof(vdi::FontHeader) || !Inside(d.fontOffset, d.fontSize, size))
    return RefuseDriver(out, "built-in font lies outside the image");
  // Two ranges overlap when each starts before the other ends. The sums are widened to 64 bits so
  // they cannot wrap. Touching is allowed: a font at 1000 of 500 bytes and a module at 1500 pass,
  // since 1500 < 1500 is false.
  if (uint64_t{d.fontOffset} < uint64_t{d.moduleOffset} + d.moduleSize &&
      uint64_t{d.moduleOffset} < uint64_t{d.fontOffset} + d.fontSize)
    return RefuseDriver(out, "built-in font overlaps the driver module");
  // The glyph data is counted as one byte for each row of each character, whatever the width. A
  // font of 256 characters, 16 rows high, therefore needs 4096 bytes after its header. Bytes left
  // over behind the glyphs are accepted.
  const auto f = Read<vdi::FontHeader>(image + d.fontOffset);
  if (f.width < 1 || f.width > vdi::kFontMaxWidth || f.height < 1 ||
      f.height > vdi::kFontMaxHeight || f.count < 1 || f.count > vdi::kFontMaxCount ||
      sizeof f + uint32_t{f.count} * f.height > d.fontSize)
    return RefuseDriver(out, "built-in font is damaged");
  // The descriptor repeats the cell size of the font, and the two must agree.
  if (d.charWidth != f.width || d.charHeight != f.height)
    return RefuseDriver(out, "character cell %ux%u differs from the built-in font's %ux%u",
                        d.charWidth, d.charHeight, f.width, f.height);
  return true;
}

bool CheckDisplay(const vdi::Descriptor& d, DriverCheck& out) {
  if (d.maxX < vdi::kScreenMinMax || d.maxX > vdi::kScreenMaxX)
    return RefuseDriver(out, "largest x %u outside %u..%u", d.maxX, vdi::kScreenMinMax,
                        vdi::kScreenMaxX);
  if (d.maxY < vdi::kScreenMinMax || d.maxY > vdi::kScreenMaxY)
    return RefuseDriver(out, "largest y %u outside %u..%u", d.maxY, vdi::kScreenMinMax,
                        vdi::kScreenMaxY);
  if (d.maxColor != vdi::kMaxColor16 && d.maxColor != vdi::kMaxColor4)
    return RefuseDriver(out, "largest colour %u is neither %u nor %u", d.maxColor, vdi::kMaxColor16,
                        vdi::kMaxColor4);
  // One unknown bit is enough to refuse the image, and the message shows just the unknown bits. A
  // new capability has to be added to kCapsKnown before a driver may set it.
  if (d.caps & ~vdi::kCapsKnown)
    return RefuseDriver(out, "capability bits 0x%04X unknown", d.caps & ~vdi::kCapsKnown);
  return true;
}

// The size is tested before the descriptor is copied out, and signature and version before any
// other field is interpreted. The module's range is settled before CheckFont, which compares the
// font against it. The first failing test supplies the reason.
bool CheckDescriptor(const uint8_t* image, uint32_t size, DriverCheck& out) {
  if (!image || size < vdi::kImageHeaderSize) return RefuseDriver(out, "driver image too short");
  const auto d = Read<vdi::Descriptor>(image);
  if (std::memcmp(d.signature, vdi::kSignature, sizeof d.signature) != 0)
    return RefuseDriver(out, "driver image has no descriptor");
  if (d.bindVersion != vdi::kBindVersion)
    return RefuseDriver(out, "driver image of binding version %u; this binding reads %u",
                        d.bindVersion, vdi::kBindVersion);
  bool reservedZero = d.reserved0 == 0;
  for (uint8_t b : d.reserved1) reservedZero = reservedZero && b == 0;
  if (!reservedZero) return RefuseDriver(out, "reserved bytes of the descriptor are not zero");
  if (d.moduleSize == 0) return RefuseDriver(out, "driver module missing");
  if (!Inside(d.moduleOffset, d.moduleSize, size))
    return RefuseDriver(out, "driver module lies outside the image");
  return CheckFont(image, d, size, out) && CheckDisplay(d, out);
}

// ---- the module: segments --------------------------------------------------------

struct Load {
  // The first pair places the segment in memory, relative to where the module gets loaded; the
  // second places its bytes in the file. filesz is at most memsz, and memory beyond filesz is zero
  // fill.
  uint64_t vaddr, memsz, offset, filesz;
  uint32_t flags;
};

// Translates the module's memory addresses into its file bytes, so the checks can follow the
// addresses the loader would follow without loading anything. It borrows the bytes and does not
// own them. The address queries find nothing until CollectLoads has added the segments.
class Module {
 public:
  Module(const uint8_t* bytes, uint32_t size) : m_(bytes), size_(size) {}
  const uint8_t* bytes() const { return m_; }
  uint32_t size() const { return size_; }

  bool AddLoad(const Load& l) {
    if (loads_ == kMaxLoads) return false;
    load_[loads_++] = l;
    return true;
  }
  int loads() const { return loads_; }
  const Load& load(int i) const { return load_[i]; }

  // The file bytes behind [vaddr, vaddr + len) of memory when they all lie in
  // the file part of one segment with the flags; nullptr otherwise.
  const uint8_t* Bytes(uint64_t vaddr, uint64_t len, uint32_t flags = PF_R) const {
    // For a segment at address 0x2000 with file offset 0x1000 and filesz 0x300, Bytes(0x2100,
    // 0x200) gives m_ + 0x1100, while a length of 0x201 gives nullptr. The test vaddr >= l.vaddr
    // has to precede the subtraction, which would wrap otherwise. A range spread over two segments
    // is not found.
    for (int i = 0; i < loads_; ++i) {
      const Load& l = load_[i];
      if ((l.flags & flags) == flags && vaddr >= l.vaddr && Within(vaddr - l.vaddr, len, l.filesz))
        return m_ + l.offset + (vaddr - l.vaddr);
    }
    return nullptr;
  }
  // Whether [vaddr, vaddr + len) lies in one segment's memory (file part or
  // zero fill) with the flags.
  bool Mapped(uint64_t vaddr, uint64_t len, uint32_t flags) const {
    // Flags of 0 accept a segment of any permission. A length of 0 is accepted even at the address
    // just past a segment, which CheckSymbols relies on for end markers.
    for (int i = 0; i < loads_; ++i) {
      const Load& l = load_[i];
      if ((l.flags & flags) == flags && vaddr >= l.vaddr && Within(vaddr - l.vaddr, len, l.memsz))
        return true;
    }
    return false;
  }
  // Code the loader may call: executable, and not the ELF and program headers.
  bool Code(uint64_t vaddr) const { return vaddr >= headersEnd_ && Mapped(vaddr, 1, PF_X); }
  // Must be set before Code is asked: with the initial 0, Code would accept addresses inside the
  // headers when their segment is executable.
  void SetHeadersEnd(uint64_t end) { headersEnd_ = end; }

 private:
  const uint8_t* m_;
  uint32_t size_;
  Load load_[kMaxLoads] = {};
  int loads_ = 0;
  uint64_t headersEnd_ = 0;
};

bool CheckHeader(const Module& m, Elf64_Ehdr& h, DriverCheck& out) {
  // The length is tested before the header is copied into h, which the later steps use for the
  // place and number of the program headers.
  if (m.size() < sizeof(Elf64_Ehdr)) return RefuseDriver(out, "driver module too short");
  h = Read<Elf64_Ehdr>(m.bytes());
  if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0)
    return RefuseDriver(out, "driver module is no shared object");
  // Read does not swap bytes, so a module of the other byte order could not be interpreted by any
  // later check.
  if (h.e_ident[EI_CLASS] != ELFCLASS64 || h.e_ident[EI_DATA] != ELFDATA2LSB || h.e_type != ET_DYN)
    return RefuseDriver(out, "driver module is no 64-bit shared object");
#if defined(__x86_64__)
  if (h.e_machine != EM_X86_64) return RefuseDriver(out, "driver module is for another processor");
#endif
  // The entry size must be exact because the program headers are indexed in steps of
  // sizeof(Elf64_Phdr). With place and count settled here, the loops over e_phnum read them
  // without a further bounds test.
  if (h.e_phentsize != sizeof(Elf64_Phdr) || h.e_phnum == 0 || h.e_phnum > kMaxProgramHeaders ||
      !Within(h.e_phoff, uint64_t{h.e_phnum} * sizeof(Elf64_Phdr), m.size()))
    return RefuseDriver(out, "program headers of the driver module lie outside it");
  return true;
}

// The loadable segments, in the module's bytes and in ascending, separate pages.
bool CollectLoads(Module& m, const Elf64_Ehdr& h, DriverCheck& out) {
  // End of the previous segment, rounded up to a page. Requiring each start to reach it enforces
  // both the ascending order and the separate pages.
  uint64_t end = 0;
  for (uint16_t i = 0; i < h.e_phnum; ++i) {
    const auto ph = Read<Elf64_Phdr>(m.bytes() + h.e_phoff + i * sizeof(Elf64_Phdr));
    if (ph.p_type != PT_LOAD) continue;
    // Within keeps the file part inside the module, and filesz may not exceed memsz because the
    // file part is mapped into the segment's memory.
    if (!Within(ph.p_offset, ph.p_filesz, m.size()) || ph.p_filesz > ph.p_memsz)
      return RefuseDriver(out, "segment %u lies beyond the end of the driver module", i);
    // A file can be mapped only where address and file offset agree modulo the page size. Address
    // 0x3DE8 with offset 0x2DE8 and alignment 0x1000 passes, the difference being 0x1000. An
    // offset above the address wraps the subtraction, but the remainder stays right because the
    // alignment is a power of two. The minimum of one page also rules out a division by 0.
    if (ph.p_align < kPage || (ph.p_align & (ph.p_align - 1)) != 0 ||
        (ph.p_vaddr - ph.p_offset) % ph.p_align != 0)
      return RefuseDriver(out, "segment %u is not aligned", i);
    const uint64_t start = ph.p_vaddr & ~(kPage - 1);
    // Size and address are each held to kMaxSpan before they are added, so the sum cannot wrap.
    if (start < end || ph.p_memsz > kMaxSpan || ph.p_vaddr > kMaxSpan ||
        ph.p_vaddr + ph.p_memsz > kMaxSpan)
      return RefuseDriver(out, "segment %u overlaps another or lies too far out", i);
    // A segment at 0x1F00 of 0x200 bytes ends at 0x2100, so end becomes 0x3000. A next segment at
    // 0x2F00 starts in page 0x2000 and is refused, because the two would share that page.
    end = (ph.p_vaddr + ph.p_memsz + kPage - 1) & ~(kPage - 1);
    if (!m.AddLoad({ph.p_vaddr, ph.p_memsz, ph.p_offset, ph.p_filesz, ph.p_flags}))
      return RefuseDriver(out, "driver module has more than %d segments", kMaxLoads);
  }
  if (m.loads() == 0) return RefuseDriver(out, "driver module has no loadable segment");
  return true;
}

// Notes the loader reads (properties): each one whole inside its segment.
bool CheckNotes(const Module& m, const Elf64_Phdr& ph, uint16_t i, DriverCheck& out) {
  // Alignments of 0 and 1 are common for segments without a special need and count as 4, the
  // smallest padding that notes use.
  const uint64_t align = ph.p_align < 4 ? 4 : ph.p_align;
  if (align > 8) return RefuseDriver(out, "notes of segment %u are not aligned", i);
  const uint8_t* p = m.bytes() + ph.p_offset;
  for (uint64_t at = 0, n = 0; at < ph.p_filesz; ++n) {
    // The cap on n bounds the number of notes. The header has to fit whole before it is read.
    if (n == kMaxWalk || !Within(at, sizeof(Elf64_Nhdr), ph.p_filesz))
      return RefuseDriver(out, "notes of segment %u are damaged", i);
    const auto note = Read<Elf64_Nhdr>(p + at);
    // The sizes are 32-bit fields widened before rounding, so a value near the top of their range
    // cannot wrap to a small one and slip through Within.
    const uint64_t name = (uint64_t{note.n_namesz} + 3) & ~uint64_t{3};
    const uint64_t desc = (uint64_t{note.n_descsz} + align - 1) & ~(align - 1);
    at += sizeof note;
    // The description starts at the segment's alignment, counted from the segment's start. With
    // alignment 8, a name of 4 bytes and a description of 16, at goes from 0 to 12 past the
    // header, then to 16, and ends at 32. Rounding may carry at beyond the segment; Within refuses
    // that as well.
    at = (at + name + align - 1) & ~(align - 1);
    if (!Within(at, desc, ph.p_filesz))
      return RefuseDriver(out, "notes of segment %u are damaged", i);
    at += desc;
  }
  return true;
}

// Every other segment: its file part in the module, and what the loader
// reads of it in memory (dynamic section, notes, relro, unwind table).
bool CheckSegments(const Module& m, const Elf64_Ehdr& h, Elf64_Phdr& dynamic, DriverCheck& out) {
  // Counted rather than flagged, so that a second dynamic section is noticed: the checks would
  // examine one while the loader might use the other.
  int dynamics = 0;
  for (uint16_t i = 0; i < h.e_phnum; ++i) {
    const auto ph = Read<Elf64_Phdr>(m.bytes() + h.e_phoff + i * sizeof(Elf64_Phdr));
    // Loadable segments were checked by CollectLoads, and the other two kinds skipped here give
    // the loader no bytes to read.
    if (ph.p_type == PT_LOAD || ph.p_type == PT_NULL || ph.p_type == PT_GNU_STACK) continue;
    if (ph.p_type == PT_TLS) return RefuseDriver(out, "driver module uses thread-local storage");
    if (!Within(ph.p_offset, ph.p_filesz, m.size()) || ph.p_filesz > ph.p_memsz)
      return RefuseDriver(out, "segment %u lies beyond the end of the driver module", i);
    // For these kinds the checks read the file at p_offset, whereas the loader reads memory at
    // p_vaddr. Both must be the same bytes, or the checks would approve something other than what
    // is used.
    const bool read = ph.p_type == PT_DYNAMIC || ph.p_type == PT_NOTE ||
                      ph.p_type == PT_GNU_PROPERTY || ph.p_type == PT_PHDR;
    // nullptr when no readable segment holds the range. The comparison that follows refuses this
    // case too, as nullptr differs from the expected place in the file.
    const uint8_t* bytes = m.Bytes(ph.p_vaddr, ph.p_filesz);
    if (read && (bytes != m.bytes() + ph.p_offset || ph.p_memsz != ph.p_filesz))
      return RefuseDriver(out, "segment %u is not loaded from its own bytes", i);
    if (!read && ph.p_memsz && !m.Mapped(ph.p_vaddr, ph.p_memsz, 0))
      return RefuseDriver(out, "segment %u lies outside the module's memory", i);
    if ((ph.p_type == PT_NOTE || ph.p_type == PT_GNU_PROPERTY) && !CheckNotes(m, ph, i, out))
      return false;
    // The loader may take the program headers from this segment, so it must be the very table that
    // was checked here, with the same number of entries.
    if (ph.p_type == PT_PHDR &&
        (ph.p_offset != h.e_phoff || ph.p_filesz != uint64_t{h.e_phnum} * sizeof(Elf64_Phdr)))
      return RefuseDriver(out, "segment %u does not hold the program headers", i);
    if (ph.p_type == PT_DYNAMIC) {
      dynamic = ph;
      ++dynamics;
    }
  }
  if (dynamics != 1)
    return RefuseDriver(out, "driver module needs one dynamic section, has %d", dynamics);
  // ReadDynamic divides this size by the entry size and relies on there being no remainder and at
  // least one entry.
  if (dynamic.p_filesz < sizeof(Elf64_Dyn) || dynamic.p_filesz % sizeof(Elf64_Dyn) != 0)
    return RefuseDriver(out, "dynamic section of the driver module is damaged");
  return true;
}

// ---- the module: dynamic section --------------------------------------------------

// The entries the binding knows, by what their value is.
enum class Role : uint8_t {
  kUnknown,
  kString,    // an offset into the string table
  kTable,     // the address of a table the loader reads
  kCode,      // the address of a function the loader calls
  kWritable,  // the address of words the loader writes
  kValue,     // a size, a count, a kind or flags
};

// Tells ReadDynamic whether a second entry of the tag is allowed, and CheckDynamicAddresses which
// test its value has to pass.
struct TagInfo {
  int64_t tag;
  Role role;
  bool repeats;  // may appear more than once
};

// A tag missing from this table makes ReadDynamic refuse the module, so an entry the checks do not
// understand cannot reach the loader. When adding a tag, give it the role that fits its value:
// under kValue an address would pass CheckDynamicAddresses untested. The position in the table is
// the index into Dynamic's arrays.
constexpr TagInfo kTags[] = {
    {DT_NEEDED, Role::kString, true},       {DT_PLTRELSZ, Role::kValue, false},
    {DT_PLTGOT, Role::kWritable, false},    {DT_HASH, Role::kTable, false},
    {DT_STRTAB, Role::kTable, false},       {DT_SYMTAB, Role::kTable, false},
    {DT_RELA, Role::kTable, false},         {DT_RELASZ, Role::kValue, false},
    {DT_RELAENT, Role::kValue, false},      {DT_STRSZ, Role::kValue, false},
    {DT_SYMENT, Role::kValue, false},       {DT_INIT, Role::kCode, false},
    {DT_FINI, Role::kCode, false},          {DT_SONAME, Role::kString, false},
    {DT_RPATH, Role::kString, false},       {DT_SYMBOLIC, Role::kValue, false},
    {DT_PLTREL, Role::kValue, false},       {DT_JMPREL, Role::kTable, false},
    {DT_BIND_NOW, Role::kValue, false},     {DT_INIT_ARRAY, Role::kTable, false},
    {DT_FINI_ARRAY, Role::kTable, false},   {DT_INIT_ARRAYSZ, Role::kValue, false},
    {DT_FINI_ARRAYSZ, Role::kValue, false}, {DT_RUNPATH, Role::kString, false},
    {DT_FLAGS, Role::kValue, false},        {DT_GNU_HASH, Role::kTable, false},
    {DT_VERSYM, Role::kTable, false},       {DT_RELACOUNT, Role::kValue, false},
    {DT_FLAGS_1, Role::kValue, false},      {DT_VERDEF, Role::kTable, false},
    {DT_VERDEFNUM, Role::kValue, false},    {DT_VERNEED, Role::kTable, false},
    {DT_VERNEEDNUM, Role::kValue, false},
};
constexpr int kTagCount = sizeof kTags / sizeof kTags[0];

int TagIndex(int64_t tag) {
  for (int i = 0; i < kTagCount; ++i)
    if (kTags[i].tag == tag) return i;
  return -1;
}

constexpr int kMaxNeeded = 16;

// The dynamic section by tag instead of by position; has and value are indexed as kTags is. For
// DT_NEEDED, value keeps just the last entry, and needed holds them all.
struct Dynamic {
  bool has[kTagCount] = {};
  uint64_t value[kTagCount] = {};
  uint64_t needed[kMaxNeeded] = {};  // string offsets of the libraries needed
  int neededCount = 0;

  // Only for tags listed in kTags: for another one TagIndex gives -1, which would index before the
  // array. The same holds for Get.
  bool Has(int64_t tag) const { return has[TagIndex(tag)]; }
  // An absent tag reads as 0, so a caller that must tell absent from zero asks Has first.
  uint64_t Get(int64_t tag) const { return value[TagIndex(tag)]; }
};

// The entries up to DT_NULL: known tags only, each once (but DT_NEEDED).
bool ReadDynamic(const Module& m, const Elf64_Phdr& ph, Dynamic& dyn, DriverCheck& out) {
  const uint64_t count = ph.p_filesz / sizeof(Elf64_Dyn);
  for (uint64_t i = 0;; ++i) {
    // The loader stops at DT_NULL and not at the segment's size, so a section without that entry
    // would lead it on into whatever follows.
    if (i == count) return RefuseDriver(out, "dynamic section has no end entry");
    const auto e = Read<Elf64_Dyn>(m.bytes() + ph.p_offset + i * sizeof(Elf64_Dyn));
    // Entries after the end entry are not looked at, as the loader does not reach them either.
    if (e.d_tag == DT_NULL) return true;
    const int k = TagIndex(e.d_tag);
    if (k < 0)
      return RefuseDriver(out, "dynamic entry %llu has the unexpected tag 0x%llx",
                          static_cast<unsigned long long>(i),
                          static_cast<unsigned long long>(e.d_tag));
    if (dyn.has[k] && !kTags[k].repeats)
      return RefuseDriver(out, "dynamic entry %llu repeats tag 0x%llx",
                          static_cast<unsigned long long>(i),
                          static_cast<unsigned long long>(e.d_tag));
    if (e.d_tag == DT_NEEDED) {
      if (dyn.neededCount == kMaxNeeded)
        return RefuseDriver(out, "driver module needs too many libraries");
      dyn.needed[dyn.neededCount++] = e.d_un.d_val;
    }
    dyn.has[k] = true;
    dyn.value[k] = e.d_un.d_val;
  }
}

// Sizes and kinds that must agree with the tables they describe.
bool CheckDynamicValues(const Dynamic& d, DriverCheck& out) {
  // The names, symbols and hash checks call Get for these tags without asking Has again, so their
  // presence has to be settled here.
  if (!d.Has(DT_STRTAB) || !d.Has(DT_STRSZ) || !d.Has(DT_SYMTAB) || !d.Has(DT_SYMENT))
    return RefuseDriver(out, "dynamic section lacks its string or symbol table");
  if (d.Get(DT_SYMENT) != sizeof(Elf64_Sym))
    return RefuseDriver(out, "symbol entries of a wrong size");
  // The dynamic section gives no count of symbols. It is derived from a hash table, and the checks
  // of symbols, relocations and versions all depend on it.
  if (!d.Has(DT_GNU_HASH) && !d.Has(DT_HASH))
    return RefuseDriver(out, "driver module has no hash table");
  const struct {
    int64_t table, size;
  } pairs[] = {{DT_RELA, DT_RELASZ},
               {DT_JMPREL, DT_PLTRELSZ},
               {DT_INIT_ARRAY, DT_INIT_ARRAYSZ},
               {DT_FINI_ARRAY, DT_FINI_ARRAYSZ},
               {DT_VERNEED, DT_VERNEEDNUM},
               {DT_VERDEF, DT_VERDEFNUM}};
  // Has gives a bool, so the inequality is true when exactly one of the pair is present. Later
  // steps ask for the table alone and then use its size.
  for (const auto& p : pairs)
    if (d.Has(p.table) != d.Has(p.size))
      return RefuseDriver(out, "dynamic entries 0x%llx and 0x%llx come only together",
                          static_cast<unsigned long long>(p.table),
                          static_cast<unsigned long long>(p.size));
  if (d.Has(DT_RELA) && (!d.Has(DT_RELAENT) || d.Get(DT_RELAENT) != sizeof(Elf64_Rela)))
    return RefuseDriver(out, "relocation entries of a wrong size");
  // Procedure linkage relocations could also come in the form without addends.
  // CheckRelocationTable reads them as Elf64_Rela, so that form is refused.
  if (d.Has(DT_JMPREL) && (!d.Has(DT_PLTREL) || d.Get(DT_PLTREL) != DT_RELA))
    return RefuseDriver(out, "procedure linkage relocations of a wrong kind");
  if ((d.Has(DT_RELA) && d.Get(DT_RELASZ) % sizeof(Elf64_Rela)) ||
      (d.Has(DT_JMPREL) && d.Get(DT_PLTRELSZ) % sizeof(Elf64_Rela)) ||
      (d.Has(DT_INIT_ARRAY) && d.Get(DT_INIT_ARRAYSZ) % 8) ||
      (d.Has(DT_FINI_ARRAY) && d.Get(DT_FINI_ARRAYSZ) % 8))
    return RefuseDriver(out, "a table size is no whole number of entries");
  // Without DT_RELASZ the right side is 0, so any count above 0 is refused in that case too. With
  // a table of 240 bytes, at 24 bytes an entry, a count of 10 passes and 11 does not.
  if (d.Has(DT_RELACOUNT) && d.Get(DT_RELACOUNT) > d.Get(DT_RELASZ) / sizeof(Elf64_Rela))
    return RefuseDriver(out, "more relative relocations counted than there are");
  if (d.Has(DT_VERSYM) && !d.Has(DT_VERNEED) && !d.Has(DT_VERDEF))
    return RefuseDriver(out, "symbol versions without version records");
  // Relocating code would need its pages made writable. CheckRelocation wants writable targets in
  // any case; this refuses the module by its own declaration.
  if (d.Has(DT_FLAGS) && (d.Get(DT_FLAGS) & DF_TEXTREL))
    return RefuseDriver(out, "driver module relocates its code");
  return true;
}

// Every address entry: its table in the module's bytes, its code executable,
// its words writable. Table extents known from the entries are checked here;
// those of the symbol, hash and version tables where they are read.
bool CheckDynamicAddresses(const Module& m, const Dynamic& d, DriverCheck& out) {
  for (int k = 0; k < kTagCount; ++k) {
    if (!d.has[k]) continue;
    const uint64_t v = d.value[k];
    bool ok = true;
    switch (kTags[k].role) {
      case Role::kTable:
        // Only the first byte is tested, because the entry alone does not give the table's length.
        // The extents below and the checks of each table cover the rest.
        ok = m.Bytes(v, 1) != nullptr;
        break;
      case Role::kCode:
        ok = m.Code(v);
        break;
      case Role::kWritable:
        // The first three words of this table are reserved for the dynamic linker, which stores
        // its own pointers there, so all 24 bytes must be writable.
        ok = m.Mapped(v, 3 * sizeof(uint64_t), PF_R | PF_W);
        break;
      // Strings are looked up by CheckStrings, and values were compared by CheckDynamicValues.
      default:
        break;
    }
    if (!ok)
      return RefuseDriver(out, "dynamic entry 0x%llx points outside the driver module",
                          static_cast<unsigned long long>(kTags[k].tag));
  }
  // The init and fini arrays must be writable as well as readable, since relocations fill their
  // slots. They must lie in file bytes rather than zero fill.
  const struct {
    int64_t table, size;
    uint32_t flags;
  } extents[] = {{DT_STRTAB, DT_STRSZ, PF_R},
                 {DT_RELA, DT_RELASZ, PF_R},
                 {DT_JMPREL, DT_PLTRELSZ, PF_R},
                 {DT_INIT_ARRAY, DT_INIT_ARRAYSZ, PF_R | PF_W},
                 {DT_FINI_ARRAY, DT_FINI_ARRAYSZ, PF_R | PF_W}};
  for (const auto& e : extents)
    if (d.Has(e.table) && !m.Bytes(d.Get(e.table), d.Get(e.size), e.flags))
      return RefuseDriver(out, "the table of dynamic entry 0x%llx reaches beyond the driver module",
                          static_cast<unsigned long long>(e.table));
  // Offset 0 must exist, because symbols without a name point to it. A length of 0 would have
  // passed the extent test above.
  if (d.Get(DT_STRSZ) == 0) return RefuseDriver(out, "string table is empty");
  return true;
}

// ---- the module: strings, hash tables, symbols -------------------------------------

class Strings {
 public:
  Strings(const uint8_t* p, uint64_t size) : p_(p), size_(size) {}
  // The string at offset, nullptr unless it ends inside the table.
  const char* At(uint64_t offset) const {
    // The offset is tested first, so the remaining length cannot wrap. In a table of 5 bytes
    // holding a zero, three letters and a zero, offset 1 gives the three letters and offset 5
    // gives nullptr. A table whose last byte is not zero gives nullptr for its unfinished string.
    if (offset >= size_ || !std::memchr(p_ + offset, 0, size_ - offset)) return nullptr;
    return reinterpret_cast<const char*>(p_ + offset);
  }

 private:
  const uint8_t* p_;
  uint64_t size_;
};

bool CheckStrings(const Dynamic& d, const Strings& str, DriverCheck& out) {
  // IsNeeded passes these names to strcmp without a test for nullptr, so this check has to come
  // before CheckVerneed.
  for (int i = 0; i < d.neededCount; ++i)
    if (!str.At(d.needed[i]))
      return RefuseDriver(out, "name of a needed library lies outside its table");
  for (int64_t tag : {DT_SONAME, DT_RPATH, DT_RUNPATH})
    if (d.Has(tag) && !str.At(d.Get(tag)))
      return RefuseDriver(out, "dynamic entry 0x%llx names no string",
                          static_cast<unsigned long long>(tag));
  return true;
}

// The classic hash table: bucket and chain entries are symbol numbers.
bool CheckSysvHash(const Module& m, uint64_t at, uint32_t& symbols, DriverCheck& out) {
  // The two counts are read first, as they determine how long the whole table is; only then is the
  // full extent asked for.
  const uint8_t* h = m.Bytes(at, 8);
  if (!h) return RefuseDriver(out, "hash table lies outside the driver module");
  const uint32_t buckets = Read<uint32_t>(h), chains = Read<uint32_t>(h + 4);
  const uint64_t words = uint64_t{buckets} + chains;
  // 3 buckets and 10 chain words make 13 words, thus 8 + 52 = 60 bytes. The sum of the counts was
  // taken in 64 bits so that it cannot wrap.
  h = m.Bytes(at, 8 + 4 * words);
  if (!h || buckets == 0) return RefuseDriver(out, "hash table is damaged");
  // Every word must be below the chain count, including the 0 that ends a chain. With no chain
  // words at all, the first bucket already fails.
  for (uint64_t i = 0; i < words; ++i)
    if (Read<uint32_t>(h + 8 + 4 * i) >= chains) return RefuseDriver(out, "hash table is damaged");
  // This format has one chain word for each symbol, so the chain count is the symbol count. The
  // larger count wins when both hash tables are present.
  symbols = chains > symbols ? chains : symbols;
  return true;
}

// The GNU hash table: header, Bloom filter, buckets, then one chain word per
// hashed symbol, the last of each chain with bit 0 set.
bool CheckGnuHash(const Module& m, uint64_t at, uint32_t& symbols, DriverCheck& out) {
  const uint8_t* h = m.Bytes(at, 16);
  if (!h) return RefuseDriver(out, "hash table lies outside the driver module");
  // first is the number of the first symbol in the table; symbols below it are not hashed and have
  // no chain word.
  const uint32_t buckets = Read<uint32_t>(h), first = Read<uint32_t>(h + 4);
  const uint32_t bloom = Read<uint32_t>(h + 8), shift = Read<uint32_t>(h + 12);
  // Lookups take a remainder by the bucket count, mask with the Bloom filter's size less one and
  // shift a 32-bit hash. Hence no zero buckets, a power of two for the filter and a shift below
  // 32.
  if (buckets == 0 || bloom == 0 || (bloom & (bloom - 1)) != 0 || shift >= 32)
    return RefuseDriver(out, "hash table is damaged");
  // With the table at 0x300, one filter word and 3 buckets, the chain words start at 0x300 + 16 +
  // 8 + 12 = 0x324.
  const uint64_t chainsAt = at + 16 + 8 * uint64_t{bloom} + 4 * uint64_t{buckets};
  h = m.Bytes(at, chainsAt - at);
  if (!h) return RefuseDriver(out, "hash table is damaged");
  uint32_t last = first;  // one past the highest symbol number seen
  for (uint32_t b = 0; b < buckets; ++b) {
    const uint32_t s = Read<uint32_t>(h + 16 + 8 * uint64_t{bloom} + 4 * uint64_t{b});
    // 0 marks an empty bucket. Any other number below first is refused, since i - first would
    // wrap.
    if (s == 0) continue;
    if (s < first) return RefuseDriver(out, "hash table is damaged");
    // With first = 5 and a bucket holding 7, the walk reads chain words 2 and 3. If word 3 has bit
    // 0 set, it stops there with last = 9, so symbols 0 to 8 count. The limit on n stops a chain
    // whose end bit does not come.
    for (uint32_t i = s, n = 0;; ++i, ++n) {
      const uint8_t* c = m.Bytes(chainsAt + 4 * uint64_t{i - first}, 4);
      if (!c || n == kMaxWalk) return RefuseDriver(out, "hash table is damaged");
      if (i + 1 > last) last = i + 1;
      if (Read<uint32_t>(c) & 1) break;
    }
  }
  symbols = last > symbols ? last : symbols;
  return true;
}

// Every symbol's name in the strings, every defined one in the module's
// memory (functions in its code); the entry function found and returned.
bool CheckSymbols(const Module& m, const Dynamic& d, const Strings& str, uint32_t symbols,
                  DriverCheck& out) {
  // The count from the hash tables gives the symbol table's extent, so every symbol a lookup can
  // reach is covered.
  const uint8_t* t = m.Bytes(d.Get(DT_SYMTAB), uint64_t{symbols} * sizeof(Elf64_Sym));
  if (!t) return RefuseDriver(out, "symbol table reaches beyond the driver module");
  bool entry = false;
  for (uint32_t i = 0; i < symbols; ++i) {
    const auto s = Read<Elf64_Sym>(t + uint64_t{i} * sizeof(Elf64_Sym));
    const char* name = str.At(s.st_name);
    if (!name) return RefuseDriver(out, "symbol %u has no name in the string table", i);
    const unsigned type = ELF64_ST_TYPE(s.st_info);
    if (type == STT_TLS) return RefuseDriver(out, "driver module uses thread-local storage");
    // Undefined symbols are supplied by other libraries and absolute ones are plain numbers, so
    // neither has a place in this module to check.
    if (s.st_shndx == SHN_UNDEF || s.st_shndx == SHN_ABS) continue;
    // An indirect function counts as code because the loader calls it to obtain the final address.
    const bool code = type == STT_FUNC || type == STT_GNU_IFUNC;
    // A symbol without size may mark an end (_end): it lies at most just past its segment.
    if (code ? !m.Code(s.st_value) : !m.Mapped(s.st_value, s.st_size, 0))
      return RefuseDriver(out, "symbol %s lies outside the driver module", name);
    // The entry function must be a global function; a weak or local symbol of that name does not
    // count.
    if (code && std::strcmp(name, vdi::kEntrySymbol) == 0 &&
        ELF64_ST_BIND(s.st_info) == STB_GLOBAL) {
      entry = true;
      // The binding compares this address, added to the module's load address, with what dlsym
      // returns, and so recognises that the loader gave it this module and not another.
      out.entryAddress = s.st_value;
    }
  }
  if (!entry) return RefuseDriver(out, "driver module has no entry function %s", vdi::kEntrySymbol);
  return true;
}

// ---- the module: relocations --------------------------------------------------------

constexpr uint64_t kMaxArraySlots = 64;  // functions of the init and fini arrays together

// The relocations of both tables, with what the init and fini arrays get.
struct Relocations {
  const Module& m;
  const Dynamic& d;
  uint32_t symbols;
  bool filled[kMaxArraySlots] = {};  // init array slots, then fini array slots

  // The slot number of an address in one of the arrays, or -1.
  int64_t Slot(uint64_t at) const {
    // Fini slots are numbered after the init slots. With 2 init slots and the fini array at
    // 0x4000, address 0x4008 gives slot 2 + 1 = 3. An address in the middle of a word gives the
    // slot containing it, which lets CheckRelocation notice and refuse it.
    const uint64_t initSlots = d.Has(DT_INIT_ARRAY) ? d.Get(DT_INIT_ARRAYSZ) / 8 : 0;
    if (d.Has(DT_INIT_ARRAY) && at >= d.Get(DT_INIT_ARRAY) &&
        at - d.Get(DT_INIT_ARRAY) < d.Get(DT_INIT_ARRAYSZ))
      return static_cast<int64_t>((at - d.Get(DT_INIT_ARRAY)) / 8);
    if (d.Has(DT_FINI_ARRAY) && at >= d.Get(DT_FINI_ARRAY) &&
        at - d.Get(DT_FINI_ARRAY) < d.Get(DT_FINI_ARRAYSZ))
      return static_cast<int64_t>(initSlots + (at - d.Get(DT_FINI_ARRAY)) / 8);
    return -1;
  }
};

bool KnownKind(uint32_t type, bool plt) {
  // The table for procedure linkage holds function addresses only, so fewer kinds are accepted
  // there than in the general table.
  if (plt) return type == R_X86_64_JUMP_SLOT || type == R_X86_64_IRELATIVE;
  return type == R_X86_64_NONE || type == R_X86_64_64 || type == R_X86_64_GLOB_DAT ||
         type == R_X86_64_JUMP_SLOT || type == R_X86_64_RELATIVE || type == R_X86_64_IRELATIVE;
}

// One relocation. The loader writes a word at its target, which must be
// writable; a relative one points into the module, and one that fills a slot
// of the init or fini arrays (which the loader calls) into its code.
bool CheckRelocation(Relocations& rs, const Elf64_Rela& rel, bool plt, bool relative,
                     unsigned long long i, DriverCheck& out) {
  const uint32_t type = ELF64_R_TYPE(rel.r_info);
  // An entry within the count of relative relocations must really be one, because the loader
  // applies it as such without reading its kind.
  if (!KnownKind(type, plt) || (relative && type != R_X86_64_RELATIVE))
    return RefuseDriver(out, "relocation %llu is of the unexpected kind %u", i, type);
  // Relocations that use no symbol carry the number 0, which passes because the symbol count
  // starts at 1.
  if (ELF64_R_SYM(rel.r_info) >= rs.symbols)
    return RefuseDriver(out, "relocation %llu names no symbol", i);
  if (type == R_X86_64_NONE) return true;
  // Mapped and not Bytes, because the target may lie in zero fill, which has no bytes in the file.
  if (!rs.m.Mapped(rel.r_offset, 8, PF_R | PF_W))
    return RefuseDriver(out, "relocation %llu writes outside the driver module", i);
  // A negative addend becomes a huge unsigned address, which no segment contains, so the tests
  // below refuse it.
  const uint64_t target = static_cast<uint64_t>(rel.r_addend);
  if ((type == R_X86_64_RELATIVE && !rs.m.Mapped(target, 1, 0)) ||
      (type == R_X86_64_IRELATIVE && !rs.m.Code(target)))
    return RefuseDriver(out, "relocation %llu points outside the driver module", i);
  const int64_t slot = rs.Slot(rel.r_offset);
  if (slot < 0) return true;
  // Only a relative relocation shows here which function the slot will hold. The slot must be hit
  // exactly at its start and once only, or a later write could replace a function already checked.
  if (type != R_X86_64_RELATIVE || !rs.m.Code(target) || rel.r_offset % 8 || rs.filled[slot])
    return RefuseDriver(out, "relocation %llu puts no function into an init or fini array", i);
  rs.filled[slot] = true;
  return true;
}

bool CheckRelocationTable(Relocations& rs, int64_t table, int64_t size, bool plt,
                          DriverCheck& out) {
  if (!rs.d.Has(table)) return true;
  // Not nullptr: CheckDynamicAddresses has already found this whole range in the module's bytes,
  // and the size is a whole number of entries.
  const uint8_t* r = rs.m.Bytes(rs.d.Get(table), rs.d.Get(size));
  const uint64_t count = rs.d.Get(size) / sizeof(Elf64_Rela);
  // The loader takes the first DT_RELACOUNT entries as relative without looking.
  const uint64_t relative = !plt && rs.d.Has(DT_RELACOUNT) ? rs.d.Get(DT_RELACOUNT) : 0;
  for (uint64_t i = 0; i < count; ++i)
    if (!CheckRelocation(rs, Read<Elf64_Rela>(r + i * sizeof(Elf64_Rela)), plt, i < relative, i,
                         out))
      return false;
  return true;
}

bool CheckAllRelocations(const Module& m, const Dynamic& d, uint32_t symbols, DriverCheck& out) {
  Relocations rs{m, d, symbols};
  // Held to the limit before any relocation is checked, because CheckRelocation indexes the fixed
  // array filled with the slot number. Both tables are then walked before the slots are judged, as
  // either may be the one that fills a slot.
  const uint64_t slots = (d.Has(DT_INIT_ARRAY) ? d.Get(DT_INIT_ARRAYSZ) / 8 : 0) +
                         (d.Has(DT_FINI_ARRAY) ? d.Get(DT_FINI_ARRAYSZ) / 8 : 0);
  if (slots > kMaxArraySlots) return RefuseDriver(out, "init and fini arrays too long");
  if (!CheckRelocationTable(rs, DT_RELA, DT_RELASZ, false, out) ||
      !CheckRelocationTable(rs, DT_JMPREL, DT_PLTRELSZ, true, out))
    return false;
  // A slot without its relocation would be called at its unrelocated address.
  for (uint64_t s = 0; s < slots; ++s)
    if (!rs.filled[s])
      return RefuseDriver(out, "an init or fini array holds no relocated function");
  return true;
}

// ---- the module: version records ----------------------------------------------------

bool IsNeeded(const Dynamic& d, const Strings& str, const char* file) {
  for (int i = 0; i < d.neededCount; ++i)
    if (std::strcmp(str.At(d.needed[i]), file) == 0) return true;
  return false;
}

// Versions needed from other libraries: each record names one of the needed
// libraries (the loader asserts that it finds it), its entries name versions.
bool CheckVerneed(const Module& m, const Dynamic& d, const Strings& str, uint32_t& highest,
                  DriverCheck& out) {
  // Having no version needs is valid. Otherwise this raises highest to the largest version number
  // met, which CheckVersions uses as its limit.
  if (!d.Has(DT_VERNEED)) return true;
  uint64_t at = d.Get(DT_VERNEED), records = 0;
  for (;; ++records) {
    const uint8_t* p = m.Bytes(at, sizeof(Elf64_Verneed));
    // Links are unsigned distances, so the walk only moves forward. The limit bounds the number of
    // records, and Bytes ends the walk at the segment's edge.
    if (!p || records == kMaxWalk) return RefuseDriver(out, "version needs are damaged");
    const auto vn = Read<Elf64_Verneed>(p);
    const char* file = str.At(vn.vn_file);
    if (vn.vn_version != 1 || !file || !IsNeeded(d, str, file))
      return RefuseDriver(out, "version needs are damaged");
    // Distances count from the start of the record or entry that holds them, not from the start of
    // the table.
    uint64_t aux = at + vn.vn_aux;
    for (uint16_t k = 0; k < vn.vn_cnt; ++k) {
      const uint8_t* q = m.Bytes(aux, sizeof(Elf64_Vernaux));
      if (!q) return RefuseDriver(out, "version needs are damaged");
      const auto va = Read<Elf64_Vernaux>(q);
      if (!str.At(va.vna_name)) return RefuseDriver(out, "version needs are damaged");
      // Bit 15 is a flag and not part of the version number, so it is masked off here as it is for
      // the symbols later.
      highest = (va.vna_other & 0x7FFF) > highest ? (va.vna_other & 0x7FFF) : highest;
      // A link of 0 ends the list and has to agree with the count: with vn_cnt = 3 and a link of 0
      // at k = 1, 2 differs from 3 and the module is refused.
      if (va.vna_next == 0) {
        if (k + 1 != vn.vn_cnt) return RefuseDriver(out, "version needs are damaged");
        break;
      }
      aux += va.vna_next;
    }
    if (vn.vn_next == 0) break;
    at += vn.vn_next;
  }
  // The loop leaves before counting the last record, hence the + 1.
  if (records + 1 != d.Get(DT_VERNEEDNUM)) return RefuseDriver(out, "version needs are miscounted");
  return true;
}

// Versions this module defines.
bool CheckVerdef(const Module& m, const Dynamic& d, const Strings& str, uint32_t& highest,
                 DriverCheck& out) {
  if (!d.Has(DT_VERDEF)) return true;
  uint64_t at = d.Get(DT_VERDEF), records = 0;
  for (;; ++records) {
    const uint8_t* p = m.Bytes(at, sizeof(Elf64_Verdef));
    if (!p || records == kMaxWalk) return RefuseDriver(out, "version definitions are damaged");
    const auto vd = Read<Elf64_Verdef>(p);
    if (vd.vd_version != 1 || vd.vd_cnt == 0)
      return RefuseDriver(out, "version definitions are damaged");
    // Only the first name of each definition is checked, the one that names the version itself;
    // further names would be its parents.
    const uint8_t* q = m.Bytes(at + vd.vd_aux, sizeof(Elf64_Verdaux));
    if (!q || !str.At(Read<Elf64_Verdaux>(q).vda_name))
      return RefuseDriver(out, "version definitions are damaged");
    highest = (vd.vd_ndx & 0x7FFF) > highest ? (vd.vd_ndx & 0x7FFF) : highest;
    if (vd.vd_next == 0) break;
    at += vd.vd_next;
  }
  if (records + 1 != d.Get(DT_VERDEFNUM))
    return RefuseDriver(out, "version definitions are miscounted");
  return true;
}

// One version number per symbol, none above the highest record.
bool CheckVersions(const Module& m, const Dynamic& d, const Strings& str, uint32_t symbols,
                   DriverCheck& out) {
  // Numbers 0 and 1 are reserved for local and unversioned global symbols and need no record, so 1
  // is accepted even when the records name nothing higher.
  uint32_t highest = 1;
  if (!CheckVerneed(m, d, str, highest, out) || !CheckVerdef(m, d, str, highest, out)) return false;
  // Without a version table there are no numbers to compare, but the records have been checked all
  // the same.
  if (!d.Has(DT_VERSYM)) return true;
  const uint8_t* v = m.Bytes(d.Get(DT_VERSYM), uint64_t{symbols} * 2);
  if (!v) return RefuseDriver(out, "symbol versions reach beyond the driver module");
  for (uint32_t i = 0; i < symbols; ++i)
    if ((Read<uint16_t>(v + 2 * uint64_t{i}) & 0x7FFF) > highest)
      return RefuseDriver(out, "symbol %u has an unknown version", i);
  return true;
}

// ---- the module as a whole ----------------------------------------------------------

bool CheckModule(const uint8_t* bytes, uint32_t size, DriverCheck& out) {
  // The order matters: segments make addresses translatable, the dynamic section names the tables,
  // the hash tables yield the symbol count, and symbols, relocations and versions need that count.
  // Each step reads without testing again what an earlier one has settled.
  Module m(bytes, size);
  Elf64_Ehdr h;
  Elf64_Phdr dynamicHeader{};
  if (!CheckHeader(m, h, out) || !CollectLoads(m, h, out)) return false;
  // The headers may share a segment with code. This end lets Code refuse them as a place to call.
  m.SetHeadersEnd(h.e_phoff + uint64_t{h.e_phnum} * sizeof(Elf64_Phdr));
  if (!CheckSegments(m, h, dynamicHeader, out)) return false;
  Dynamic d;
  if (!ReadDynamic(m, dynamicHeader, d, out) || !CheckDynamicValues(d, out) ||
      !CheckDynamicAddresses(m, d, out))
    return false;
  const Strings str(m.Bytes(d.Get(DT_STRTAB), d.Get(DT_STRSZ)), d.Get(DT_STRSZ));
  // Symbol 0 exists in every symbol table, even where the hash tables list nothing. Each hash
  // check can only raise the count.
  uint32_t symbols = 1;
  if (!CheckStrings(d, str, out) ||
      (d.Has(DT_HASH) && !CheckSysvHash(m, d.Get(DT_HASH), symbols, out)) ||
      (d.Has(DT_GNU_HASH) && !CheckGnuHash(m, d.Get(DT_GNU_HASH), symbols, out)))
    return false;
  return CheckSymbols(m, d, str, symbols, out) && CheckAllRelocations(m, d, symbols, out) &&
         CheckVersions(m, d, str, symbols, out);
}

}  // namespace

// Bytes of neither kind are reported as the host's own format, so they are refused by the
// structure check with its precise reason instead of being called a module for another platform.
ModuleFormat ModuleFormatOf(const uint8_t* module, uint32_t size) {
  // The mark begins with a zero byte, so it is compared by length and not as a string.
  if (size >= 4 && std::memcmp(module, "\0asm", 4) == 0) return ModuleFormat::Wasm;
  if (size >= SELFMAG && std::memcmp(module, ELFMAG, SELFMAG) == 0) return ModuleFormat::Elf;
  return kHostModuleFormat;
}

bool CheckDriverImage(const uint8_t* header, const uint8_t* image, uint32_t size, DriverCheck& out,
                      ModuleFormat format) {
  // Cleared first, so neither a reason nor an entry address from an earlier check remains.
  // BindVideoDriver depends on this, as it reuses one DriverCheck for all its calls.
  out = DriverCheck{};
  if (!header) return RefuseDriver(out, "driver file without its header");
  // The descriptor comes before the checksum because the expected sum is stored in it, and because
  // its ranges must hold before the module is touched.
  if (!CheckDescriptor(image, size, out)) return false;
  const auto d = Read<vdi::Descriptor>(image);
  // The sum takes in the file's header as well as the image, so a change in either shows up before
  // the module's structure is examined.
  if (vdi::FileChecksum(header, image, size) != d.checksum)
    return RefuseDriver(out, "driver file is damaged: its checksum differs from the descriptor's");
  const uint8_t* module = image + d.moduleOffset;
  const ModuleFormat found = ModuleFormatOf(module, d.moduleSize);
  if (found != format)
    return RefuseDriver(out,
                        found == ModuleFormat::Wasm
                            ? "driver module is for a web page (WebAssembly), not for this host"
                            : "driver module is a shared object, not for a web page");
  if (format == ModuleFormat::Wasm) return CheckWasmModule(module, d.moduleSize, out);
  return CheckModule(module, d.moduleSize, out);
}

bool CheckDriverFile(const uint8_t* file, std::size_t size, DriverCheck& out, int& loadError,
                     ModuleFormat format) {
  out = DriverCheck{};
  // Set in advance for the refusals below. A file that is too large changes it to -1, an
  // unaccepted version to 12, and only full success to 0; missing magic words and a refused image
  // leave it at 11.
  loadError = 11;
  // Tested first, so the size less the header fits the 32-bit length passed to CheckDriverImage.
  if (size >= vdi::kFileSizeLimit) {
    loadError = -1;
    return RefuseDriver(out, "file of %zu bytes; a driver file is smaller than %u", size,
                        vdi::kFileSizeLimit);
  }
  if (size < vdi::kFileHeaderSize)
    return RefuseDriver(out, "file shorter than its 256-byte header");
  const uint8_t* m = file + vdi::kMagicOffset;
  if (Read<uint16_t>(m) != vdi::kVdiMagic1 || Read<uint16_t>(m + 2) != vdi::kVdiMagic2)
    return RefuseDriver(out, "no driver file: magic words 0x%04X 0x%04X", Read<uint16_t>(m),
                        Read<uint16_t>(m + 2));
  const uint16_t version = Read<uint16_t>(m + 4);
  if (!vdi::VdiVersionAccepted(version)) {
    loadError = 12;
    return RefuseDriver(out, "driver version 0x%02X not accepted (0x%02X to 0x%02X)", version,
                        vdi::kVdiVersion, (vdi::kVdiVersion | 0xF));
  }
  if (!CheckDriverImage(file, file + vdi::kFileHeaderSize,
                        static_cast<uint32_t>(size - vdi::kFileHeaderSize), out, format))
    return false;
  loadError = 0;
  return true;
}

// Returns false in every case, so a check can refuse and leave in one statement. A message longer
// than the buffer is cut and still terminated. Text from the module, such as a symbol's name, is
// passed as an argument and not as the format.
bool RefuseDriver(DriverCheck& out, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(out.reason, sizeof out.reason, fmt, ap);
  va_end(ap);
  return false;
}

}  // namespace plat
