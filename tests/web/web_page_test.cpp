// The page's script (web/ombrix.js) posting input into the shared ring, run
// by node on a stand-in page (page_input.js) whose program takes nothing:
// keypad keys numbered apart from the cursor block's, and a full ring that
// drops what comes and keeps what is unread. Left out where node is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "abi/hostkeys.h"
#include "abi/web_shared.h"
#include "tests/support/test_support.h"

namespace {

using hostkey::HostKey;
using hostkey::HostKeyCode;

struct Posted {
  bool ran = false;
  int head = -1, tail = -1, dropped = -1;
  std::vector<std::vector<int>> slots;  // kind, a, b, c
};

// Dispatches the DOM events (a JSON list) on the page and reads the ring.
Posted Post(const std::string& events) {
  const std::string src = OMBRIX_SOURCE_DIR;
  const testsupport::ChildResult r = testsupport::RunChild([&] {
    execlp("node", "node", (src + "/tests/web/page_input.js").c_str(),
           (src + "/web/ombrix.js").c_str(), events.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  });
  Posted p;
  if (r.exited && r.code == 127) return p;
  p.ran = true;
  EXPECT_EQ(r.code, 0) << r.out;
  std::istringstream in(r.out);
  for (std::string word; in >> word;) {
    if (word == "head") in >> p.head;
    if (word == "tail") in >> p.tail;
    if (word == "dropped") in >> p.dropped;
    if (word == "slot") {
      std::vector<int> s(5);
      for (int& v : s) in >> v;
      p.slots.push_back({s[1], s[2], s[3], s[4]});
    }
  }
  return p;
}

std::string KeyDown(const std::string& key, const std::string& code, int location = 0,
                    int times = 1) {
  return "{\"type\": \"keydown\", \"key\": \"" + key + "\", \"code\": \"" + code +
         "\", \"location\": " + std::to_string(location) + ", \"times\": " + std::to_string(times) +
         "}";
}

TEST(WebPageInput, KeypadKeysAreNumberedApartFromTheCursorBlock) {
  const Posted p =
      Post("[" + KeyDown("Delete", "NumpadDecimal", 3) + ", " + KeyDown("Delete", "Delete") + ", " +
           KeyDown("ArrowUp", "Numpad8", 3) + ", " + KeyDown("ArrowUp", "ArrowUp") + ", " +
           KeyDown("Insert", "Numpad0", 3) + ", " + KeyDown("Enter", "NumpadEnter", 3) + "]");
  if (!p.ran) GTEST_SKIP() << "no node";
  const HostKey want[] = {HostKey::KpDel, HostKey::Del,   HostKey::KpUp,
                          HostKey::Up,    HostKey::KpIns, HostKey::Enter};
  ASSERT_EQ(p.slots.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(p.slots[i][0], webvdi::kEvKey) << i;
    EXPECT_EQ(p.slots[i][1], HostKeyCode(want[i])) << i;
  }
}

TEST(WebPageInput, AFullRingDropsWhatComesAndKeepsTheUnread) {
  const Posted p =
      Post("[" + KeyDown("a", "KeyA") + ", " + KeyDown("b", "KeyB", 0, webvdi::kRingSlots - 1) +
           ", " + KeyDown("c", "KeyC") + "]");
  if (!p.ran) GTEST_SKIP() << "no node";
  EXPECT_EQ(p.head, webvdi::kRingSlots);
  EXPECT_EQ(p.tail, 0);
  EXPECT_EQ(p.dropped, 1);
  ASSERT_EQ(p.slots.size(), size_t{webvdi::kRingSlots});
  EXPECT_EQ(p.slots.front(), (std::vector<int>{webvdi::kEvKey, 0, 'a', 0}));
  EXPECT_EQ(p.slots.back(), (std::vector<int>{webvdi::kEvKey, 0, 'b', 0}));
}

}  // namespace
