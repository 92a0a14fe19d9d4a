// The session recorder (OMBRIX_RECORD=file): every input that reaches the
// platform (from the SDL window, a script or a test) written as script lines
// that OMBRIX_SCRIPT plays back.
//
// Lines are written in the order the input arrived, each preceded by a `wait`
// when the program received timer ticks since the previous line. Time is
// counted in those ticks, so that a replay on the virtual clock (where a wait
// hands in tick after tick) gives the program just as many ticks between the
// same two inputs as the session did, and its timers (a blinking cursor)
// stand as they stood: the wait is the gap in milliseconds after which the
// virtual clock, counting all waits before, has handed in those ticks (at
// most OMBRIX_RECORD_MAXWAIT when that is set). Time counts from the
// program's first idle moment, where a replay's first command comes. What
// belongs together is held back until it is complete:
//   - printable characters typed one after another (with pauses of at most a
//     second between them) become one `type` line, in UTF-8;
//   - pointer motions fold into one `move` to where the pointer stands when
//     the next button change, key or other line comes;
//   - a left press and release at one place without a tick between them
//     become `click`; a longer hold stays `press`, `wait`, `release`, since
//     a held button repeats (scroll arrows);
//   - a `type` line stands at the time of its last character.
// Keystrokes get their script names with the modifiers held (`key alt+d`);
// one without a name is written as a comment, so the reader sees the gap.
// Ctrl+Alt+S asks for a picture: once the program has taken all earlier
// input and is idle, `snap NAME-N.png` is written and the picture beside the
// recording.
//
// A recording of a replay on the virtual clock thus gets the replayed waits.
// Each line is flushed as it is written; what is held back at the end is
// written when the process ends (by the process that opened the file only).
//
// The file named is never one that is not a recording: a new name, an empty
// file or an earlier recording (its first line says so) is taken; a FIFO, a
// device or any other file is refused, as is a recording another program is
// writing (each holds a lock on its file while it records). A recording that
// could not be written whole (a full disk) is reported when the program ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/dos/console.h"
#include "platform/dos/files.h"
#include "platform/machine/clock.h"
#include "platform/machine/devices.h"
#include "platform/machine/hostinput.h"
#include "platform/runtime/env.h"
#include "platform/session/script.h"

