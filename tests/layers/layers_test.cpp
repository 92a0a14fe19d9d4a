// The folders' layers: every #include "folder/..." line outside tests/ and
// bench/ names the file's own folder or a lower layer; so does one with the
// application's prefix, <ombrix/folder/...>, and <ombrix/ombrix.h> counts as
// an include of app/ (it holds the whole toolkit). The order is
// OMBRIX_LAYERS of the top CMakeLists.txt, lowest first, one layer a list
// entry, folders of one layer separated by commas.
//
// The platform's rooms and public face: platform/ holds no file of its own,
// only the rooms of OMBRIX_PLATFORM_ROOMS; the folders above it include only
// the headers of OMBRIX_PLATFORM_PUBLIC, and those include no other header
// of the platform (they are installed without the rest).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Violation {
  std::string where;  // file:line
  std::string text;
};

// Folder -> layer number, from "abi;platform,drivers;base;...".
std::map<std::string, int> ParseLayers(const std::string& layers) {
  std::map<std::string, int> rank;
  int layer = 0;
  std::string folder;
  for (std::size_t i = 0; i <= layers.size(); i++) {
    const char c = i < layers.size() ? layers[i] : ';';
    if (c == ',' || c == ';') {
      if (!folder.empty()) rank[folder] = layer;
      folder.clear();
      if (c == ';') layer++;
    } else {
      folder += c;
    }
  }
  return rank;
}

// The items of a CMake list ("a;b;c").
std::set<std::string> ParseList(const std::string& list) {
  std::set<std::string> items;
  std::string item;
  for (std::size_t i = 0; i <= list.size(); i++) {
    if (i == list.size() || list[i] == ';') {
      if (!item.empty()) items.insert(item);
      item.clear();
    } else {
      item += list[i];
    }
  }
  return items;
}

// The platform's rooms ("dos") and public headers ("dos/files.h").
struct PlatformFace {
  std::set<std::string> rooms;
  std::set<std::string> publicHeaders;
};

// The rule for one include of `from` naming `to`; empty when allowed.
std::string Rule(const std::map<std::string, int>& rank, const std::string& from,
                 const std::string& to) {
  if (from == to || !rank.count(to)) return "";
  if (to == "drivers") return "nothing outside drivers/ includes a driver";
  if (from == "drivers" && to != "abi") return "a driver includes abi/ alone";
  if (rank.at(to) == rank.at(from)) return from + "/ and " + to + "/ are one layer";
  if (rank.at(to) > rank.at(from)) return to + "/ lies above " + from + "/";
  return "";
}

// The rule for an include of platform/`header` by `from` (a file of the
// platform, `fromHeader` its path inside platform/, or a folder above it);
// empty when allowed.
std::string PlatformRule(const std::map<std::string, int>& rank, const PlatformFace& face,
                         const std::string& from, const std::string& fromHeader,
                         const std::string& header) {
  if (face.publicHeaders.count(header)) return "";
  if (from == "platform") {
    if (!face.publicHeaders.count(fromHeader)) return "";
    return "a public header of the platform includes only public ones";
  }
  if (rank.at(from) > rank.at("platform")) return "not a public header of the platform";
  return "";
}

// Files flat in platform/ (the rooms hold them all), folders that are no
// room, public headers that do not exist.
void CheckRooms(const fs::path& root, const PlatformFace& face, std::vector<Violation>& out) {
  if (!fs::is_directory(root / "platform")) return;
  for (const auto& entry : fs::directory_iterator(root / "platform")) {
    const std::string name = fs::relative(entry.path(), root).string();
    const std::string ext = entry.path().extension().string();
    if (entry.is_directory() && !face.rooms.count(entry.path().filename().string()))
      out.push_back(
          {name + "/", "a folder that is no room of the platform (its sources are not built)"});
    else if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp"))
      out.push_back({name, "flat in platform/: every file belongs in a room"});
  }
  for (const std::string& header : face.publicHeaders)
    if (!fs::is_regular_file(root / "platform" / header))
      out.push_back({"platform/" + header, "a public header that does not exist"});
}

std::vector<Violation> Check(const fs::path& root, const std::map<std::string, int>& rank,
                             const PlatformFace& face = {}) {
  static const std::regex include(
      R"re(^\s*#\s*include\s*(?:"|<ombrix/)([A-Za-z0-9_]+)/([^">]*)[">])re");
  static const std::regex umbrella(R"re(^\s*#\s*include\s*<ombrix/ombrix\.h>)re");
  const bool platform = rank.count("platform") > 0;
  std::vector<Violation> out;
  for (const auto& [folder, layer] : rank) {
    (void)layer;
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      const std::string inFolder = fs::relative(entry.path(), root / folder).string();
      std::ifstream in(entry.path());
      std::string line;
      for (int n = 1; std::getline(in, line); n++) {
        std::smatch m;
        std::string rule;
        if (std::regex_search(line, m, umbrella)) {
          rule = Rule(rank, folder, "app");
        } else if (!std::regex_search(line, m, include)) {
          continue;
        } else {
          rule = Rule(rank, folder, m[1].str());
        }
        if (rule.empty() && platform && m.size() > 2 && m[1].str() == "platform")
          rule = PlatformRule(rank, face, folder, inFolder, m[2].str());
        if (!rule.empty())
          out.push_back({fs::relative(entry.path(), root).string() + ":" + std::to_string(n),
                         line + "  (" + rule + ")"});
      }
    }
  }
  if (platform) CheckRooms(root, face, out);
  return out;
}

