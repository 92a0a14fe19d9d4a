// The folders' layers: every #include "folder/..." line outside tests/ and
// bench/ names the file's own folder or a lower layer. The order is
// OMBRIX_LAYERS of the top CMakeLists.txt, lowest first, one layer a list
// entry, folders of one layer separated by commas.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Violation {
  std::string where;  // file:line
  std::string text;
};

// Folder -> layer number, from "abi;platform,drivers;base;...".
std::map<std::string, int> ParseLayers(const std::string& spec) {
  std::map<std::string, int> rank;
  int layer = 0;
  std::string folder;
  for (std::size_t i = 0; i <= spec.size(); i++) {
    const char c = i < spec.size() ? spec[i] : ';';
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

std::vector<Violation> Check(const fs::path& root, const std::map<std::string, int>& rank) {
  static const std::regex include(R"(^\s*#\s*include\s*"([A-Za-z0-9_]+)/)");
  std::vector<Violation> out;
  for (const auto& [folder, layer] : rank) {
    (void)layer;
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::ifstream in(entry.path());
      std::string line;
      for (int n = 1; std::getline(in, line); n++) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const std::string rule = Rule(rank, folder, m[1].str());
        if (!rule.empty())
          out.push_back({fs::relative(entry.path(), root).string() + ":" + std::to_string(n),
                         line + "  (" + rule + ")"});
      }
    }
  }
  return out;
}

TEST(Layers, EveryIncludeRunsDownward) {
  const auto rank = ParseLayers(OMBRIX_LAYERS);
  ASSERT_GT(rank.size(), 10u) << "OMBRIX_LAYERS not passed to the test";
  for (const char* folder : {"abi", "platform", "drivers", "base", "app"})
    ASSERT_TRUE(fs::is_directory(fs::path(OMBRIX_SOURCE_DIR) / folder)) << folder;
  const auto found = Check(OMBRIX_SOURCE_DIR, rank);
  for (const Violation& v : found) ADD_FAILURE() << v.where << ": " << v.text;
  EXPECT_TRUE(found.empty());
}

// The check itself, on a small tree: an upward include, a sibling include, a
// driver reaching into the platform and an include of a driver are caught;
// the file's own folder and lower layers pass.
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
  write("drivers/d.cpp", "#include \"low/a.h\"\n#include \"abi/x.h\"\n");
  const auto found = Check(root, ParseLayers("abi;low,drivers;mid;top,side"));
  std::vector<std::string> where;
  for (const Violation& v : found) where.push_back(v.where);
  std::sort(where.begin(), where.end());
  EXPECT_EQ(where, (std::vector<std::string>{"drivers/d.cpp:1", "mid/m.cpp:2", "side/s.cpp:1",
                                             "top/t.cpp:2", "top/t.cpp:3"}));
  fs::remove_all(root);
}

}  // namespace
