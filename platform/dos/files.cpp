// Files: create, open, read, write, records and text lines on host files.
//
// Every call maps errno to a DOS error code. SIGXFSZ is ignored once a file
// is created or written, so a write beyond the file-size limit comes back as
// EFBIG (a full disk to the caller) instead of killing the program.
#include "platform/dos/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/dospath.h"

namespace plat {
namespace {

// A missing file in an existing directory is "file not found", anything
// missing above it "path not found".
DosError NotFound(const std::string& host) {
  std::size_t slash = host.find_last_of('/');
  std::string parent = slash == std::string::npos ? "." : host.substr(0, slash == 0 ? 1 : slash);
  struct stat st;
  if (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kDosFileNotFound;
  return kDosPathNotFound;
}

// An open's failure: a missing name as NotFound tells it (file or path).
DosError OpenError(int err, const std::string& host) {
  if (err == ENOENT) return NotFound(host);
  if (err == EEXIST) return kDosAccessDenied;  // no open here asks for a new file only
  return DosErrorOf(err);
}

DosError DoOpen(std::string_view path, int flags, File& f, uint16_t recSize) {
  if (f.IsOpen()) FileClose(f);
  f.recSize = recSize ? recSize : 1;
  std::string host = HostPath(path);
  if (host.empty()) return kDosPathNotFound;
  // Opened without waiting, so a FIFO or a device in a file's place cannot
  // hold the program in open; anything but a regular file (a directory, a
  // FIFO, a device, a socket) is then refused, as DOS knows no other file.
  int fd = open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) return OpenError(errno, host);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return kDosAccessDenied;
  }
  f.fd = fd;
  return kDosOk;
}

}  // namespace

void IgnoreFileSizeSignal() {
  static const bool done = [] {
    struct sigaction old {};
    if (sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
      signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)done;
}

namespace {

// Reads or writes all of count bytes, going on after interruptions and
// short transfers: at the file position (pos < 0) or at pos (pread and
// pwrite, the file position stays).
DosError ReadAll(File& f, off_t pos, void* buf, uint32_t count, uint32_t& got) {
  got = 0;
  if (!f.IsOpen()) return kDosInvalidHandle;
  auto* p = static_cast<char*>(buf);
  while (got < count) {
    ssize_t n =
        pos < 0 ? read(f.fd, p + got, count - got) : pread(f.fd, p + got, count - got, pos + got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EBADF ? kDosAccessDenied : kDosReadFault;
    }
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
  }
  return kDosOk;
}

DosError WriteAll(File& f, off_t pos, const void* buf, uint32_t count, uint32_t& written) {
  written = 0;
  if (!f.IsOpen()) return kDosInvalidHandle;
  IgnoreFileSizeSignal();
  auto* p = static_cast<const char*>(buf);
  while (written < count) {
    ssize_t n = pos < 0 ? write(f.fd, p + written, count - written)
                        : pwrite(f.fd, p + written, count - written, pos + written);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EBADF) return kDosAccessDenied;
      if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) return kDosDiskFull;
      return kDosWriteFault;
    }
    if (n == 0) return kDosDiskFull;
    written += static_cast<uint32_t>(n);
  }
  return kDosOk;
}

}  // namespace

DosError DosErrorOf(int err) {
  switch (err) {
    case EEXIST:
      return kDosFileExists;
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosDiskFull;
    default:
      return kDosAccessDenied;  // EACCES, EPERM, EISDIR, EROFS, ETXTBSY, ...
  }
}

DosError FileCreate(std::string_view path, File& f, uint16_t recSize) {
  // DOS refuses to create a name with wildcards; a host would make "WILD*.TXT".
  if (dos::HasWildcards(path)) {
    if (f.IsOpen()) FileClose(f);
    return kDosPathNotFound;
  }
  IgnoreFileSizeSignal();
  return DoOpen(path, O_RDWR | O_CREAT | O_TRUNC, f, recSize);
}

DosError FileOpen(std::string_view path, OpenMode mode, File& f, uint16_t recSize) {
  int flags = mode == OpenMode::Read ? O_RDONLY : mode == OpenMode::Write ? O_WRONLY : O_RDWR;
  if (mode != OpenMode::Read) IgnoreFileSizeSignal();
  return DoOpen(path, flags, f, recSize);
}

DosError FileClose(File& f) {
  if (!f.IsOpen()) return kDosInvalidHandle;
  int fd = f.fd;
  f.fd = -1;
  // Linux releases the descriptor even when close reports an error.
  if (close(fd) != 0 && errno == EIO) return kDosWriteFault;
  return kDosOk;
}

DosError FileRead(File& f, void* buf, uint32_t count, uint32_t& got) {
  return ReadAll(f, -1, buf, count, got);
}

DosError FileWrite(File& f, const void* buf, uint32_t count, uint32_t& written) {
  return WriteAll(f, -1, buf, count, written);
}

DosError FileLength(File& f, uint32_t& length) {
  length = 0;
  if (!f.IsOpen()) return kDosInvalidHandle;
  struct stat st;
  if (fstat(f.fd, &st) != 0) return kDosAccessDenied;
  length = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  return kDosOk;
}

DosError FilePos(File& f, uint32_t& pos) {
  pos = 0;
  if (!f.IsOpen()) return kDosInvalidHandle;
  off_t p = lseek(f.fd, 0, SEEK_CUR);
  if (p < 0) return kDosAccessDenied;
  pos = p > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(p);
  return kDosOk;
}

DosError FileSeek(File& f, uint32_t pos) {
  if (!f.IsOpen()) return kDosInvalidHandle;
  if (lseek(f.fd, static_cast<off_t>(pos), SEEK_SET) < 0) return kDosAccessDenied;
  return kDosOk;
}