TEST(Layers, EveryIncludeRunsDownward) {
  const auto rank = ParseLayers(OMBRIX_LAYERS);
  ASSERT_GT(rank.size(), 10u) << "OMBRIX_LAYERS not passed to the test";
  for (const char* folder : {"abi", "platform", "drivers", "base", "app"})
    ASSERT_TRUE(fs::is_directory(fs::path(OMBRIX_SOURCE_DIR) / folder)) << folder;
  const PlatformFace face{ParseList(OMBRIX_PLATFORM_ROOMS), ParseList(OMBRIX_PLATFORM_PUBLIC)};
  ASSERT_GT(face.rooms.size(), 3u) << "OMBRIX_PLATFORM_ROOMS not passed to the test";
  ASSERT_GT(face.publicHeaders.size(), 3u) << "OMBRIX_PLATFORM_PUBLIC not passed to the test";
  const auto found = Check(OMBRIX_SOURCE_DIR, rank, face);
  for (const Violation& v : found) ADD_FAILURE() << v.where << ": " << v.text;
  EXPECT_TRUE(found.empty());
}

// The check itself, on a small tree: an upward include, a sibling include, a
// driver reaching into the platform and an include of a driver are caught,
// also when written with the prefix (<ombrix/top/t.h>, <ombrix/ombrix.h>
// below app/); the file's own folder and lower layers pass.
TEST(Layers, CheckFindsEachKindOfWrongInclude) {
  const fs::path root = fs::temp_directory_path() / ("ombrix_layers_" + std::to_string(getpid()));
  fs::remove_all(root);
  const auto write = [&](const std::string& file, const std::string& text) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  };
  write("low/a.h", "#include \"low/b.h\"\n#include <vector>\n");
  write("mid/m.cpp", "#include \"low/a.h\"\n  #include \"top/t.h\"\n");
  write("top/t.cpp", "#include \"mid/m.h\"\n#include \"side/s.h\"\n#include \"drivers/d.h\"\n");
  write("side/s.cpp", "#include \"top/t.h\"\n");
  write("app/a.cpp", "#include <ombrix/ombrix.h>\n#include <ombrix/low/a.h>\n");
  write("mid/p.cpp",
        "#include <ombrix/low/a.h>\n#include <ombrix/top/t.h>\n#include <ombrix/ombrix.h>\n");
  write("drivers/d.cpp", "#include \"low/a.h\"\n#include \"abi/x.h\"\n");
  const auto found = Check(root, ParseLayers("abi;low,drivers;mid;top,side;app"));
  std::vector<std::string> where;
  for (const Violation& v : found) where.push_back(v.where);
  std::sort(where.begin(), where.end());
  EXPECT_EQ(where, (std::vector<std::string>{"drivers/d.cpp:1", "mid/m.cpp:2", "mid/p.cpp:2",
                                             "mid/p.cpp:3", "side/s.cpp:1", "top/t.cpp:2",
                                             "top/t.cpp:3"}));
  fs::remove_all(root);
}

// The platform's face on a small tree: from above, a public header passes and
// a private one is caught; inside the platform any header may be included,
// except a private one by a public one; a file flat in platform/, a folder
// that is no room and a public header that is missing are caught.
TEST(Layers, CheckFindsPrivatePlatformIncludesAndFlatFiles) {
  const fs::path root =
      fs::temp_directory_path() / ("ombrix_layers_face_" + std::to_string(getpid()));
  fs::remove_all(root);
  const auto write = [&](const std::string& file, const std::string& text) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  };
  write("platform/dos/pub.h",
        "#include \"platform/dos/pub2.h\"\n#include \"platform/dos/priv.h\"\n");
  write("platform/dos/pub2.h", "");
  write("platform/dos/priv.h", "#include \"platform/dos/pub.h\"\n");
  write("platform/dos/x.cpp", "#include \"platform/dos/priv.h\"\n");
  write("platform/clock/y.cpp", "#include \"platform/dos/priv.h\"\n");
  write("platform/flat.cpp", "");
  write("platform/flat.h", "");
  write("platform/notes.txt", "");
  write("top/t.cpp",
        "#include \"platform/dos/pub.h\"\n#include \"platform/dos/priv.h\"\n"
        "#include <ombrix/platform/dos/pub.h>\n#include <ombrix/platform/dos/priv.h>\n");
  const PlatformFace face{{"dos"}, {"dos/pub.h", "dos/pub2.h", "dos/gone.h"}};
  const auto found = Check(root, ParseLayers("abi;platform;top"), face);
  std::vector<std::string> where;
  for (const Violation& v : found) where.push_back(v.where);
  std::sort(where.begin(), where.end());
  EXPECT_EQ(where, (std::vector<std::string>{"platform/clock/", "platform/dos/gone.h",
                                             "platform/dos/pub.h:2", "platform/flat.cpp",
                                             "platform/flat.h", "top/t.cpp:2", "top/t.cpp:4"}));
  fs::remove_all(root);
}

}  // namespace
