// mktext: UTF-8 text files become DOS text files in code page 437 (CR LF,
// no byte order mark); every character without a byte and every byte that is
// not UTF-8 is named with its line and column, and the tool then writes
// nothing and ends with 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/textconv.h"

namespace {

TEST(Mktext, ConvertsToDosTextInCodePage437) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"[Thema]\nGrüße\n",
       "[Thema]\r\nGr\x81\xE1"
       "e\r\n"},
      {"a\r\nb", "a\r\nb"},  // CR LF kept, no line end added
      {"\xEF\xBB\xBF"
       "x=1\n",
       "x=1\r\n"},                                // the byte order mark dropped
      {"╔═╗ ½°\n", "\xC9\xCD\xBB \xAB\xF8\r\n"},  // box drawing and symbols
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    std::vector<mktext::Problem> problems;
    EXPECT_TRUE(mktext::ConvertText(c.in, out, problems)) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
    EXPECT_TRUE(problems.empty());
  }
}

TEST(Mktext, NamesEveryPlaceThatDoesNotConvert) {
  std::string out;
  std::vector<mktext::Problem> problems;
  EXPECT_FALSE(mktext::ConvertText("Preis 5 €\nok\n\xFF日\n", out, problems));
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(mktext::Describe("APP.HLP", problems[0]),
            "APP.HLP:1:9: character U+20AC '€' has no code page 437 byte");
  EXPECT_EQ(mktext::Describe("APP.HLP", problems[1]), "APP.HLP:3:1: byte 0xFF is not UTF-8");
  EXPECT_EQ(mktext::Describe("APP.HLP", problems[2]),
            "APP.HLP:3:2: character U+65E5 '日' has no code page 437 byte");
  // The glyphs of the control range would come back as line ends, tabs and
  // such: "◙" is byte 0x0A, "♪" 0x0D.
  EXPECT_FALSE(mktext::ConvertText("\u220F\u25D9 \u266A\n", out, problems));
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(mktext::Describe("APP.HLP", problems[0]),
            "APP.HLP:1:2: character U+25D9 '◙' is code page 437's control byte 0x0A, which a "
            "text file cannot hold");
  EXPECT_EQ(problems[1].column, 4);
}

class MktextTool : public ::testing::Test {
 protected:
  testsupport::ChildResult Run(const std::string& in, const std::string& out) {
    const std::string tool = OMBRIX_MKTEXT;
    return testsupport::RunChild(
        [&] {
          execl(tool.c_str(), tool.c_str(), in.c_str(), out.c_str(), nullptr);
          _exit(127);
        },
        testsupport::ChildOptions{.withStderr = true});
  }
  testsupport::TempDir dir;
};

TEST_F(MktextTool, WritesTheConvertedFile) {
  const std::string in = dir.path() + "/app.INI", out = dir.path() + "/out.INI";
  ASSERT_TRUE(testsupport::WriteFile(in, "; Schlüssel\n[paths]\n"));
  const testsupport::ChildResult r = Run(in, out);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(testsupport::ReadFile(out),
            "; Schl\x81"
            "ssel\r\n[paths]\r\n");
}

// An error leaves no output behind, not even an older one, so a build cannot
// go on with a stale file.
TEST_F(MktextTool, RefusesACharacterWithoutAByte) {
  const std::string in = dir.path() + "/ONLINE.HLP", out = dir.path() + "/built.HLP";
  ASSERT_TRUE(testsupport::WriteFile(in, "[Preise]\nab 5 €\n"));
  ASSERT_TRUE(testsupport::WriteFile(out, "old"));
  const testsupport::ChildResult r = Run(in, out);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find(in + ":2:6: character U+20AC '€' has no code page 437 byte"),
            std::string::npos)
      << r.out;
  EXPECT_NE(access(out.c_str(), F_OK), 0) << "no output";
  const testsupport::ChildResult missing = Run(dir.path() + "/none.HLP", out);
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.out.find("cannot read"), std::string::npos) << missing.out;
}

}  // namespace
