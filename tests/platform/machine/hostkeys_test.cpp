// The host-key table against the PC keyboard's character bytes and scan
// codes (enhanced form), and the typed characters of code page 437.
#include "tests/platform/devices_fixture.h"

namespace devtest {
namespace {

using plat::HostKey;
constexpr uint8_t S = plat::kModShift, C = plat::kModCtrl, A = plat::kModAlt;
constexpr int kNo = -1;

struct Row {
  HostKey key;
  uint8_t mods;
  int ch;  // kNo: no keystroke
  int scan;
};

HostKey Ch(char c) { return plat::CharHostKey(c); }

TEST(HostKeyTable, MatchesThePcKeyboard) {
  const Row rows[] = {
      // Letters: German layout scan codes, by the letter.
      {Ch('A'), 0, 'a', 30},
      {Ch('a'), S, 'A', 30},
      {Ch('Q'), 0, 'q', 16},
      {Ch('Z'), 0, 'z', 21},
      {Ch('Y'), 0, 'y', 44},
      {Ch('M'), S, 'M', 50},
      {Ch('P'), 0, 'p', 25},
      {Ch('L'), 0, 'l', 38},
      {Ch('B'), 0, 'b', 48},
      {Ch('Z'), A, 0, 21},
      {Ch('Y'), A, 0, 44},
      {Ch('D'), A, 0, 32},
      {Ch('q'), A | S, 0, 16},
      {Ch('A'), C, 1, 30},
      {Ch('Z'), C, 26, 21},
      {Ch('M'), C, 13, 50},
      {Ch('H'), C | S, 8, 35},
      {Ch('X'), C | A, kNo, 0},
      // Digits and punctuation: US positions.
      {Ch('1'), 0, '1', 2},
      {Ch('0'), 0, '0', 11},
      {Ch('1'), S, '!', 2},
      {Ch('2'), S, '@', 3},
      {Ch('1'), A, 0, 120},
      {Ch('0'), A, 0, 129},
      {Ch('-'), A, 0, 130},
      {Ch('='), A, 0, 131},
      {Ch('-'), 0, '-', 12},
      {Ch('_'), 0, '_', 12},
      {Ch('/'), 0, '/', 53},
      {Ch('?'), 0, '?', 53},
      {Ch(';'), 0, ';', 39},
      {Ch(','), 0, ',', 51},
      {Ch('.'), 0, '.', 52},
      {Ch('['), C, 27, 26},
      {Ch('2'), C, 0, 3},
      {Ch('6'), C, 30, 7},
      {Ch('1'), C, kNo, 0},
      // National letters of code page 437 on their German keys; Alt+sharp s is
      // Alt on the top row's key 12, as Alt+minus on the US layout.
      {HostKey(0xE1), 0, 0xE1, 12},
      {HostKey(0xE1), A, 0, 130},
      {HostKey(0x81), A, 0, 26},
      {HostKey(0x94), A, 0, 39},
      {HostKey(0x84), A, 0, 40},
      {HostKey(0x8E), S, 0x8E, 40},
      {HostKey(0x82), A, kNo, 0},
      {HostKey(0x84), C, kNo, 0},
      // Named keys.
      {HostKey::Enter, 0, 13, 28},
      {HostKey::Enter, C, 10, 28},
      {HostKey::Esc, 0, 27, 1},
      {HostKey::Tab, 0, 9, 15},
      {HostKey::Tab, S, 0, 15},
      {HostKey::Backspace, 0, 8, 14},
      {HostKey::Backspace, C, 127, 14},
      {HostKey::Space, 0, 32, 57},
      {Ch(' '), 0, 32, 57},
      // The separate cursor block carries 224.
      {HostKey::Home, 0, 224, 71},
      {HostKey::Up, 0, 224, 72},
      {HostKey::PgUp, 0, 224, 73},
      {HostKey::Left, 0, 224, 75},
      {HostKey::Right, 0, 224, 77},
      {HostKey::End, 0, 224, 79},
      {HostKey::Down, 0, 224, 80},
      {HostKey::PgDn, 0, 224, 81},
      {HostKey::Ins, 0, 224, 82},
      {HostKey::Del, 0, 224, 83},
      {HostKey::Right, S, 224, 77},
      {HostKey::PgDn, C, 224, 118},
      {HostKey::PgUp, C, 224, 132},
      {HostKey::Home, C, 224, 119},
      {HostKey::End, C, 224, 117},
      {HostKey::Left, C, 224, 115},
      {HostKey::Up, C, 224, 141},
      {HostKey::Home, A, 0, 151},
      // The numeric pad carries 0; with Shift the digits.
      {HostKey::KpHome, 0, 0, 71},
      {HostKey::KpUp, 0, 0, 72},
      {HostKey::KpPgUp, 0, 0, 73},
      {HostKey::KpLeft, 0, 0, 75},
      {HostKey::KpRight, 0, 0, 77},
      {HostKey::KpEnd, 0, 0, 79},
      {HostKey::KpDown, 0, 0, 80},
      {HostKey::KpPgDn, 0, 0, 81},
      {HostKey::KpIns, 0, 0, 82},
      {HostKey::KpDel, 0, 0, 83},
      {HostKey::KpPgDn, C, 0, 118},
      {HostKey::KpPgUp, C, 0, 132},
      {HostKey::KpUp, S, '8', 72},
      {HostKey::KpUp, A, kNo, 0},
      // Function keys.
      {HostKey::F1, 0, 0, 59},
      {HostKey::F10, 0, 0, 68},
      {HostKey::F1, S, 0, 84},
      {HostKey::F10, S, 0, 93},
      {HostKey::F1, C, 0, 94},
      {HostKey::F10, C, 0, 103},
      {HostKey::F1, A, 0, 104},
      {HostKey::F10, A, 0, 113},
      {HostKey::F5, 0, 0, 63},
      {HostKey::F11, 0, 0, 133},
      {HostKey::F12, 0, 0, 134},
      {HostKey::F11, S, 0, 135},
      {HostKey::F12, S, 0, 136},
      {HostKey::F11, C, 0, 137},
      {HostKey::F12, C, 0, 138},
      {HostKey::F11, A, 0, 139},
      {HostKey::F12, A, 0, 140},
      {HostKey::None, 0, kNo, 0},
  };
  for (const Row& row : rows) {
    uint8_t ch = 0xEE, scan = 0xEE;
    const bool got = plat::TranslateHostKey(row.key, row.mods, ch, scan);
    SCOPED_TRACE(testing::Message()
                 << "key " << static_cast<int>(row.key) << " mods " << int(row.mods));
    if (row.ch == kNo) {
      EXPECT_FALSE(got);
      continue;
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(ch, row.ch);
    EXPECT_EQ(scan, row.scan);
  }
}

// Every Alt+letter gives the scan code that the German layout's letter rows
// ("QWERTZUIOP", "ASDFGHJKL", "YXCVBNM") give that letter.
TEST(HostKeyTable, AltLettersFollowTheGermanRows) {
  const char* rows[] = {"QWERTZUIOP", "ASDFGHJKL", "YXCVBNM"};
  const uint8_t first[] = {16, 30, 44};
  int letters = 0;
  for (int r = 0; r < 3; ++r)
    for (int i = 0; rows[r][i]; ++i) {
      uint8_t ch, scan;
      ASSERT_TRUE(plat::TranslateHostKey(Ch(rows[r][i]), A, ch, scan));
      EXPECT_EQ(ch, 0);
      EXPECT_EQ(scan, first[r] + i) << rows[r][i];
      ++letters;
    }
  EXPECT_EQ(letters, 26);
}

TEST(TypedCharacters, CarryTheirKeysScanCode) {
  ResetPlatform();
  const struct {
    uint8_t cp437, scan;
  } cases[] = {
      {0x81, 26}, {0x9A, 26}, {0x94, 39}, {0x99, 39}, {0x84, 40}, {0x8E, 40},
      {0xE1, 12}, {0x82, 0},  {0xE0, 0},  {'z', 21},  {'Y', 44},  {'%', 6},
      {' ', 57},  {13, 28},   {8, 14},    {27, 1},    {1, 30},
  };
  for (const auto& c : cases) {
    plat::PostTypedChar(c.cp437);
    const plat::Regs r = Kbd(0x10);
    EXPECT_EQ(r.al(), c.cp437);
    EXPECT_EQ(r.ah(), c.scan) << int(c.cp437);
  }
  // PostHostKey goes through the table; a combination without a keystroke posts nothing.
  EXPECT_TRUE(plat::PostHostKey(HostKey::PgDn, C));
  EXPECT_FALSE(plat::PostHostKey(HostKey::KpUp, A));
  EXPECT_EQ(Kbd(0x10).ax, (118 << 8) | 224);
  EXPECT_TRUE(Kbd(0x11).zf);
}

}  // namespace
}  // namespace devtest
