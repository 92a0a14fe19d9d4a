// The examples run end to end: each program in a copy of its build folder
// on the headless driver and the virtual clock (the template's
// run-scripted.sh), driven by its script.txt. A run must end with 0 and print
// nothing; its snapshots must show the example's story at the places that
// tell it, and one of them must equal the example's picture in docs/examples
// (EXAMPLES_UPDATE_DOCS=1 writes the pictures instead, after a deliberate
// change of the look). Beside them the README and the docs pages are held to
// the tree: the programs they show are the examples built, the test command is
// CI's, the layer pictures are the build's order, and every link leads on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/picture.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using e2e::Picture;

const std::string kSource = OMBRIX_SOURCE_DIR;
const std::string kBuilt = OMBRIX_EXAMPLES_DIR;

// Colours of the standard scheme on the 16-colour headless driver.
constexpr uint8_t kDlgBkGnd = 11, kErrorBkGnd = 12, kScrnBkGnd = 0, kListBkGnd = 15;
constexpr uint8_t kBarColour = 0, kMenueBkGnd = 11, kMenueFrame = 9;

class Example : public ::testing::Test {
 protected:
  // Runs the example; true when it ended with 0 and printed nothing.
  void Run(const std::string& name) {
    name_ = name;
    const std::string runner = kSource + "/examples/template/run-scripted.sh";
    const std::string built = kBuilt + "/" + name;
    const std::string script = kSource + "/examples/" + name + "/script.txt";
    const std::string dir = tmp.path();
    auto child = testsupport::RunChild(
        [&] {
          if (chdir(dir.c_str()) != 0) _exit(126);
          setenv("OMBRIX_SCRIPT_TIMEOUT", "5", 1);
          execl(runner.c_str(), runner.c_str(), built.c_str(), script.c_str(), nullptr);
          _exit(127);
        },
        testsupport::ChildOptions{.withStderr = true});
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.code, 0) << child.out;
    EXPECT_EQ(child.out, "");
  }
  Picture Snap(const std::string& snap) {
    Picture p = e2e::ReadPicture(tmp.path() + "/" + snap + ".png");
    EXPECT_TRUE(p.ok()) << name_ << ": no snapshot " << snap;
    return p;
  }
  // The snapshot equals docs/examples/<name>.png, the example's picture.
  void ExpectDocPicture(const std::string& snap) {
    const std::string doc = kSource + "/docs/examples/" + name_ + ".png";
    const std::string made = tmp.path() + "/" + snap + ".png";
    if (std::getenv("EXAMPLES_UPDATE_DOCS")) {
      fs::create_directories(fs::path(doc).parent_path());
      fs::copy_file(made, doc, fs::copy_options::overwrite_existing);
      return;
    }
    const Picture want = e2e::ReadPicture(doc), got = e2e::ReadPicture(made);
    ASSERT_TRUE(want.ok()) << "no picture " << doc;
    ASSERT_TRUE(got.ok()) << "no snapshot " << made;
    EXPECT_TRUE(want.px == got.px) << name_ << ": " << snap << " differs from " << doc;
  }
  testsupport::TempDir tmp;
  std::string name_;
};

// The template: a name typed into the dialog comes back in the message box,
// and the clock in its frame at the bottom right went on under the dialog
// (10:30:01 after two seconds there); it ends without a closing notice.
TEST_F(Example, TemplateShowsTheNameAndEnds) {
  Run("template");
  const Picture box = Snap("box");
  EXPECT_EQ(box.at(110, 200), kErrorBkGnd) << "the message box";
  EXPECT_GT(box.countNot(102, 128, 418, 150, kErrorBkGnd), 0) << "its text";
  EXPECT_EQ(box.at(556, 430), kDlgBkGnd) << "the clock's frame";
  EXPECT_GT(box.countNot(560, 434, 628, 450, kDlgBkGnd), 0) << "the time";
  ExpectDocPicture("box");
}

// The first program: Datei/Hallo shows the message box, Datei/Ende ends.
TEST_F(Example, FirstProgramShowsItsMessageBoxAndEnds) {
  Run("first");
  const Picture box = Snap("box"), notice = Snap("notice");
  EXPECT_EQ(box.at(110, 200), kErrorBkGnd) << "the message box";
  EXPECT_GT(box.countNot(102, 128, 418, 150, kErrorBkGnd), 0) << "its text";
  EXPECT_EQ(notice.at(60, 380), kDlgBkGnd) << "the closing notice";
  ExpectDocPicture("box");
}

