// Menu source reader and printer and the .rsc writer and reader of mkrsc.
// The reader works line by line and stops at the first line it refuses; the
// printer writes the one canonical form the reader gives back unchanged.
#include "tools/rscsource.h"

#include <cstdio>
#include <cstring>

#include "abi/cp437.h"
#include "abi/le.h"
#include "abi/vdi_abi.h"
#include "config/upcase.h"
#include "menus/menubar.h"
#include "platform/dos/console.h"
#include "platform/runtime/heap.h"

namespace mkrsc {

namespace {

using ombrix::kMenuChecked;
using ombrix::kMenuDisabled;
using ombrix::kMenuLabelMax;
using ombrix::kMenuRecordSize;
using ombrix::kMenuSeparator;
using ombrix::kMenuTitleFlags;

// The most records that load: the default heap arena less room for a driver
// and a font file (each smaller than 64 KB), 32 bytes a record.
constexpr std::size_t kMaxRecords =
    (plat::kDefaultHeapSize - 2 * vdi::kFileSizeLimit) / kMenuRecordSize;
// The display the warnings measure against: the largest screen of the
// drivers with cells 8 pixels wide (80 columns) and STANDARD.FNT's 16 pixels
// high. A pull-down of m entries ends at y = 16 * (m + 1) + 16.
constexpr int kBarColumns = (vdi::kScreenMaxX + 1) / vdi::kFontMaxWidth;
constexpr int kStandardCellHeight = 16;
// From y = 16 * (m + 1) + 16 <= 479, the largest m is (479 - 16) / 16 - 1 = 28 - 1 = 27: 27
// entries end at y = 464, while 28 would end at 480, one past the last screen line.
constexpr int kShownEntries = (vdi::kScreenMaxY - 16) / kStandardCellHeight - 1;
// The help text and the label message carry their numbers as literals. When a constant changes,
// this assertion stops the build until the three numbers and the text have been brought into line.
static_assert(kMaxRecords == 9966 && kShownEntries == 27 && kBarColumns == 80,
              "the numbers in the help text");

// Entry flag bits the loader does not interpret; "bits=" sets them.
constexpr uint8_t kFreeBits = 0x3D;
// The \x1A is the DOS end-of-text character, so TYPE shows the note and stops before the binary
// records.
constexpr char kHeaderNote[] = "Ombrix menu (mkrsc)\r\n\x1A";
// The terminating zero is not written, hence the - 1. The note must end before the magic word that
// WriteRsc puts into the same header record.
static_assert(sizeof kHeaderNote - 1 <= ombrix::kMenuMagicOffset);

constexpr std::string_view kHelp =
    "A menu source is UTF-8 text with one statement a line. A word beginning\n"
    "with \"#\" starts a comment that runs to the end of the line.\n"
    "\n"
    "  title \"LABEL\" [key=K]\n"
    "      A title of the menu bar; the entries below it, up to the next title,\n"
    "      are its pull-down. Its hot key (Alt+letter) must be a letter A to Z.\n"
    "  entry \"LABEL\" COMMAND [key=K] [checked] [disabled] [separator] [bits=N]\n"
    "      An entry of the title above it. COMMAND is its command code, 0 to\n"
    "      65535 (decimal or 0x hex). checked shows the check mark, disabled\n"
    "      greys it out, separator draws it as a line; bits=N sets the flag bits\n"
    "      the toolkit does not interpret (0x01, 0x04 to 0x20).\n"
    "  separator\n"
    "      A separator line: the same as entry \"\" 0 separator.\n"
    "\n"
    "LABEL: at most 19 characters of code page 437, \"&\" included. An \"&\" marks\n"
    "the character after it (drawn marked); the first mark gives the hot key\n"
    "unless key= names one: titles take it in upper case, entries as the\n"
    "toolkit's national upper case makes it (\"&\xC3\xB6\" gives \xC3\x96). In labels \\\" is\n"
    "a quote, \\\\ a backslash and \\xNN the code page 437 byte NN.\n"
    "K: one character, 0xNN for a byte stored as it is, or none for no hot key.\n"
    "Each option stands at most once on a line.\n"
    "\n"
    "A source needs at least one title, and at most 9966 titles and entries load\n"
    "(the toolkit's heap of 450000 bytes holds no more beside a driver and a\n"
    "font). mkrsc warns, and still writes the file, where the menu does not fit a\n"
    "640 x 480 screen of 8 x 16 cells: a pull-down of more than 27 entries, or\n"
    "titles wider than the bar leaves beside the help title (68 columns).\n"
    "\n"
    "Example:\n"
    "  # a small menu\n"
    "  title \"&Datei\"\n"
    "    entry \"&Beispiel...\" 101\n"
    "    separator\n"
    "    entry \"&Ende\"        100 key=E\n"
    "  title \"&Optionen\"\n"
    "    entry \"&Ton\"         200 checked\n"
    "    entry \"&Drucken\"     201 disabled\n";

// The quoted flag is kept because the text alone cannot tell "checked" in quotes from the option
// checked: statement words, options and command codes must be unquoted, labels quoted.
struct Token {
  bool quoted = false;
  std::string text;  // quoted: code page 437 bytes; else the UTF-8 word
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Counting '\r' as a blank lets sources with CR LF line ends read the same as those with LF alone,
// since ParseSource cuts lines at '\n' only.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One UTF-8 character of s at i as its code page 437 byte.
bool TakeCp437(std::string_view s, std::size_t& i, uint8_t& out, std::string& error) {
  // Both callers depend on i having moved past the character: Tokenize to go on with the label,
  // ParseKeyValue to see whether anything follows the one character.
  char32_t cp = 0;
  if (!plat::DecodeUtf8(s, i, cp)) {
    error = "not UTF-8";
    return false;
  }
  if (!plat::UnicodeToCp437(cp, out)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "character U+%04X has no code page 437 byte",
                  static_cast<unsigned>(cp));
    error = buf;
    return false;
  }
  return true;
}

// Splits a line into words and quoted labels. Labels come out already decoded, escapes and UTF-8
// turned into code page 437 bytes, so later steps count and compare single bytes. A blank or
// comment line succeeds with no tokens.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error) {
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && Blank(line[i])) ++i;
    // A "#" is tested only where a word could begin. Inside a word it is an ordinary character, so
    // key=# names that hot key and does not start a comment.
    if (i == line.size() || line[i] == '#') return true;
    Token t;
    // An unquoted word runs to the next blank, quotes included: in key=" the quote is part of the
    // word and opens no label.
    if (line[i] != '"') {
      const std::size_t start = i;
      while (i < line.size() && !Blank(line[i])) ++i;
      t.text = std::string(line.substr(start, i - start));
      tokens.push_back(std::move(t));
      continue;
    }
    t.quoted = true;
    ++i;
    while (true) {
      if (i == line.size()) {
        error = "label without its closing quote";
        return false;
      }
      if (line[i] == '"') {
        ++i;
        break;
      }
      if (line[i] == '\\') {
        // A backslash at the very end of the line gives '\0' here, which matches no escape and
        // ends in the error below instead of reading past the line.
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        if (next == '"' || next == '\\') {
          t.text += next;
          i += 2;
        } else if (next == 'x' && i + 3 < line.size() && HexDigit(line[i + 2]) >= 0 &&
                   HexDigit(line[i + 3]) >= 0) {
          // The byte goes in as it is, without a Unicode conversion: \x94 appends 9 * 16 + 4 =
          // 148. This is how a label can hold control bytes that cannot be typed in the source.
          t.text += static_cast<char>(HexDigit(line[i + 2]) * 16 + HexDigit(line[i + 3]));
          i += 4;
        } else {
          error = "unknown escape in the label (\\\", \\\\ and \\xNN are known)";
          return false;
        }
        continue;
      }
      uint8_t b = 0;
      if (!TakeCp437(line, i, b, error)) return false;
      t.text += static_cast<char>(b);
    }
    // Without this check, "Ton"200 would pass as a label and a command code although nothing
    // separates them.
    if (i < line.size() && !Blank(line[i])) {
      error = "text right after the closing quote";
      return false;
    }
    tokens.push_back(std::move(t));
  }
}

