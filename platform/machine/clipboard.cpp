/*
 * Converts code page 437 text to UTF-8 byte by byte and hands it to the one writer kept in an
 * atomic.
 */
#include "platform/machine/clipboard.h"

#include <atomic>
#include <string>

#include "abi/cp437.h"

namespace plat {

namespace {
std::atomic<ClipboardWriter> Writer{nullptr};
}

void SetClipboardWriter(ClipboardWriter writer) { Writer.store(writer); }
ClipboardWriter CurrentClipboardWriter() { return Writer.load(); }

bool CopyToClipboard(std::string_view cp437) {
  // Loaded once, so the test and the call below use the same pointer.
  const ClipboardWriter w = Writer.load();
  if (!w) return false;
  std::string utf8;
  for (const char c : cp437) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (b == 0) continue;  // an empty cell ends no text
    const char32_t cp = b < 0x80 ? b : cp437::kToUnicode[b];
    if (cp < 0x80) {
      utf8 += static_cast<char>(cp);
    } else if (cp < 0x800) {
      utf8 += static_cast<char>(0xC0 | (cp >> 6));
      utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // Three bytes: U+2500 becomes E2 94 80.
      utf8 += static_cast<char>(0xE0 | (cp >> 12));
      utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // The buffer dies on return, so a writer must copy what it keeps.
  w(utf8.c_str());
  return true;
}

}  // namespace plat
