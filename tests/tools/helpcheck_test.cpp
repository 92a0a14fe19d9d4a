// helpcheck on an application's files: what the topic windows cut, the
// topics nothing reaches and the topics asked for that are missing, each
// named with its file and line; nothing and exit code 0 when all fits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

const std::string kTool = OMBRIX_HELPCHECK;

testsupport::ChildResult Check(const std::string& dir, const std::vector<std::string>& files) {
  return testsupport::RunChild(
      [&] {
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(kTool.c_str())};
        for (const std::string& f : files) argv.push_back(const_cast<char*>(f.c_str()));
        argv.push_back(nullptr);
        execv(kTool.c_str(), argv.data());
        _exit(127);
      },
      testsupport::ChildOptions{.withStderr = true});
}

class HelpCheck : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(testsupport::WriteFile(dir / name, text));
  }
  testsupport::TempDir dir;
};

// A 60-character line wraps in the context help; longer ones are cut. The
// menu entry "&Name..." asks for [Name...], the dialog for [Adresse] (u8,
// converted) and [Name]; [Waise] is reached by nothing, the c's are one word too long for a
// row (the d's just fit),
// [Lang] takes 12 rows of 11, "[Kaputt] " is found by no one and the keyword topic's name is cut.
TEST_F(HelpCheck, NamesWhatDoesNotFitAndWhatIsNotReachedOrMissing) {
  const std::string sixty = std::string(30, 'a') + " " + std::string(29, 'b');
  std::string lang = "[Lang]\r\n";
  for (int i = 0; i < 12; ++i) lang += "Zeile\r\n";
  Write("online.hlp", "Vorspann " + std::string(70, 'x') + "\r\n[Name]\r\n" + sixty + "\r\n" +
                          std::string(61, 'c') + "\r\n" + std::string(38, 'd') +
                          " e\r\n[Waise]\r\nx\r\n" + lang +
                          "[Kaputt] \r\nx\r\n[Stra\341e]\r\n\r\n\r\n");
  Write("APP.HLP", "[" + std::string(32, 'k') + "]\r\nText\r\n");
  Write("app.mnu", "title \"&Datei\"\n  entry \"&Name...\" 101\n  entry \"&Lang\" 102\n");
  Write("main.cpp",
        "// d.SetHelpTopic(\"Kommentar\");\n"
        "void f(Dialog& d) {\n"
        "  d.SetHelpTopic(\"Name\");\n"
        "  d.SetHelpTopic(u8\"Adresse\");\n"
        "  d.SetHelpTopic(\"Stra\\341e\");\n"
        "  const char* s = \"SetHelpTopic(\\\"Zitat\\\")\";\n"
        "  d.SetHelpTopic(topic);\n"
        "}\n");
  const auto r = Check(dir.path(), {"online.hlp", "APP.HLP", "app.mnu", "main.cpp"});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "online.hlp:4: 61 characters; a topic window shows 60 of a line, the rest is cut\n"
            "online.hlp:21: \"[Kaputt] \" is no topic line \"[name]\" (something after the \"]\"): "
            "no topic of that name is ever found\n"
            "APP.HLP:1: topic [kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk]: 32 characters; the keyword "
            "dialog lists it cut to 31 and cannot show it\n"
            "main.cpp:7: SetHelpTopic without a string literal: not checked\n"
            "online.hlp:4: a word longer than the window's 38 columns is split\n"
            "online.hlp:8: topic [Lang]: 12 rows (long lines wrapped), the window shows 11\n"
            "online.hlp:6: topic [Waise]: no menu entry, dialog or OnlineHelp call shows it\n"
            "app.mnu: entry \"&Name...\": its topic [Name...] is not in online.hlp\n"
            "main.cpp:4: dialog: its topic [Adresse] is not in online.hlp\n");
}

// The files of an application that fit: no output, exit code 0; a file that
// cannot be read is exit code 2.
TEST_F(HelpCheck, FilesThatFitGiveNothing) {
  Write("ONLINE.HLP", "[Name]\r\nDer Name.\r\n[Ende]\r\nBeendet.\r\n");
  Write("APP.HLP", "[Bedienung]\r\n" + std::string(60, 'x') + "\r\n");
  Write("app.mnu", "title \"&Datei\"\n  entry \"&Ende\" 0\n");
  Write("main.cpp", "  d.SetHelpTopic(\"Name\");\n");
  const auto ok = Check(dir.path(), {"ONLINE.HLP", "APP.HLP", "app.mnu", "main.cpp"});
  EXPECT_EQ(ok.code, 0) << ok.out;
  EXPECT_EQ(ok.out, "");
  const auto missing = Check(dir.path(), {"ONLINE.HLP", "nosuch.mnu"});
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.out.find("nosuch.mnu"), std::string::npos) << missing.out;
}

// OnlineHelp("...") asks ONLINE.HLP as a dialog's topic does: [Liste] is
// reached by it alone, and the call's missing [Fehlt] (u8) is named.
TEST_F(HelpCheck, OnlineHelpCallsReachTopicsAndNameMissingOnes) {
  Write("ONLINE.HLP", "[Liste]\r\nDie Liste.\r\n[Ende]\r\nBeendet.\r\n");
  Write("app.mnu", "title \"&Datei\"\n  entry \"&Ende\" 0\n");
  Write("main.cpp",
        "void f() {\n"
        "  OnlineHelp(\"Liste\");\n"
        "  OnlineHelp(u8\"Fehlt\");\n"
        "  ShowOnlineHelp(\"Anders\");\n"
        "}\n");
  const auto r = Check(dir.path(), {"ONLINE.HLP", "app.mnu", "main.cpp"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "main.cpp:3: OnlineHelp: its topic [Fehlt] is not in ONLINE.HLP\n");
}

}  // namespace
