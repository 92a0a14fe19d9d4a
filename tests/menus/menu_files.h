// Menu resource files written byte for byte by the tests: a header with a
// chosen magic and 32-byte records with every field (junk links included)
// under the test's control.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace menutest {

inline const std::string kGoodMagic("\x65\x19\x05\x15", 4);

// 28 bytes of anything, then the magic.
inline std::string Header(const std::string& magic = kGoodMagic) {
  return std::string("menu file written by a test").substr(0, 27) + std::string(1, '\0') + magic;
}

struct Rec {
  uint8_t flags = 0;
  uint8_t hotKey = 0;
  uint16_t command = 0;
  std::string label;    // up to 19 bytes are stored; lengthByte overrides the count
  int lengthByte = -1;  // -1: the label's length
  std::string tail;     // bytes 24 to 31 (default zeros)
};

inline std::string Bytes(const Rec& r) {
  std::string b(32, '\0');
  b[0] = static_cast<char>(r.flags);
  b[1] = static_cast<char>(r.hotKey);
  b[2] = static_cast<char>(r.command & 0xFF);
  b[3] = static_cast<char>(r.command >> 8);
  b[4] = static_cast<char>(r.lengthByte >= 0 ? r.lengthByte : static_cast<int>(r.label.size()));
  for (std::size_t i = 0; i < r.label.size() && i < 19; ++i) b[5 + i] = r.label[i];
  for (std::size_t i = 0; i < r.tail.size() && i < 8; ++i) b[24 + i] = r.tail[i];
  return b;
}

inline Rec Title(std::string label, uint8_t hotKey) {
  Rec r;
  r.flags = 1;
  r.hotKey = hotKey;
  r.label = std::move(label);
  return r;
}

inline Rec Entry(std::string label, uint16_t command, uint8_t flags = 0, uint8_t hotKey = 0) {
  Rec r;
  r.flags = flags;
  r.hotKey = hotKey;
  r.command = command;
  r.label = std::move(label);
  return r;
}

template <class... R>
std::string File(const std::string& header, const R&... recs) {
  std::string f = header;
  ((f += Bytes(recs)), ...);
  return f;
}

}  // namespace menutest
