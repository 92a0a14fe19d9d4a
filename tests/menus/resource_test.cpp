// The menu resource loader on files the tests write byte for byte: header
// and magic checks, the list building, dropped entries, the flag values,
// junk in the link bytes, clamped labels, the reasons for no menu and the
// run-time error of a full heap.
#include "menus/resource.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/menus/menu_files.h"
#include "tests/support/toolkit_fixture.h"

namespace {

using namespace menutest;
using namespace ombrix;

// The lists as text: each title with its entries, "flags:label/command".
std::string Describe(const MenuRecord* root) {
  std::string out;
  for (const MenuRecord* t = root; t; t = t->NextTitleRecord()) {
    out += "[" + std::string(t->Label()) + "]";
    for (const MenuRecord* e = t->FirstEntry(); e; e = e->NextEntry())
      out += " " + std::to_string(e->Flags) + ":" + std::string(e->Label()) + "/" +
             std::to_string(e->Command);
    out += ";";
  }
  return out;
}

class ResourceTest : public tktest::ToolkitTest {
 protected:
  void Write(const std::string& bytes, const std::string& name = "TKTEST.rsc") {
    ASSERT_TRUE(testsupport::WriteFile(dir / name, bytes));
  }
};

TEST_F(ResourceTest, FileNameIsProgramDirWithTheWholeNameCutTo31) {
  const std::string longName = "Ein recht langer Anwendungsname mit Rest";  // 40 characters
  EXPECT_EQ(MenuResourceFileName(longName), ProgramDir + "Ein recht langer Anwendungsname.rsc");
  Write(File(Header(), Title("Datei", 'D')), longName.substr(0, 31) + ".rsc");
  const MenuRecord* root = LoadMenuResource(longName);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Describe(root), "[Datei];");
}

// No menu, and why: a missing file (20), a file that is no menu file (21), a
// file that cannot be read (22); the file is closed on every path and nothing
// stops the program.
TEST_F(ResourceTest, NothingToLoadGivesNilWithTheReasonAndClosesTheFile) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file
    ErrorCode why;
  } cases[] = {
      {"missing file", "", kErrMenuMissing},
      {"header only", Header(), kErrMenuInvalid},
      {"wrong magic",
       File(Header(std::string("\x65\x19\x05\x16", 4)), Title("Datei", 'D'), Entry("Neu", 100)),
       kErrMenuInvalid},
      {"entries only", File(Header(), Entry("Neu", 100), Entry("Alt", 101)), kErrMenuInvalid},
      {"33-byte file", Header() + "\x01", kErrMenuInvalid},
      {"trailing fragment", File(Header(), Title("A", 'A')) + std::string(31, '\x01'),
       kErrMenuInvalid},
      {"short header", Header().substr(0, 20), kErrMenuInvalid},
      {"a folder", "", kErrMenuUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir / "TKTEST.rsc");
    if (!c.bytes.empty()) Write(c.bytes);
    if (c.why == kErrMenuUnreadable) {
      ASSERT_EQ(mkdir((dir / "TKTEST.rsc").c_str(), 0755), 0);
    }
    const int fds = testsupport::OpenDescriptors();
    ErrorCode why = 0;
    EXPECT_EQ(LoadMenuResource("TKTEST", why), nullptr);
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(testsupport::OpenDescriptors(), fds);
  }
  std::filesystem::remove_all(dir / "TKTEST.rsc");
  Write(File(Header(), Title("A", 'A')));
  ErrorCode why = 99;
  EXPECT_NE(LoadMenuResource("TKTEST", why), nullptr);
  EXPECT_EQ(why, 0);
}

// A FIFO or a device in the menu file's place is a file that cannot be read, at once.
TEST_F(ResourceTest, AFifoOrADeviceIsNoMenuFile) {
  for (const auto& kind : testsupport::kSpecialFiles) {
    ASSERT_TRUE(testsupport::MakeSpecialFile(dir / "TKTEST.rsc", kind));
    const testsupport::ChildResult r = testsupport::RunChildWithin(5, [] {
      ErrorCode why = 0;
      const bool none = LoadMenuResource("TKTEST", why) == nullptr;
      std::printf("%d %d", none, int{why});
    });
    EXPECT_TRUE(r.exited) << kind.what << ": did not end (signal " << r.code << ")";
    EXPECT_EQ(r.out, "1 22") << kind.what;
  }
}

