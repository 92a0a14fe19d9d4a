// The file dialogs on a real folder: what the list holds (folders first, as
// "NAME\", then the files of the pattern), the keys, clicks and double
// clicks that go into folders and take files, typed names, paths and
// patterns, the question before a file is overwritten, and the message boxes
// for what is not there or cannot be read, after which the dialog goes on.
#include "dialogs/filedlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/files.h"
#include "tests/dialogs/dialog_fixture.h"

using namespace dlgtest;

namespace {

int keyReads = 0;
std::function<void()> atKey;  // runs at every key the program reads, before it is handled
void KeyHook(plat::Regs& r) {
  if (r.ah() == 0x00 || r.ah() == 0x10) {
    ++keyReads;
    if (atKey) atKey();
  }
  plat::CallFar(previousKeyboard, r);
}

using Strings = std::vector<std::string>;

class FileDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    here = plat::CurrentDir();
    files = here + "/files";
    ASSERT_EQ(::mkdir(files.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((files + "/SUB").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((files + "/.hidden").c_str(), 0755), 0);
    for (const char* f : {"A.TXT", "B.TXT", "NOTE.DOC", "LongFileName.txt", "SUB/INNER.TXT"})
      ASSERT_TRUE(testsupport::WriteFile(files + "/" + f, "x"));
    previousKeyboard = plat::GetIntVec(plat::kIntKeyboard);
    plat::SetIntVec(plat::kIntKeyboard, plat::RegisterFar(KeyHook));
    keyReads = 0;
    atKey = [this] {
      HideMouse();
      int n = 0;
      for (uint8_t p : Screen()) n += p == C(ErrorBkGnd);
      ShowMouse();
      const bool open = n > 20000;  // a message box or an asking box
      if (open && !boxOpen) ++boxesSeen;
      boxOpen = open;
    };
  }
  void TearDown() override {
    atKey = nullptr;
    plat::SetIntVec(plat::kIntKeyboard, previousKeyboard);
    DialogTest::TearDown();
  }
  // Script text for a point of the dialog's inner area (it is centred).
  static std::string At(int x, int y) {
    Dialog probe(36 * CharWidth, 15 * CharHeight + 8, Dialog::HasCaption, nullptr);
    return Pt(probe, x, y);
  }
  static std::string Row(int k) {
    return At(CharWidth + 30, 4 * CharHeight + 12 + k * CharHeight + CharHeight / 2);
  }
  static std::string Ok() { return At(29 * CharWidth, 6 * CharHeight); }
  static std::string Cancel() { return At(29 * CharWidth, 9 * CharHeight); }
  std::string here, files;
  int boxesSeen = 0;  // message and asking boxes opened
  bool boxOpen = false;
};

TEST_F(FileDialogTest, TheListHoldsTheFoldersFirstThenTheFilesOfThePattern) {
  Strings out;
  ASSERT_TRUE(FileListEntries(files, "*.TXT", out));
  EXPECT_EQ(out, (Strings{"..\\", "SUB\\", "A.TXT", "B.TXT", "LONGFI~1.TXT"}));
  ASSERT_TRUE(FileListEntries(files, "", out));
  EXPECT_EQ(out, (Strings{"..\\", "SUB\\", "A.TXT", "B.TXT", "LONGFI~1.TXT", "NOTE.DOC"}));
  ASSERT_TRUE(FileListEntries(files + "/SUB", "*.DOC", out));
  EXPECT_EQ(out, (Strings{"..\\"}));
  ASSERT_TRUE(FileListEntries("/", "*.*", out));
  ASSERT_FALSE(out.empty());
  EXPECT_NE(out[0], "..\\");  // nothing above the root
  EXPECT_FALSE(FileListEntries(files + "/NOSUCH", "*.*", out));
  EXPECT_FALSE(FileListEntries(files + "/A.TXT", "*.*", out));
}

struct Case {
  std::string script;
  std::string want;  // below files/; "-" for nothing
};

void RunCases(FileDialogTest& t, const std::vector<Case>& cases, bool saving,
              const std::string& folder, const std::string& files) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    RunScript(c.script + "\n");
    const std::optional<std::string> got =
        saving ? FileSaveDialog("*.TXT", folder) : FileOpenDialog("*.TXT", folder);
    if (c.want == "-") {
      EXPECT_FALSE(got.has_value()) << *got;
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, files + "/" + c.want);
    }
    EXPECT_TRUE(plat::ScriptDone());  // not ended before the last command
  }
  (void)t;
}

