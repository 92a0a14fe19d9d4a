// Code page 437 conversion, console output and the environment settings.
#include "platform/dos/console.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/runtime/env.h"
#include "tests/platform/core_support.h"

using namespace plat;

namespace {

// Bytes below 0x20 give their screen glyphs here, so 0x01 is the smiley and 0x1A the arrow, not
// control characters.
TEST(Cp437, KnownCodePoints) {
  struct Case {
    uint8_t ch;
    char32_t cp;
  } cases[] = {
      {0x41, U'A'}, {0x81, U'ü'}, {0x84, U'ä'}, {0x94, U'ö'},      {0x8E, U'Ä'}, {0x99, U'Ö'},
      {0x9A, U'Ü'}, {0xE1, U'ß'}, {0x82, U'é'}, {0xC9, U'╔'},      {0xCD, U'═'}, {0xBB, U'╗'},
      {0xBA, U'║'}, {0xC8, U'╚'}, {0xBC, U'╝'}, {0xC4, U'─'},      {0xB3, U'│'}, {0xDA, U'┌'},
      {0xD9, U'┘'}, {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'},      {0xDB, U'█'}, {0x01, U'☺'},
      {0x1A, U'→'}, {0x7F, U'⌂'}, {0xF8, U'°'}, {0xFF, U'\u00A0'}, {0x9C, U'£'}, {0xE3, U'π'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.ch), c.cp) << int{c.ch};
}

TEST(Cp437, AllBytesMapAndRoundTrip) {
  // Getting the same byte back for all 256 values also proves that no two bytes share a code
  // point.
  for (int b = 0; b < 256; ++b) {
    char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(b));
    uint8_t back = 0;
    ASSERT_TRUE(UnicodeToCp437(cp, back)) << b;
    EXPECT_EQ(back, b) << b;
    // From 0x80 up a result below 0xA0 would be ASCII or a C1 control character, which means that
    // the table was bypassed.
    if (b >= 0x80) {
      EXPECT_GE(cp, 0xA0u) << b;
    }
  }
  // Control characters keep their ASCII meaning on the way back, too.
  uint8_t out;
  EXPECT_TRUE(UnicodeToCp437(U'\n', out));
  EXPECT_EQ(out, '\n');
  // Beta shares 0xE1 with the sharp s, so two code points lead to one byte. The way from 0xE1 back
  // gives the sharp s, never beta.
  EXPECT_TRUE(UnicodeToCp437(U'β', out));
  EXPECT_EQ(out, 0xE1);
  EXPECT_FALSE(UnicodeToCp437(U'€', out));
  EXPECT_FALSE(UnicodeToCp437(U'日', out));
}

TEST(Cp437, TextConversion) {
  // Text conversion leaves control bytes as they are: 0x01 stays 0x01, while Cp437ToUnicode turns
  // the same byte into the smiley. The literals are split because a hex escape would swallow a
  // following letter such as "e".
  EXPECT_EQ(Cp437ToUtf8("Gr\x94\xE1"
                        "e\r\n\t\x01"),
            "Größe\r\n\t\x01");
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "╔═╗");
  EXPECT_EQ(Utf8ToCp437("Größe ╔═╗ Übel"),
            "Gr\x94\xE1"
            "e \xC9\xCD\xBB \x9A"
            "bel");
  // Input that has no CP437 byte is dropped without a substitute, and its neighbours stay. In the
  // euro case the blanks on both sides survive, hence the two blanks in "5  und ".
  struct Case {
    std::string in, out;
  } dropped[] = {
      {"a\xFF"
       "b",
       "ab"},          // not UTF-8
      {"a\xC3", "a"},  // cut sequence
      {"\xC0\xAF"
       "x",
       "x"},  // overlong
      {"\xED\xA0\x80"
       "y",
       "y"},                        // surrogate
      {"5 € und 日本", "5  und "},  // no CP437 byte
      {"\xF0\x9F\x98\x80!", "!"},   // four bytes, unmapped
  };
  for (const Case& c : dropped) EXPECT_EQ(Utf8ToCp437(c.in), c.out);
  // The string is built byte by byte because it also holds a zero byte, which must not end the
  // text on either way.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
}

TEST(Console, WritesUtf8ToStandardOutput) {
  auto r = coretest::RunInChild([] {
    // ConsoleWrite leaves the line open, and the empty ConsoleWriteLn then supplies the single
    // line end expected after 43.
    ConsoleWrite("Interner Fehler Nummer 43");
    ConsoleWriteLn("");
    ConsoleWriteLn("Benutzer Abbruch \x84\x94\x81\xE1 \xDB");
    _exit(0);  // the line was flushed without the run time's help
  });
  EXPECT_EQ(r.out, "Interner Fehler Nummer 43\nBenutzer Abbruch äöüß █\n");
}

