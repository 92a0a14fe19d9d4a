// UTF-8 text files to DOS text files in code page 437, through the system's
// one table (abi/cp437.h), with every place that does not convert named.
#include "tools/textconv.h"

#include <cstdio>

#include "abi/cp437.h"

namespace mktext {

bool ConvertText(std::string_view utf8, std::string& out, std::vector<Problem>& problems) {
  out.clear();
  out.reserve(utf8.size() + utf8.size() / 16);
  problems.clear();
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  int line = 1, column = 1;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t at = i;
    char32_t cp = 0;
    uint8_t byte = 0;
    if (!cp437::DecodeUtf8(utf8, i, cp)) {
      problems.push_back({line, column, static_cast<unsigned char>(utf8[at]), true});
    } else if (cp == '\n') {
      if (out.empty() || out.back() != '\r') out.push_back('\r');
      out.push_back('\n');
      ++line;
      column = 0;
    } else if (!cp437::TextByte(cp, byte) || (byte < 0x20 && cp >= 0x80)) {
      // A glyph of the control range (U+25D9 is byte 0x0A) would be read back
      // as that control byte: a line end, a tab, an end of file.
      problems.push_back({line, column, cp, false});
    } else {
      out.push_back(static_cast<char>(byte));
    }
    ++column;
  }
  return problems.empty();
}

std::string Describe(std::string_view file, const Problem& p) {
  char where[64];
  std::snprintf(where, sizeof where, ":%d:%d: ", p.line, p.column);
  std::string s(file);
  s += where;
  char what[64];
  if (p.malformed) {
    std::snprintf(what, sizeof what, "byte 0x%02X is not UTF-8", static_cast<unsigned>(p.cp));
    return s + what;
  }
  std::snprintf(what, sizeof what, "character U+%04X '", static_cast<unsigned>(p.cp));
  s += what;
  cp437::AppendUtf8(s, p.cp);
  uint8_t byte = 0;
  if (cp437::TextByte(p.cp, byte) && byte < 0x20) {
    std::snprintf(what, sizeof what, "' is code page 437's control byte 0x%02X", byte);
    return s + what + ", which a text file cannot hold";
  }
  return s + "' has no code page 437 byte";
}

}  // namespace mktext