TEST_F(FileDialogTest, KeysAndClicksGoIntoFoldersAndTakeFiles) {
  const std::vector<Case> cases = {
      {"key tab\nkey down\nkey down\nkey enter", "A.TXT"},
      {"key tab\nkey down\nkey enter\nkey down\nkey enter", "SUB/INNER.TXT"},
      {"key tab\nkey down\nkey enter\nkey enter\nkey down\nkey down\nkey down\nkey enter", "B.TXT"},
      {"key tab\nkey down\nkey down\nkey down\nkey down\nkey enter",
       "LongFileName.txt"},  // the alias's host name
      {"key tab\nkey down\nkey down\nkey space\nkey tab\nkey space",
       "A.TXT"},  // into the line, "Ok"
      {"type a.txt\nkey enter", "A.TXT"},
      {"type sub\\inner.txt\nkey enter", "SUB/INNER.TXT"},
      {"type SUB\nkey enter\ntype ..\\b.txt\nkey enter", "B.TXT"},
      {"type *.doc\nkey enter\nkey tab\nkey down\nkey down\nkey enter", "NOTE.DOC"},
      {"click " + Row(2) + "\nclick " + Ok(), "A.TXT"},
      {"click " + Row(1) + "\nclick " + Row(1) + "\nclick " + Row(1) + "\nclick " + Row(1),
       "SUB/INNER.TXT"},  // two double clicks
      {"click " + Row(1) + "\nwait 1000\nclick " + Row(1) + "\nclick " + Row(3) + "\nclick " + Ok(),
       "B.TXT"},  // too slow for a double click: still in files/
      {"click " + Row(0) + "\nclick " + Row(0) +
           "\nkey tab\nkey tab\nkey tab\ntype files\\a.txt\nkey enter",
       "A.TXT"},  // up by a double click on "..\\", then back by the typed path
      {"key esc", "-"},
      {"click " + Cancel(), "-"},
      {"key tab\nkey tab\nkey tab\nkey enter", "-"},  // Enter on "Abbruch"
      {"key enter\nkey esc", "-"},                    // nothing typed: "Ok" does nothing
  };
  RunCases(*this, cases, false, "files", files);
  EXPECT_EQ(boxesSeen, 0);
}

TEST_F(FileDialogTest, SavingAsksBeforeAnExistingFileIsTaken) {
  const std::vector<Case> cases = {
      {"type neu.txt\nkey enter", "neu.txt"},
      {"type gr\303\274\303\237e.txt\nkey enter", "gr\303\274\303\237e.txt"},  // host UTF-8
      {"type a.txt\nkey enter\nkey tab\nkey enter", "A.TXT"},                  // "Ja"
      {"type a.txt\nkey enter\nkey enter\nkey esc", "-"},  // "Nein" is the default
      {"key tab\nkey down\nkey down\nkey enter\nkey esc\nkey backspace\ntype neu2.txt\nkey enter",
       "neu2.txt"},
  };
  RunCases(*this, cases, true, files, files);
  EXPECT_EQ(boxesSeen, 3);
  RunScript("key enter\n");
  EXPECT_EQ(FileSaveDialog("*.*", files, "BRIEF.TXT"), files + "/BRIEF.TXT");
  RunScript("key enter\n");  // a UTF-8 name to start with, a host UTF-8 name back
  EXPECT_EQ(FileSaveDialog("*.*", files, u8"grüße.txt"), files + "/gr\303\274\303\237e.txt");
}

TEST_F(FileDialogTest, WhatIsNotThereIsSaidAndTheDialogGoesOn) {
  const std::vector<Case> cases = {
      {"type fehlt.txt\nkey enter\nkey enter\nkey esc", "-"},
      // After the message the name is highlighted again: Backspace empties it.
      {"type nosuch\\*.txt\nkey enter\nkey enter\nkey backspace\ntype a.txt\nkey enter", "A.TXT"},
  };
  RunCases(*this, cases, false, files, files);
  EXPECT_EQ(boxesSeen, 2);
  boxesSeen = 0;
  RunScript("type nosuch\\neu.txt\nkey enter\nkey enter\nkey esc\n");
  EXPECT_FALSE(FileSaveDialog("*.*", files).has_value());
  EXPECT_TRUE(plat::ScriptDone());
  EXPECT_EQ(boxesSeen, 1);
  // A start folder that cannot be read: said, and the current folder shown.
  boxesSeen = 0;
  RunScript("key enter\ntype tktest.ini\nkey enter\n");
  EXPECT_EQ(FileOpenDialog("*.*", files + "/NOSUCH"), here + "/TKTEST.INI");
  EXPECT_EQ(boxesSeen, 1);
}

TEST_F(FileDialogTest, AFolderGoneSinceTheListingIsSaidAndTheListStays) {
  HideMouse();
  const std::vector<uint8_t> before = Screen();
  ShowMouse();
  const auto probe = atKey;
  bool removed = false;
  atKey = [&] {
    probe();
    if (keyReads == 3)  // as Enter is read
      removed = ::unlink((files + "/SUB/INNER.TXT").c_str()) == 0 &&
                ::rmdir((files + "/SUB").c_str()) == 0;
  };
  RunScript("key tab\nkey down\nkey enter\nsnap " + kSnapDir +
            "filedlg-gone.png\nkey enter\nkey down\nkey enter\n");
  EXPECT_EQ(FileOpenDialog("*.TXT", files), files + "/A.TXT");
  EXPECT_TRUE(removed);
  EXPECT_EQ(boxesSeen, 1);
  HideMouse();
  EXPECT_EQ(Screen(), before);
  ShowMouse();
}

TEST_F(FileDialogTest, APatternWithAFolderIsACallersMistake) {
  EXPECT_EXIT(FileOpenDialog("..\\*.TXT"), ::testing::ExitedWithCode(201),
              "the pattern is a name without a folder");
}

TEST_F(FileDialogTest, ThePictureOfTheOpenDialog) {
  RunScript("key tab\nkey down\nkey down\nkey space\nsnap " + kSnapDir + "filedlg.png\nkey esc\n");
  EXPECT_FALSE(FileOpenDialog("*.TXT", files).has_value());
}

}  // namespace
