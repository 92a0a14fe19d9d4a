// Helpers of the memory tests: temporary folders, the platform's devices set
// up with a given heap and EMS size, EMS queries, swap file listings and
// child processes whose output and exit code are captured.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/intr.h"

namespace mtest {

namespace fs = std::filesystem;

// A fresh folder under the system's temp directory, removed with its contents.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "ombrix-mem-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    path_ = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Heap arena and EMS driver as a program with these settings would find them.
inline void SetUpPlatform(int emsPages, uint32_t heapSize) {
  setenv("OMBRIX_EMS", std::to_string(emsPages).c_str(), 1);
  setenv("OMBRIX_HEAP", std::to_string(heapSize).c_str(), 1);
  plat::PlatformResetForTests();
  plat::PlatformInit();
  plat::HeapInit(heapSize);
}

struct EmsPages {
  int free = -1;
  int total = -1;
};
inline EmsPages EmsQuery() {
  plat::Regs r;
  r.set_ah(0x42);
  plat::Intr(plat::kIntEms, r);
  if (r.ah() != 0) return {};
  return {r.bx, r.dx};
}

// Takes pages straight from the EMS driver (not through the manager).
inline uint16_t EmsTake(uint16_t pages) {
  plat::Regs r;
  r.set_ah(0x43);
  r.bx = pages;
  plat::Intr(plat::kIntEms, r);
  return r.ah() == 0 ? r.dx : 0;
}

inline bool IsSwapName(const std::string& name) {
  if (name.size() < 8) return false;
  std::string up;
  for (char c : name) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return up.rfind("VMP", 0) == 0 && up.size() >= 4 && up.substr(up.size() - 4) == ".SWP";
}

// Names of the swap files (VMP*.SWP in any case) in a folder.
inline std::vector<std::string> SwapFiles(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (IsSwapName(e.path().filename().string())) names.push_back(e.path().filename().string());
  return names;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ChildResult {
  bool exited = false;  // ended through exit, not a signal
  int code = -1;
  std::string out;  // standard output and standard error
};

// Runs body in a forked child with standard output and error on a pipe.
// body is expected to end the process; returning ends the child with 0
// through _exit (no exit procedures run then).
inline ChildResult RunChild(const std::function<void()>& body) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[1]);
    body();
    std::fflush(stdout);
    _exit(0);
  }
  close(fds[1]);
  ChildResult r;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exited = WIFEXITED(status);
  r.code = r.exited ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace mtest
