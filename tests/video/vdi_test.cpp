// The driver call interface: function numbers, argument order, results.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/input/input_fixture.h"

namespace inputtest {
namespace {

// SetUp empties the shared recorder Rec and installs RecordingEntry as the driver, so a Vdi call
// ends up in Rec.calls and gets its answer from Rec.result. TearDown puts the standby driver back,
// so that a later call outside this fixture stops the process instead of landing in old records.
class VdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Rec = Recorder{};
    SetVideoDriverEntry(RecordingEntry, RecorderImage);
  }
  void TearDown() override { SetStandbyVideoDriver(); }
};

// Static storage gives the call and the expected argument list the same address; the contents are
// not compared.
int16_t kWords[4];
uint8_t kBuffer[16];

// args is signed and as wide as a pointer: -2 has to arrive as -2, not as 65534, and a buffer's
// address has to fit.
struct WrapperCase {
  const char* name;
  std::function<void()> call;
  uint16_t fn;
  std::vector<intptr_t> args;
};

TEST_F(VdiTest, EveryWrapperPassesItsNumberAndArgumentsInOrder) {
  const auto p = [](const void* q) { return reinterpret_cast<intptr_t>(q); };
  const WrapperCase cases[] = {
      {"Init", [] { VdiInit(); }, 0x02, {}},
      {"Done", [] { VdiDone(); }, 0x04, {}},
      {"MaxX", [] { VdiMaxX(); }, 0x08, {}},
      {"MaxY", [] { VdiMaxY(); }, 0x0A, {}},
      {"MaxColor", [] { VdiMaxColor(); }, 0x0C, {}},
      {"CharWidth", [] { VdiCharWidth(); }, 0x0E, {}},
      {"CharHeight", [] { VdiCharHeight(); }, 0x10, {}},
      {"ViewMaxX", [] { VdiViewMaxX(); }, 0x12, {}},
      {"ViewMaxY", [] { VdiViewMaxY(); }, 0x14, {}},
      {"ImageSize", [] { VdiImageSize(1, -2, 3, 4); }, 0x16, {1, -2, 3, 4}},
      {"SetViewport", [] { VdiSetViewport(10, 20, 30, 40); }, 0x18, {10, 20, 30, 40}},
      {"GetViewport", [] { VdiGetViewport(kWords); }, 0x1A, {p(kWords)}},
      {"SetLinePattern", [] { VdiSetLinePattern(0xCC); }, 0x20, {0xCC}},
      {"SetMode", [] { VdiSetMode(3); }, 0x28, {3}},
      {"GetMode", [] { VdiGetMode(); }, 0x2A, {}},
      {"Caps", [] { VdiCaps(); }, 0x2C, {}},
      {"CursorInit", [] { VdiCursorInit(5, 6); }, 0x36, {5, 6}},
      {"CursorDone", [] { VdiCursorDone(7, 8); }, 0x38, {7, 8}},
      {"CursorHide", [] { VdiCursorHide(-1, 9); }, 0x3C, {-1, 9}},
      {"CursorShow", [] { VdiCursorShow(11, 12); }, 0x3E, {11, 12}},
      {"Bar", [] { VdiBar(1, 2, 3, 4, 15); }, 0x42, {1, 2, 3, 4, 15}},
      {"GetImage", [] { VdiGetImage(1, 2, 3, 4, kBuffer); }, 0x44, {1, 2, 3, 4, p(kBuffer)}},
      {"PutImage", [] { VdiPutImage(5, 6, kBuffer, 0); }, 0x46, {5, 6, p(kBuffer), 0}},
      {"Clear", [] { VdiClear(200); }, 0x48, {200}},
      {"Line", [] { VdiLine(0, 479, 639, 0, 14); }, 0x4A, {0, 479, 639, 0, 14}},
      {"InvertBar", [] { VdiInvertBar(4, 3, 2, 1); }, 0x4E, {4, 3, 2, 1}},
      {"Bitmap",
       [] { VdiBitmap(1, 2, 16, 8, 2, 7, kBuffer); },
       0x50,
       {1, 2, 16, 8, 2, 7, p(kBuffer)}},
      {"CopyRect", [] { VdiCopyRect(1, 2, 3, 4, 5, 6); }, 0x56, {1, 2, 3, 4, 5, 6}},
  };
  // The operation table has a row for each, and for VdiText (its own test
  // below), and no other for the toolkit.
  int toolkitRows = 0;
  // A toolkit row added to the table without a case here makes this sum too large; a row that
  // loses its mark makes it too small.
  for (const vdi::Operation& op : vdi::kOperations) toolkitRows += op.toolkit;
  EXPECT_EQ(toolkitRows, static_cast<int>(std::size(cases)) + 1);
  for (const WrapperCase& c : cases) {
    const vdi::Operation* op = vdi::Find(c.fn);
    ASSERT_NE(op, nullptr) << c.name;
    EXPECT_EQ(std::string(op->name), std::string("Vdi") + c.name);
    EXPECT_TRUE(op->toolkit) << c.name;
    // Emptied for each case, so calls[0] is the call just made. The two ASSERTs below stop the
    // test before it reads a call or an argument that was not recorded.
    Rec.Clear();
    c.call();
    ASSERT_EQ(Rec.count, 1) << c.name;
    EXPECT_EQ(Rec.calls[0].fn, c.fn) << c.name;
    ASSERT_EQ(static_cast<std::size_t>(Rec.calls[0].argc), c.args.size()) << c.name;
    for (std::size_t i = 0; i < c.args.size(); ++i)
      EXPECT_EQ(Rec.calls[0].args[i], c.args[i]) << c.name << " argument " << i;
  }
}