DosError FileDelete(std::string_view path) {
  std::string host = HostPath(path);
  if (host.empty()) return kDosPathNotFound;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return OpenError(errno, host);
  if (S_ISDIR(st.st_mode)) return kDosAccessDenied;
  if (unlink(host.c_str()) != 0) return OpenError(errno, host);
  return kDosOk;
}

namespace {

void StampOf(const struct stat& st, FileStamp& stamp) {
  const auto ns = [](const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + static_cast<int64_t>(t.tv_nsec);
  };
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  stamp.device = static_cast<uint64_t>(st.st_dev);
  stamp.inode = static_cast<uint64_t>(st.st_ino);
  stamp.size = static_cast<uint64_t>(st.st_size);
  stamp.modifiedNs = ns(st.st_mtim);
  stamp.changedNs = ns(st.st_ctim);
  stamp.settled = ns(now) - stamp.modifiedNs >= kStampSettleNs &&
                  ns(now) - stamp.changedNs >= kStampSettleCtimeNs;
}

}  // namespace

DosError FileGetStamp(File& f, FileStamp& stamp) {
  stamp = FileStamp{};
  if (!f.IsOpen()) return kDosInvalidHandle;
  struct stat st;
  if (fstat(f.fd, &st) != 0) return kDosAccessDenied;
  StampOf(st, stamp);
  return kDosOk;
}

DosError HostFileStamp(const std::string& hostPath, FileStamp& stamp) {
  stamp = FileStamp{};
  struct stat st;
  if (hostPath.empty() || stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return kDosFileNotFound;
  StampOf(st, stamp);
  return kDosOk;
}

bool FileExists(std::string_view path) {
  std::string host = HostPath(path);
  struct stat st;
  return !host.empty() && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(host.c_str(), R_OK) == 0;
}

DosError RecordRead(File& f, void* buf, uint16_t count, uint16_t& recordsGot, uint32_t& bytesGot) {
  recordsGot = 0;
  bytesGot = 0;
  uint32_t size = f.recSize ? f.recSize : 1;
  DosError e = FileRead(f, buf, size * count, bytesGot);
  recordsGot = static_cast<uint16_t>(bytesGot / size);
  return e;
}

DosError RecordWrite(File& f, const void* buf, uint16_t count) {
  uint32_t size = f.recSize ? f.recSize : 1;
  uint32_t written;
  return FileWrite(f, buf, size * count, written);
}

DosError RecordSeek(File& f, uint32_t record) {
  uint64_t pos = static_cast<uint64_t>(record) * (f.recSize ? f.recSize : 1);
  if (pos > 0xFFFFFFFF) return kDosAccessDenied;
  return FileSeek(f, static_cast<uint32_t>(pos));
}

DosError TextOpen(std::string_view path, TextFile& t) {
  t.pos = t.len = 0;
  t.eof = false;
  return FileOpen(path, OpenMode::Read, t.file);
}

DosError TextClose(TextFile& t) {
  t.pos = t.len = 0;
  t.eof = false;
  return FileClose(t.file);
}

// LF ends a line and a CR right before it is dropped; a CR elsewhere stays.
// Ctrl+Z (0x1A) ends the text, as DOS editors put it at the end of a file.
DosError TextReadLine(TextFile& t, std::string& line, std::size_t maxLen, bool& gotLine) {
  line.clear();
  gotLine = false;
  if (!t.file.IsOpen()) return kDosInvalidHandle;
  bool any = false;
  bool pendingCr = false;
  std::size_t taken = 0;  // bytes of this line, its end included
  auto put = [&](char c) {
    if (line.size() < maxLen) line.push_back(c);
  };
  for (;; ++taken) {
    if (taken == kTextLineCap) return kDosReadFault;
    if (t.pos >= t.len) {
      if (t.eof) break;
      ssize_t n;
      do n = read(t.file.fd, t.buf, sizeof t.buf);
      while (n < 0 && errno == EINTR);
      if (n < 0) return errno == EBADF ? kDosAccessDenied : kDosReadFault;
      if (n == 0) {
        t.eof = true;
        break;
      }
      t.pos = 0;
      t.len = static_cast<uint16_t>(n);
    }
    // A run of plain bytes (no line end, CR or end-of-file mark) goes in at once.
    std::size_t end = t.pos;
    const std::size_t limit = std::min<std::size_t>(t.len, t.pos + (kTextLineCap - taken));
    while (end < limit && t.buf[end] != '\n' && t.buf[end] != '\r' && t.buf[end] != '\x1A') ++end;
    if (end > t.pos) {
      any = true;
      if (pendingCr) put('\r');
      pendingCr = false;
      const std::size_t run = end - t.pos;
      if (line.size() < maxLen) line.append(t.buf + t.pos, std::min(run, maxLen - line.size()));
      t.pos = static_cast<uint16_t>(end);
      taken += run - 1;  // the loop counts the last one
      continue;
    }
    char c = t.buf[t.pos++];
    if (c == '\n') {
      gotLine = true;
      return kDosOk;
    }
    if (c == '\x1A') {
      t.eof = true;
      t.pos = t.len;
      break;
    }
    any = true;
    if (pendingCr) put('\r');
    pendingCr = c == '\r';
    if (!pendingCr) put(c);
  }
  gotLine = any;  // a last line without an end still counts
  return kDosOk;
}

DosError FileReadAt(File& f, uint32_t pos, void* buf, uint32_t count, uint32_t& got) {
  return ReadAll(f, static_cast<off_t>(pos), buf, count, got);
}

DosError FileWriteAt(File& f, uint32_t pos, const void* buf, uint32_t count, uint32_t& written) {
  return WriteAll(f, static_cast<off_t>(pos), buf, count, written);
}

}  // namespace plat