// A value that is set but not taken is reported on stderr, naming the
// variable, what it accepts and the value used instead.
TEST(Env, SettingsAndVariables) {
  // Numbers are decimal even with a leading zero, so "0100" is 100 and "0x10" is refused. Blanks
  // around a number are accepted, other trailing text is not. An empty value counts as unset and
  // gives the default without a report. Both limits belong to the range: 1000000 passes, 1000001
  // and -101 do not.
  struct Case {
    const char* value;
    int64_t expect;
    bool reported;
  } cases[] = {{"42", 42, false},
               {" 7", 7, false},
               {"-3", -3, false},
               {"+5", 5, false},
               {"0100", 100, false},
               {"12x", -1, true},
               {"", -1, false},
               {"0x10", -1, true},
               {"99999999999999999999", -1, true},
               {"450000 ", 450000, false},
               {"1000001", -1, true},
               {"-101", -1, true},
               {"1000000", 1000000, false}};
  for (const Case& c : cases) {
    setenv("OMBRIX_CORE_TEST", c.value, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SettingInt("OMBRIX_CORE_TEST", -100, 1000000, -1, "test units"), c.expect) << c.value;
    const std::string err = testing::internal::GetCapturedStderr();
    // GetEnv hands out the raw text, even where SettingInt has refused it.
    EXPECT_EQ(GetEnv("OMBRIX_CORE_TEST"), c.value);
    const std::string want =
        c.reported ? "ombrix: OMBRIX_CORE_TEST=" + std::string(c.value) +
                         " is not accepted: a whole number from -100 to 1000000 (test units); "
                         "using -1\n"
                   : "";
    EXPECT_EQ(err, want) << c.value;
  }
  unsetenv("OMBRIX_CORE_TEST");
  EXPECT_EQ(SettingInt("OMBRIX_CORE_TEST", 0, 20, 17, "test units"), 17);
  EXPECT_EQ(GetEnv("OMBRIX_CORE_TEST"), "");
}

// SettingWord returns the position of the word in the list, so "Virtual" gives 1 whatever its
// case. The whole word has to match, which is why "virtuals" falls back to 0 with a report.
TEST(Env, WordSettings) {
  struct Case {
    const char* value;
    int expect;
    bool reported;
  } cases[] = {{"real", 0, false}, {"VIRTUAL", 1, false}, {"Virtual", 1, false},
               {"", 0, false},     {"fast", 0, true},     {"virtuals", 0, true}};
  for (const Case& c : cases) {
    setenv("OMBRIX_CORE_TEST", c.value, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SettingWord("OMBRIX_CORE_TEST", {"real", "virtual"}, 0), c.expect) << c.value;
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string want = c.reported ? "ombrix: OMBRIX_CORE_TEST=" + std::string(c.value) +
                                              " is not accepted: real or virtual; using real\n"
                                        : "";
    EXPECT_EQ(err, want) << c.value;
  }
  unsetenv("OMBRIX_CORE_TEST");
}

TEST(Env, UnknownSettingsAreReported) {
  setenv("OMBRIX_SCIPRT", "x", 1);
  setenv("OMBRIX_KNOWN", "y", 1);
  testing::internal::CaptureStderr();
  ReportUnknownSettings({"OMBRIX_KNOWN", "OMBRIX_CLOCK"});
  const std::string err = testing::internal::GetCapturedStderr();
  unsetenv("OMBRIX_SCIPRT");
  unsetenv("OMBRIX_KNOWN");
  // Searched for rather than compared with the whole output, because the environment of the test
  // run may hold further settings that are reported too.
  EXPECT_NE(err.find("ombrix: OMBRIX_SCIPRT is no setting of this program (they are "
                     "OMBRIX_KNOWN, OMBRIX_CLOCK); ignored\n"),
            std::string::npos)
      << err;
  // The trailing " is" matters: both names also stand in the list inside the report above, where
  // no " is" follows them.
  EXPECT_EQ(err.find("OMBRIX_KNOWN is"), std::string::npos) << err;
  EXPECT_EQ(err.find("OMBRIX_CLOCK is"), std::string::npos) << err;
}

TEST(Env, ProgramPathNamesThisProgram) {
  std::string p = ProgramPath();
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p[0], '/');
  // This ties the test to the name of its executable; renaming the test program means changing it
  // here as well.
  EXPECT_EQ(p.substr(p.rfind('/') + 1), "test_platform");
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

}  // namespace