// Decimal or 0x hex, no sign; false for anything else. Large values saturate.
bool ParseNumber(std::string_view s, int64_t& value) {
  int base = 10;
  // The size must exceed 2 so that a bare "0x" stays decimal and fails at the 'x', rather than
  // leaving an empty number behind the prefix.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  value = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0 || d >= base) return false;
    // Once the value reaches 2^40 further digits are still checked but no longer added, so it
    // stays below about 2^44 and cannot overflow. The callers accept at most 65535, so a saturated
    // number is refused as too large.
    if (value < (int64_t{1} << 40)) value = value * base + d;
  }
  return true;
}

// Only a is folded, and only A to Z; b must already be in lower case or capitals in it would never
// match.
bool LowerEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// The character after the first "&", if there is one.
bool MarkedChar(std::string_view label, uint8_t& c) {
  const std::size_t amp = label.find('&');
  // An "&" that ends the label marks nothing. Only the first "&" counts, and one written as \x26
  // counts as well, because the label is decoded before it gets here.
  if (amp == std::string_view::npos || amp + 1 >= label.size()) return false;
  c = static_cast<uint8_t>(label[amp + 1]);
  return true;
}

// A title's hot key from a character: upper-case A to Z; false for anything else.
bool TitleKey(uint8_t c, uint8_t& key) {
  // Plain ASCII folding, not the national upper case that entries use: an accented letter is
  // refused, never mapped. On failure key keeps its old value.
  if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
  if (c < 'A' || c > 'Z') return false;
  key = c;
  return true;
}

