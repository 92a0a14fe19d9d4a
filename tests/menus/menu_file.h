// Menu resource files for the menu manager's and the application's tests,
// written byte for byte (32-byte header with the magic, 32-byte records), and
// the one test menu both use.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/menus/menu_files.h"

namespace menutest {

// One record as the menu manager's tests spell it: flags, hot key, command, label.
struct MenuItem {
  uint8_t flags;  // 1 title; entries: 0x02 separator, 0x40 disabled, 0x80 checked
  char hotKey;
  uint16_t command;
  std::string_view text;
};

inline std::string MenuFile(const std::vector<MenuItem>& items) {
  std::string f = Header();
  for (const MenuItem& i : items) {
    Rec r;
    r.flags = i.flags;
    r.hotKey = static_cast<uint8_t>(i.hotKey);
    r.command = i.command;
    r.label = std::string(i.text);
    f += Bytes(r);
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
