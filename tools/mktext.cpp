// mktext: converts a UTF-8 text file (an application's help or INI file)
// into a DOS text file in code page 437, as the toolkit reads it. A character
// that code page 437 lacks is an error naming file, line, column and
// character; nothing is written then.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/textconv.h"

namespace {

constexpr std::size_t kProblemsShown = 20;

void Usage(FILE* out) {
  std::fputs(
      "Usage: mktext INPUT OUTPUT   convert a UTF-8 text file to code page 437\n"
      "       mktext --help         show this text\n"
      "\n"
      "INPUT is UTF-8 (a byte order mark is dropped); OUTPUT gets the same text\n"
      "in code page 437 with CR LF line ends, as help and INI files are read.\n"
      "A character that code page 437 lacks, or a byte that is not UTF-8, is\n"
      "reported as FILE:LINE:COLUMN and nothing is written (exit code 1).\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    Usage(stdout);
    return 0;
  }
  if (argc != 3) {
    Usage(stderr);
    return 2;
  }
  const char* input = argv[1];
  const char* output = argv[2];
  std::ifstream in(input, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in || in.bad()) {
    std::fprintf(stderr, "mktext: cannot read %s\n", input);
    return 1;
  }
  std::string out;
  std::vector<mktext::Problem> problems;
  if (!mktext::ConvertText(text, out, problems)) {
    for (std::size_t i = 0; i < problems.size() && i < kProblemsShown; ++i)
      std::fprintf(stderr, "mktext: %s\n", mktext::Describe(input, problems[i]).c_str());
    if (problems.size() > kProblemsShown)
      std::fprintf(stderr, "mktext: %s: %zu more\n", input, problems.size() - kProblemsShown);
    std::remove(output);
    return 1;
  }
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "mktext: cannot write %s\n", output);
    std::remove(output);
    return 1;
  }
  return 0;
}
