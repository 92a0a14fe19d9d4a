// Menu resource files for the menu manager's and the application's tests,
// written byte for byte (32-byte header with the magic, 32-byte records), and
// the one test menu both use.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace menutest {

struct Rec {
  uint8_t flags;  // 1 title; entries: 0x02 separator, 0x40 disabled, 0x80 checked
  char hotKey;
  uint16_t command;
  std::string_view text;
};

inline std::string MenuFile(const std::vector<Rec>& recs) {
  std::string f(32, '\0');
  f[28] = 0x65, f[29] = 0x19, f[30] = 0x05, f[31] = 0x15;
  for (const Rec& r : recs) {
    std::string rec(32, '\0');
    rec[0] = static_cast<char>(r.flags);
    rec[1] = r.hotKey;
    rec[2] = static_cast<char>(r.command & 0xFF);
    rec[3] = static_cast<char>(r.command >> 8);
    rec[4] = static_cast<char>(r.text.size());
    rec.replace(5, r.text.size(), r.text);
    f += rec;
  }
  return f;
}

inline constexpr uint8_t T = 1, Sep = 0x02, Dis = 0x40, Chk = 0x80;

// Three titles: "Datei" with a disabled entry and two separators in a row,
// "Bearbeiten" whose second entry shares command 101 with "Neu", "Ansicht".
inline std::string TestMenu() {
  return MenuFile({
      {T, 'D', 0, "&Datei"},
      {0, 'N', 101, "&Neu"},
      {Dis, 'L', 102, "&Laden"},
      {Sep, 0, 0, ""},
      {Sep, 0, 0, ""},
      {0, 'E', 103, "&Ende"},
      {T, 'B', 0, "&Bearbeiten"},
      {0, 'K', 201, "&Kopieren"},
      {0, 'H', 101, "&Hilfe zu Neu"},
      {T, 'A', 0, "&Ansicht"},
      {Chk, 'G', 301, "&Gross"},
  });
}

}  // namespace menutest
