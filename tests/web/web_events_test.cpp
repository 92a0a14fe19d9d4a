// The web driver's input side on the host: events as the page posts them
// into the shared ring, turned into what the platform's services receive,
// as the SDL driver turns its window's events. The page's own part (which
// DOM key gives which event) is checked in the browser runs; here the rules:
// named keys, Ctrl/Alt shortcuts as printed, typed text in code page 437
// (the German row), AltGr typing, Ctrl+Break, pointer motion, buttons, wheel.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "abi/hostkeys.h"
#include "abi/web_shared.h"
#include "drivers/web/web_driver.h"

namespace {

using hostkey::HostKey;
using hostkey::HostKeyCode;

// What the driver handed to the platform, in order, as text.
std::vector<std::string> Calls;

// The initialiser is positional, so the entries must keep the order of the members of
// vdi::HostServices. The input services each add one line to Calls, with numbers in decimal ('a'
// is "char 97"); the others stay null.
const vdi::HostServices kServices = {
    1,
    nullptr,
    nullptr,
    [](uint16_t key, uint8_t mods) {
      Calls.push_back("key " + std::to_string(key) + " " + std::to_string(mods));
      // Each key is accepted, so a limit on the number of keystrokes seen in a test comes from the
      // driver and not from a refusal here.
      return true;
    },
    [](uint8_t c) { Calls.push_back("char " + std::to_string(c)); },
    [](uint8_t f) { Calls.push_back("flags " + std::to_string(f)); },
    [](int16_t dx, int16_t dy) {
      Calls.push_back("move " + std::to_string(dx) + " " + std::to_string(dy));
    },
    [](uint8_t b) { Calls.push_back("buttons " + std::to_string(b)); },
    [] { Calls.push_back("break"); },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// A driver with just the parts that input needs: the services above, a shared block, a 640x480
// screen and a pointer position. TakeEvents and FeedPaste take no driver argument and find it
// through webvdi::g, which therefore has to be set before either is called.
class WebEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    Calls.clear();
    driver = std::make_unique<webvdi::Driver>();
    shared = std::make_unique<webvdi::Shared>();
    driver->host = &kServices;
    driver->shared = shared.get();
    driver->engine.width = 640;
    driver->engine.height = 480;
    // The pointer starts in the middle of the screen; the motion expected in the mouse test is
    // counted from here.
    driver->ptrX = 320;
    driver->ptrY = 240;
    webvdi::g = driver.get();
  }
  // The test object still owns the driver at this point and frees it afterwards, so g is cleared
  // first and does not dangle between tests.
  void TearDown() override { webvdi::g = nullptr; }

  // Posts one event as the page does and lets the driver take it.
  std::vector<std::string> Take(int32_t kind, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    // head and tail count events and are not wrapped themselves; only the slot index is taken
    // modulo kRingSlots.
    const int32_t head = shared->head;
    int32_t* slot = shared->ring[head % webvdi::kRingSlots];
    slot[0] = kind;
    slot[1] = a;
    slot[2] = b;
    slot[3] = c;
    // The head moves only after the four words are in place, because it is what makes the slot
    // count as posted.
    shared->head = head + 1;
    Calls.clear();
    EXPECT_TRUE(webvdi::TakeEvents());
    // Head and tail are equal again, so the ring is empty and the next Take sees its own event
    // alone.
    EXPECT_EQ(shared->tail, shared->head);
    return Calls;
  }

  std::unique_ptr<webvdi::Driver> driver;
  std::unique_ptr<webvdi::Shared> shared;
};

// Builds the same text that the key service in kServices records, so the two formats have to
// change together.
std::string Key(HostKey k, int mods) {
  return "key " + std::to_string(HostKeyCode(k)) + " " + std::to_string(mods);
}
std::string Key(char c, int mods) { return Key(hostkey::CharHostKey(c), mods); }