// key=K: one character, 0xNN (the byte as it is) or none.
bool ParseKeyValue(std::string_view v, uint8_t& key, bool& none, bool& raw, std::string& error) {
  none = false;
  raw = false;
  if (LowerEquals(v, "none")) {
    none = true;
    key = 0;
    return true;
  }
  int64_t n = 0;
  // Only a well-formed number of at least three characters is taken as a byte. key=0 therefore
  // means the character '0', and key=0xG falls through to the one-character rule, which refuses it
  // because text is left after the '0'.
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X') && ParseNumber(v, n)) {
    // Zero is refused since a stored hot key of 0 stands for no hot key; that is written key=none.
    if (n < 1 || n > 255) {
      error = "key=" + std::string(v) + ": a byte is 0x01 to 0xFF";
      return false;
    }
    key = static_cast<uint8_t>(n);
    raw = true;
    return true;
  }
  std::size_t i = 0;
  // error must be empty on entry. TakeCp437 fills it for a bad character; when it is still empty
  // the fault is the length, and the general message is used.
  if (v.empty() || !TakeCp437(v, i, key, error) || i != v.size()) {
    if (error.empty()) error = "key=" + std::string(v) + ": one character, 0xNN or none";
    return false;
  }
  return true;
}

bool ParseCommand(const std::vector<Token>& t, std::size_t i, uint16_t& command,
                  std::string& error) {
  if (i >= t.size() || t[i].quoted) {
    error = "command code expected after the label";
    return false;
  }
  std::string_view s = t[i].text;
  // The sign is taken off first so that -5 is reported as out of range and not as a missing
  // command code. A lone "-" leaves an empty number and gets the other message.
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  int64_t n = 0;
  if (!ParseNumber(s, n)) {
    error = "command code expected after the label, not '" + t[i].text + "'";
    return false;
  }
  if (negative || n > 0xFFFF) {
    error = "command code " + t[i].text + " outside 16 bits (0 to 65535)";
    return false;
  }
  command = static_cast<uint16_t>(n);
  return true;
}

bool ParseLabel(const std::vector<Token>& t, std::string& label, std::string& error) {
  if (t.size() < 2 || !t[1].quoted) {
    error = "label in quotes expected after '" + t[0].text + "'";
    return false;
  }
  // The size is in code page 437 bytes after decoding: "&\x41b" counts as 3, and a letter that
  // takes two bytes in UTF-8 counts as 1.
  if (t[1].text.size() > static_cast<std::size_t>(kMenuLabelMax)) {
    error = "label of " + std::to_string(t[1].text.size()) + " characters (at most 19)";
    return false;
  }
  label = t[1].text;
  return true;
}

