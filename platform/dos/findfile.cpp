// Directories: the current directory, free space, find first / find next.
//
// FindFirst reads the whole directory at once and keeps the matching names,
// sorted by DOS name ("." and ".." first), choosing them by what the listing
// says each entry is; FindNext reports them one by one, and the attributes,
// size and time are read from the host file only when asked for.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <numeric>

#include "platform/dos/dospath.h"
#include "platform/dos/files.h"

namespace plat {
namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }

uint32_t DosTime(time_t t) {
  struct tm tm {};
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return (1u << 5 | 1u) << 16;  // 1980-01-01
  if (tm.tm_year > 80 + 127) tm.tm_year = 80 + 127;
  uint32_t date = static_cast<uint32_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  uint32_t time = static_cast<uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  return date << 16 | time;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Who we are, for the write permission of the entries of one search: taken
// once by FindFirst instead of asking the system about every entry.
struct Writer {
  uid_t uid;
  gid_t gid;
  gid_t groups[64];
  int groupCount;  // -1: more groups than fit, ask the system
};
Writer Me;

void TakeWriter(SearchRec& rec) {
  Me.uid = getuid();
  Me.gid = getgid();
  Me.groupCount = getgroups(64, Me.groups);
  struct statvfs vfs;
  rec.readOnlyVolume = statvfs(rec.dir.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
}

// Whether we may write the file, from its mode as access(W_OK) decides it for
// the real user: root writes everything, else the owner's, the group's or the
// others' write bit. (Access control lists beyond the mode are not read.)
bool MayWrite(const SearchRec& rec, const struct stat& st, const std::string& host) {
  if (rec.readOnlyVolume) return false;
  if (Me.uid == 0) return true;
  if (st.st_uid == Me.uid) return st.st_mode & S_IWUSR;
  bool member = st.st_gid == Me.gid;
  if (Me.groupCount < 0) return access(host.c_str(), W_OK) == 0;
  for (int i = 0; i < Me.groupCount && !member; ++i) member = Me.groups[i] == st.st_gid;
  return st.st_mode & (member ? S_IWGRP : S_IWOTH);
}

// The DOS attributes of a host entry; false for what DOS has no name for
// (sockets, devices, dangling links).
bool AttrOf(const SearchRec& rec, const std::string& host, const std::string& name, struct stat& st,
            uint8_t& attr) {
  if (stat(host.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode))
    attr = kAttrDirectory;
  else if (S_ISREG(st.st_mode))
    attr = kAttrArchive;
  else
    return false;
  if (name[0] == '.' && name != "." && name != "..") attr |= kAttrHidden;
  if (!MayWrite(rec, st, host)) attr |= kAttrReadOnly;
  return true;
}

// The attributes that choose an entry (directory, hidden), from what the
// listing says it is where it says so; read-only waits for FindNext. False
// for what DOS has no name for.
bool ListedAttr(const SearchRec& rec, const dos::DirEntry& e, uint8_t& attr) {
  switch (e.kind) {
    case dos::EntryKind::File:
      attr = kAttrArchive;
      break;
    case dos::EntryKind::Directory:
      attr = kAttrDirectory;
      break;
    case dos::EntryKind::Other:
      return false;
    case dos::EntryKind::Unknown: {  // a link, or a file system that does not tell
      struct stat st;
      if (!AttrOf(rec, Join(rec.dir, e.host), e.host, st, attr)) return false;
      attr &= static_cast<uint8_t>(~kAttrReadOnly);
      return true;
    }
  }
  if (e.host[0] == '.' && e.host != "." && e.host != "..") attr |= kAttrHidden;
  return true;
}

bool Wanted(uint8_t attr, uint8_t mask) {
  // Normal files always match; hidden, system and directory entries only on request.
  return (attr & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~mask) == 0;
}

}  // namespace

DosError FindFirst(std::string_view pattern, uint8_t attrMask, SearchRec& rec) {
  rec.entries.clear();
  rec.hosts.clear();
  rec.listed.clear();
  rec.next = 0;
  rec.detailsRead = false;
  rec.mask = attrMask;
  rec.name[0] = '\0';

  std::size_t start = pattern.size() >= 2 && pattern[1] == ':' ? 2 : 0;
  std::size_t sep = pattern.size();
  while (sep > start && !IsSep(pattern[sep - 1])) --sep;
  std::string_view dirPart = pattern.substr(0, sep);
  rec.pattern = std::string(pattern.substr(sep));
  rec.dir = dirPart.empty() ? "." : HostPath(dirPart);
  struct stat st;
  if (stat(rec.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kDosPathNotFound;
  if (rec.pattern.empty() || attrMask == kAttrVolumeId) return kDosNoMoreFiles;
  TakeWriter(rec);

  std::vector<dos::DirEntry> list;
  if (!dos::ListDir(rec.dir, list)) return kDosPathNotFound;
  if (attrMask & kAttrDirectory) {
    // DOS shows "." and ".." in every directory but the root.
    char* real = realpath(rec.dir.c_str(), nullptr);
    bool root = real && std::strcmp(real, "/") == 0;
    std::free(real);
    if (!root)
      list.insert(list.begin(),
                  {{"..", "..", dos::EntryKind::Directory}, {".", ".", dos::EntryKind::Directory}});
  }
  // A name without wildcards lists the one file that opening it would open,
  // as DOS lists one, even when several host names fold to it.
  const bool literal = !dos::HasWildcards(rec.pattern);
  const std::string named = literal ? dos::ResolveComponent(rec.dir, rec.pattern) : std::string();
  const bool all = !literal && dos::MatchesEveryName(rec.pattern);
  std::vector<std::size_t> hits;
  std::vector<uint8_t> attrs(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const dos::DirEntry& e = list[i];
    if (literal ? e.host != named : !all && !dos::WildcardMatch(rec.pattern, e.dos)) continue;
    uint8_t attr = 0;
    if (!ListedAttr(rec, e, attr) || !Wanted(attr, attrMask)) continue;
    hits.push_back(i);
    attrs[i] = attr;
  }
  // "." and ".." sort first by their bytes.
  dos::SortBy(hits, [&](std::size_t i) -> const std::string& { return list[i].dos; });
  rec.entries.reserve(hits.size());
  rec.hosts.reserve(hits.size());
  rec.listed.reserve(hits.size());
  for (std::size_t i : hits) {
    rec.entries.push_back(std::move(list[i].dos));
    rec.hosts.push_back(std::move(list[i].host));
    rec.listed.push_back(attrs[i]);
  }
  return FindNext(rec);
}

DosError FindNext(SearchRec& rec) {
  if (rec.next >= rec.entries.size()) return kDosNoMoreFiles;
  const std::size_t i = rec.next++;
  rec.detailsRead = false;
  std::size_t n = std::min(rec.entries[i].size(), sizeof rec.name - 1);
  std::memcpy(rec.name, rec.entries[i].data(), n);
  rec.name[n] = '\0';
  return kDosOk;
}

namespace {

void ReadDetails(SearchRec& rec) {
  if (rec.detailsRead) return;
  rec.detailsRead = true;
  rec.attr = rec.size = 0;
  rec.time = DosTime(0);
  if (rec.next == 0 || rec.next > rec.entries.size()) return;  // nothing found yet
  const std::size_t i = rec.next - 1;
  struct stat st;
  if (!AttrOf(rec, Join(rec.dir, rec.hosts[i]), rec.hosts[i], st, rec.attr)) {
    rec.attr = rec.listed[i];  // gone since FindFirst
    return;
  }
  rec.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  rec.time = DosTime(st.st_mtime);
}

}  // namespace

uint8_t SearchRec::Attr() {
  ReadDetails(*this);
  return attr;
}
uint32_t SearchRec::Size() {
  ReadDetails(*this);
  return size;
}
uint32_t SearchRec::Time() {
  ReadDetails(*this);
  return time;
}

std::string CurrentDir() {
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) return {};
  std::string s = cwd;
  std::free(cwd);
  return s;
}

int64_t DiskFree(std::string_view path) {
  std::string host = path.empty() ? std::string(".") : HostPath(path);
  struct statvfs vfs;
  if (host.empty() || statvfs(host.c_str(), &vfs) != 0) return -1;
  unsigned __int128 bytes = static_cast<unsigned __int128>(vfs.f_bavail) * vfs.f_frsize;
  return bytes > INT64_MAX ? INT64_MAX : static_cast<int64_t>(bytes);
}

}  // namespace plat
