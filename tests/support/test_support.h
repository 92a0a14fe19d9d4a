// Helpers every test folder uses: temporary folders with real files, reading
// and writing whole files, and code run in a forked child whose output and
// exit code are captured.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temp directory, removed with its contents.
class TempDir {
 public:
  TempDir() {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "ombrix-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    OpenUp(path_);  // undo chmod experiments so that everything can be removed
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  static void OpenUp(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (!e.is_symlink(ec) && e.is_directory(ec)) OpenUp(e.path());
  }

  std::string path_;
};

// Replaces the file with these bytes; false when it cannot be written.
inline bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Entries of /proc/self/fd: the open descriptors (and the one reading them),
// for checking that a code path closes what it opened.
inline int OpenDescriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (!d) {
    std::perror("/proc/self/fd");
    std::abort();
  }
  while (readdir(d)) n++;
  closedir(d);
  return n;
}

struct ChildOptions {
  bool withStderr = false;  // standard error joins standard output on the pipe
  int returnStatus = 0;     // exit status of a child whose body returns
};

struct ChildResult {
  bool exited = false;  // ended through exit, not a signal
  int code = -1;        // exit status, or the signal number
  std::string out;      // what the child wrote (see ChildOptions::withStderr)
};

// Runs body in a forked child with standard output on a pipe. body is
// expected to end the process; returning from it ends the child with
// options.returnStatus through _exit (no exit procedures run then).
template <typename Fn>
ChildResult RunChild(Fn&& body, ChildOptions options = {}) {
  ChildResult r;
  std::fflush(stdout);
  std::fflush(stderr);
  int fds[2];
  if (pipe(fds) != 0) return r;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return r;
  }
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    if (options.withStderr) dup2(fds[1], STDERR_FILENO);
    close(fds[1]);
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(options.returnStatus);
  }
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exited = WIFEXITED(status);
  r.code = r.exited ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  return r;
}

// What may stand in a data file's place without being a file: a FIFO (whose
// open waits for a writer and whose read for data) and a link to /dev/zero
// (endless bytes without a line end).
struct SpecialFile {
  const char* what;
  bool fifo;  // else the link to /dev/zero
};
inline constexpr SpecialFile kSpecialFiles[] = {{"a FIFO", true}, {"a link to /dev/zero", false}};

// Puts the special file at path, in place of whatever is there.
inline bool MakeSpecialFile(const std::string& path, const SpecialFile& kind) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (kind.fifo) return mkfifo(path.c_str(), 0644) == 0;
  std::filesystem::create_symlink("/dev/zero", path, ec);
  return !ec;
}

// RunChild for code that might wait or loop for ever: the child ends by
// SIGALRM after seconds (then exited is false and code SIGALRM).
template <typename Fn>
ChildResult RunChildWithin(unsigned seconds, Fn&& body) {
  return RunChild([&] {
    alarm(seconds);
    body();
  });
}

}  // namespace testsupport