// One statement; false with the reason (the caller adds file and line).
bool ParseStatement(const std::vector<Token>& t, bool haveTitle, Record& r, std::string& error) {
  // The first token is read without a check, so the caller must not pass an empty list;
  // ParseSource skips blank and comment lines for this reason.
  if (t[0].quoted) {
    error = "cannot read this line: a statement starts with title, entry or separator";
    return false;
  }
  const std::string& word = t[0].text;
  const bool title = LowerEquals(word, "title"), entry = LowerEquals(word, "entry"),
             separator = LowerEquals(word, "separator");
  if (!title && !entry && !separator) {
    error = "cannot read this line: unknown statement '" + word + "'";
    return false;
  }
  // This holds for the separator statement too, because it makes an entry like any other and needs
  // a pull-down to belong to.
  if (!title && !haveTitle) {
    error = "entry before any title";
    return false;
  }
  r = Record{};
  std::size_t i = 1;
  if (separator) {
    r.flags = kMenuSeparator;
  } else {
    if (!ParseLabel(t, r.label, error)) return false;
    i = 2;
    if (entry) {
      if (!ParseCommand(t, i, r.command, error)) return false;
      i = 3;
    }
  }
  bool keyGiven = false, keyNone = false, keyRaw = false;
  uint8_t key = 0, bits = 0;
  std::vector<std::string> seen;  // option names, each taken once
  // i now stands behind the fixed parts: 1 for separator, 2 for title, 3 for entry. What is left
  // must be options. A separator statement takes none, a title only key=, and everything else ends
  // in the last branch as unexpected.
  for (; i < t.size(); ++i) {
    const std::string& opt = t[i].text;
    if (!t[i].quoted) {
      const std::size_t eq = opt.find('=');
      // The name keeps its "=" and loses the value, so key=A and KEY=b are both "key=" and the
      // second is refused.
      std::string name = opt.substr(0, eq == std::string::npos ? opt.size() : eq + 1);
      for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      for (const std::string& n : seen) {
        if (n == name) {
          error = "'" + name + "' given twice on this line";
          return false;
        }
      }
      seen.push_back(std::move(name));
    }
    if (!t[i].quoted && !separator && opt.size() > 4 && LowerEquals(opt.substr(0, 4), "key=")) {
      if (!ParseKeyValue(std::string_view(opt).substr(4), key, keyNone, keyRaw, error))
        return false;
      keyGiven = true;
    } else if (!t[i].quoted && entry && LowerEquals(opt, "checked")) {
      r.flags |= kMenuChecked;
    } else if (!t[i].quoted && entry && LowerEquals(opt, "disabled")) {
      r.flags |= kMenuDisabled;
    } else if (!t[i].quoted && entry && LowerEquals(opt, "separator")) {
      r.flags |= kMenuSeparator;
    } else if (!t[i].quoted && entry && opt.size() > 5 && LowerEquals(opt.substr(0, 5), "bits=")) {
      int64_t n = 0;
      // The mask keeps bits= away from the flags that have words of their own and from undefined
      // ones: 0x3D passes 0x05, but 0x02 leaves a bit outside the mask and is refused.
      if (!ParseNumber(std::string_view(opt).substr(5), n) || n > 255 || (n & ~kFreeBits) != 0) {
        error = opt + ": only the bits 0x01 and 0x04 to 0x20 are free";
        return false;
      }
      bits = static_cast<uint8_t>(n);
    } else {
      error = "cannot read this line: unexpected '" + opt + "'";
      return false;
    }
  }
  if (title) {
    r.flags = kMenuTitleFlags;
    uint8_t c = 0;
    // TitleKey stores the upper-case letter in r.hotKey before the raw test compares against it.
    // So key=d gives 'D', but key=0x64 is refused: a raw byte must be stored unchanged, and a
    // title can only hold 'D'.
    if (keyGiven && !keyNone && (!TitleKey(key, r.hotKey) || (keyRaw && key != r.hotKey))) {
      error = "title hot key '" + plat::Cp437ToUtf8(std::string(1, static_cast<char>(key))) +
              "' is not a letter A to Z";
      return false;
    }
    // Here the mark is the only source of the key, so a title such as "&1" is an error unless key=
    // is given. A title without a mark simply has no hot key.
    if (!keyGiven && MarkedChar(r.label, c) && !TitleKey(c, r.hotKey)) {
      error = "title hot key '" + plat::Cp437ToUtf8(std::string(1, static_cast<char>(c))) +
              "' (after the &) is not a letter A to Z; give key=";
      return false;
    }
    return true;
  }
  r.flags |= bits;
  // A record is a title when its flags equal kMenuTitleFlags exactly; that one value is all that
  // tells titles from entries in the file. The same bit together with another flag, as in
  // bits=0x01 checked, is still an entry.
  if (r.flags == kMenuTitleFlags) {
    error = "an entry with only bits=0x01 would read as a title";
    return false;
  }
  uint8_t c = 0;
  // An explicit key wins over the mark, even when it is none. Only a raw 0xNN byte skips the
  // upper-casing, which makes it the way to store a lower-case key.
  if (keyGiven)
    r.hotKey = keyNone ? 0 : keyRaw ? key : ombrix::NationalUpCase(key);
  else if (MarkedChar(r.label, c))
    r.hotKey = ombrix::NationalUpCase(c);
  return true;
}