// Timers: the second counter, the alarm text and the time of day (from the
// script's 10:30:00) changed between the snaps, the later one taken under a
// message box: the background handler kept them running.
TEST_F(Example, TimersUpdateTheStaticTexts) {
  Run("timers");
  const Picture three = Snap("three"), five = Snap("five");
  EXPECT_EQ(three.at(205, 190), kDlgBkGnd) << "the panel";
  EXPECT_EQ(five.at(110, 60), kErrorBkGnd) << "the message box";
  EXPECT_NE(three.area(210, 200, 430, 216), five.area(210, 200, 430, 216)) << "seconds";
  EXPECT_NE(three.area(210, 232, 430, 248), five.area(210, 232, 430, 248)) << "alarm";
  EXPECT_NE(three.area(210, 264, 430, 280), five.area(210, 264, 430, 280)) << "time of day";
  ExpectDocPicture("five");
}

// The second client window: its text changes with the clicks into it.
TEST_F(Example, ClientWindowCountsItsClicks) {
  Run("windows");
  const Picture zero = Snap("zero"), count = Snap("count");
  EXPECT_NE(zero.area(162, 130, 446, 222), count.area(162, 130, 446, 222)) << "the count";
  EXPECT_EQ(count.countNot(0, 240, 639, 470, kScrnBkGnd), 0) << "nothing outside the window";
  ExpectDocPicture("count");
}

// The list box: a row chosen after scrolling shows in the static text; the
// check box then narrows the list and clears the text.
TEST_F(Example, ListBoxScrollsChoosesAndNarrows) {
  Run("lists");
  const Picture chosen = Snap("chosen"), narrowed = Snap("short");
  EXPECT_GT(chosen.countNot(318, 200, 440, 216, kDlgBkGnd), 0) << "the chosen name";
  EXPECT_EQ(narrowed.countNot(318, 200, 440, 216, kDlgBkGnd), 0) << "cleared";
  EXPECT_EQ(narrowed.countNot(186, 236, 280, 280, kListBkGnd), 0) << "only five rows left";
  EXPECT_GT(chosen.countNot(186, 236, 280, 280, kListBkGnd), 0);
  ExpectDocPicture("chosen");
}

// Help: the dialog's own topic, then a keyword's topic from app.HLP (named as app.INI).
TEST_F(Example, HelpShowsTopicAndKeyword) {
  Run("help");
  const Picture topic = Snap("topic"), keyword = Snap("keyword");
  EXPECT_GT(topic.countNot(128, 150, 428, 200, kListBkGnd), 0) << "topic text";
  EXPECT_NE(topic.area(60, 100, 540, 330), keyword.area(60, 100, 540, 330));
  ExpectDocPicture("keyword");
}

// The menu: both check marks after "Lineal", the status line after "Raster",
// and the disabled "Drucken" chosen by its key changes nothing.
TEST_F(Example, MenuEntriesChangeTheStatusLine) {
  Run("menus");
  const Picture checked = Snap("checked"), status = Snap("status"), disabled = Snap("disabled");
  EXPECT_GT(checked.countNot(76, 48, 88, 60, kDlgBkGnd), 0) << "check mark of Lineal";
  EXPECT_NE(checked.area(170, 230, 470, 250), status.area(170, 230, 470, 250)) << "status";
  EXPECT_EQ(status.area(170, 230, 470, 250), disabled.area(170, 230, 470, 250))
      << "Drucken changed the status line";
  ExpectDocPicture("checked");
}

// The phone book: a list filling the main area (a panel, no dialog), the
// status line's keys and texts, F2 adding an entry that lands sorted and
// highlighted, Enter opening the highlighted one, and the click on the
// status line's "Alt+X Ende" ending the program (else the run would time out).
TEST_F(Example, PhoneBookListStatusLineAndEditDialog) {
  Run("phonebook");
  const Picture moved = Snap("moved"), added = Snap("added"), change = Snap("change");
  constexpr int kRowX = 200, kRow0Y = 36, kRow3Y = 85, kRow5Y = 117;
  EXPECT_EQ(moved.at(kRowX, kRow3Y), kBarColour) << "Down three times: the fourth row";
  EXPECT_EQ(moved.at(kRowX, kRow0Y), kListBkGnd);
  EXPECT_EQ(added.at(kRowX, kRow0Y), kBarColour) << "the new entry, first by name";
  EXPECT_EQ(added.at(kRowX, kRow3Y), kListBkGnd);
  EXPECT_NE(moved.area(480, 462, 632, 476), added.area(480, 462, 632, 476)) << "the position";
  EXPECT_GT(added.countNot(480, 462, 632, 476, kMenueBkGnd), 0);
  EXPECT_EQ(change.at(300, 300), kDlgBkGnd) << "Enter opened the dialog";
  EXPECT_EQ(change.at(kRowX, kRow5Y), kBarColour) << "on the clicked entry";
  EXPECT_EQ(added.at(kRowX, 440), kListBkGnd) << "the list reaches down to the status line";
  EXPECT_EQ(added.at(20, 458), kMenueFrame) << "the status line's frame";
  ExpectDocPicture("added");
}