TEST_F(VdiTest, ResultsAreTakenFromAXOrDXAX) {
  Rec.result = 0x0003027F;  // DX = 3, AX = 639
  // Only the low word counts: 0x027F is 639 and the 3 above it is dropped. VdiImageSize keeps all
  // 32 bits, 3 * 65536 + 639 = 197247.
  EXPECT_EQ(VdiMaxX(), 639);
  EXPECT_EQ(VdiImageSize(0, 0, 639, 479), 0x0003027F);
  Rec.result = 0x1234FFFF;  // AX = -1 as a signed word
  EXPECT_EQ(VdiMaxY(), -1);
  // The word that VdiMaxY gives as -1 is read unsigned here, as 65535.
  EXPECT_EQ(VdiCaps(), 0xFFFF);
  Rec.result = 0x00000141;  // AL = 0x41
  EXPECT_EQ(VdiGetMode(), 0x41);
}

TEST_F(VdiTest, TextIsPassedLengthPrefixedAndCutTo255) {
  ASSERT_NE(vdi::Find(0x40), nullptr);
  EXPECT_STREQ(vdi::Find(0x40)->name, "VdiText");
  VdiText(8, 16, "Datei", 15, 1);
  ASSERT_EQ(Rec.count, 1);
  EXPECT_EQ(Rec.calls[0].argc, 5);
  EXPECT_EQ(Rec.calls[0].fn, 0x40);
  EXPECT_EQ(Rec.calls[0].args[0], 8);
  EXPECT_EQ(Rec.calls[0].args[1], 16);
  // Argument 2 is passed over: the string is checked through Rec.text, where byte 0 is the length
  // and the characters start at byte 1.
  EXPECT_EQ(Rec.calls[0].args[3], 15);
  EXPECT_EQ(Rec.calls[0].args[4], 1);
  EXPECT_EQ(Rec.text[0], 5);
  EXPECT_EQ(std::memcmp(Rec.text + 1, "Datei", 5), 0);

  std::string longText(300, 'x');
  // Index 254 is the 255th character, the last one a length byte can count; 'z' is the first to be
  // cut. Behind the length byte, 'y' must stand at Rec.text[255].
  longText[254] = 'y';
  longText[255] = 'z';
  VdiText(0, 0, longText, 1, 0);
  EXPECT_EQ(Rec.text[0], 255);
  EXPECT_EQ(Rec.text[255], 'y');
}

TEST(VdiStandbyTest, StartsAsStandbyEntry) {
  // A fresh process: the driver reference as the program starts.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 1 if the reference does not start as standby and with 2 if VdiBar
  // returns, so neither can pass for the expected 50.
  EXPECT_EXIT(
      {
        if (VideoDriver.entry != VdiStandbyEntry || VideoDriver.image != nullptr) std::_Exit(1);
        VdiBar(0, 0, 10, 10, 1);
        std::_Exit(2);
      },
      ::testing::ExitedWithCode(50), "");
  // The flag holds for the whole test program; set back, later death tests fork the running
  // process instead of starting the binary anew.
  GTEST_FLAG_SET(death_test_style, "fast");
}

TEST(VdiStandbyTest, StopsWith50WhateverItIsAsked) {
  for (uint16_t fn : {uint16_t{vdi::kInit}, uint16_t{vdi::kCursorHide}, uint16_t{0x99}}) {
    // The recording entry goes in first so that SetStandbyVideoDriver has a driver to replace; a
    // call that returned would end in exit code 2.
    EXPECT_EXIT(
        {
          SetVideoDriverEntry(RecordingEntry, RecorderImage);
          SetStandbyVideoDriver();
          VdiCall(fn, {1, 2});
          std::_Exit(2);
        },
        ::testing::ExitedWithCode(50), "")
        << fn;
  }
}

}  // namespace
}  // namespace inputtest
