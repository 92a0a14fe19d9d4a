// The text-taking constructors and calls of the items and the dialog take
// UTF-8 (u8"..."), converted to code page 437 once and then cut as the code
// page 437 calls cut; a run-time text shows what code page 437 lacks as the
// black square.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialogs/askbox.h"
#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/editline.h"
#include "dialogs/memo.h"
#include "dialogs/msgbox.h"
#include "dialogs/radio.h"
#include "dialogs/textview.h"
#include "gfx/draw.h"
#include "lists_fixture.h"

namespace liststest {
namespace {

class Utf8Items : public ListsTest {};

TEST_F(Utf8Items, ConstructorsAndCallsConvert) {
  const std::string staedte =
      "St\x84"
      "dte";
  DlgStaticText label(8, 8, 1, u8"Städte");
  EXPECT_EQ(label.Text.view(), staedte);
  label.SetText(u8"Größe");
  EXPECT_EQ(label.Text.view(),
            "Gr\x94\xE1"
            "e");
  DlgButton button(8, 8, 60, 20, 2, u8"Lösche");
  EXPECT_EQ(button.Caption.view(), "L\x94sche");
  DlgCheckBox box(8, 8, 3, u8"Ändern");
  EXPECT_EQ(box.Label.view(),
            "\x8E"
            "ndern");
  EXPECT_EQ(box.Bounds.x2, 8 + 18 + CharWidth * 6) << "counted in characters";
  DlgEditLine edit(8, 8, 10, 20, 4, u8"Köln");
  EXPECT_EQ(edit.GetText().view(), "K\x94ln");
  edit.SetText(u8"Düren");
  EXPECT_EQ(edit.GetText().view(), "D\x81ren");
  DlgRadioButton radio(8, 8, 7, u8"groß");
  EXPECT_EQ(radio.Label.view(), "gro\xE1");
  DlgTextView view(8, 8, 10, 4, 5, u8"Übersicht\nÄnderungen");
  EXPECT_EQ(view.GetText(),
            "\x9A"
            "bersicht\n\x8E"
            "nderungen");
  DlgMemo memo(8, 8, 10, 4, 5, 6, u8"Grüße");
  EXPECT_EQ(memo.GetText(),
            "Gr\x81\xE1"
            "e");
  Dialog d(200, 100, Dialog::HasCaption, RecordingHandler);
  d.SetCaption(u8"Städte");
  d.SetHelpTopic(u8"Städte");
  EXPECT_EQ(d.Caption.view(), staedte);
  EXPECT_EQ(d.HelpTopic.view(), staedte);
  view.Done(false);
  memo.Done(false);
}

// 64 characters of umlauts are 128 UTF-8 bytes: all 64 are kept.
TEST_F(Utf8Items, CutByCharactersNotBytes) {
  std::u8string many;
  for (int i = 0; i < 70; i++) many += u8"ä";
  DlgStaticText label(8, 8, 1, std::u8string_view(many));
  EXPECT_EQ(label.Text.view(), std::string(64, '\x84'));
}

// The boxes show the converted text: the screen at the key that closes a
// box with a UTF-8 text equals the one with the code page 437 text, and
// differs from one with another text.
std::vector<uint8_t> ScreenOfBox(const std::function<void()>& show) {
  tktest::previousKeyboard = plat::GetIntVec(plat::kIntKeyboard);
  plat::SetIntVec(plat::kIntKeyboard, plat::RegisterFar(tktest::KeyProbe));
  tktest::seenAtKey.clear();
  tktest::RunScript("key enter\n");
  show();
  plat::SetIntVec(plat::kIntKeyboard, tktest::previousKeyboard);
  return tktest::seenAtKey.empty() ? std::vector<uint8_t>() : tktest::seenAtKey.back();
}

TEST_F(Utf8Items, BoxesShowTheConvertedText) {
  const auto message = ScreenOfBox([] { MessageBox(100, 100, u8"Gelöscht"); });
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(message, ScreenOfBox([] { MessageBox(100, 100, "Gel\x94scht"); }));
  EXPECT_NE(message, ScreenOfBox([] { MessageBox(100, 100, "Geloscht"); }));
  BoxAnswer answer = AnswerNo;
  const auto ask = ScreenOfBox([&] { answer = YesNoBox(100, 100, u8"Löschen?"); });
  EXPECT_EQ(answer, AnswerYes);
  EXPECT_EQ(ask, ScreenOfBox([] { YesNoBox(100, 100, "L\x94schen?"); }));
  const auto three = ScreenOfBox([] { YesNoCancelBox(100, 100, u8"Löschen?"); });
  EXPECT_EQ(three, ScreenOfBox([] { YesNoCancelBox(100, 100, "L\x94schen?"); }));
}

// Text drawn with WriteAt from UTF-8 is the code page 437 text's picture.
TEST_F(Utf8Items, WriteAtDrawsTheConvertedText) {
  SetDesktopViewport();
  ClearViewport();
  const std::vector<uint8_t> empty = tktest::Screen();
  WriteAt(u8"Größe", 1, 1, 15);
  const std::vector<uint8_t> utf8 = tktest::Screen();
  ClearViewport();
  WriteAt(
      "Gr\x94\xE1"
      "e",
      1, 1, 15);
  EXPECT_NE(utf8, empty);
  EXPECT_EQ(utf8, tktest::Screen());
}

TEST_F(Utf8Items, RunTimeTextShowsTheBlackSquare) {
  const std::u8string price = u8"5 €";
  DlgStaticText label(8, 8, 1, price);
  EXPECT_EQ(label.Text.view(), "5 \xFE");
}

}  // namespace
}  // namespace liststest
