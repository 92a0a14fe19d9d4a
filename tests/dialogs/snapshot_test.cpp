// Pictures for a person to look at: a captioned dialog holding every item
// type of this folder, focus on a check box, and a button held down.
#include <string>

#include "dialogs/scrollbar.h"
#include "tests/dialogs/dialog_fixture.h"

using namespace dlgtest;

namespace {

class SnapshotTest : public DialogTest {};

TEST_F(SnapshotTest, DialogWithEveryItemType) {
  Dialog d(420, 230, Dialog::HasCaption, RecordingHandler);
  d.SetCaption("Beispiel-Dialog");
  // The text is in the PC code page, where byte 0x84 is a-umlaut. The escape ends before the h
  // because h is no hex digit.
  d.Insert(new DlgStaticText(16, 10, 0, "Bitte w\x84hlen Sie die Optionen:"));
  auto* keep = new DlgCheckBox(16, 40, 1, "Sicherungskopie anlegen");
  keep->Check();
  d.Insert(keep);
  d.Insert(new DlgCheckBox(16, 64, 2, "Zeilen nummerieren"));
  auto* off = new DlgCheckBox(16, 88, 3, "Gesperrte Option");
  // Disabled and checked together, so the picture also shows how a mark looks on an item that
  // cannot be used.
  off->Flags |= DlgItem::Disabled;
  off->Check();
  d.Insert(off);
  auto* v = new DlgVScrollBar(380, 10, 150, 10, 40, 4);
  d.Insert(v);
  auto* h = new DlgHScrollBar(16, 124, 340, 20, 60, 5);
  d.Insert(h);
  v->SetValue(12);
  h->SetValue(30);
  auto* ok = new DlgButton(60, 170, 100, 30, 6, "OK");
  ok->SetDefault();
  d.Insert(ok);
  auto* cancel = new DlgButton(220, 170, 100, 30, 7, "Abbruch");
  cancel->SetCancel();
  d.Insert(cancel);
  d.Draw();
  const std::string focus = kSnapDir + "/dialog_items.png";
  const std::string held = kSnapDir + "/dialog_button_pressed.png";
  // The script is queued before Run, which plays it. The point (270, 185) is the middle of the
  // Abbruch button: 220 + 100/2, 170 + 30/2. The pointer leaves the button before the release, so
  // Esc is what ends the dialog.
  RunScript("key tab\nkey tab\nsnap " + focus + "\nmove " + Pt(d, 270, 185) + "\npress\nsnap " +
            held + "\nmove 5 470\nrelease\nkey esc\n");
  d.Run();
  EXPECT_EQ(Rec.notes.back(), (Note{-1, NotifyEnded}));
  // Only checks that each picture was written, not what it shows.
  EXPECT_FALSE(testsupport::ReadBytes(focus).empty());
  EXPECT_FALSE(testsupport::ReadBytes(held).empty());
  d.Done(false);
}

}  // namespace
