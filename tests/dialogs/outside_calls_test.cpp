// The item operations a program calls from anywhere (a main client's handler,
// a timer, before or after Run): each one, made while the viewport is the
// whole screen, changes pixels in its dialog's inner area only, and the
// caller's viewport is back afterwards.
#include <functional>
#include <string>

#include "dialogs/editline.h"
#include "dialogs/radio.h"
#include "dialogs/scrollbar.h"
#include "dialogs/textview.h"
#include "tests/dialogs/dialog_fixture.h"

using namespace dlgtest;

namespace {

// One row of the table. The test inserts what make returns into a new dialog, draws it, then
// passes the same pointer to call. Since call receives the base type, its cast has to match the
// class that make creates, so change the two together.
struct OutsideCall {
  const char* name;
  std::function<DlgItem*()> make;      // the item, inserted before the dialog is drawn
  std::function<void(DlgItem*)> call;  // the operation, with the viewport elsewhere
};

// The group starts with its first button, 11, chosen, so choosing 12 moves the mark and changes
// pixels.
DlgRadioGroup* TwoButtons() {
  auto* g = new DlgRadioGroup(10);
  g->Add(new DlgRadioButton(20, 20, 11, "klein"));
  g->Add(new DlgRadioButton(20, 20 + 2 * CharHeight, 12, "gross"));
  return g;
}

const std::string kRows = "eins\nzwei\ndrei\nvier\nfuenf\nsechs\nsieben\nacht";

// Each starting state must differ visibly from the result of its call, or the row fails for want
// of a changed pixel. The scroll bar, for example, starts at 0, and 8 lies within its limit of
// Range - Page = 10 - 1 = 9.
const OutsideCall kCalls[] = {
    {"static text SetText", [] { return new DlgStaticText(20, 20, 1, "alt"); },
     [](DlgItem* it) { static_cast<DlgStaticText*>(it)->SetText("neuer Text"); }},
    {"edit line SetText", [] { return new DlgEditLine(20, 20, 20, 40, 1, "alt"); },
     [](DlgItem* it) { static_cast<DlgEditLine*>(it)->SetText("neuer Text"); }},
    {"check box Check", [] { return new DlgCheckBox(20, 20, 1, "an"); },
     [](DlgItem* it) { it->Check(); }},
    {"check box Uncheck",
     [] {
       // The flag is set before the first drawing, so that Uncheck has a mark to remove.
       auto* b = new DlgCheckBox(20, 20, 1, "an");
       b->Flags |= DlgItem::Checked;
       return b;
     },
     [](DlgItem* it) { it->Uncheck(); }},
    {"radio group SetChoice", [] { return TwoButtons(); },
     [](DlgItem* it) { static_cast<DlgRadioGroup*>(it)->SetChoice(12); }},
    {"radio button Check in its group", [] { return TwoButtons(); },
     [](DlgItem* it) { static_cast<DlgRadioGroup*>(it)->FirstChild->Next->Check(); }},
    {"lone radio button Check", [] { return new DlgRadioButton(20, 20, 1, "allein"); },
     [](DlgItem* it) { it->Check(); }},
    {"text view SetText", [] { return new DlgTextView(20, 20, 20, 4, 1, "alt"); },
     [](DlgItem* it) { static_cast<DlgTextView*>(it)->SetText(kRows); }},
    {"text view AppendLine", [] { return new DlgTextView(20, 20, 20, 4, 1, "alt"); },
     [](DlgItem* it) { static_cast<DlgTextView*>(it)->AppendLine("neu"); }},
    {"text view ScrollTo", [] { return new DlgTextView(20, 20, 20, 4, 1, kRows); },
     [](DlgItem* it) { static_cast<DlgTextView*>(it)->ScrollTo(3); }},
    {"scroll bar SetValue", [] { return new DlgVScrollBar(20, 20, 80, 1, 10, 1); },
     [](DlgItem* it) { static_cast<DlgScrollBar*>(it)->SetValue(8); }},
    {"scroll bar SetRange", [] { return new DlgVScrollBar(20, 20, 80, 1, 10, 1); },
     [](DlgItem* it) { static_cast<DlgScrollBar*>(it)->SetRange(2); }},
    {"button Hide", [] { return new DlgButton(20, 20, 80, 30, 1, "OK"); },
     [](DlgItem* it) { it->Hide(); }},
    {"text view Hide", [] { return new DlgTextView(20, 20, 20, 4, 1, kRows); },
     [](DlgItem* it) { it->Hide(); }},
    {"button Show",
     [] {
       auto* b = new DlgButton(20, 20, 80, 30, 1, "OK");
       // Hidden before it is inserted, so the button first appears on the screen through Show.
       b->Hide();
       return b;
     },
     [](DlgItem* it) { it->Show(); }},
};

class OutsideCallsTest : public DialogTest {};

TEST_F(OutsideCallsTest, DrawInTheirDialogWhateverTheViewport) {
  for (const OutsideCall& c : kCalls) {
    SCOPED_TRACE(c.name);
    auto* dlg = new Dialog(200, 200, 0, RecordingHandler);
    ASSERT_NE(dlg, nullptr);
    DlgItem* item = c.make();
    dlg->Insert(item);
    dlg->Draw();
    const Rect in = dlg->ClientRect;
    // Items sit at 20, 20 in their dialog. Drawn by mistake relative to the whole screen, they
    // would land near the screen's corner, which counts as outside only while the dialog is away
    // from it.
    ASSERT_GT(in.x1, 200) << "the dialog lies away from the screen's corner";
    const Rect whole{0, 0, kScreenW - 1, kScreenH - 1};
    SetViewport(whole);
    // Taken after the dialog's own drawing, so the comparison holds only what the call changes.
    const std::vector<uint8_t> before = Screen();
    c.call(item);
    EXPECT_EQ(GetViewport(), whole) << "the caller's viewport is back";
    const std::vector<uint8_t> after = Screen();
    int inside = 0, outside = 0;
    for (int y = 0; y < kScreenH; ++y)
      for (int x = 0; x < kScreenW; ++x) {
        // One byte per pixel, row by row. A pixel redrawn in its old colour does not count.
        if (before[y * kScreenW + x] == after[y * kScreenW + x]) continue;
        // Both corners of the rectangle belong to it, hence <= at x2 and y2.
        const bool inDialog = x >= in.x1 && x <= in.x2 && y >= in.y1 && y <= in.y2;
        (inDialog ? inside : outside)++;
      }
    // Without this, a call that draws nothing would pass.
    EXPECT_GT(inside, 0) << "the item is redrawn in its dialog";
    EXPECT_EQ(outside, 0) << "nothing drawn outside the dialog's inner area";
    dlg->Done(true);
  }
}

}  // namespace