// Asking, choosing and files: Down moves the radio choice, the second save
// under one name asks first (the question covers the folder line, whose
// temporary folder differs from run to run), the open dialog lists the note
// alone, and the end asks too.
TEST_F(Example, AskingChoosesSavesAndOpens) {
  Run("asking");
  constexpr uint8_t kBox = 15;  // inside a radio box, an edit field, a list
  const Picture radio = Snap("radio"), saved = Snap("saved"), overwrite = Snap("overwrite"),
                open = Snap("open"), end = Snap("end");
  EXPECT_EQ(radio.countNot(218, 211, 226, 219, kBox), 0) << "klein no longer chosen";
  EXPECT_GT(radio.countNot(218, 231, 226, 239, kBox), 0) << "the mark of mittel";
  EXPECT_EQ(saved.at(110, 200), kErrorBkGnd) << "the saved message";
  EXPECT_EQ(overwrite.at(140, 250), kErrorBkGnd) << "the question";
  EXPECT_GT(overwrite.countNot(186, 147, 300, 160, kBox), 0) << "the name offered";
  EXPECT_EQ(open.at(300, 218), 0) << "the note highlighted";
  EXPECT_EQ(open.countNot(186, 228, 312, 350, kListBkGnd), 0) << "nothing else listed";
  EXPECT_EQ(end.at(110, 200), kErrorBkGnd) << "the question before the end";
  ExpectDocPicture("overwrite");
}

// The text view and the memo: the licence scrolled to its end by the keys,
// a line typed in UTF-8 after Enter made it inside the memo, "Ok" reached by
// Tab, and the box that counts the lines.
TEST_F(Example, MemoScrollsEditsAndCounts) {
  Run("memo");
  const Picture licence = Snap("licence"), note = Snap("note"), saved = Snap("saved");
  EXPECT_EQ(licence.at(419, 225), 15) << "the elevator's top edge: the view at its end";
  EXPECT_EQ(note.countNot(139, 266, 392, 280, kListBkGnd), 0) << "no fifth line";
  EXPECT_GT(note.countNot(139, 250, 392, 264, kListBkGnd), 0) << "the typed fourth line";
  EXPECT_EQ(saved.at(110, 150), kErrorBkGnd) << "the box with the count";
  ExpectDocPicture("note");
}

}  // namespace