namespace plat {

namespace {

constexpr uint64_t kTypePauseTicks = 18;  // a longer pause (about a second) splits a `type` line
constexpr int16_t kStartX = 320, kStartY = 240;  // the mouse driver's pointer at start
// Every recording's first line begins so; a file that does not is no recording.
constexpr char kHeader[] = "# recorded by the Ombrix platform layer (OMBRIX_RECORD)";

struct Recorder {
  std::mutex lock;
  FILE* file = nullptr;
  pid_t owner = 0;
  std::string path;
  int writeErrno = 0;     // the first failed write; nothing is written after it
  std::string dir, stem;  // of the recording: snapshots go beside it
  uint32_t maxWaitMs = 0;
  // Time counts the timer ticks the program received: a replay on the virtual
  // clock hands in as many between the same two inputs.
  uint64_t lastEnd = 0;              // at the last line written
  uint64_t waitedTicks = 0;          // the ticks the waits written so far let pass ...
  uint64_t waitedMs = 0;             // ... and their milliseconds
  bool idleSeen = false;             // the program was idle once: time counts from there
  bool anyLine = false;              // a line of input was written
  int16_t x = kStartX, y = kStartY;  // where the lines written leave the pointer
  uint8_t buttons = 0;
  // Held back, at most one at a time.
  std::string typed;     // code page 437
  uint64_t typedTo = 0;  // the last character's time
  bool moved = false;
  uint64_t movedAt = 0;
  bool pressed = false;  // left, not yet released
  int16_t pressX = 0, pressY = 0;
  uint64_t pressedAt = 0;
  int snaps = 0;
  std::atomic<bool> snapWanted{false};
  bool atExitSet = false;
};
Recorder Rec;

// The ticks delivered; the clock belongs to the main thread, where the
// drivers and the script post their input.
uint64_t Now() { return TicksElapsed(); }

void Write(const std::string& line) {
  if (Rec.writeErrno != 0) return;  // a cut recording is not made longer with gaps in it
  if (std::fputs(line.c_str(), Rec.file) == EOF || std::fputc('\n', Rec.file) == EOF ||
      std::fflush(Rec.file) == EOF)
    Rec.writeErrno = errno != 0 ? errno : EIO;
}

// One line that happened from `from` to `to` (a click: press to release),
// after a wait for the ticks before it. The wait is given in the milliseconds after which the
// virtual clock, counting all waits so far, has handed in just these ticks.
void Emit(const std::string& line, uint64_t from, uint64_t to) {
  if (from > Rec.lastEnd) {
    const uint64_t ticks = Rec.waitedTicks + (from - Rec.lastEnd);
    const uint64_t atMs = MsOfTick(ticks);
    uint64_t ms = atMs - Rec.waitedMs;
    if (Rec.maxWaitMs != 0 && ms > Rec.maxWaitMs) ms = Rec.maxWaitMs;
    Rec.waitedMs += ms;
    Rec.waitedTicks = TicksInMs(Rec.waitedMs);
    Write("wait " + std::to_string(ms));
  }
  Write(line);
  Rec.anyLine = true;
  if (to > Rec.lastEnd) Rec.lastEnd = to;
}
void Emit(const std::string& line, uint64_t at) { Emit(line, at, at); }

void MoveTo(int16_t x, int16_t y, uint64_t at) {
  if (x == Rec.x && y == Rec.y) return;
  Emit("move " + std::to_string(x) + " " + std::to_string(y), at);
  Rec.x = x;
  Rec.y = y;
}

void FlushTyped() {
  if (Rec.typed.empty()) return;
  // At the time of its last character: the ticks while typing come in the
  // wait before, and what follows the typing (a blinking cursor hidden by
  // each key and shown again by its timer) stands as it stood.
  Emit("type " + Cp437ToUtf8(Rec.typed), Rec.typedTo, Rec.typedTo);
  Rec.typed.clear();
}

void FlushPress() {
  if (!Rec.pressed) return;
  Rec.pressed = false;
  MoveTo(Rec.pressX, Rec.pressY, Rec.pressedAt);
  Emit("press", Rec.pressedAt);
}

void FlushMove() {
  if (!Rec.moved) return;
  Rec.moved = false;
  int16_t x, y;
  dev::PointerTarget(x, y);
  MoveTo(x, y, Rec.movedAt);
}

void FlushAll() {
  FlushTyped();
  FlushPress();
  FlushMove();
}

void Close() {
  if (!Rec.file) return;
  if (Rec.owner == getpid()) {
    FlushAll();
    if (std::fclose(Rec.file) != 0 && Rec.writeErrno == 0) Rec.writeErrno = errno;
    if (Rec.writeErrno != 0)
      std::fprintf(stderr,
                   "ombrix: recording: %s could not be written whole (%s); it ends where the "
                   "writing failed: make room and record again\n",
                   Rec.path.c_str(), std::strerror(Rec.writeErrno));
  }
  // A forked child leaves the parent's file alone (its buffer is empty: every line is flushed).
  Rec.file = nullptr;
}

void CloseAtExit() {
  std::lock_guard<std::mutex> g(Rec.lock);
  Close();
}

std::string Stamp() {
  const time_t now = time(nullptr);
  tm t{};
  gmtime_r(&now, &t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &t);
  return buf;
}

// Opens path for a new recording, or says in why why not: a new file, an
// empty one or an earlier recording is emptied and locked; nothing else is
// opened for writing or changed. A device or FIFO is not even opened, so
// that no open waits or acts on a device.
FILE* OpenRecording(const std::string& path, std::string& why) {
  IgnoreFileSizeSignal();
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    why = "it is no regular file (a FIFO, a device or a folder); name a file";
    return nullptr;
  }
  // Owner-only: a recording holds every key the user typed, passwords included.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = std::string("the file cannot be written (") + std::strerror(errno) + ")";
    return nullptr;
  }
  char head[sizeof kHeader - 1];
  ssize_t got = 0;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "it is no regular file (a FIFO, a device or a folder); name a file";
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    why = errno == EWOULDBLOCK ? "another program is recording into it; name another file"
                               : std::string("it cannot be locked (") + std::strerror(errno) + ")";
  } else if (st.st_size > 0 && ((got = pread(fd, head, sizeof head, 0)) != sizeof head ||
                                std::memcmp(head, kHeader, sizeof head) != 0)) {
    why =
        "the file is there and is no recording, so it is left as it is; name a new file or an "
        "earlier recording";
  } else if (ftruncate(fd, 0) != 0) {
    why = std::string("the file cannot be emptied (") + std::strerror(errno) + ")";
  } else if (FILE* f = fdopen(fd, "w")) {
    return f;
  } else {
    why = std::strerror(errno);
  }
  close(fd);  // also lets go of the lock
  return nullptr;
}