// These flags are the modifier state an event carries (Shift 2, Ctrl 4, Alt 8), apart from the
// kMod bits a key is posted with. kAltGr is a mark for the driver: Ctrl, Alt and AltGr together
// are reported as "flags 12", without it.
constexpr int32_t kLeftShift = hostkey::kFlagLeftShift, kCtrl = hostkey::kFlagCtrl,
                  kAlt = hostkey::kFlagAlt, kAltGr = webvdi::kFlagAltGr;
using V = std::vector<std::string>;

// A case names either a key or a character (cp), with 0 for the other. The modifier state is
// reported first in each case, even when no keystroke follows, as for the euro sign. The AltGr
// mark decides between typing and shortcut: Ctrl+Alt+Z without it is a key with modifiers, while
// '@' with it is a typed character.
TEST_F(WebEvents, KeysAsTheSdlDriverPostsThem) {
  const struct {
    const char* what;
    int32_t key, cp, flags;
    V calls;
  } cases[] = {
      {"Enter", HostKeyCode(HostKey::Enter), 0, 0, {"flags 0", Key(HostKey::Enter, 0)}},
      {"Shift+Tab",
       HostKeyCode(HostKey::Tab),
       0,
       kLeftShift,
       {"flags 2", Key(HostKey::Tab, hostkey::kModShift)}},
      {"keypad Up", HostKeyCode(HostKey::KpUp), 0, 0, {"flags 0", Key(HostKey::KpUp, 0)}},
      {"F12", HostKeyCode(HostKey::F12), 0, 0, {"flags 0", Key(HostKey::F12, 0)}},
      {"Alt+d: the letter as printed", 0, 'd', kAlt, {"flags 8", Key('D', hostkey::kModAlt)}},
      {"Ctrl+Alt+Z",
       0,
       'Z',
       kCtrl | kAlt,
       {"flags 12", Key('Z', hostkey::kModCtrl | hostkey::kModAlt)}},
      {"a typed", 0, 'a', 0, {"flags 0", "char 97"}},
      {"\xc3\xa4 (U+00E4) typed in code page 437", 0, 0xE4, 0, {"flags 0", "char 132"}},
      {"\xc3\x9f (U+00DF) typed", 0, 0xDF, kLeftShift, {"flags 2", "char 225"}},
      {"AltGr+q on Windows types @", 0, '@', kCtrl | kAlt | kAltGr, {"flags 12", "char 64"}},
      {"AltGr+e types the euro sign: not in code page 437", 0, 0x20AC, kAltGr, {"flags 0"}},
      {"Alt with a character of no shortcut", 0, 0xE4, kAlt, {"flags 8"}},
      {"Ctrl+Break", webvdi::kKeyBreak, 0, kCtrl, {"flags 4", "break"}},
      {"Break alone", webvdi::kKeyBreak, 0, 0, {"flags 0"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Take(webvdi::kEvKey, c.key, c.cp, c.flags), c.calls) << c.what;
}

TEST_F(WebEvents, ModifierStateBlurAndTheMouse) {
  // Ctrl is 4 and NumLock 32, hence 36.
  EXPECT_EQ(Take(webvdi::kEvFlags, kCtrl | hostkey::kFlagNumLock), V{"flags 36"});
  // The pointer's screen pixel becomes motion from where the toolkit's pointer is.
  EXPECT_EQ(Take(webvdi::kEvPointer, 330, 200), V{"move 10 -40"});
  // The driver has to remember 330, 200 from the event before, otherwise the same motion would be
  // reported twice.
  EXPECT_EQ(Take(webvdi::kEvPointer, 330, 200), V{});  // no motion, no call
  // The position is cut to 0, 479 before the difference is taken: 0 - 330 = -330 and 479 - 200 =
  // 279.
  EXPECT_EQ(Take(webvdi::kEvPointer, -50, 900), V{"move -330 279"}) << "kept on the screen";
  EXPECT_EQ(Take(webvdi::kEvButtons, 1), V{"buttons 1"});
  EXPECT_EQ(Take(webvdi::kEvButtons, 3), V{"buttons 3"});
  // Both buttons are down from the line before, and the page may not see their release once it has
  // lost the focus.
  EXPECT_EQ(Take(webvdi::kEvBlur), (V{"buttons 0", "flags 0"})) << "nothing stays held";
  const std::string up = Key(HostKey::Up, 0), down = Key(HostKey::Down, 0);
  // One wheel step gives three arrow keys, Up for positive and Down for negative, so -2 gives six
  // times Down.
  EXPECT_EQ(Take(webvdi::kEvWheel, 1), (V{up, up, up}));
  EXPECT_EQ(Take(webvdi::kEvWheel, -2), (V{down, down, down, down, down, down}));
}

// A paste event carries up to three characters, and a 0 in a word adds none. TakeEvents only
// queues them; FeedPaste types them and returns false once nothing is left.
TEST_F(WebEvents, PastedTextIsTypedABufferFullAtATime) {
  // "a\u00e4\u20ac" (the euro sign is not in code page 437), a line end, a tab, then 20 x.
  EXPECT_EQ(Take(webvdi::kEvPaste, 'a', 0xE4, 0x20AC), V{}) << "queued, not typed yet";
  Take(webvdi::kEvPaste, '\n', '\t', 0);
  for (int i = 0; i < 20; i += 2) Take(webvdi::kEvPaste, 'x', 'x', 0);
  Calls.clear();
  ASSERT_TRUE(webvdi::FeedPaste());
  // The line end and the tab arrive as the keys Enter and Tab, not as characters 10 and 9. The
  // euro sign uses up no place: 4 keystrokes and 11 of the x make 15, which leaves 9 for the next
  // call.
  V first{"char 97", "char 132", Key(HostKey::Enter, 0), Key(HostKey::Tab, 0)};
  for (int i = 0; i < 11; ++i) first.push_back("char 120");
  EXPECT_EQ(Calls, first) << "15 keystrokes fill the BIOS buffer";
  Calls.clear();
  ASSERT_TRUE(webvdi::FeedPaste());
  EXPECT_EQ(Calls, V(9, "char 120"));
  EXPECT_FALSE(webvdi::FeedPaste());
}

TEST_F(WebEvents, EveryEventOfTheRingIsTakenOnce) {
  // The last three events land in slots used before, so a driver that did not wrap its index as
  // Take does would read the wrong words.
  for (int i = 0; i < webvdi::kRingSlots + 3; ++i)  // the ring wraps around
    ASSERT_EQ(Take(webvdi::kEvKey, 0, 'x', 0), (V{"flags 0", "char 120"})) << i;
  Calls.clear();
  // With the tail at the head, TakeEvents has to say so by returning false and must not read the
  // last slot again.
  EXPECT_FALSE(webvdi::TakeEvents()) << "nothing new";
  EXPECT_TRUE(Calls.empty());
}

// ---- the page's script numbers what this driver reads ------------------------------

// "NAME = number" and "Key: number" pairs of the page's script (web/ombrix.js).
std::map<std::string, long> ScriptNumbers() {
  // If the file cannot be opened the text is empty and so is the map, which the caller checks
  // first.
  std::ifstream in(std::string(OMBRIX_SOURCE_DIR) + "/web/ombrix.js");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<std::string, long> out;
  // Matches a word or the quoted space, then = or :, then a hexadecimal or decimal number. Base 0
  // in stol reads both forms, 0x10 as 16. A name that occurs more than once keeps its last number,
  // so a later pair of the same name in the script would replace the one meant here.
  static const std::regex pair(R"((\w+|' ')\s*[=:]\s*(0x[0-9A-Fa-f]+|\d+)\b)");
  for (std::sregex_iterator i(text.begin(), text.end(), pair), end; i != end; ++i)
    out[(*i)[1].str()] = std::stol((*i)[2].str(), nullptr, 0);
  return out;
}

// The script cannot include the C++ headers, so its numbers are copies; a change to a key code, an
// event kind or the layout of webvdi::Shared has to be made in both. Fields are compared as 32-bit
// word indexes, the byte offset divided by 4: a field at byte 8 is number 2. KEYPAD is the
// distance from a cursor key's code to that of its keypad twin.
TEST(WebPageScript, NumbersTheKeysAndTheBlockAsTheDriverDoes) {
  const auto n = ScriptNumbers();
  ASSERT_FALSE(n.empty());
  const struct {
    const char* name;
    long value;
  } want[] = {
      {"Enter", HostKeyCode(HostKey::Enter)},
      {"Escape", HostKeyCode(HostKey::Esc)},
      {"Tab", HostKeyCode(HostKey::Tab)},
      {"Backspace", HostKeyCode(HostKey::Backspace)},
      {"' '", HostKeyCode(HostKey::Space)},
      {"ArrowUp", HostKeyCode(HostKey::Up)},
      {"ArrowDown", HostKeyCode(HostKey::Down)},
      {"ArrowLeft", HostKeyCode(HostKey::Left)},
      {"ArrowRight", HostKeyCode(HostKey::Right)},
      {"Home", HostKeyCode(HostKey::Home)},
      {"End", HostKeyCode(HostKey::End)},
      {"PageUp", HostKeyCode(HostKey::PgUp)},
      {"PageDown", HostKeyCode(HostKey::PgDn)},
      {"Insert", HostKeyCode(HostKey::Ins)},
      {"Delete", HostKeyCode(HostKey::Del)},
      {"CURSOR_FIRST", HostKeyCode(HostKey::Up)},
      {"CURSOR_LAST", HostKeyCode(HostKey::Del)},
      {"KEYPAD", HostKeyCode(HostKey::KpUp) - HostKeyCode(HostKey::Up)},
      {"F1", HostKeyCode(HostKey::F1)},
      {"KEY_BREAK", webvdi::kKeyBreak},
      {"FLAG_ALTGR", webvdi::kFlagAltGr},
      {"BLOCK_MAGIC", webvdi::kMagic},
      {"RING_SLOTS", webvdi::kRingSlots},
      {"EVENT_WORDS", webvdi::kEventWords},
      {"EV_KEY", webvdi::kEvKey},
      {"EV_FLAGS", webvdi::kEvFlags},
      {"EV_POINTER", webvdi::kEvPointer},
      {"EV_BUTTONS", webvdi::kEvButtons},
      {"EV_WHEEL", webvdi::kEvWheel},
      {"EV_BLUR", webvdi::kEvBlur},
      {"EV_PASTE", webvdi::kEvPaste},
#define WORD_OF(field) static_cast<long>(offsetof(webvdi::Shared, field) / 4)
      {"MAGIC", WORD_OF(magic)},
      {"WIDTH", WORD_OF(width)},
      {"HEIGHT", WORD_OF(height)},
      {"FRAME", WORD_OF(frame)},
      {"FRAME_SEQ", WORD_OF(frameSeq)},
      {"TAKEN_SEQ", WORD_OF(takenSeq)},
      {"WAKE", WORD_OF(wake)},
      {"HEAD", WORD_OF(head)},
      {"TAIL", WORD_OF(tail)},
      {"SETTLED", WORD_OF(settled)},
      {"RING", WORD_OF(ring)},
      {"CLIP_SEQ", WORD_OF(clipSeq)},
      {"CLIP_LEN", WORD_OF(clipLen)},
      {"EDIT_TAPS", WORD_OF(editTaps)},
      {"CLIP", WORD_OF(clip)},
#undef WORD_OF
  };
  for (const auto& w : want) {
    // Checked before at(), which would throw for an absent name without telling which one it was.
    ASSERT_TRUE(n.count(w.name)) << w.name << " is missing in web/ombrix.js";
    EXPECT_EQ(n.at(w.name), w.value) << w.name;
  }
  // F2..F12 follow F1 in both.
  EXPECT_EQ(HostKeyCode(HostKey::F12) - HostKeyCode(HostKey::F1), 11);
}

}  // namespace
