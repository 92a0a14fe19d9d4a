// Files and directories with DOS semantics on host paths.
//
// Paths: "\" and "/" both separate, a leading drive letter ("C:") is accepted
// and ignored, and a path component that does not exist exactly is matched
// without regard to case (the exact name wins when both exist) or through its
// 8.3 alias (NAME~1.EXT) as FindFirst reports it. Folding covers a-z and the
// eight national letters of code page 437, and a component may be spelled in
// code page 437 (as the toolkit does) or in UTF-8. Every failure is a DOS
// error code the caller tests; nothing here throws or runs a shell.
//
// Aliases: the names of a directory that need one and share a stem and
// extension are numbered ~1, ~2, ... in byte order of their host names,
// skipping aliases that are real names. An alias keeps naming the same host
// file for the life of the process, however the directory changes, and never
// comes to name another one (dospath.h tells the one exception).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

using DosError = uint16_t;
inline constexpr DosError kDosOk = 0;
inline constexpr DosError kDosFileNotFound = 2;
inline constexpr DosError kDosPathNotFound = 3;
inline constexpr DosError kDosTooManyFiles = 4;
inline constexpr DosError kDosAccessDenied = 5;
inline constexpr DosError kDosInvalidHandle = 6;
inline constexpr DosError kDosNoMoreFiles = 18;
inline constexpr DosError kDosWriteFault = 29;
inline constexpr DosError kDosReadFault = 30;
inline constexpr DosError kDosDiskFull = 39;
inline constexpr DosError kDosFileExists = 80;

// DOS upper case of one code page 437 byte: a-z and the eight national
// letters (ü é ä å ç æ ö ñ); every other byte, the sharp s too, stays.
uint8_t DosUpCase(uint8_t c);

// The host path a DOS path names (existing components resolved by case and
// alias; the rest kept as written). Relative paths stay relative to the cwd.
std::string HostPath(std::string_view dosPath);

enum class OpenMode : uint8_t { Read, Write, ReadWrite };

// An open file. recSize is the record size for the record calls (1 = bytes).
struct File {
  int fd = -1;
  uint16_t recSize = 1;
  bool IsOpen() const { return fd >= 0; }
};

// Create and open pass an already open f to FileClose first; anything but a
// regular file (a directory, a FIFO, a device) is kDosAccessDenied, without
// waiting for a FIFO's other end; a missing file is kDosFileNotFound, a
// missing directory above it kDosPathNotFound. Create refuses a path with *
// or ? (kDosPathNotFound).
// A write past the process's file-size limit fails (kDosDiskFull) instead of
// ending the program by SIGXFSZ: every write path calls this first.
void IgnoreFileSizeSignal();
// The DOS error code of a host errno (EEXIST, ENOENT, ENOTDIR, EMFILE, ENOSPC, ...).
DosError DosErrorOf(int err);

DosError FileCreate(std::string_view path, File& f,
                    uint16_t recSize = 1);  // create or truncate, read/write
DosError FileOpen(std::string_view path, OpenMode mode, File& f, uint16_t recSize = 1);
DosError FileClose(File& f);  // closing a closed file is kDosInvalidHandle
DosError FileRead(File& f, void* buf, uint32_t count, uint32_t& got);  // got < count at end of file
// Writes all or fails; a short write (full disk, file-size limit) is kDosDiskFull.
DosError FileWrite(File& f, const void* buf, uint32_t count, uint32_t& written);
// One positioned read or write of count bytes at pos, without moving the
// file's position; got < count at the end of the file, a short write is
// kDosDiskFull (as FileWrite).
DosError FileReadAt(File& f, uint32_t pos, void* buf, uint32_t count, uint32_t& got);
DosError FileWriteAt(File& f, uint32_t pos, const void* buf, uint32_t count, uint32_t& written);
DosError FileLength(File& f, uint32_t& length);
DosError FilePos(File& f, uint32_t& pos);
DosError FileSeek(File& f, uint32_t pos);
DosError FileDelete(std::string_view path);

