// Scripted input (OMBRIX_SCRIPT): parsing and carrying out the commands.
//
// The whole script is read and checked at start, so a bad line stops the
// program before it runs. A command is carried out from a keyboard test that
// found nothing pending when nothing was delivered since the previous test:
// the program has taken all earlier input and is idle. Its keystrokes are
// seen from the next test on, so a loop that empties the buffer (FlushEvents)
// can never swallow them. `type` hands in as many characters as the BIOS
// buffer holds and goes on when the program has taken them.
//
// A keystroke with modifiers also sets the BIOS shift flags (left Shift,
// Ctrl, Alt) until the next command, so the program sees them held when it
// takes the keystroke, as Shift with a cursor key needs.
//
// `timeofday HH:MM:SS[.mmm]` sets the virtual clock's time of day where it is
// carried out (nothing with the real clock); those before the first other
// command are carried out when the script is loaded, so the program reads
// that time from its start on, as a recording that begins with one saw it.
//
// `#` starts a comment anywhere on a line, except in the text of `type`,
// which is the rest of the line after the one blank behind the command.
//
// Time-out: without a driver window (no poll hook), a program still running
// OMBRIX_SCRIPT_TIMEOUT seconds of real time after the last command gets a
// user break. The same holds while the script stalls, so a program that never
// becomes idle cannot hang a scripted run either; a real-clock `wait`
// extends the time-out by its own length. The time-out falls due also while
// the program reaches no interrupt point: the break watch (exitchain.h) fires
// it then, and ends a program that does not take the break in time.
#include "platform/session/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/console.h"
#include "platform/dos/files.h"
#include "platform/machine/clock.h"
#include "platform/machine/devices.h"
#include "platform/machine/hostinput.h"
#include "platform/runtime/exitchain.h"