namespace {

// The first C++ block after the heading line in a page of the tree.
std::string CppBlockAfter(const std::string& page, const std::string& heading) {
  const std::string text = testsupport::ReadFile(kSource + "/" + page);
  const std::size_t section = text.find("\n" + heading + "\n");
  if (section == std::string::npos) return "no heading " + heading + " in " + page;
  const std::size_t open = text.find("\n```cpp\n", section);
  if (open == std::string::npos) return "no C++ block after " + heading + " in " + page;
  const std::size_t from = open + 8;
  const std::size_t close = text.find("\n```\n", from - 1);
  if (close == std::string::npos) return "an open C++ block in " + page;
  return text.substr(from, close + 1 - from);
}

// The programs shown in the documentation are the ones the examples build and
// run, character for character: the README's first program and the tour.
TEST(Readme, ProgramsShownAreTheExamplesBuilt) {
  const struct {
    const char* page;
    const char* heading;
    const char* source;
  } kCases[] = {
      {"README.md", "## A first program", "examples/first/main.cpp"},
      {"docs/application.md", "## The tour", "examples/template/main.cpp"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CppBlockAfter(c.page, c.heading), testsupport::ReadFile(kSource + "/" + c.source))
        << c.page << " against " << c.source;
  }
}

// The README's test command is the first command that CI runs.
TEST(Readme, TestCommandIsTheOneCiRuns) {
  std::istringstream ci(testsupport::ReadFile(kSource + "/.ci/run"));
  std::string first;
  for (std::string line; first.empty() && std::getline(ci, line);)
    if (line.starts_with("make ")) first = line;
  ASSERT_FALSE(first.empty()) << ".ci/run runs no make target";
  const std::string readme = testsupport::ReadFile(kSource + "/README.md");
  EXPECT_NE(readme.find("\n    " + first + " "), std::string::npos)
      << "the README's commands lack " << first;
}

// The layers as the build orders them (OMBRIX_LAYERS): the folders of each.
std::vector<std::set<std::string>> BuildLayers() {
  const std::string cmake = testsupport::ReadFile(kSource + "/CMakeLists.txt");
  std::smatch m;
  std::vector<std::set<std::string>> layers;
  if (!std::regex_search(cmake, m, std::regex(R"(set\(OMBRIX_LAYERS([^)]*)\))"))) return layers;
  std::istringstream words(m[1].str());
  for (std::string word; words >> word;) {
    std::set<std::string>& folders = layers.emplace_back();
    std::istringstream names(std::regex_replace(word, std::regex("[\",]"), " "));
    for (std::string name; names >> name;) folders.insert(name);
  }
  return layers;
}

// The layer pictures of the README and of docs/layout.md show the layers of
// the build, each with its folders, in the build's order.
TEST(Readme, LayerPicturesAreTheBuildsOrder) {
  const std::vector<std::set<std::string>> want = BuildLayers();
  ASSERT_GE(want.size(), 10u) << "no OMBRIX_LAYERS in CMakeLists.txt";
  const struct {
    const char* page;
    const char* row;     // a row of the picture: its number, then the rest
    const char* folder;  // a folder in the rest of the row
  } kCases[] = {
      {"README.md", R"(^ {3,}(\d+) +(.*)$)", R"((\w+)/)"},
      {"docs/layout.md", R"(^\| (\d+) \| ([^|]*)\|)", R"(`(\w+)/`)"},
  };
  for (const auto& c : kCases) {
    std::vector<std::set<std::string>> got(want.size());
    std::istringstream lines(testsupport::ReadFile(kSource + "/" + c.page));
    const std::regex row(c.row), folder(c.folder);
    int rows = 0;
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (!std::regex_search(line, m, row)) continue;
      const std::size_t n = std::stoul(m[1].str());
      ASSERT_LT(n, want.size()) << c.page << ": no layer " << n;
      const std::string rest = m[2].str();
      for (std::sregex_iterator f(rest.begin(), rest.end(), folder), end; f != end; ++f)
        got[n].insert((*f)[1].str());
      ++rows;
    }
    EXPECT_GE(rows, static_cast<int>(want.size())) << c.page;
    EXPECT_EQ(got, want) << c.page;
  }
}

// The anchors a page's headings give, as the repository's web view makes
// them: lower case, spaces to hyphens, other punctuation dropped.
std::set<std::string> Anchors(const std::string& text) {
  std::set<std::string> anchors;
  std::istringstream lines(text);
  bool fenced = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("```")) fenced = !fenced;
    if (fenced || !line.starts_with("#")) continue;
    std::string anchor;
    for (char c : line.substr(line.find_first_not_of('#'))) {
      const auto u = static_cast<unsigned char>(c);
      if (std::isalnum(u) || c == '-' || c == '_') anchor += static_cast<char>(std::tolower(u));
      if (c == ' ') anchor += '-';
    }
    if (anchor.starts_with("-")) anchor.erase(0, 1);
    anchors.insert(anchor);
  }
  return anchors;
}

// Every link of the README and the docs pages leads to a file of the tree,
// and to a heading of it where it names one.
TEST(Readme, LinksLeadToFilesAndHeadings) {
  std::vector<fs::path> pages{fs::path(kSource) / "README.md"};
  for (const auto& entry : fs::directory_iterator(fs::path(kSource) / "docs"))
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  ASSERT_GE(pages.size(), 2u);
  const std::regex link(R"(\]\(([^)\s]+)\))");
  int links = 0;
  for (const fs::path& page : pages) {
    const std::string text = testsupport::ReadFile(page.string());
    for (std::sregex_iterator m(text.begin(), text.end(), link), end; m != end; ++m) {
      const std::string target = (*m)[1];
      if (target.starts_with("http://") || target.starts_with("https://")) continue;
      ++links;
      const std::size_t hash = target.find('#');
      const std::string file = target.substr(0, hash);
      const fs::path to = file.empty() ? page : page.parent_path() / file;
      if (!fs::exists(to)) {
        ADD_FAILURE() << page.filename() << ": no file " << target;
        continue;
      }
      if (hash == std::string::npos) continue;
      EXPECT_TRUE(Anchors(testsupport::ReadFile(to.string())).count(target.substr(hash + 1)))
          << page.filename() << ": no heading " << target;
    }
  }
  EXPECT_GT(links, 10) << "the pages link each other";
}