// The inverse of the label part of Tokenize: each byte is written in a form that reads back as the
// same byte.
void PutLabel(std::string& out, std::string_view label) {
  out += '"';
  for (char ch : label) {
    const auto b = static_cast<uint8_t>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (b < 0x20 || b == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    } else {
      cp437::AppendUtf8(out, b < 0x80 ? char32_t{b} : plat::Cp437ToUnicode(b));
    }
  }
  out += '"';
}

// A character only where reading it back gives the same byte.
void PutKey(std::string& out, uint8_t key, bool title) {
  out += " key=";
  // For an entry, a key that upper-casing would change cannot be written as a character: key=a
  // comes back as 'A', so a stored 'a' is printed as 0x61.
  const bool asRead = title ? key >= 'A' && key <= 'Z' : ombrix::NationalUpCase(key) == key;
  if (key == 0) {
    out += "none";
  } else if (key > 0x20 && key != 0x7F && asRead) {
    cp437::AppendUtf8(out, key < 0x80 ? char32_t{key} : plat::Cp437ToUnicode(key));
  } else {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", key);
    out += buf;
  }
}

// What the reader derives without key=, and whether it derives anything at all.
bool DerivedKey(const Record& r, uint8_t& key) {
  uint8_t c = 0;
  key = 0;
  // No mark means that the reader leaves the hot key at none, which is a definite result: the
  // function returns true with key 0.
  if (!MarkedChar(r.label, c)) return true;
  // False when a title's mark is not a letter. The reader refuses such a title without key=, so
  // PutRecord has to write the option even for no hot key: "&1" is printed with key=none.
  if (r.flags == kMenuTitleFlags) return TitleKey(c, key);
  key = ombrix::NationalUpCase(c);
  return true;
}

void PutRecord(std::string& out, const Record& r) {
  uint8_t derived = 0;
  const bool derives = DerivedKey(r, derived);
  // key= is written only where the label would not lead to the stored key. "&Ende" with 'E' needs
  // none, while "&Ende" with 'X' gets key=X and with 0 gets key=none.
  const bool keyNeeded = !derives || derived != r.hotKey;
  if (r.flags == kMenuTitleFlags) {
    out += "title ";
    PutLabel(out, r.label);
    if (keyNeeded) PutKey(out, r.hotKey, true);
    return;
  }
  // The short form holds nothing but the separator flag. A separator with a label, a command, a
  // hot key or other flag bits goes out as a full entry so that none of it is lost.
  if (r.flags == kMenuSeparator && r.label.empty() && r.command == 0 && r.hotKey == 0) {
    out += "  separator";
    return;
  }
  out += "  entry ";
  PutLabel(out, r.label);
  out += " " + std::to_string(r.command);
  if (keyNeeded) PutKey(out, r.hotKey, false);
  if (r.flags & kMenuSeparator) out += " separator";
  if (r.flags & kMenuDisabled) out += " disabled";
  if (r.flags & kMenuChecked) out += " checked";
  if (r.flags & kFreeBits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, " bits=0x%02X", r.flags & kFreeBits);
    out += buf;
  }
}

}  // namespace

