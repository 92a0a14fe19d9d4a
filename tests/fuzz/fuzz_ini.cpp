// Fuzz target: the INI reader. The input is the INI file; the settings the
// toolkit reads are looked up, plus a block and keyword taken from the input
// itself so that the matching paths are reached.
#include <string>
#include <string_view>

#include "config/ini.h"
#include "fuzz_common.h"

using namespace ombrix;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::MakeDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Write("FUZZ.INI", data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string value;
  int32_t number = 0;
  static const char* const kStrings[][2] = {{"paths", "VDIDir"},  {"Paths", "FontDir"},
                                            {"PATHS", "SwapDir"}, {"hardware", "video"},
                                            {"Hardware", "Font"}, {"hardware", "keyboard"}};
  for (const auto& s : kStrings) IniGetString(s[0], s[1], value);
  static const char* const kNumbers[][2] = {{"colors", "DlgFrame"},
                                            {"memory", "HeapMin"},
                                            {"memory", "DiskMin"},
                                            {"memory", "EMSPagesMin"}};
  for (const auto& n : kNumbers) IniGetNumber(n[0], n[1], number);
  // A block and a keyword named by the input: text inside the first brackets,
  // and the text before the first "=" after them.
  const std::size_t open = text.find('['), close = text.find(']', open == text.npos ? 0 : open);
  if (open != text.npos && close != text.npos) {
    const std::string_view block = text.substr(open + 1, close - open - 1);
    const std::size_t eq = text.find('=', close);
    std::size_t start = text.rfind('\n', eq == text.npos ? 0 : eq);
    start = start == text.npos ? close + 1 : start + 1;
    const std::string_view key =
        eq != text.npos && start <= eq ? text.substr(start, eq - start) : std::string_view("k");
    IniGetString(block, key, value);
    IniGetNumber(block, key, number);
  }
  IniParseNumber(text.substr(0, 40), number);
  std::string upper(text.substr(0, 300));
  NationalUpCaseStr(upper);
  TakeKernelError();
  return 0;
}