namespace plat {

namespace {

enum class Op : uint8_t { Key, Type, Move, Press, Release, Click, Wait, Snap, Break, TimeOfDay };

struct Command {
  Op op = Op::Break;
  uint8_t ch = 0, scan = 0;  // Key
  uint8_t mods = 0;          // Key: the modifiers, held for the shift flags
  std::string text;          // Type: code page 437; Snap: host path
  int16_t x = 0, y = 0;      // Move, Click
  uint8_t button = 1;        // Press, Release
  uint32_t ms = 0;           // Wait; TimeOfDay: milliseconds since midnight
  std::string name;          // Snap: the file name as the script gives it
  int line = 0;              // where the script has it, for messages
};

struct Runner {
  bool loaded = false;
  std::vector<Command> commands;
  size_t next = 0;
  size_t typed = 0;             // characters of the current `type` handed in
  uint64_t waitUntilNs = 0;     // real clock: the next command not before this time
  uint64_t lastWaitEndNs = 0;   // real clock: when the previous wait ended
  uint32_t waitLeftMs = 0;      // virtual clock: what the current wait still lets pass
  std::string file = "script";  // the script's name in messages
  uint64_t progressNs = 0;      // real time of the last command (or of loading)
  uint64_t extraNs = 0;         // a real-clock wait extends the time-out
  uint8_t buttons = 0;          // button state the script has set
  bool heldShiftFlags = false;  // the last keystroke set the BIOS shift flags
  bool started = false;         // the first command ran
};
Runner Script;

// What the break watch reads from its own thread: when the time-out falls
// due (0: none to watch) and how far the script got.
struct TimeoutWatch {
  std::atomic<uint64_t> deadlineNs{0};
  std::atomic<bool> finished{false};
  std::atomic<bool> timedOut{false};
};
TimeoutWatch Timeout;
SnapshotHook gSnapshot = nullptr;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string LowerStr(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits off the next blank-separated word.
std::string_view NextWord(std::string_view& rest) {
  rest = TrimBlanks(rest);
  size_t n = 0;
  while (n < rest.size() && !IsBlank(rest[n])) ++n;
  std::string_view w = rest.substr(0, n);
  rest.remove_prefix(n);
  return w;
}

bool ParseNumber(std::string_view w, int64_t lo, int64_t hi, int64_t& out) {
  if (w.empty() || w.size() > 10) return false;
  int64_t v = 0;
  for (char c : w) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

struct KeyName {
  const char* name;
  HostKey key;
};
constexpr KeyName kKeyNames[] = {
    {"enter", HostKey::Enter},
    {"esc", HostKey::Esc},
    {"tab", HostKey::Tab},
    {"space", HostKey::Space},
    {"backspace", HostKey::Backspace},
    {"up", HostKey::Up},
    {"down", HostKey::Down},
    {"left", HostKey::Left},
    {"right", HostKey::Right},
    {"home", HostKey::Home},
    {"end", HostKey::End},
    {"pgup", HostKey::PgUp},
    {"pgdn", HostKey::PgDn},
    {"ins", HostKey::Ins},
    {"del", HostKey::Del},
    {"f1", HostKey::F1},
    {"f2", HostKey::F2},
    {"f3", HostKey::F3},
    {"f4", HostKey::F4},
    {"f5", HostKey::F5},
    {"f6", HostKey::F6},
    {"f7", HostKey::F7},
    {"f8", HostKey::F8},
    {"f9", HostKey::F9},
    {"f10", HostKey::F10},
    {"f11", HostKey::F11},
    {"f12", HostKey::F12},
};

bool ParseKey(std::string_view word, Command& c, std::string& error) {
  std::string name = LowerStr(word);
  uint8_t mods = 0;
  for (;;) {
    if (name.rfind("shift+", 0) == 0) {
      mods |= kModShift;
      name.erase(0, 6);
    } else if (name.rfind("ctrl+", 0) == 0) {
      mods |= kModCtrl;
      name.erase(0, 5);
    } else if (name.rfind("alt+", 0) == 0) {
      mods |= kModAlt;
      name.erase(0, 4);
    } else {
      break;
    }
  }
  HostKey key = HostKey::None;
  if (name.size() == 1 &&
      ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9')))
    key = CharHostKey(name[0]);
  for (const KeyName& k : kKeyNames)
    if (name == k.name) key = k.key;
  if (key == HostKey::None) {
    error = "unknown key \"" + std::string(word) + "\"";
    return false;
  }
  if (!TranslateHostKey(key, mods, c.ch, c.scan)) {
    error = "no keystroke for \"" + std::string(word) + "\"";
    return false;
  }
  c.op = Op::Key;
  c.mods = mods;
  return true;
}

bool ParseButton(std::string_view word, uint8_t& button) {
  const std::string w = LowerStr(word);
  if (w.empty() || w == "left")
    button = 1;
  else if (w == "right")
    button = 2;
  else if (w == "middle")
    button = 4;
  else
    return false;
  return true;
}

bool ParsePoint(std::string_view& rest, Command& c, std::string& error) {
  int64_t x, y;
  if (!ParseNumber(NextWord(rest), 0, 639, x) || !ParseNumber(NextWord(rest), 0, 479, y)) {
    error = "expected a screen position: x 0 to 639, y 0 to 479";
    return false;
  }
  c.x = static_cast<int16_t>(x);
  c.y = static_cast<int16_t>(y);
  return true;
}

// HH:MM:SS with an optional fraction of one to three digits (.5, .25, .125).
bool ParseTimeOfDay(std::string_view w, uint32_t& dayMs) {
  int64_t h, m, sec, frac = 0;
  if (w.size() < 8 || w[2] != ':' || w[5] != ':') return false;
  if (!ParseNumber(w.substr(0, 2), 0, 23, h) || !ParseNumber(w.substr(3, 2), 0, 59, m) ||
      !ParseNumber(w.substr(6, 2), 0, 59, sec))
    return false;
  if (w.size() > 8) {
    const std::string_view f = w.substr(9);
    if (w[8] != '.' || f.empty() || f.size() > 3 || !ParseNumber(f, 0, 999, frac)) return false;
    for (size_t n = f.size(); n < 3; ++n) frac *= 10;
  }
  dayMs = static_cast<uint32_t>(((h * 60 + m) * 60 + sec) * 1000 + frac);
  return true;
}

// One line into a command; empty lines and comments give none (has = false).
bool ParseLine(std::string_view line, Command& c, bool& has, std::string& error) {
  has = false;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string_view rest = line;
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  size_t n = 0;
  while (n < rest.size() && !IsBlank(rest[n]) && rest[n] != '#') ++n;
  const std::string op = LowerStr(rest.substr(0, n));
  rest.remove_prefix(n);
  if (op.empty()) {
    if (rest.empty() || rest.front() == '#') return true;
  }
  if (op == "type") {
    if (rest.empty() || !IsBlank(rest.front()) || rest.size() < 2) {
      error = "type needs a text";
      return false;
    }
    // Every character is typed or the line is refused: nothing is dropped.
    const std::string_view text = rest.substr(1);
    c.text.clear();
    for (std::size_t i = 0; i < text.size();) {
      char32_t cp;
      uint8_t ch;
      if (!DecodeUtf8(text, i, cp)) {
        error = "type: the text is not UTF-8";
        return false;
      }
      if (!UnicodeToCp437(cp, ch)) {
        error = "type: a character that code page 437 does not have";
        return false;
      }
      c.text.push_back(static_cast<char>(ch));
    }
    c.op = Op::Type;
    has = true;
    return true;
  }
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos)
    rest = rest.substr(0, hash);
  bool ok = true;
  if (op == "key") {
    const std::string_view word = NextWord(rest);
    if (word.empty()) {
      error = "key needs a key name";
      return false;
    }
    ok = ParseKey(word, c, error);
  } else if (op == "move" || op == "click") {
    c.op = op == "move" ? Op::Move : Op::Click;
    ok = ParsePoint(rest, c, error);
  } else if (op == "press" || op == "release") {
    c.op = op == "press" ? Op::Press : Op::Release;
    const std::string_view word = NextWord(rest);
    if (!ParseButton(word, c.button)) {
      error = "unknown button \"" + std::string(word) + "\" (left, right or middle)";
      return false;
    }
  } else if (op == "wait") {
    int64_t ms;
    if (!ParseNumber(NextWord(rest), 0, INT32_MAX, ms)) {
      error = "wait needs milliseconds (0 or more)";
      return false;
    }
    c.op = Op::Wait;
    c.ms = static_cast<uint32_t>(ms);
  } else if (op == "snap") {
    rest = TrimBlanks(rest);
    if (rest.empty()) {
      error = "snap needs a file name";
      return false;
    }
    c.op = Op::Snap;
    c.text = std::string(rest);
    rest = {};
  } else if (op == "break") {
    c.op = Op::Break;
  } else if (op == "timeofday") {
    if (!ParseTimeOfDay(NextWord(rest), c.ms)) {
      error = "timeofday needs a time HH:MM:SS or HH:MM:SS.mmm (00:00:00 to 23:59:59.999)";
      return false;
    }
    c.op = Op::TimeOfDay;
  } else {
    error = "unknown command \"" + op + "\"";
    return false;
  }
  if (!ok) return false;
  if (!TrimBlanks(rest).empty()) {
    error = "unexpected \"" + std::string(TrimBlanks(rest)) + "\"";
    return false;
  }
  has = true;
  return true;
}

// Parses all lines; lineNo tells the failing line.
bool ParseAll(std::string_view text, std::vector<Command>& out, int& lineNo, std::string& error) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte-order mark
  lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.size() > kTextLineCap) {
      error = "the line is longer than " + std::to_string(kTextLineCap) + " bytes";
      return false;
    }
    Command c;
    bool has;
    if (!ParseLine(line, c, has, error)) return false;
    if (!has) continue;
    c.line = lineNo;
    if (c.op == Op::Snap) c.name = c.text;
    if (c.op == Op::Snap && !c.text.empty() && c.text[0] != '/')
      c.text = dev::CurrentSettings().startDir + "/" + c.text;
    out.push_back(std::move(c));
  }
  return true;
}

// The time-out as the main thread knows it, for the watch.
void PublishDeadline() {
  uint64_t d = 0;
  if (Script.loaded && !dev::HasPollHook())
    d = Script.progressNs +
        static_cast<uint64_t>(dev::CurrentSettings().scriptTimeoutS) * kNsPerSecond +
        Script.extraNs;
  // Called at every interrupt point: stores only what changed.
  const bool finished = Script.next >= Script.commands.size();
  if (Timeout.finished.load(std::memory_order_relaxed) != finished) Timeout.finished = finished;
  const uint64_t old = Timeout.deadlineNs.load();
  if (old == d) return;
  Timeout.deadlineNs = d;
  if (d != 0 && (old == 0 || d < old)) WakeBreakWatch();
}

// Either thread: the first to see the time-out due reports it and posts the break.
void FireTimeout() {
  if (Timeout.timedOut.exchange(true)) return;
  Timeout.deadlineNs = 0;
  std::fprintf(stderr, "script: %s after %u s, user break\n",
               Timeout.finished ? "program still running" : "no progress",
               static_cast<unsigned>(dev::CurrentSettings().scriptTimeoutS));
  // Not PostUserBreak: the time-out is no input of the user's, a recording leaves it out.
  RequestBreak();
  WakeIdle();
}

void Start(std::vector<Command>&& commands, std::string file) {
  Script = Runner{};
  Script.loaded = true;
  Script.file = std::move(file);
  Script.commands = std::move(commands);
  // The time of day the script starts with holds from the program's start.
  size_t leading = 0;
  for (; leading < Script.commands.size() && Script.commands[leading].op == Op::TimeOfDay;
       ++leading)
    SetVirtualTimeOfDay(Script.commands[leading].ms);
  Script.commands.erase(Script.commands.begin(),
                        Script.commands.begin() + static_cast<std::ptrdiff_t>(leading));
  Script.progressNs = MonotonicNs();
  Timeout.timedOut = false;
  StartBreakWatch();
  PublishDeadline();
}

// Carries out the command at Script.next (or the next part of a `type`).
void Execute(const Command& c) {
  bool finished = true;
  switch (c.op) {
    case Op::Key:
      if (c.mods != 0) {
        // Held while the program takes the keystroke (it reads the flags with it).
        SetShiftFlags(static_cast<uint8_t>(((c.mods & kModShift) ? 0x02 : 0) |
                                           ((c.mods & kModCtrl) ? 0x04 : 0) |
                                           ((c.mods & kModAlt) ? 0x08 : 0)));
        Script.heldShiftFlags = true;
      }
      dev::RecordKey(c.ch, c.scan, c.mods);
      dev::BufferKeystroke(c.ch, c.scan);
      break;
    case Op::Type: {
      int room = dev::KeyboardFree();
      while (room-- > 0 && Script.typed < c.text.size())
        PostTypedChar(static_cast<uint8_t>(c.text[Script.typed++]));
      finished = Script.typed == c.text.size();
      break;
    }
    case Op::Move:
    case Op::Click: {
      int16_t x, y;
      dev::MousePosition(x, y);
      PostMouseMotion(static_cast<int16_t>(c.x - x), static_cast<int16_t>(c.y - y));
      if (c.op == Op::Click) {
        PostMouseButtons(static_cast<uint8_t>(Script.buttons | 1));
        PostMouseButtons(static_cast<uint8_t>(Script.buttons & ~1));
        Script.buttons = static_cast<uint8_t>(Script.buttons & ~1);
      }
      break;
    }
    case Op::Press:
      Script.buttons = static_cast<uint8_t>(Script.buttons | c.button);
      PostMouseButtons(Script.buttons);
      break;
    case Op::Release:
      Script.buttons = static_cast<uint8_t>(Script.buttons & ~c.button);
      PostMouseButtons(Script.buttons);
      break;
    case Op::Wait:
      if (GetClockKind() == ClockKind::Virtual) {
        // Time passes tick by tick at the following idle tests (ScriptStep).
        Script.waitLeftMs = c.ms;
      } else {
        // From the end of the previous wait if the commands since took less
        // than a tick: the small delays of carrying them out do not add up
        // over a recorded session, whose waits put each input after the tick
        // it came after. A slower program's wait counts from now.
        const uint64_t now = dev::NowNs();
        const bool onTime = Script.lastWaitEndNs != 0 && now - Script.lastWaitEndNs < kTickNs;
        Script.waitUntilNs =
            (onTime ? Script.lastWaitEndNs : now) + static_cast<uint64_t>(c.ms) * 1000000u;
        Script.lastWaitEndNs = Script.waitUntilNs;
        Script.extraNs = static_cast<uint64_t>(c.ms) * 1000000u;
      }
      break;
    case Op::Snap:
      dev::RecordSnap(c.name);
      errno = 0;
      if (!TakeSnapshot(c.text.c_str())) {
        // A picture that a test would compare is missing: the run must not pass.
        const std::string why = errno != 0 ? std::string(" (") + std::strerror(errno) + ")" : "";
        std::fprintf(stderr, "%s:%d: snap %s: the picture could not be written%s; user break\n",
                     Script.file.c_str(), c.line, c.text.c_str(), why.c_str());
        RequestBreak();
        WakeIdle();
      }
      break;
    case Op::Break:
      PostUserBreak();
      break;
    case Op::TimeOfDay:
      SetVirtualTimeOfDay(c.ms);
      dev::RecordTimeOfDay();
      break;
  }
  if (finished) {
    ++Script.next;
    Script.typed = 0;
  }
}

// Reads a script file whole. Only a regular file is a script: a FIFO or a
// device (which might wait or never end) is not even opened. Reading stops
// within the first line longer than a text line may be (kTextLineCap), which
// the parser then refuses, so no file makes the reading grow without end.
bool ReadScriptFile(const std::string& path, std::string& text, std::string& why) {
  const char* notFile = "it is no regular file (a FIFO, a device or a folder); name a script file";
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    why = notFile;
    return false;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) why = notFile;
  size_t lineStart = 0;  // where the line being read began
  char buf[4096];
  while (ok) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      ok = false;
    }
    if (n <= 0) break;
    const size_t from = text.size();
    text.append(buf, static_cast<size_t>(n));
    if (const size_t nl = text.rfind('\n'); nl != std::string::npos && nl >= from)
      lineStart = nl + 1;
    if (text.size() - lineStart > kTextLineCap) break;  // the parser names the line
  }
  close(fd);
  return ok;
}

}  // namespace