std::string_view FormatHelp() { return kHelp; }

// Replaces the contents of out. On failure out holds the records of the lines before the refused
// one, so the caller must go by the return value and not by whether out is empty.
bool ParseSource(std::string_view text, std::string_view fileName, std::vector<Record>& out,
                 std::string& error) {
  out.clear();
  bool haveTitle = false;
  std::size_t lineNo = 0, pos = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;  // a byte-order mark
  while (pos < text.size()) {
    ++lineNo;
    std::size_t end = text.find('\n', pos);
    // The last line needs no newline; pos then becomes size + 1, which ends the loop.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    std::vector<Token> tokens;
    // A fresh message for each line, which ParseKeyValue relies on when it tests whether a reason
    // has already been set.
    std::string why;
    Record r;
    if (!Tokenize(line, tokens, why) ||
        (!tokens.empty() && !ParseStatement(tokens, haveTitle, r, why))) {
      error = std::string(fileName) + ":" + std::to_string(lineNo) + ": " + why;
      return false;
    }
    if (tokens.empty()) continue;
    // Tested before the record is added, so exactly kMaxRecords records are accepted. Blank and
    // comment lines do not count.
    if (out.size() == kMaxRecords) {
      error = std::string(fileName) + ":" + std::to_string(lineNo) + ": more than " +
              std::to_string(kMaxRecords) + " titles and entries: the toolkit's heap of " +
              std::to_string(plat::kDefaultHeapSize) +
              " bytes holds no more beside a driver and a font";
      return false;
    }
    haveTitle = haveTitle || r.flags == kMenuTitleFlags;
    out.push_back(std::move(r));
  }
  // An empty source or one of comments alone ends up here. Entries without a title have already
  // been refused in ParseStatement.
  if (!haveTitle) {
    error = std::string(fileName) + ": no title (the toolkit loads no menu without one)";
    return false;
  }
  return true;
}

std::vector<std::string> MenuWarnings(const std::vector<Record>& records) {
  std::vector<std::string> warnings;
  int bar = 2;  // the bar text's columns: two blanks, then each title and two blanks
  // Points into records, which must stay unchanged while the warnings are made.
  const Record* title = nullptr;
  std::size_t entries = 0;
  // Checks the pull-down that has just ended. It runs when the next title appears and once more
  // after the loop, or the last pull-down would go unchecked. Entries before the first title have
  // no pull-down and are passed over.
  const auto tallPullDown = [&] {
    if (title == nullptr || entries <= static_cast<std::size_t>(kShownEntries)) return;
    warnings.push_back("title \"" + plat::Cp437ToUtf8(title->label) + "\" has " +
                       std::to_string(entries) + " entries; a pull-down shows at most " +
                       std::to_string(kShownEntries) + " on a " +
                       std::to_string(vdi::kScreenMaxY + 1) + "-line screen with " +
                       std::to_string(kStandardCellHeight) + "-pixel cells");
  };
  for (const Record& r : records) {
    if (r.flags != kMenuTitleFlags) {
      ++entries;
      continue;
    }
    tallPullDown();
    title = &r;
    entries = 0;
    bar += ombrix::VisibleLength(r.label) + 2;
  }
  tallPullDown();
  const int help = ombrix::VisibleLength(ombrix::HelpTitleText);
  // taken leaves out the two blanks after the last title, so it is the column where that title
  // ends: titles of 5 and 8 columns make bar 2 + 7 + 10 = 19 and taken 17.
  const int taken = bar - 2, room = kBarColumns - 4 - help;
  // The wider case comes first because titles past the bar's edge also exceed the room beside the
  // help title; one warning is enough.
  if (taken > kBarColumns) {
    warnings.push_back("the titles take " + std::to_string(taken) + " columns of the bar; an " +
                       std::to_string(kBarColumns) +
                       "-column bar cuts off what passes its right edge");
  } else if (taken > room) {
    warnings.push_back("the titles take " + std::to_string(taken) +
                       " columns of the bar; beside the help title an " +
                       std::to_string(kBarColumns) + "-column bar has room for " +
                       std::to_string(room) +
                       " (the help title is drawn after them, away from where it is hit)");
  }
  return warnings;
}

