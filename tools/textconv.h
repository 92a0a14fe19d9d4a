// The conversion of an application's UTF-8 text files (help files, the INI
// file) into the DOS text files the toolkit reads: code page 437 bytes with
// CR LF line ends. mktext runs it at build time (ombrix_add_application
// with UTF8); the tests call it directly.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mktext {

// A place that does not convert: a character without a code page 437 byte,
// or a byte that is not UTF-8 (malformed set, cp then the byte's value).
struct Problem {
  int line;    // from 1
  int column;  // character of the line, from 1
  char32_t cp;
  bool malformed;
};

// Converts utf8 (a byte order mark at the start is dropped; LF and CR LF
// both end a line, CR LF is written) into out. Returns false and lists every
// problem when any character does not convert; out is then incomplete.
bool ConvertText(std::string_view utf8, std::string& out, std::vector<Problem>& problems);

// "FILE:LINE:COLUMN: character U+20AC '€' has no code page 437 byte", or
// "... : byte 0xFF is not UTF-8".
std::string Describe(std::string_view file, const Problem& p);

}  // namespace mktext
