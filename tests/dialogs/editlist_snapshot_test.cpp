// Pictures for a person to look at (PNG files in build/snapshots/lists): the
// example application's dialog with its edit line highlighted, being edited
// with the cursor shown, and its list box scrolled; and a dialog of edit lines
// in the other states (normal, disabled, scrolled with the cursor inside).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dialogs/controls.h"
#include "dialogs/editline.h"
#include "dialogs/listbox.h"
#include "gfx/loader.h"
#include "lists_fixture.h"

namespace liststest {
namespace {

// Twenty names against the eight rows of the list box, so the last picture can show it scrolled.
const char* const kFiles[] = {"AUTOEXEC.BAT", "BRIEF.TXT",    "COMMAND.COM",  "CONFIG.SYS",
                              "DOC1.EXE",     "DOC1.HLP",     "DOC1.INI",     "DOC1.RSC",
                              "HEADLESS.VDI", "IO.SYS",       "LIESMICH.TXT", "MSDOS.SYS",
                              "ONLINE.HLP",   "PROGRAMM.PAS", "README.TXT",   "SDL.VDI",
                              "STANDARD.FNT", "UMSATZ.DAT",   "VMP1.SWP",     "ZEICHEN.FNT"};
// Shared by both call-backs, so only one list can be filled at a time.
std::size_t gFile = 0;
void NextFile(BoundedString<kListEntryMax>& name, bool& done) {
  // The end shows only on the call after the last name: twenty calls deliver, the twenty-first
  // sets done and leaves name alone.
  done = gFile >= std::size(kFiles);
  if (!done) name = kFiles[gFile++];
}
void FirstFile(BoundedString<kListEntryMax>& name, bool& done) {
  gFile = 0;
  NextFile(name, done);
}

class EditListSnapshotTest : public ListsTest {
 protected:
  std::string Png(const std::string& name) { return SnapDir() + "/" + name + ".png"; }
  void ExpectWritten(const std::string& name) {
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(Png(name), ec), 0u) << Png(name);
  }
};

TEST_F(EditListSnapshotTest, ExampleDialog) {
  const int16_t w = CharWidth, h = CharHeight;
  // Pictures of an earlier run go first, so none can be taken for this run's; remove just returns
  // false for a missing file.
  for (const char* name : {"example_1_highlighted", "example_2_editing", "example_3_scrolled"})
    std::filesystem::remove(Png(name));
  Dialog d(35 * w, 13 * h, 0, RecordingHandler);
  d.Insert(new DlgStaticText(w, h, 1, "Dateiname:"));
  auto* ed = new DlgEditLine(w, int16_t(2 * h + 4), 13, 12, 2, "BRIEF.TXT");
  d.Insert(ed);
  auto* lb = new DlgListBox(w, int16_t(4 * h), 12, 8, 3, FirstFile, NextFile);
  d.Insert(lb);
  d.Insert(new DlgCheckBox(int16_t(20 * w), int16_t(11 * h), 6, "auch HIDDEN"));
  auto* ok = new DlgButton(int16_t(25 * w), h, int16_t(9 * w), int16_t(2 * h), 4, "Ok");
  d.Insert(ok);
  ok->SetDefault();
  auto* cancel =
      new DlgButton(int16_t(25 * w), int16_t(4 * h), int16_t(9 * w), int16_t(2 * h), 5, "Abbruch");
  d.Insert(cancel);
  cancel->SetCancel();
  d.Draw();
  // The first Tab brings the edit line its highlight, Home and two Rights put the cursor inside
  // the text, and the second Tab hands the ten Downs to the list box. The picture that is to show
  // the cursor is taken after a wait.
  RunScripted(d, "key tab\nsnap " + Png("example_1_highlighted") +
                     "\nkey home\nkey right\nkey right\nwait 400\nsnap " +
                     Png("example_2_editing") + "\nkey tab\n" +
                     "key down\nkey down\nkey down\nkey down\nkey down\nkey down\nkey down\n" +
                     "key down\nkey down\nkey down\nsnap " + Png("example_3_scrolled"));
  // Of ten Downs from entry 0, seven take the highlight to the last row and three scroll: top 3 +
  // row 7 = entry 10, LIESMICH.TXT.
  EXPECT_EQ(lb->TopIndex, 3);
  EXPECT_EQ(lb->CursorRow, 7);
  EXPECT_EQ(ed->GetText().view(), "BRIEF.TXT");
  for (const char* name : {"example_1_highlighted", "example_2_editing", "example_3_scrolled"})
    ExpectWritten(name);
  d.Done(false);
}

TEST_F(EditListSnapshotTest, EditLineStates) {
  const int16_t w = CharWidth, h = CharHeight;
  std::filesystem::remove(Png("edit_states"));
  Dialog d(36 * w, 9 * h, Dialog::HasCaption, RecordingHandler);
  d.SetCaption("Eingabezeilen");
  // Inserted first because the script sends its keys without a Tab; ExampleDialog, which starts
  // with a static text, needs one.
  auto* scrolled = new DlgEditLine(int16_t(12 * w), h, 10, 40, 1, "Ein langer Dateiname.txt");
  d.Insert(scrolled);
  d.Insert(new DlgStaticText(w, int16_t(h + 4), 11, "gerollt:"));
  d.Insert(new DlgEditLine(int16_t(12 * w), int16_t(3 * h), 10, 40, 2, "normal"));
  d.Insert(new DlgStaticText(w, int16_t(3 * h + 4), 12, "normal:"));
  auto* disabled = new DlgEditLine(int16_t(12 * w), int16_t(5 * h), 10, 40, 3, "gesperrt");
  // Set before Draw, so the first drawing already shows the disabled state.
  disabled->Flags |= DlgItem::Disabled;
  d.Insert(disabled);
  d.Insert(new DlgStaticText(w, int16_t(5 * h + 4), 13, "gesperrt:"));
  d.Draw();
  // End, then four to the left: the window shows the end of the text, the cursor inside.
  RunScripted(
      d, "key end\nkey left\nkey left\nkey left\nkey left\nwait 400\nsnap " + Png("edit_states"));
  // The text has 24 characters. End puts the cursor after the last one, in column 9 of the 10
  // shown; four Lefts give column 9 - 4 = 5 and position 24 - 4 = 20, just before ".txt", without
  // scrolling.
  EXPECT_EQ(scrolled->CursorCol, 5);
  EXPECT_EQ(scrolled->CursorPos, 20);
  ExpectWritten("edit_states");
  d.Done(false);
}

}  // namespace
}  // namespace liststest