// What tells one state of an open file from another, for a reader that keeps
// what it read: the file (device, inode), its size and its modification and
// status-change times. Equal stamps are the same bytes only when the earlier
// one was settled: a write within the file system's time granularity of a
// stamp's time may leave that time as it was, so a stamp is settled only when
// its modification time lies kStampSettleNs and its status-change time (which
// a write that puts an old modification time back moves on) kStampSettleCtimeNs
// before the clock at FileGetStamp.
inline constexpr int64_t kStampSettleNs = 2000000000;      // FAT keeps 2 s steps
inline constexpr int64_t kStampSettleCtimeNs = 100000000;  // many clock ticks
struct FileStamp {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modifiedNs = 0, changedNs = 0;
  bool settled = false;
  bool SameState(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs &&
           changedNs == o.changedNs;
  }
};
DosError FileGetStamp(File& f, FileStamp& stamp);
// The stamp of the regular file at a host path (as HostPath gives it), without
// opening it; anything else is kDosFileNotFound.
DosError HostFileStamp(const std::string& hostPath, FileStamp& stamp);

bool FileExists(std::string_view path);  // an existing regular file that we may open for reading

// Record files (32- or 256-byte records, set in recSize): reads up to count
// records; recordsGot counts whole records, bytesGot all bytes read, so a
// short last record shows as bytesGot % recSize.
DosError RecordRead(File& f, void* buf, uint16_t count, uint16_t& recordsGot, uint32_t& bytesGot);
DosError RecordWrite(File& f, const void* buf, uint16_t count);
DosError RecordSeek(File& f, uint32_t record);

// Text files read line by line: CR LF and LF both end a line (a CR elsewhere
// stays in the line), a last line without an end counts, a line longer than
// maxLen is cut to maxLen with the rest skipped, and Ctrl+Z ends the text.
// A line runs to kTextLineCap bytes at most: a longer one is no text, and
// reading it is kDosReadFault, so no file keeps a reader in one line.
inline constexpr std::size_t kTextLineCap = 65536;
struct TextFile {
  File file;
  char buf[512];
  uint16_t pos = 0;
  uint16_t len = 0;
  bool eof = false;
};
DosError TextOpen(std::string_view path, TextFile& t);
DosError TextClose(TextFile& t);
// gotLine is false at the end of the file (line is then empty).
DosError TextReadLine(TextFile& t, std::string& line, std::size_t maxLen, bool& gotLine);

// Directories and drives.
std::string CurrentDir();  // host absolute path, no trailing separator
int64_t DiskFree(std::string_view path =
                     "");  // free bytes of the drive holding path (default cwd); -1 on failure

// Find first / find next with a DOS attribute mask.
inline constexpr uint8_t kAttrReadOnly = 0x01;  // the host file is not writable by us
inline constexpr uint8_t kAttrHidden = 0x02;    // the name begins with a dot
inline constexpr uint8_t kAttrSystem = 0x04;    // never
inline constexpr uint8_t kAttrVolumeId = 0x08;  // never
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;  // a regular file
inline constexpr uint8_t kAttrAnyFile = 0x3F;

struct SearchRec {
  char name[13] = {};  // DOS 8.3 name in upper case (alias for long host names)
  // The found entry's attributes, size and time (DOS packed date and time),
  // read from the host file when first asked after FindFirst or FindNext: a
  // list that wants only names costs no look at each file. An entry gone by
  // then keeps the attributes its listing gave, with size 0 and 1980-01-01.
  uint8_t Attr();
  uint32_t Size();
  uint32_t Time();
  // Search state.
  std::vector<std::string> entries;  // upper-case DOS names of the matches
  std::vector<std::string> hosts;    // their host names, same order
  std::vector<uint8_t> listed;       // their attributes as the listing gave them
  std::string dir;                   // host directory searched
  std::string pattern;
  uint8_t mask = 0;
  std::size_t next = 0;         // the entry FindNext reports next
  bool readOnlyVolume = false;  // dir lies on a file system mounted read-only
  bool detailsRead = false;     // attr, size and time below are the found entry's
  uint8_t attr = 0;
  uint32_t size = 0, time = 0;
};
// pattern: a path whose last component may hold * and ? (DOS wildcard rules,
// 8 + 3 fields: "*.*" is everything, "*" only names without an extension).
// Normal files always match; hidden, system and directory entries only when
// the mask has their bit ("." and ".." come with the directory bit outside
// the root). Matches come sorted by DOS name, as the directory held them at
// FindFirst. Nothing found is kDosNoMoreFiles, a missing directory
// kDosPathNotFound.
DosError FindFirst(std::string_view pattern, uint8_t attrMask, SearchRec& rec);
DosError FindNext(SearchRec& rec);  // kDosNoMoreFiles at the end

}  // namespace plat