TEST_F(ResourceTest, BuildsTitleAndEntryListsInFileOrder) {
  Write(File(Header(), Entry("vorab", 1), Entry("auch", 2), Title("&Datei", 'D'),
             Entry("&Neu", 100, 0, 'N'), Entry("&Ende", 102, 0, 'E'), Title("&Bearbeiten", 'B'),
             Title("&Hilfe", 'H'), Entry("&Info", 200, 0x40, 'I')));
  const uint32_t before = plat::HeapMemAvail();
  const int fds = testsupport::OpenDescriptors();
  const MenuRecord* root = LoadMenuResource("TKTEST");
  EXPECT_EQ(testsupport::OpenDescriptors(), fds);
  ASSERT_NE(root, nullptr);
  // The two leading entries are dropped; a title right before a title has no entries.
  EXPECT_EQ(Describe(root), "[&Datei] 0:&Neu/100 0:&Ende/102;[&Bearbeiten];[&Hilfe] 64:&Info/200;");
  // One 32-byte block a record, the dropped ones too.
  EXPECT_EQ(before - plat::HeapMemAvail(), 8u * 32u);
  EXPECT_EQ(root->HotKey, 'D');
  EXPECT_EQ(root->FirstEntry()->HotKey, 'N');
  EXPECT_EQ(root->NextTitleRecord()->FirstEntry(), nullptr);
}

TEST_F(ResourceTest, OnlyFlagsOneIsATitle) {
  struct Case {
    uint8_t flags;
    bool title, separator, disabled, checked;
  } cases[] = {
      {0x01, true, false, false, false},  {0x81, false, false, false, true},
      {0x03, false, true, false, false},  {0x41, false, false, true, false},
      {0x00, false, false, false, false}, {0xC2, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    Rec r = Entry("X", 7, c.flags);
    Write(File(Header(), Title("T", 'T'), r));
    const MenuRecord* root = LoadMenuResource("TKTEST");
    ASSERT_NE(root, nullptr);
    if (c.title) {
      EXPECT_EQ(root->FirstEntry(), nullptr);
      ASSERT_NE(root->NextTitleRecord(), nullptr);
      EXPECT_TRUE(root->NextTitleRecord()->IsTitle());
      continue;
    }
    const MenuRecord* e = root->FirstEntry();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(root->NextTitleRecord(), nullptr);
    EXPECT_FALSE(e->IsTitle());
    EXPECT_EQ(e->IsSeparator(), c.separator);
    EXPECT_EQ(e->IsDisabled(), c.disabled);
    EXPECT_EQ(e->IsChecked(), c.checked);
    EXPECT_EQ(e->Flags, c.flags);
  }
}

TEST_F(ResourceTest, LinkBytesOfTheFileHaveNoEffect) {
  auto junk = [](Rec r) {
    r.tail = "\xFF\x01\x80\x7F\x10\x20\x30\x40";
    return r;
  };
  const std::string clean = File(Header(), Title("A", 'A'), Entry("a1", 1), Entry("a2", 2),
                                 Title("B", 'B'), Entry("b1", 3));
  const std::string dirty = File(Header(), junk(Title("A", 'A')), junk(Entry("a1", 1)),
                                 junk(Entry("a2", 2)), junk(Title("B", 'B')), junk(Entry("b1", 3)));
  Write(clean);
  const std::string expected = Describe(LoadMenuResource("TKTEST"));
  Write(dirty);
  const MenuRecord* root = LoadMenuResource("TKTEST");
  EXPECT_EQ(Describe(root), expected);
  EXPECT_EQ(expected, "[A] 0:a1/1 0:a2/2;[B] 0:b1/3;");
  // An entry's NextTitle keeps the bytes of the file; it is never read.
  uint8_t bytes[4];
  std::memcpy(bytes, &root->FirstEntry()->NextTitle, 4);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[3], 0x7F);
}

TEST_F(ResourceTest, TwoEntriesWithOneCommandBothLoad) {
  Write(File(Header(), Title("A", 'A'), Entry("erst", 5), Title("B", 'B'), Entry("dann", 5)));
  EXPECT_EQ(Describe(LoadMenuResource("TKTEST")), "[A] 0:erst/5;[B] 0:dann/5;");
}

TEST_F(ResourceTest, LabelLengthAbove19IsClampedInsideTheRecord) {
  Rec t = Title("0123456789ABCDEFGHI", 'A');
  t.lengthByte = 255;
  t.tail = "TAILTAIL";
  Write(File(Header(), t));
  const MenuRecord* root = LoadMenuResource("TKTEST");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Label(), "0123456789ABCDEFGHI");
  EXPECT_EQ(root->Text[0], 255);  // kept as read
}

TEST_F(ResourceTest, NoHeapForARecordIsRunTimeError203) {
  Write(File(Header(), Title("A", 'A'), Entry("a", 1), Entry("b", 2)));
  const auto r = testsupport::RunChild([&] {
    plat::HeapInit(64);
    LoadMenuResource("TKTEST");
    std::_Exit(0);
  });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 203) << r.out;
}

}  // namespace