std::string WriteRsc(const std::vector<Record>& records) {
  // The header has the size of one record, so records start at byte 32 and the file length is a
  // multiple of 32, which ReadRsc checks. Bytes not set below stay zero.
  std::string bytes(kMenuRecordSize, '\0');
  std::memcpy(bytes.data(), kHeaderNote, sizeof kHeaderNote - 1);
  std::memcpy(bytes.data() + ombrix::kMenuMagicOffset, ombrix::kMenuMagic, 4);
  for (const Record& r : records) {
    char rec[kMenuRecordSize] = {};
    // Records need not come from ParseSource, which limits labels itself. A longer label is cut to
    // 19 bytes here, so the copy ends at byte 5 + 19 = 24 of the 32.
    const std::size_t len = r.label.size() < static_cast<std::size_t>(kMenuLabelMax)
                                ? r.label.size()
                                : static_cast<std::size_t>(kMenuLabelMax);
    rec[0] = static_cast<char>(r.flags);
    rec[1] = static_cast<char>(r.hotKey);
    // The command is stored low byte first: 1000 is 0x03E8 and becomes E8 03.
    rec[2] = static_cast<char>(r.command & 0xFF);
    rec[3] = static_cast<char>(r.command >> 8);
    rec[4] = static_cast<char>(len);
    std::memcpy(rec + 5, r.label.data(), len);
    bytes.append(rec, sizeof rec);
  }
  return bytes;
}

bool ReadRsc(std::string_view bytes, std::vector<Record>& out, std::string& error) {
  out.clear();
  // Must come before the magic test, which reads up to byte 31, and before the subtraction below,
  // which would wrap around for a shorter file.
  if (bytes.size() < static_cast<std::size_t>(kMenuRecordSize)) {
    error = "shorter than the 32-byte header";
    return false;
  }
  if (std::memcmp(bytes.data() + ombrix::kMenuMagicOffset, ombrix::kMenuMagic, 4) != 0) {
    error = "not a menu resource file (wrong magic in bytes 28 to 31)";
    return false;
  }
  // With whole records guaranteed, the loop can read 32 bytes at each step without a further
  // check. A file of the header alone is accepted and gives no records.
  const std::size_t tail = (bytes.size() - kMenuRecordSize) % kMenuRecordSize;
  if (tail != 0) {
    error = "a trailing fragment of " + std::to_string(tail) + " bytes after the last record";
    return false;
  }
  for (std::size_t at = kMenuRecordSize; at < bytes.size(); at += kMenuRecordSize) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    Record r;
    r.flags = p[0];
    r.hotKey = p[1];
    r.command = le::Get16(p + 2);
    // The length byte comes from the file and may be up to 255; limiting it to 19 keeps the read
    // inside the record.
    const uint8_t len = p[4] > kMenuLabelMax ? static_cast<uint8_t>(kMenuLabelMax) : p[4];
    r.label.assign(reinterpret_cast<const char*>(p + 5), len);
    out.push_back(std::move(r));
  }
  return true;
}

std::string PrintSource(const std::vector<Record>& records) {
  std::string out;
  bool haveTitle = false;
  for (const Record& r : records) {
    haveTitle = haveTitle || r.flags == kMenuTitleFlags;
    // The prefix turns the record's line into a comment. ParseSource would refuse an entry before
    // the first title, so these records stay visible in the text but do not come back when it is
    // read.
    if (!haveTitle) out += "# dropped by the loader, before the first title:";
    PutRecord(out, r);
    out += '\n';
  }
  return out;
}

}  // namespace mkrsc
