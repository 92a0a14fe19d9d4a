// mkrsc: compiles a menu source into a menu resource file (.rsc) and prints
// an .rsc file back as source.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/rscsource.h"

namespace {

// Works in both directions between menu source and .rsc, with a list of records as the common
// form. Compiling parses the text into records and writes them out; printing reads the records and
// formats them as text. Both return the process's exit status, 1 on failure, while main answers
// wrong usage with 2.
void Usage(FILE* out) {
  std::fputs(
      "Usage: mkrsc SOURCE OUTPUT.rsc     compile a menu source\n"
      "       mkrsc --print FILE.rsc      print a menu resource file as source\n"
      "       mkrsc --help                show this text\n"
      "\n",
      out);
  // The view need not end in a zero byte, so it is written by length.
  const std::string_view help = mkrsc::FormatHelp();
  std::fwrite(help.data(), 1, help.size(), out);
}

// An empty file counts as read and gives empty bytes; false means it could not be opened or the
// stream broke.
bool ReadWhole(const char* path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Compile(const char* source, const char* output) {
  std::string text, error;
  if (!ReadWhole(source, text)) {
    std::fprintf(stderr, "mkrsc: cannot read %s\n", source);
    return 1;
  }
  std::vector<mkrsc::Record> records;
  if (!mkrsc::ParseSource(text, source, records, error)) {
    std::fprintf(stderr, "mkrsc: %s\n", error.c_str());
    return 1;
  }
  // What loads but does not fit the standard display is written, with a word.
  for (const std::string& w : mkrsc::MenuWarnings(records))
    std::fprintf(stderr, "mkrsc: %s: warning: %s\n", source, w.c_str());
  // The output is opened only from here on, so a source with errors leaves an existing file as it
  // was.
  const std::string bytes = mkrsc::WriteRsc(records);
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after close, which flushes, so one check covers a failed open, write or flush.
  if (!out) {
    std::fprintf(stderr, "mkrsc: cannot write %s\n", output);
    std::remove(output);
    return 1;
  }
  return 0;
}

int Print(const char* file) {
  std::string bytes, error;
  if (!ReadWhole(file, bytes)) {
    std::fprintf(stderr, "mkrsc: cannot read %s\n", file);
    return 1;
  }
  std::vector<mkrsc::Record> records;
  if (!mkrsc::ReadRsc(bytes, records, error)) {
    std::fprintf(stderr, "mkrsc: %s: %s\n", file, error.c_str());
    return 1;
  }
  const std::string text = mkrsc::PrintSource(records);
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Flushing here lets a failed write to standard output reach the exit status.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    Usage(stdout);
    return 0;
  }
  if (argc == 3 && !std::strcmp(argv[1], "--print")) return Print(argv[2]);
  // Names with a leading dash are refused, so a mistyped option such as --prnt ends in the usage
  // text instead of being compiled as a file.
  if (argc == 3 && argv[1][0] != '-' && argv[2][0] != '-') return Compile(argv[1], argv[2]);
  Usage(stderr);
  return 2;
}
