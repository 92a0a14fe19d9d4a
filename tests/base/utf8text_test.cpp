// UTF-8 texts of an application: the one conversion to code page 437, the
// black square in place of what code page 437 lacks (counted, never dropped),
// and the bounded strings that take UTF-8.
#include "base/utf8text.h"

#include <gtest/gtest.h>

#include <string>

#include "abi/cp437.h"
#include "base/bstring.h"

namespace {

using namespace ombrix;

TEST(Utf8Text, LiteralsConvertToCodePage437) {
  EXPECT_EQ(ToCp437(u8"Städte"),
            "St\x84"
            "dte");
  EXPECT_EQ(ToCp437(u8"Größe Übel ß"),
            "Gr\x94\xE1"
            "e \x9A"
            "bel \xE1");
  EXPECT_EQ(ToCp437(u8"╔═╗ ½ °"), "\xC9\xCD\xBB \xAB \xF8");
  EXPECT_EQ(ToCp437(u8"a\tb\r\n"), "a\tb\r\n");
  EXPECT_EQ(ToCp437(u8""), "");
}

// Texts made at run time: what code page 437 lacks, and each bad byte, shows
// as the black square, and the count says how many.
TEST(Utf8Text, RunTimeTextsMarkWhatCannotBeShown) {
  struct Case {
    std::u8string in;
    std::string out;
    std::size_t substituted;
  } cases[] = {
      {u8"5 € für Jürgen", "5 \xFE f\x81r J\x81rgen", 1},
      {u8"日本", "\xFE\xFE", 2},
      {std::u8string(u8"a") + char8_t(0xFF) + u8"b",
       "a\xFE"
       "b",
       1},
      {std::u8string(u8"x") + char8_t(0xC3), "x\xFE", 1},  // a cut sequence
      {u8"β Ω", "\xE1 \xEA", 0},                           // look-alikes
  };
  for (const Case& c : cases) {
    std::size_t substituted = 99;
    EXPECT_EQ(ToCp437(std::u8string_view(c.in), substituted), c.out);
    EXPECT_EQ(substituted, c.substituted);
  }
}

TEST(Utf8Text, BoundedStringsTakeUtf8AndCutByCharacters) {
  BoundedString<63> entry;
  entry = u8"Köln";
  EXPECT_EQ(entry.view(), "K\x94ln");
  const BoundedString<4> cut(u8"ÄÖÜäöü");  // six characters, twelve UTF-8 bytes
  EXPECT_EQ(cut.view(), "\x8E\x99\x9A\x84");
}

// The one encoder: each length of sequence, its bytes, and the decoder
// reading back the same code point.
TEST(Utf8Text, AppendUtf8EncodesEachLength) {
  const struct {
    char32_t cp;
    std::string bytes;
  } cases[] = {
      {U'A', "A"},
      {0xE4, "\xC3\xA4"},
      {0x2591, "\xE2\x96\x91"},
      {0x1F600, "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    cp437::AppendUtf8(out, c.cp);
    EXPECT_EQ(out, "x" + c.bytes);
    std::size_t i = 1;
    char32_t back = 0;
    EXPECT_TRUE(cp437::DecodeUtf8(out, i, back));
    EXPECT_EQ(back, c.cp);
    EXPECT_EQ(i, out.size());
  }
}

}  // namespace