namespace dev {

void ScriptReset() {
  Script = Runner{};
  Timeout.timedOut = false;
  PublishDeadline();
}

void ScriptLoadFromSettings() {
  const std::string& file = CurrentSettings().script;
  if (file.empty()) return;
  std::string text, why;
  if (!ReadScriptFile(file, text, why)) {
    std::fprintf(stderr, "%s: the script cannot be read: %s\n", file.c_str(), why.c_str());
    std::exit(2);
  }
  std::vector<Command> commands;
  int line;
  std::string error;
  if (!ParseAll(text, commands, line, error)) {
    std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, error.c_str());
    std::exit(2);  // before the program runs: no exit chain to go through yet
  }
  Start(std::move(commands), file);
}

bool ScriptStep(bool again) {
  if (!Script.loaded || (Script.next >= Script.commands.size() && Script.waitLeftMs == 0))
    return false;
  if (!Script.started && !again) return false;
  if (Script.waitUntilNs != 0) {
    if (NowNs() < Script.waitUntilNs) return false;
    Script.waitUntilNs = 0;
    Script.lastWaitEndNs = NowNs() - Script.lastWaitEndNs < kTickNs ? Script.lastWaitEndNs : 0;
  }
  // All earlier input taken: nothing in the BIOS buffer, nothing for the mouse driver.
  if (KeyboardFree() != 15 || !MouseIdle()) return false;
  if (Script.waitLeftMs != 0) {
    // A virtual-clock wait: up to the next tick, delivered at the next
    // interrupt point; the program takes it before the clock moves on.
    const uint32_t step = ClockAdvanceToNextTick(Script.waitLeftMs);
    Script.waitLeftMs = step == 0 ? 0 : Script.waitLeftMs - step;  // 0: the clock became real
    Script.progressNs = MonotonicNs();
    PublishDeadline();
    return true;
  }
  if (Script.heldShiftFlags) {  // the keystroke was taken: its modifiers are let go
    SetShiftFlags(0);
    Script.heldShiftFlags = false;
  }
  Script.started = true;
  Execute(Script.commands[Script.next]);
  Script.progressNs = MonotonicNs();
  if (Script.waitUntilNs == 0) Script.extraNs = 0;
  PublishDeadline();
  return true;
}

