// Shared fixture of the driver tests: a real .VDI file of the build read into
// a 16-byte-aligned image, bound through the platform's binding and called
// through the toolkit's wrappers (video/vdi.h); pixels read back with the
// driver's kFramebuffer function.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "abi/vdi_abi.h"
#include "tests/support/test_support.h"

namespace drvtest {

inline const std::string kBin = OMBRIX_BIN_DIR;

// A driver image in its own aligned block (the file without its header), and
// the header beside it, as the loader hands both to the binding.
struct Image {
  uint8_t header[vdi::kFileHeaderSize] = {};
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  explicit Image(const std::vector<uint8_t>& file);  // the whole .VDI file
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  vdi::Descriptor& Desc() { return *reinterpret_cast<vdi::Descriptor*>(bytes); }
  vdi::DriverState& State() {
    return *reinterpret_cast<vdi::DriverState*>(bytes + vdi::kDriverStateOffset);
  }
};

// A bound and started driver; the toolkit's wrappers call it.
class Driver {
 public:
  explicit Driver(const std::string& vdiName);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  bool Ok() const { return entry_ != nullptr; }
  Image& Img() { return *image_; }
  int32_t Call(uint16_t fn, std::initializer_list<intptr_t> args = {});
  uint8_t Px(int x, int y) const { return pixels_[y * pitch_ + x]; }
  uint8_t* Row(int y) { return pixels_ + y * pitch_; }
  std::vector<uint8_t> Screen() const;  // all 640x480 pixels, row by row
  void Fill(int seed);                  // every pixel a pattern colour 0..15

 private:
  Image* image_ = nullptr;
  vdi::EntryFn entry_ = nullptr;
  uint8_t* pixels_ = nullptr;
  int32_t pitch_ = 0;
};

// Pattern colour of a pixel for Fill().
inline uint8_t PatternAt(int seed, int x, int y) {
  return static_cast<uint8_t>((x * 7 + y * 13 + seed * 5 + ((x * y) >> 3)) & 15);
}

// The glyph rows of character c in STANDARD.FNT (16 rows of 8 pixels).
const uint8_t* StandardGlyph(uint8_t c);

// ---- the parts of a whole .VDI file ----
vdi::Descriptor DescOf(const std::vector<uint8_t>& file);
void SetDesc(std::vector<uint8_t>& file, const vdi::Descriptor& d);
// File offset of the module's first byte.
inline std::size_t ModuleAt(const std::vector<uint8_t>& file) {
  return vdi::kFileHeaderSize + DescOf(file).moduleOffset;
}
// The descriptor's checksum made to fit the file again, as vdipack writes it.
void Reseal(std::vector<uint8_t>& file);

// Where the module's dynamic section lies (a file offset) and its entries
// before DT_NULL; program header i at ProgramHeaderAt(file, i).
struct DynamicSection {
  std::size_t at = 0;
  int entries = 0;
};
DynamicSection DynamicOf(const std::vector<uint8_t>& file);
std::size_t ProgramHeaderAt(const std::vector<uint8_t>& file, int i);
int ProgramHeaderCount(const std::vector<uint8_t>& file);

// What the mouse driver handed to the user routine of RecordMouseCalls.
struct MouseCall {
  uint16_t mask, buttons;
  int16_t countX, countY;
};
inline std::vector<MouseCall> mouseCalls;
// Resets the mouse driver and installs a user routine for every event that
// appends to mouseCalls (emptied); false when there is no mouse.
bool RecordMouseCalls();

// Keystrokes waiting in the BIOS buffer (extended services), as char |
// scan << 8, taken out of it.
std::vector<uint16_t> TakeBiosKeys();
// The BIOS shift flags.
uint8_t BiosShiftFlags();

}  // namespace drvtest
