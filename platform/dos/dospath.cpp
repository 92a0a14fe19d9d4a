// DOS path semantics on host paths: splitting, case folding, 8.3 names and
// aliases, wildcards, and HostPath.
#include "platform/dos/dospath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/dos/console.h"
#include "platform/dos/files.h"

namespace plat::dos {
namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }

bool ValidDosChar(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  if (c >= 0x80) return c != 0xFF;  // national letters and symbols; not the blank 0xFF
  static constexpr std::string_view kPunct = "!#$%&'()-@^_`{}~";
  return kPunct.find(static_cast<char>(c)) != std::string_view::npos;
}

// The host name in code page 437 and DOS upper case; lossless is false when a
// character had to become '_' (not UTF-8, or no CP437 byte for it).
std::string ToDosChars(std::string_view host, bool& lossless) {
  std::string out;
  lossless = true;
  std::size_t i = 0;
  out.reserve(host.size());
  while (i < host.size()) {
    const uint8_t c = static_cast<uint8_t>(host[i]);
    if (c >= 0x20 && c < 0x7F) {  // ASCII: the same byte in code page 437
      out.push_back(static_cast<char>(DosUpCase(c)));
      ++i;
      continue;
    }
    char32_t cp;
    uint8_t ch;
    if (DecodeUtf8(host, i, cp) && cp >= 0x20 && UnicodeToCp437(cp, ch)) {
      out.push_back(static_cast<char>(DosUpCase(ch)));
    } else {
      out.push_back('_');
      lossless = false;
    }
  }
  return out;
}

bool Fits83(std::string_view n) {
  if (n.empty() || n.size() > 12) return false;
  std::size_t dot = n.find('.');
  std::string_view base = n.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : n.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (char c : base)
    if (!ValidDosChar(static_cast<uint8_t>(c))) return false;
  for (char c : ext)
    if (!ValidDosChar(static_cast<uint8_t>(c))) return false;
  return true;
}

std::string AliasPart(std::string_view s, std::size_t max) {
  std::string out;
  for (char c : s) {
    if (out.size() == max) break;
    if (c == ' ' || c == '.') continue;
    out.push_back(ValidDosChar(static_cast<uint8_t>(c)) ? c : '_');
  }
  return out;
}

// Fills an FCB-style 11-byte field pair from a name or a pattern.
void Expand(std::string_view s, char out[11]) {
  std::fill(out, out + 11, ' ');
  if (s == "." || s == "..") {
    std::copy(s.begin(), s.end(), out);
    return;
  }
  std::size_t dot = s.find('.');
  std::string_view base = s.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  auto fill = [](std::string_view part, char* field, int width) {
    int k = 0;
    for (char c : part) {
      if (k == width) break;
      if (c == '*') {
        while (k < width) field[k++] = '?';
        break;
      }
      field[k++] = static_cast<char>(DosUpCase(static_cast<uint8_t>(c)));
    }
  };
  fill(base, out, 8);
  fill(ext, out + 8, 3);
}

// The aliases handed out in one folder. They stay for the life of the
// process, also when their file goes, so an alias never comes to name another
// file; new ones take numbers above every number used before.
struct FolderAliases {
  std::map<std::string, std::string> byHost;   // host name -> alias
  std::map<std::string, std::string> byAlias;  // alias -> host name
  std::map<std::string, int> lastNumber;       // "STEM.EXT" -> highest number used
};

// Keyed by the folder's real path, so "." and its full path share their aliases.
FolderAliases& AliasesOf(const std::string& hostDir) {
  static std::map<std::string, FolderAliases> folders;
  std::string key = hostDir.empty() ? "." : hostDir;
  if (char* real = realpath(key.c_str(), nullptr)) {
    key = real;
    std::free(real);
  }
  return folders[key];
}

// A new alias STEM~N.EXT for a name that needs one, N above every number used
// in the folder for that stem and extension, and no name of the folder now.
std::string NewAlias(FolderAliases& fa, std::string_view chars,
                     const std::unordered_set<std::string>& taken) {
  while (!chars.empty() && chars.front() == '.') chars.remove_prefix(1);
  std::size_t dot = chars.rfind('.');
  std::string stem = AliasPart(chars.substr(0, dot), 6);
  std::string ext =
      dot == std::string_view::npos ? std::string() : AliasPart(chars.substr(dot + 1), 3);
  if (stem.empty()) stem = "_";
  int& n = fa.lastNumber[stem + "." + ext];
  std::string alias;
  do {
    std::string num = "~" + std::to_string(++n);
    alias = stem.substr(0, 8 - std::min<std::size_t>(num.size(), 7)) + num;
    if (!ext.empty()) alias += "." + ext;
  } while (taken.count(alias) || fa.byAlias.count(alias));
  return alias;
}

}  // namespace

std::string Fold(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(DosUpCase(static_cast<uint8_t>(c)));
  return out;
}