// The settings table of docs/running.md has a row for exactly the OMBRIX_
// variables the host layer knows (the list it checks the environment
// against), and every such name that the host layer or a driver reads is one.
TEST(Readme, SettingsTableIsTheKnownSettings) {
  const std::regex name(R"re("(OMBRIX_[A-Z]\w*)")re");
  const auto names = [&](const std::string& text) {
    std::set<std::string> found;
    for (std::sregex_iterator m(text.begin(), text.end(), name), end; m != end; ++m)
      found.insert((*m)[1].str());
    return found;
  };
  const std::string intr = testsupport::ReadFile(kSource + "/platform/machine/intr.cpp");
  std::smatch list;
  ASSERT_TRUE(std::regex_search(intr, list, std::regex(R"(ReportUnknownSettings\(\{([^}]*)\}\))")))
      << "no list of known settings in platform/machine/intr.cpp";
  const std::set<std::string> known = names(list[1].str());
  ASSERT_GE(known.size(), 5u);

  std::set<std::string> rows;
  std::istringstream page(testsupport::ReadFile(kSource + "/docs/running.md"));
  const std::regex row(R"(^\| `(OMBRIX_\w+)` \|)");
  for (std::string line; std::getline(page, line);) {
    std::smatch m;
    if (std::regex_search(line, m, row)) rows.insert(m[1].str());
  }
  EXPECT_EQ(rows, known) << "docs/running.md's settings against the known settings";

  for (const char* folder : {"platform", "drivers"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(kSource) / folder)) {
      if (entry.path().extension() != ".cpp") continue;
      for (const std::string& read : names(testsupport::ReadFile(entry.path().string())))
        EXPECT_TRUE(rows.count(read)) << entry.path() << " reads " << read << ", no row of it";
    }
  }
}

// The README links every docs page, and docs/application.md lists every
// example by its folder, and no example that is not there.
TEST(Readme, EveryPageAndExampleIsListed) {
  const std::string readme = testsupport::ReadFile(kSource + "/README.md");
  int pages = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(kSource) / "docs")) {
    if (entry.path().extension() != ".md") continue;
    ++pages;
    EXPECT_NE(readme.find("](docs/" + entry.path().filename().string()), std::string::npos)
        << "the README links no " << entry.path().filename();
  }
  EXPECT_GE(pages, 10);

  std::set<std::string> built, listed;
  for (const auto& entry : fs::directory_iterator(fs::path(kSource) / "examples"))
    if (fs::exists(entry.path() / "main.cpp")) built.insert(entry.path().filename().string());
  const std::string app = testsupport::ReadFile(kSource + "/docs/application.md");
  const std::size_t from = app.find("\n## Examples\n");
  ASSERT_NE(from, std::string::npos) << "docs/application.md has no Examples section";
  std::istringstream lines(app.substr(from));
  const std::regex item(R"(^- `(\w+)`: )");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, item)) listed.insert(m[1].str());
  }
  EXPECT_GE(built.size(), 3u);
  EXPECT_EQ(listed, built) << "docs/application.md's examples against examples/";
}

// docs/api.md names every header of the toolkit's folders (OMBRIX_TOOLKIT_DIRS),
// so none is missing from its tables.
TEST(Readme, ApiPageNamesEveryToolkitHeader) {
  const std::string cmake = testsupport::ReadFile(kSource + "/CMakeLists.txt");
  std::smatch dirs;
  ASSERT_TRUE(std::regex_search(cmake, dirs, std::regex(R"(set\(OMBRIX_TOOLKIT_DIRS([^)]*)\))")))
      << "no OMBRIX_TOOLKIT_DIRS in CMakeLists.txt";
  const std::string api = testsupport::ReadFile(kSource + "/docs/api.md");
  int headers = 0;
  std::istringstream folders(dirs[1].str());
  for (std::string folder; folders >> folder;) {
    for (const auto& entry : fs::directory_iterator(fs::path(kSource) / folder)) {
      if (entry.path().extension() != ".h") continue;
      ++headers;
      const std::string header = folder + "/" + entry.path().filename().string();
      EXPECT_NE(api.find("`" + header + "`"), std::string::npos)
          << "docs/api.md does not name " << header;
    }
  }
  EXPECT_GE(headers, 30);
}

}  // namespace
