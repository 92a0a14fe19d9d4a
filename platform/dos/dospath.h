// DOS names of host files: 8.3 names, aliases and wildcards (used by files.cpp
// and findfile.cpp; the toolkit goes through files.h).
//
// A host name that is a valid 8.3 name once converted to code page 437 and
// upper-cased is its own DOS name. Every other name, and the losers when
// several host names fold to the same 8.3 name, get an alias STEM~N.EXT: the
// names of a directory that share a stem and extension are numbered in byte
// order of their host names, skipping numbers whose alias is already a real
// name. An alias once handed out keeps naming its host file for the life of
// the process and never names another one: a name that comes later takes a
// number above all used before. (A host file of exactly the alias's spelling
// that appears later is the one exception: an exact name always wins.)
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat::dos {

// What the directory listing says an entry is, where the file system tells
// (Unknown: it does not, or a link: ask the file itself).
enum class EntryKind : uint8_t { Unknown, File, Directory, Other };

struct DirEntry {
  std::string host;  // name in the host directory
  std::string dos;   // 8.3 DOS name in upper case (code page 437)
  EntryKind kind = EntryKind::Unknown;
};

// Sorts v by the name key(element) gives, in byte order; elements of equal
// names keep their order. The names' first eight bytes are compared as one
// number, so a long folder is sorted with few whole-name comparisons.
template <typename T, typename Key>
void SortBy(std::vector<T>& v, Key key) {
  struct Order {
    uint64_t prefix;
    uint32_t index;
  };
  std::vector<Order> order(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::string& name = key(v[i]);
    uint64_t prefix = 0;
    for (std::size_t k = 0; k < 8; ++k)
      prefix = prefix << 8 | (k < name.size() ? static_cast<uint8_t>(name[k]) : 0u);
    order[i] = {prefix, static_cast<uint32_t>(i)};
  }
  std::sort(order.begin(), order.end(), [&](const Order& a, const Order& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int c = key(v[a.index]).compare(key(v[b.index]));
    return c != 0 ? c < 0 : a.index < b.index;
  });
  std::vector<T> sorted;
  sorted.reserve(v.size());
  for (const Order& o : order) sorted.push_back(std::move(v[o.index]));
  v.swap(sorted);
}

// All entries of a host directory but "." and "..", sorted by host name.
bool ListDir(const std::string& hostDir, std::vector<DirEntry>& out);

// DOS upper case (DosUpCase, files.h) of every byte.
std::string Fold(std::string_view s);

// DOS wildcard match (FCB style: 8 + 3 fields, '*' fills its field with '?').
// Both sides are taken in DOS upper case.
bool WildcardMatch(std::string_view pattern, std::string_view dosName);
bool HasWildcards(std::string_view s);
// Whether the pattern matches every name ("*.*", "????????.???").
bool MatchesEveryName(std::string_view pattern);

// Splits a DOS path after dropping a drive letter: absolute (leading
// separator), the components, and whether it ended in a separator.
struct SplitPath {
  bool absolute = false;
  bool trailingSep = false;
  std::vector<std::string> parts;
};
SplitPath Split(std::string_view dosPath);

// The host name in hostDir that a DOS name component means: the exact name,
// else a case-insensitive match (the one holding the plain 8.3 name wins),
// else the name whose alias it is. Empty when nothing matches.
std::string ResolveComponent(const std::string& hostDir, const std::string& comp);

// The upper-case spelling of a component in ASCII that is a plain 8.3 name
// in other letters ("doc1.ini" -> "DOC1.INI"); empty for any other.
std::string UpperPlainName(const std::string& comp);

// How long after its last change a folder's listing is kept for folded
// look-ups (2 s); the tests take 0 to keep every listing. Forgets all kept.
void SetListingTrustForTests(int64_t ns);

}  // namespace plat::dos