std::string ButtonName(uint8_t bit) { return bit == 1 ? "" : bit == 2 ? " right" : " middle"; }

}  // namespace

namespace dev {

void RecordStop() {
  std::lock_guard<std::mutex> g(Rec.lock);
  Close();
}

void RecordReset() {
  std::lock_guard<std::mutex> g(Rec.lock);
  Close();
  Rec.typed.clear();
  Rec.moved = Rec.pressed = false;
  Rec.x = kStartX;
  Rec.y = kStartY;
  Rec.buttons = 0;
  Rec.snaps = 0;
  Rec.snapWanted = false;
  const std::string& path = CurrentSettings().record;
  if (path.empty()) return;
  std::string why;
  Rec.file = OpenRecording(path, why);
  if (!Rec.file) {
    std::fprintf(stderr, "ombrix: OMBRIX_RECORD=%s is not accepted: %s; not recording\n",
                 path.c_str(), why.c_str());
    return;
  }
  Rec.owner = getpid();
  Rec.path = path;
  Rec.writeErrno = 0;
  const size_t slash = path.find_last_of('/');
  Rec.dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  Rec.stem = slash == std::string::npos ? path : path.substr(slash + 1);
  if (const size_t dot = Rec.stem.find_last_of('.'); dot != std::string::npos && dot > 0)
    Rec.stem.erase(dot);
  Rec.maxWaitMs = CurrentSettings().recordMaxWaitMs;
  Rec.lastEnd = Now();
  Rec.anyLine = false;
  Rec.waitedTicks = Rec.waitedMs = 0;
  Rec.idleSeen = false;
  std::string program = ProgramPath();
  if (const size_t s = program.find_last_of('/'); s != std::string::npos) program.erase(0, s + 1);
  Write(std::string(kHeader) + " from " + program + ", " + Stamp() +
        (GetClockKind() == ClockKind::Virtual ? ", virtual clock" : ""));
  if (!Rec.atExitSet) {
    Rec.atExitSet = true;
    std::atexit(CloseAtExit);
  }
}

void RecordChar(uint8_t cp437) {
  std::lock_guard<std::mutex> g(Rec.lock);
  if (!Rec.file) return;
  const uint64_t t = Now();
  FlushPress();
  FlushMove();
  if (!Rec.typed.empty() && t > Rec.typedTo + kTypePauseTicks) FlushTyped();
  Rec.typed += static_cast<char>(cp437);
  Rec.typedTo = t;
}

void RecordKey(uint8_t ch, uint8_t scan, uint8_t mods) {
  // A plain printable keystroke is the same as the character typed (Space, `key a`).
  if (mods == 0 && ch >= 0x20 && ch != 0x7F && TypedCharScan(ch) == scan) {
    RecordChar(ch);
    return;
  }
  std::lock_guard<std::mutex> g(Rec.lock);
  if (!Rec.file) return;
  const uint64_t t = Now();
  FlushAll();
  const std::string name = ScriptKeyName(ch, scan, mods);
  if (name.empty())
    Emit("# a keystroke without a script name: character " + std::to_string(ch) + ", scan code " +
             std::to_string(scan),
         t);
  else
    Emit("key " + name, t);
}

void RecordMotion() {
  std::lock_guard<std::mutex> g(Rec.lock);
  if (!Rec.file) return;
  FlushTyped();
  FlushPress();
  Rec.moved = true;
  Rec.movedAt = Now();
}

void RecordButtons(uint8_t buttons) {
  std::lock_guard<std::mutex> g(Rec.lock);
  if (!Rec.file) return;
  const uint64_t t = Now();
  for (uint8_t bit = 1; bit <= 4; bit = static_cast<uint8_t>(bit << 1)) {
    if (((buttons ^ Rec.buttons) & bit) == 0) continue;
    const bool down = buttons & bit;
    if (bit == 1 && down) {
      FlushTyped();
      FlushPress();
      // Held back: with its release at this place it becomes a click (that
      // moves there itself, so a move still held back folds into it).
      Rec.pressed = true;
      Rec.pressedAt = t;
      PointerTarget(Rec.pressX, Rec.pressY);
      Rec.moved = false;
    } else if (bit == 1 && Rec.pressed && t == Rec.pressedAt) {
      Rec.pressed = false;
      Emit("click " + std::to_string(Rec.pressX) + " " + std::to_string(Rec.pressY), Rec.pressedAt,
           t);
      Rec.x = Rec.pressX;
      Rec.y = Rec.pressY;
    } else {
      FlushAll();
      Emit((down ? "press" : "release") + ButtonName(bit), t);
    }
  }
  Rec.buttons = buttons;
}

void RecordBreak() {
  std::lock_guard<std::mutex> g(Rec.lock);
  if (!Rec.file) return;
  const uint64_t t = Now();
  FlushAll();
  Emit("break", t);
}

void RecordSnap(const std::string& name) {
  std::lock_guard<std::mutex> g(Rec.lock);
  if (!Rec.file) return;
  const uint64_t t = Now();
  FlushAll();
  Emit("snap " + name, t);
}

bool RecordSnapKey() {
  std::lock_guard<std::mutex> g(Rec.lock);
  if (!Rec.file) return false;
  Rec.snapWanted = true;
  return true;
}

void RecordTimeOfDay() {
  std::lock_guard<std::mutex> g(Rec.lock);
  if (!Rec.file) return;
  const uint64_t t = Now();
  FlushAll();
  Emit(ScriptTimeOfDayLine(TimeOfDayMs()), t);
}

void RecordIdle() {
  if (!Rec.idleSeen) {
    // A replay starts here (its first command waits for this): the ticks of
    // the start-up before are none of the session's. Its virtual clock starts
    // on a tick, so the time of day written is the one at the last tick; a
    // replay starts at 00:00:00.000 without the line.
    std::lock_guard<std::mutex> g(Rec.lock);
    Rec.idleSeen = true;
    if (Rec.file && !Rec.anyLine) Rec.lastEnd = Now();
    const uint32_t dayMs = TimeOfDayAtTickMs();
    if (Rec.file && dayMs != 0) Write(ScriptTimeOfDayLine(dayMs));
  }
  if (!Rec.snapWanted.load(std::memory_order_relaxed)) return;
  if (KeyboardFree() != 15 || !MouseIdle()) return;
  // The line is written with the picture: after the input it shows, at the
  // tick where a replay's `snap` comes.
  std::string path;
  {
    std::lock_guard<std::mutex> g(Rec.lock);
    Rec.snapWanted = false;
    if (!Rec.file) return;
    const uint64_t t = Now();
    FlushAll();
    const std::string name = Rec.stem + "-" + std::to_string(++Rec.snaps) + ".png";
    Emit("snap " + name, t);
    path = Rec.dir + name;
  }
  if (!TakeSnapshot(path.c_str()))
    std::fprintf(stderr, "ombrix: recording: the snapshot %s could not be written\n", path.c_str());
}

}  // namespace dev

}  // namespace plat