void ScriptCheckTimeout() {
  if (!Script.loaded || Timeout.timedOut) return;
  PublishDeadline();
  const uint64_t d = Timeout.deadlineNs.load();
  if (d != 0 && MonotonicNs() >= d) FireTimeout();
}

void ScriptPublishDeadline() {
  if (!Timeout.timedOut) PublishDeadline();
}

uint64_t ScriptWakeNs() { return Script.loaded ? Script.waitUntilNs : 0; }

uint64_t ScriptWatch(uint64_t nowNs) {
  const uint64_t d = Timeout.deadlineNs.load();
  if (d == 0 || nowNs < d) return d;
  FireTimeout();
  return 0;
}

}  // namespace dev

void SetSnapshotHook(SnapshotHook hook) { gSnapshot = hook; }

bool TakeSnapshot(const char* hostPath) {
  if (gSnapshot == nullptr) {
    std::fprintf(stderr, "snap %s: this video driver cannot take a snapshot\n", hostPath);
    return false;
  }
  return gSnapshot(hostPath);
}

bool ScriptCheckLine(std::string_view line, std::string& error) {
  Command c;
  bool has;
  return ParseLine(line, c, has, error);
}

bool ScriptActive() { return Script.loaded; }

std::string ScriptKeyName(uint8_t ch, uint8_t scan, uint8_t mods) {
  const uint8_t tries[] = {
      mods, 0, kModShift, kModCtrl, kModAlt, kModShift | kModCtrl, kModShift | kModAlt};
  for (const uint8_t m : tries) {
    auto makes = [&](HostKey key) {
      uint8_t c, s;
      return TranslateHostKey(key, m, c, s) && c == ch && s == scan;
    };
    std::string name;
    for (char k = 'a'; k <= 'z' && name.empty(); ++k)
      if (makes(CharHostKey(k))) name = std::string(1, k);
    for (char k = '0'; k <= '9' && name.empty(); ++k)
      if (makes(CharHostKey(k))) name = std::string(1, k);
    for (const KeyName& k : kKeyNames)
      if (name.empty() && makes(k.key)) name = k.name;
    if (name.empty()) continue;
    return std::string((m & kModShift) ? "shift+" : "") + ((m & kModCtrl) ? "ctrl+" : "") +
           ((m & kModAlt) ? "alt+" : "") + name;
  }
  return {};
}

std::string ScriptTimeOfDayLine(uint32_t dayMs) {
  dayMs %= kDayMs;
  char buf[32];
  std::snprintf(buf, sizeof buf, "timeofday %02u:%02u:%02u.%03u", dayMs / 3600000,
                dayMs / 60000 % 60, dayMs / 1000 % 60, dayMs % 1000);
  return buf;
}

bool ScriptDone() {
  return !Script.loaded || (Script.next >= Script.commands.size() && Script.waitLeftMs == 0);
}

bool ScriptLoadText(std::string_view text, std::string& error) {
  std::vector<Command> commands;
  int line;
  if (!ParseAll(text, commands, line, error)) {
    error = "line " + std::to_string(line) + ": " + error;
    return false;
  }
  Start(std::move(commands), "script");
  return true;
}

}  // namespace plat
