// The menu source language of mkrsc and the .rsc file format: reading a
// source into menu records, writing records as an .rsc file, reading an .rsc
// file back and printing records as source. mkrsc, its tests and the fuzz
// target share this code.
//
// A source is UTF-8 text, one statement a line ("#" at the start of a word
// begins a comment):
//   title "&Datei"                       a title; hot key from the "&" mark
//   entry "&Neu" 100                     an entry with its command code
//   entry "&Ende" 103 key=E checked      explicit hot key, states
//   separator                            a separator line
// Labels are code page 437 in the file. Every refusal names the line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "menus/resource.h"

namespace mkrsc {

// One record, title or entry; links are not kept (the loader sets them).
struct Record {
  uint8_t flags = 0;
  uint8_t hotKey = 0;
  uint16_t command = 0;
  std::string label;  // code page 437, at most 19 bytes
  friend bool operator==(const Record&, const Record&) = default;
};

// The text of --help: the statements, their options and an example.
std::string_view FormatHelp();

// Reads a source; false with "fileName:line: reason" for the first line it
// refuses, or "fileName: no title" for a source without any. Each option
// stands at most once on a line. More records than the toolkit's heap loads
// are refused at the first one too many.
bool ParseSource(std::string_view text, std::string_view fileName, std::vector<Record>& out,
                 std::string& error);
// What the toolkit loads but cannot show in full on the standard display
// (640 x 480, 80 columns of 8 x 16 cells): a pull-down taller than the
// screen, titles wider than the bar. One sentence each; empty when it fits.
std::vector<std::string> MenuWarnings(const std::vector<Record>& records);
// The .rsc bytes: the 32-byte header with the magic, then one 32-byte record each.
std::string WriteRsc(const std::vector<Record>& records);
// Reads .rsc bytes as the loader sees them (labels clamped to 19); false with
// a reason for a short file, a wrong magic or a trailing fragment.
bool ReadRsc(std::string_view bytes, std::vector<Record>& out, std::string& error);
// The records as source that ParseSource reads back to the same records.
// Entries before the first title, which the loader drops, come out as comments.
std::string PrintSource(const std::vector<Record>& records);

}  // namespace mkrsc
