// Shared set-up of the fuzz targets: one temporary folder for the whole run,
// removed at exit, with ProgramDir pointing at it.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/ini.h"

using namespace ombrix;

namespace fuzz {

inline std::string& Dir() {
  static std::string dir;
  return dir;
}

inline void RemoveDir() {
  std::error_code ec;
  std::filesystem::remove_all(Dir(), ec);
}

inline void MakeDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "ombrix-fuzz-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  Dir() = tmpl;
  std::atexit(RemoveDir);
  SetProgramDirForTests(Dir() + "/");
  SetAppName("FUZZ");
}

inline void Write(const std::string& name, const uint8_t* data, std::size_t size) {
  std::ofstream out(Dir() + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void Write(const std::string& name, const std::string& text) {
  Write(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace fuzz
