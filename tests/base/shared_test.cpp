// The shared pieces of the toolkit: objects in the heap arena, bounded
// strings and inclusive rectangles.
#include <gtest/gtest.h>

#include <string>

#include "base/arena.h"
#include "base/bstring.h"
#include "base/rect.h"
#include "platform/runtime/heap.h"

using namespace ombrix;

namespace {

// Item's constructor raises it and its destructor lowers it, so each test has to end at 0 for the
// next one's absolute counts to hold.
int liveItems = 0;

struct Item : ArenaObject {
  explicit Item(int v) : value(v) { ++liveItems; }
  // Virtual because a BigItem is deleted through an Item pointer.
  virtual ~Item() { --liveItems; }
  int value;
  BoundedString<64> text;
};

struct BigItem : Item {
  BigItem() : Item(2) {}
  char payload[200];
};

TEST(Arena, ItemsComeFromTheArenaAndAreCounted) {
  plat::HeapInit(4096);
  Item* a = new Item(1);
  ASSERT_NE(a, nullptr);
  // The arena hands out multiples of 16 bytes: a size of 100 would take (100 + 15) / 16 * 16 =
  // 112.
  EXPECT_EQ(4096u - plat::HeapMemAvail(), (sizeof(Item) + 15) / 16 * 16);
  Item* b = new BigItem;  // deleted through the base: the whole block comes back
  ASSERT_NE(b, nullptr);
  delete b;
  delete a;
  EXPECT_EQ(plat::HeapMemAvail(), 4096u);
  EXPECT_EQ(liveItems, 0);
}

TEST(Arena, NoRoomGivesNoObjectAndRunsNoConstructor) {
  constexpr uint32_t kBlock = (sizeof(BigItem) + 15) / 16 * 16;
  // One 16-byte unit short of three blocks, so exactly two fit.
  plat::HeapInit(3 * kBlock - 16);
  Item* items[8] = {};
  int made = 0;
  for (Item*& p : items) {
    p = new BigItem;
    if (p != nullptr) ++made;
  }
  EXPECT_EQ(made, 2);  // the third does not fit
  EXPECT_EQ(liveItems, made);
  // Six of the eight entries are null here; deleting null does nothing.
  for (Item* p : items) delete p;
  EXPECT_EQ(liveItems, 0);

  struct Record {
    char bytes[32];
  };
  // A 32-byte Record leaves 16 of the 48 bytes, too few for a second.
  plat::HeapInit(48);
  Record* r1 = ArenaNew<Record>();
  Record* r2 = ArenaNew<Record>();
  EXPECT_NE(r1, nullptr);
  EXPECT_EQ(r2, nullptr);
  ArenaDelete(r1);
  ArenaDelete<Record>(nullptr);
  EXPECT_EQ(plat::HeapMemAvail(), 48u);
}

TEST(BoundedString, CutsToItsMaximum) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {{"", ""},
                        {"Ok", "Ok"},
                        {std::string(31, 'x'), std::string(31, 'x')},
                        {std::string(40, 'y'), std::string(31, 'y')}};
  for (const Case& c : cases) {
    BoundedString<31> s = c.in;
    EXPECT_EQ(s.view(), c.out);
    EXPECT_EQ(s.size(), c.out.size());
    EXPECT_EQ(s.c_str()[s.size()], '\0');
  }
  BoundedString<5> s = "abc";
  // Three of five places are taken, so only "de" is added.
  s.Append("defg");
  EXPECT_EQ(s, "abcde");
  s = "\x84\x94\x81\xE1";  // code page 437 bytes stay bytes
  EXPECT_EQ(s.size(), 4u);
  // The cast matters where char is signed: 0xE1 would compare as -31.
  EXPECT_EQ(static_cast<unsigned char>(s[3]), 0xE1);
  EXPECT_EQ(s[5], '\0');  // beyond the text
  s.Clear();
  EXPECT_TRUE(s.empty());
  // Two bytes beyond the 255 characters leave no room for a pointer to text elsewhere.
  static_assert(sizeof(BoundedString<255>) == 257);  // held in place
}

TEST(Rect, BothCornersInclusive) {
  constexpr Rect r{10, 20, 19, 24};
  // Inclusive corners add one: 19 - 10 + 1 = 10 and 24 - 20 + 1 = 5.
  static_assert(r.Width() == 10 && r.Height() == 5);
  EXPECT_TRUE(r.Holds(10, 20));
  EXPECT_TRUE(r.Holds(19, 24));
  EXPECT_FALSE(r.Holds(20, 24));
  EXPECT_FALSE(r.Holds(19, 25));
  EXPECT_FALSE(r.Empty());
  // Right is one less than left, so the width is 4 - 5 + 1 = 0.
  EXPECT_TRUE((Rect{5, 5, 4, 5}).Empty());
  EXPECT_EQ(r.Moved(-10, 1), (Rect{0, 21, 9, 25}));
}

}  // namespace
