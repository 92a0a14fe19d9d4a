// File dialogs: choosing a file to open or a name to save under, each in one
// call that returns the chosen host path, or nothing when the user cancels.
//
// The dialog shows the name in an edit line, the folder with the file pattern
// above a list box of the folder's entries: its folders first, each shown
// with a "\" after its name ("..\" goes up, except in the root), then its
// files that match the pattern, by their DOS names as the platform's find
// first / next gives them (upper case, 8.3 aliases for longer names).
// Choosing a file in the list (a click, Space, Enter) puts its name into the
// edit line; Enter or a double click on a folder goes into it, on a file
// takes it. "Ok" or Enter in the edit line take what was typed: a file name
// or a path (relative to the folder shown, or absolute), a folder to go into,
// or a pattern with * and ? ("*.TXT", "..\*.*") that lists anew. Opening
// takes only an existing file; saving asks "Ja" / "Nein" before it takes a
// file that exists ("Nein" is the default). "Abbruch" or Esc end the dialog
// with nothing. A folder that cannot be read, a file or a folder that is not
// there are said in a message box, and the dialog stays open.
//
// Names typed are code page 437; the path returned is the host's: existing
// names resolved as the platform's files resolve them, a new name converted
// to UTF-8. It may be given to the platform's file calls or to the host's.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8text.h"

namespace ombrix {

// Opens in folder (a host path; empty: the current folder; one that cannot be
// read is said, and the current folder shown) listing the files that match
// pattern (a name with * and ?, no folder; empty: "*.*").
std::optional<std::string> FileOpenDialog(std::string_view pattern = "*.*",
                                          std::string_view folder = "");
// The same for saving, with name (code page 437) in the edit line to start.
std::optional<std::string> FileSaveDialog(std::string_view pattern = "*.*",
                                          std::string_view folder = "", std::string_view name = "");
// The same with a UTF-8 name (u8"Grüße.TXT"), converted to code page 437 once.
inline std::optional<std::string> FileSaveDialog(std::string_view pattern, std::string_view folder,
                                                 Utf8Text name) {
  return FileSaveDialog(pattern, folder, std::string_view(ToCp437(name)));
}

// The entries the dialogs list for folder (a host path) and pattern (empty:
// "*.*"): the sub-folders that are not hidden, each as "NAME\" ("..\" first
// outside the root), then the files that match, each group sorted by DOS
// name. False when the folder cannot be read.
bool FileListEntries(const std::string& folder, std::string_view pattern,
                     std::vector<std::string>& out);

// Item ids of the file dialogs, for callers that drive them (tests).
enum : int16_t {
  kFileNameId = 1,    // the edit line
  kFileListId = 2,    // the list box
  kFileOkId = 3,      // "Ok"
  kFileCancelId = 4,  // "Abbruch"
  kFileLabelId = 5,   // "Dateiname:"
  kFilePathId = 6,    // the folder and pattern
};
inline constexpr int kFilePathColumns = 34;       // the folder line shows its last 34 characters
inline constexpr uint16_t kDoubleClickTicks = 9;  // a second click within ~0.5 s

}  // namespace ombrix