bool MatchesEveryName(std::string_view pattern) {
  char p[11];
  Expand(pattern, p);
  return std::all_of(p, p + 11, [](char c) { return c == '?'; });
}

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

bool WildcardMatch(std::string_view pattern, std::string_view dosName) {
  char p[11], n[11];
  Expand(pattern, p);
  Expand(dosName, n);
  for (int i = 0; i < 11; ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

EntryKind KindOf(unsigned char type) {
  switch (type) {
    case DT_REG:
      return EntryKind::File;
    case DT_DIR:
      return EntryKind::Directory;
    case DT_UNKNOWN:
    case DT_LNK:
      return EntryKind::Unknown;
    default:
      return EntryKind::Other;
  }
}

bool ListDir(const std::string& hostDir, std::vector<DirEntry>& out) {
  out.clear();
  DIR* d = opendir(hostDir.empty() ? "." : hostDir.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") out.push_back({std::string(n), std::string(), KindOf(e->d_type)});
  }
  closedir(d);
  SortBy(out, [](const DirEntry& e) -> const std::string& { return e.host; });

  // Plain 8.3 names first; when several host names fold to the same one, the
  // name that already is in DOS form keeps it, else the first in byte order.
  std::vector<bool> plain(out.size(), false);
  std::unordered_map<std::string_view, std::size_t> owner;
  owner.reserve(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    bool lossless;
    out[i].dos = ToDosChars(out[i].host, lossless);
    if (!lossless || !Fits83(out[i].dos)) continue;
    auto [it, fresh] = owner.emplace(out[i].dos, i);
    if (!fresh && out[i].host == out[i].dos && out[it->second].host != out[it->second].dos)
      it->second = i;
  }
  if (owner.size() == out.size()) return true;  // every name is its own 8.3 name
  std::unordered_set<std::string> taken;
  taken.reserve(out.size());
  for (auto& [dosName, i] : owner) {
    plain[i] = true;
    taken.emplace(dosName);
  }

  // An alias handed out before is kept, unless a file of exactly that name
  // has come since: an exact name always wins.
  FolderAliases& fa = AliasesOf(hostDir);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (plain[i]) continue;
    auto known = fa.byHost.find(out[i].host);
    if (known == fa.byHost.end() || taken.count(known->second)) {
      std::string alias = NewAlias(fa, out[i].dos, taken);
      fa.byHost[out[i].host] = alias;
      fa.byAlias[alias] = out[i].host;
      known = fa.byHost.find(out[i].host);
    }
    taken.insert(known->second);
    out[i].dos = known->second;
  }
  return true;
}

SplitPath Split(std::string_view p) {
  SplitPath sp;
  if (p.size() >= 2 && p[1] == ':' &&
      ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')))
    p.remove_prefix(2);
  sp.absolute = !p.empty() && IsSep(p.front());
  sp.trailingSep = !p.empty() && IsSep(p.back());
  std::size_t i = 0;
  while (i < p.size()) {
    while (i < p.size() && IsSep(p[i])) ++i;
    std::size_t j = i;
    while (j < p.size() && !IsSep(p[j])) ++j;
    if (j > i) sp.parts.emplace_back(p.substr(i, j - i));
    i = j;
  }
  if (sp.parts.empty()) sp.trailingSep = false;
  return sp;
}

namespace {

// The last listings that a name was looked for in without regard to case, to
// be taken again while their folder is unchanged: the same inode with the
// same change time (every entry created, removed or renamed sets it, and no
// program can set it back), and that time well before the listing, so a
// change within the file system's timestamp granularity cannot go unseen.
struct Listing {
  std::string dir;
  dev_t dev = 0;
  ino_t ino = 0;
  timespec ctime{};
  std::vector<DirEntry> entries;
};
constexpr int kListings = 4;
int64_t TrustAfterNs = 2'000'000'000;  // coarser file systems count in seconds
Listing Listings[kListings];
int NextListing = 0;

int64_t Ns(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

const std::vector<DirEntry>* ListingOf(const std::string& hostDir) {
  struct stat st;
  if (stat(hostDir.empty() ? "." : hostDir.c_str(), &st) != 0) return nullptr;
  for (const Listing& l : Listings)
    if (l.dir == hostDir && l.dev == st.st_dev && l.ino == st.st_ino &&
        Ns(l.ctime) == Ns(st.st_ctim))
      return &l.entries;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  Listing& l = Listings[NextListing];
  if (!ListDir(hostDir, l.entries)) return nullptr;
  if (Ns(now) - Ns(st.st_ctim) < TrustAfterNs) {  // changed just now: not kept
    l.dir.clear();
    return &l.entries;
  }
  l.dir = hostDir;
  l.dev = st.st_dev;
  l.ino = st.st_ino;
  l.ctime = st.st_ctim;
  NextListing = (NextListing + 1) % kListings;
  return &l.entries;
}

}  // namespace

void SetListingTrustForTests(int64_t ns) {
  TrustAfterNs = ns;
  for (Listing& l : Listings) l.dir.clear();
}

std::string UpperPlainName(const std::string& comp) {
  const bool ascii =
      std::all_of(comp.begin(), comp.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  if (!ascii) return {};
  std::string upper = Fold(comp);
  return upper != comp && Fits83(upper) ? upper : std::string();
}

std::string ResolveComponent(const std::string& hostDir, const std::string& comp) {
  std::string joined = hostDir.empty() ? comp : hostDir + (hostDir.back() == '/' ? "" : "/") + comp;
  struct stat st;
  if (lstat(joined.c_str(), &st) == 0) return comp;
  // A host file of the upper-case spelling holds the DOS name (the name in
  // DOS form wins it), so it is the match the listing would give.
  const std::string upper = UpperPlainName(comp);
  if (!upper.empty()) {
    joined.replace(joined.size() - comp.size(), comp.size(), upper);
    if (lstat(joined.c_str(), &st) == 0) return upper;
  }
  const std::vector<DirEntry>* listed = ListingOf(hostDir);
  if (!listed) return {};
  const std::vector<DirEntry>& entries = *listed;
  // The component may be code page 437 (from the toolkit) or UTF-8 (typed
  // on the host); try it both ways.
  std::string want = Fold(comp);
  bool lossless;
  std::string wantUtf8 = ToDosChars(comp, lossless);
  if (!lossless) wantUtf8.clear();
  // "NAME." is NAME without an extension, as DOS reads it.
  if (want.size() > 1 && want.back() == '.' && want != "..") want.pop_back();
  const DirEntry* best = nullptr;
  for (const DirEntry& e : entries) {
    if (e.dos == want || e.dos == wantUtf8) return e.host;  // the plain name or the alias
    if (best) continue;
    const std::string dosChars = ToDosChars(e.host, lossless);
    if (Fold(e.host) == want || dosChars == want || (!wantUtf8.empty() && dosChars == wantUtf8))
      best = &e;
  }
  if (best) return best->host;
  // An alias handed out for a file that now shows its plain name still names it.
  const FolderAliases& fa = AliasesOf(hostDir);
  auto known = fa.byAlias.find(want);
  if (known == fa.byAlias.end()) return {};
  for (const DirEntry& e : entries)
    if (e.host == known->second) return e.host;
  return {};
}

}  // namespace plat::dos

namespace plat {

// The one table of the national letters; the toolkit's NationalUpCase uses it too.
uint8_t DosUpCase(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  switch (c) {
    case 0x81:
      return 0x9A;  // ü
    case 0x82:
      return 0x90;  // é
    case 0x84:
      return 0x8E;  // ä
    case 0x86:
      return 0x8F;  // å
    case 0x87:
      return 0x80;  // ç
    case 0x91:
      return 0x92;  // æ
    case 0x94:
      return 0x99;  // ö
    case 0xA4:
      return 0xA5;  // ñ
    default:
      return c;
  }
}

std::string HostPath(std::string_view dosPath) {
  if (dosPath.empty()) return {};
  dos::SplitPath sp = dos::Split(dosPath);
  std::string out = sp.absolute ? "/" : "";
  // A path that exists as written needs no component resolved: each of its
  // components exists exactly, and the exact name always wins.
  std::string asWritten = out;
  for (const std::string& part : sp.parts) {
    if (!asWritten.empty() && asWritten.back() != '/') asWritten.push_back('/');
    asWritten += part;
  }
  struct stat st;
  if (!asWritten.empty() && lstat(asWritten.c_str(), &st) == 0) {
    if (sp.trailingSep && asWritten.back() != '/') asWritten.push_back('/');
    return asWritten;
  }
  // Only the last name in other letters (a program's "doc1.INI" for DOC1.INI):
  // its upper-case 8.3 spelling, as ResolveComponent would try it.
  if (!sp.parts.empty()) {
    const std::string& last = sp.parts.back();
    const std::string upper = dos::UpperPlainName(last);
    if (!upper.empty()) {
      asWritten.replace(asWritten.size() - last.size(), last.size(), upper);
      if (lstat(asWritten.c_str(), &st) == 0) {
        if (sp.trailingSep) asWritten.push_back('/');
        return asWritten;
      }
    }
  }
  bool resolving = true;
  for (const std::string& part : sp.parts) {
    std::string name = part;
    if (resolving && part != "." && part != "..") {
      std::string found = dos::ResolveComponent(out.empty() ? "." : out, part);
      if (found.empty())
        resolving = false;  // nothing below a missing component can exist
      else
        name = found;
    }
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out += name;
  }
  if (out.empty()) return ".";
  if (sp.trailingSep && out.back() != '/') out.push_back('/');
  return out;
}

}  // namespace plat
