// Held files: exclusive creation and flock in a folder kept open, sweeps of
// files nobody holds, and positioned reads and writes.
//
// A file is made and locked in two steps, so a sweep in another process could
// come in between and take the new, not yet locked file for a left-over one.
// Both therefore lock the folder itself: creation shares it for its two steps,
// a sweep takes it alone.
#include "platform/dos/heldfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace plat {
namespace {

bool ValidName(std::string_view name) {
  return !name.empty() && name.size() < sizeof HeldFile{}.name && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// flock that waits a moment at most: a folder is locked only for a few calls,
// but a stopped process must not stop us with it. False if it stays busy or
// the file system has no locks.
bool LockBriefly(int fd, int how) {
  for (int i = 0; i < 50; ++i) {
    if (flock(fd, how | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    const timespec ms = {0, 1000000};
    nanosleep(&ms, nullptr);
  }
  return false;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Folder descriptors shared by the held files made in them, so that a file
// costs no descriptor of its own for its folder: the descriptor is closed
// when the folder and the last of its files are closed. A folder beyond the
// table's room gives each file a copy of the descriptor, as it once did.
struct SharedFolder {
  int fd = -1;
  int users = 0;
};
SharedFolder Shared[8];

SharedFolder* SharedOf(int fd) {
  for (SharedFolder& s : Shared)
    if (s.users > 0 && s.fd == fd) return &s;
  return nullptr;
}

void Share(int fd) {
  for (SharedFolder& s : Shared)
    if (s.users == 0) {
      s.fd = fd;
      s.users = 1;
      return;
    }
}

// One user of a folder descriptor lets go of it.
void Release(int fd) {
  SharedFolder* s = SharedOf(fd);
  if (s == nullptr) {
    close(fd);
  } else if (--s->users == 0) {
    s->fd = -1;
    close(fd);
  }
}

// The entries of the folder listed last, for HeldNameTaken, in lower case.
// They are taken again while the folder's change time is the one they were
// read at, or the one seen right after a change we made ourselves (a
// create or a remove here updates them): a folder is then read only when
// another program changed it, not at every swap file.
struct NameCache {
  bool valid = false;
  dev_t dev = 0;
  ino_t ino = 0;
  timespec ctime{};
  std::vector<std::string> names;
};
NameCache Names;

std::string Lower(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool CacheIsFor(const struct stat& st) {
  return Names.valid && Names.dev == st.st_dev && Names.ino == st.st_ino;
}

// Reads every entry of the folder into the cache; false if it cannot be read.
bool ReadNames(int dirFd, const struct stat& st);

// After our own change of the folder: the cache follows it and takes the
// folder's new change time, so the change does not cost a new reading.
void NoteOwnChange(int dirFd, const char* name, bool added) {
  struct stat st;
  if (fstat(dirFd, &st) != 0 || !CacheIsFor(st)) return;
  const std::string lower = Lower(name);
  if (added) {
    Names.names.push_back(lower);
  } else {
    for (std::size_t i = 0; i < Names.names.size(); ++i)
      if (Names.names[i] == lower) {
        Names.names[i] = Names.names.back();
        Names.names.pop_back();
        break;
      }
  }
  Names.ctime = st.st_ctim;
}

// Creates name in dirFd exclusively, readable and writable by its owner only
// (a shared folder's other users never see what a program swapped out); the
// descriptor, or -1 with errno.
int CreateExclusive(int dirFd, const char* name) {
  IgnoreFileSizeSignal();
  return openat(dirFd, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Unlinks name in dirFd only while it still is the file open as fd.
void RemoveIfSame(int dirFd, const char* name, int fd) {
  struct stat mine, now;
  if (fstat(fd, &mine) == 0 && fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
      SameFile(mine, now))
    unlinkat(dirFd, name, 0);
}

}  // namespace

DosError FolderOpen(std::string_view dosPath, Folder& d) {
  FolderClose(d);
  std::string host = HostPath(dosPath.empty() ? std::string_view("\\") : dosPath);
  if (host.empty()) return kDosPathNotFound;
  int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOTDIR) return kDosAccessDenied;
    return errno == ENOENT ? kDosPathNotFound : DosErrorOf(errno);
  }
  d.fd = fd;
  Share(fd);
  return kDosOk;
}

void FolderClose(Folder& d) {
  if (d.fd >= 0) Release(d.fd);
  d.fd = -1;
}

bool FolderCanCreate(std::string_view dosPath, std::string_view probeName) {
  if (!ValidName(probeName)) return false;
  Folder d;
  if (FolderOpen(dosPath, d) != kDosOk) return false;
  // "name.ext", then "name1.ext" ... "name99.ext" while those exist.
  const std::string_view::size_type dot = probeName.rfind('.');
  const std::string stem(probeName.substr(0, dot));
  const std::string ext(dot == std::string_view::npos ? "" : probeName.substr(dot));
  bool ok = false;
  for (int n = 0; n < 100; ++n) {
    const std::string name = n == 0 ? std::string(probeName) : stem + std::to_string(n) + ext;
    int fd = CreateExclusive(d.fd, name.c_str());
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    RemoveIfSame(d.fd, name.c_str(), fd);
    close(fd);
    ok = true;
    break;
  }
  FolderClose(d);
  return ok;
}

DosError HeldCreate(const Folder& d, std::string_view name, HeldFile& f) {
  if (f.IsOpen()) HeldRemove(f);
  if (!d.IsOpen()) return kDosInvalidHandle;
  if (!ValidName(name)) return kDosPathNotFound;
  char cname[sizeof f.name] = {};
  std::memcpy(cname, name.data(), name.size());

  int dirFd = d.fd;
  if (SharedFolder* s = SharedOf(d.fd))
    ++s->users;
  else if ((dirFd = fcntl(d.fd, F_DUPFD_CLOEXEC, 0)) < 0)
    return DosErrorOf(errno);
  // Without folder locks (some network file systems) the file is still held.
  const bool folderLocked = LockBriefly(dirFd, LOCK_SH);
  DosError e = kDosOk;
  int fd = CreateExclusive(dirFd, cname);
  if (fd < 0) {
    e = DosErrorOf(errno);
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    // Someone else holds what we just made: not ours to use after all.
    close(fd);
    fd = -1;
    e = kDosAccessDenied;
  }
  if (folderLocked) flock(dirFd, LOCK_UN);
  if (fd < 0) {
    Release(dirFd);
    return e;
  }
  f.file.fd = fd;
  f.file.recSize = 1;
  f.dirFd = dirFd;
  std::memcpy(f.name, cname, sizeof f.name);
  NoteOwnChange(dirFd, cname, true);
  return kDosOk;
}

bool HeldNameTaken(const Folder& d, std::string_view name) {
  if (!d.IsOpen() || !ValidName(name)) return true;
  struct stat st;
  if (fstat(d.fd, &st) != 0) return true;
  if (!CacheIsFor(st) || !SameTime(st.st_ctim, Names.ctime)) {
    if (!ReadNames(d.fd, st)) return true;
  }
  const std::string lower = Lower(name);
  for (const std::string& n : Names.names)
    if (n == lower) return true;
  return false;
}

namespace {

bool ReadNames(int dirFd, const struct stat& st) {
  Names.valid = false;
  Names.names.clear();
  // The change time was taken before the reading: a change during it makes
  // the next look read the folder again.
  Names.dev = st.st_dev;
  Names.ino = st.st_ino;
  Names.ctime = st.st_ctim;
#ifdef __EMSCRIPTEN__
  // The web build's C library has no getdents64: a listing of a copy.
  const int copy = dup(dirFd);
  if (copy < 0) return false;
  DIR* dir = fdopendir(copy);
  if (!dir) {
    close(copy);
    return false;
  }
  rewinddir(dir);
  while (const dirent* e = readdir(dir)) Names.names.push_back(Lower(e->d_name));
  closedir(dir);
#else
  // Read through the folder's own descriptor (its position matters to no
  // other call).
  if (lseek(dirFd, 0, SEEK_SET) != 0) return false;
  alignas(8) char buf[8192];
  for (;;) {
    const ssize_t n = getdents64(dirFd, buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(buf + at);
      at += e->d_reclen;
      Names.names.push_back(Lower(e->d_name));
    }
  }
#endif
  Names.valid = true;
  return true;
}

}  // namespace

bool HeldLinked(const HeldFile& f) {
  struct stat st;
  return f.IsOpen() && fstat(f.file.fd, &st) == 0 && st.st_nlink > 0;
}

DosError HeldRemove(HeldFile& f) {
  if (!f.IsOpen()) return kDosInvalidHandle;
  DosError e = kDosOk;
  if (unlinkat(f.dirFd, f.name, 0) != 0)
    e = DosErrorOf(errno);
  else
    NoteOwnChange(f.dirFd, f.name, false);
  HeldClose(f);
  return e;
}

void HeldClose(HeldFile& f) {
  if (f.file.fd >= 0) close(f.file.fd);
  if (f.dirFd >= 0) Release(f.dirFd);
  f.file.fd = -1;
  f.dirFd = -1;
  f.name[0] = '\0';
}

int RemoveUnheld(const Folder& d, bool (*ours)(std::string_view name)) {
  if (!d.IsOpen()) return 0;
  // The listing needs a descriptor of its own (closedir closes it); the
  // folder lock is taken on it, so that it ends with the sweep.
  int listFd = openat(d.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return 0;
  if (!LockBriefly(listFd, LOCK_EX)) {
    close(listFd);
    return 0;
  }
  DIR* dir = fdopendir(listFd);
  if (dir == nullptr) {
    close(listFd);
    return 0;
  }
  int removed = 0;
  while (const dirent* e = readdir(dir)) {
    if (!ours(e->d_name)) continue;
    int fd = openat(d.fd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // Another user's file is never ours to sweep, whoever we run as.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat now;
      if (fstatat(d.fd, e->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(st, now) &&
          unlinkat(d.fd, e->d_name, 0) == 0)
        ++removed;
    }
    close(fd);
  }
  closedir(dir);  // closes listFd and with it the folder lock
  return removed;
}

}  // namespace plat
