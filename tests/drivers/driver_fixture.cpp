/*
 * Loads a driver file, binds it and gives tests direct access to its pixels, and reads or edits
 * the parts of a .VDI file held in memory. Driver owns an Image for as long as the driver is
 * bound; its constructor makes the toolkit's wrappers use the same entry that Call uses directly.
 * The file helpers all start from the descriptor behind the file header, which leads to the ELF
 * module and its program headers. The remaining helpers reach the mouse and keyboard through
 * software interrupts, with mouse events collecting in the shared mouseCalls.
 */
#include "tests/drivers/driver_fixture.h"

#include <elf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/binding/vdibind.h"
#include "platform/machine/intr.h"
#include "video/vdi.h"

using namespace ombrix;

namespace drvtest {

Image::Image(const std::vector<uint8_t>& file) {
  size = file.size() > vdi::kFileHeaderSize
             ? static_cast<uint32_t>(file.size() - vdi::kFileHeaderSize)
             : 0;
  // aligned_alloc wants a multiple of the alignment, so the size is rounded up to 16 and 16 spare
  // bytes follow: 17 gives 48, and 0 still gives a block of 16.
  bytes = static_cast<uint8_t*>(std::aligned_alloc(16, (size + 15) / 16 * 16 + 16));
  std::memcpy(header, file.data(), std::min<std::size_t>(file.size(), sizeof header));
  if (size) std::memcpy(bytes, file.data() + vdi::kFileHeaderSize, size);
}

Image::~Image() { std::free(bytes); }

Driver::Driver(const std::string& vdiName) {
  image_ = new Image(testsupport::ReadBytes(kBin + "/" + vdiName));
  const char* reason = nullptr;
  entry_ = plat::BindVideoDriver(image_->header, image_->bytes, image_->size, &reason);
  EXPECT_NE(entry_, nullptr) << vdiName << ": " << (reason ? reason : "");
  if (!entry_) return;
  SetVideoDriverEntry(entry_, image_->bytes);
  VdiInit();
  // The driver returns its pixel address and pitch through these two pointers, which travel as
  // integers.
  Call(vdi::kFramebuffer,
       {reinterpret_cast<intptr_t>(&pixels_), reinterpret_cast<intptr_t>(&pitch_)});
}

Driver::~Driver() {
  if (entry_) {
    // The order matters: the driver finishes while its code is still bound, the standby driver
    // takes over the wrappers, and only after unbinding is the image freed.
    VdiDone();
    SetStandbyVideoDriver();
    plat::UnbindVideoDriver(image_->bytes);
  }
  delete image_;
}

int32_t Driver::Call(uint16_t fn, std::initializer_list<intptr_t> args) {
  // Arguments not given reach the driver as 0; there is room for eight.
  intptr_t a[8] = {};
  std::copy(args.begin(), args.end(), a);
  return entry_(image_->bytes, fn, a);
}

std::vector<uint8_t> Driver::Screen() const {
  std::vector<uint8_t> s(640 * 480);
  // Copied row by row because the pitch may be larger than 640.
  for (int y = 0; y < 480; ++y) std::memcpy(&s[y * 640], pixels_ + y * pitch_, 640);
  return s;
}

void Driver::Fill(int seed) {
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) pixels_[y * pitch_ + x] = PatternAt(seed, x, y);
}

const uint8_t* StandardGlyph(uint8_t c) {
  static const std::vector<uint8_t> fnt = testsupport::ReadBytes(kBin + "/STANDARD.FNT");
  return fnt.data() + vdi::kFileHeaderSize + sizeof(vdi::FontHeader) + c * 16;
}

vdi::Descriptor DescOf(const std::vector<uint8_t>& file) {
  vdi::Descriptor d{};
  if (file.size() >= vdi::kFileHeaderSize + sizeof d)
    std::memcpy(&d, &file[vdi::kFileHeaderSize], sizeof d);
  return d;
}

void SetDesc(std::vector<uint8_t>& file, const vdi::Descriptor& d) {
  std::memcpy(&file[vdi::kFileHeaderSize], &d, sizeof d);
}

void Reseal(std::vector<uint8_t>& file) {
  vdi::Descriptor d = DescOf(file);
  d.checksum = vdi::FileChecksum(file.data(), &file[vdi::kFileHeaderSize],
                                 file.size() - vdi::kFileHeaderSize);
  SetDesc(file, d);
}

std::size_t ProgramHeaderAt(const std::vector<uint8_t>& file, int i) {
  Elf64_Ehdr h;
  std::memcpy(&h, &file[ModuleAt(file)], sizeof h);
  return ModuleAt(file) + h.e_phoff + static_cast<std::size_t>(i) * sizeof(Elf64_Phdr);
}

int ProgramHeaderCount(const std::vector<uint8_t>& file) {
  Elf64_Ehdr h;
  std::memcpy(&h, &file[ModuleAt(file)], sizeof h);
  return h.e_phnum;
}

DynamicSection DynamicOf(const std::vector<uint8_t>& file) {
  DynamicSection r;
  for (int i = 0; i < ProgramHeaderCount(file); ++i) {
    Elf64_Phdr ph;
    std::memcpy(&ph, &file[ProgramHeaderAt(file, i)], sizeof ph);
    if (ph.p_type != PT_DYNAMIC) continue;
    r.at = ModuleAt(file) + ph.p_offset;
    // Counts entries up to DT_NULL, which is itself left out of the count.
    for (Elf64_Dyn e;; ++r.entries) {
      std::memcpy(&e, &file[r.at + r.entries * sizeof e], sizeof e);
      if (e.d_tag == DT_NULL) break;
    }
  }
  return r;
}

namespace {
void UserRoutine(plat::Regs& r) {
  // SI and DI carry signed counts, so 0xFFFF is recorded as -1.
  mouseCalls.push_back({r.ax, r.bx, static_cast<int16_t>(r.si), static_cast<int16_t>(r.di)});
}
}  // namespace

bool RecordMouseCalls() {
  plat::Regs r;
  plat::Intr(plat::kIntMouse, r);
  if (r.ax != 0xFFFF) return false;
  const plat::FarToken routine = plat::RegisterFar(UserRoutine);
  r = {};
  r.ax = 0x14;
  r.cx = 0xFFFF;
  r.es = plat::TokenSeg(routine);
  r.dx = plat::TokenOfs(routine);
  plat::Intr(plat::kIntMouse, r);
  // Drops events recorded by an earlier call, so the caller starts with an empty list.
  mouseCalls.clear();
  return true;
}

std::vector<uint16_t> TakeBiosKeys() {
  std::vector<uint16_t> keys;
  for (;;) {
    plat::Regs r;
    r.ax = 0x1100;
    plat::Intr(plat::kIntKeyboard, r);
    // Function 0x11 only looks, setting ZF when the buffer is empty; stopping here keeps the
    // reading call 0x10 from waiting for a key.
    if (r.zf) return keys;
    r.ax = 0x1000;
    plat::Intr(plat::kIntKeyboard, r);
    keys.push_back(r.ax);
  }
}

uint8_t BiosShiftFlags() {
  plat::Regs r;
  r.ax = 0x0200;
  plat::Intr(plat::kIntKeyboard, r);
  return r.al();
}

}  // namespace drvtest
