// File dialogs: a captioned dialog with the name's edit line, the folder line
// and a list box of the folder, and the handler that goes through folders,
// changes the pattern and checks the chosen name before it ends the dialog.
//
// The folder is held as a host path (absolute, without a separator at the
// end but in the root). Its entries are read through the platform's find
// first / next into the dialog (FileBox derives from Dialog); the handler and
// the list box's call-backs, plain procedures, reach it through the box whose
// loop runs and the box that fills its list at that moment.
#include "dialogs/filedlg.h"

#include <vector>

#include "base/bstring.h"
#include "base/expect.h"
#include "base/narrow.h"
#include "dialogs/askbox.h"
#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/editline.h"
#include "dialogs/listbox.h"
#include "dialogs/msgbox.h"
#include "gfx/draw.h"
#include "gfx/loader.h"
#include "input/mouse.h"
#include "platform/dos/console.h"
#include "platform/dos/files.h"

namespace ombrix {

namespace {

struct FileBox : Dialog {
  bool Saving = false;
  std::string Folder;   // host path
  std::string Pattern;  // DOS wildcard name, upper case
  std::vector<std::string> Entries;
  std::size_t NextEntry = 0;          // the list box's next call-back
  std::optional<std::string> Result;  // set when a name is taken
  bool ListChosen = false;            // a NotifyListChosen came in this step
  bool HaveClick = false;             // LastClick* hold the previous click
  uint16_t LastClickTime = 0;
  std::string LastClickEntry;

  FileBox(int16_t w, int16_t h, EventHandler handler) : Dialog(w, h, HasCaption, handler) {}
  DlgEditLine* Name() { return static_cast<DlgEditLine*>(ItemById(kFileNameId)); }
  DlgListBox* List() { return static_cast<DlgListBox*>(ItemById(kFileListId)); }
  DlgStaticText* PathLine() { return static_cast<DlgStaticText*>(ItemById(kFilePathId)); }
};

FileBox* Filling = nullptr;  // the box whose list box asks for its entries
// The box whose loop runs: the handler's events other than notifications
// carry no DialogRef (their variant part holds the mouse or key fields).
FileBox* Running = nullptr;

void NextListEntry(BoundedString<kListEntryMax>& text, bool& done) {
  done = Filling == nullptr || Filling->NextEntry >= Filling->Entries.size();
  if (!done) text = Filling->Entries[Filling->NextEntry++];
}
void FirstListEntry(BoundedString<kListEntryMax>& text, bool& done) {
  if (Filling != nullptr) Filling->NextEntry = 0;
  NextListEntry(text, done);
}

// ---- host paths -------------------------------------------------------------

bool IsSep(char c) { return c == '/' || c == '\\'; }
bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

std::string Parent(const std::string& path) {
  const std::size_t at = path.find_last_of('/');
  if (at == std::string::npos || at == 0) return "/";
  return path.substr(0, at);
}
std::string LastName(const std::string& path) {
  const std::size_t at = path.find_last_of('/');
  return at == std::string::npos ? path : path.substr(at + 1);
}
std::string Join(const std::string& folder, std::string_view name) {
  return folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
}

// A typed path (code page 437, "\" or "/", a drive letter ignored) from
// folder on: "." and ".." taken by name, each other component resolved as
// the platform's files resolve it (a missing one stays as typed).
std::string Resolve(const std::string& folder, std::string_view typed) {
  std::size_t i = typed.size() >= 2 && typed[1] == ':' ? 2 : 0;
  std::string path = i < typed.size() && IsSep(typed[i]) ? std::string("/") : folder;
  while (i < typed.size()) {
    while (i < typed.size() && IsSep(typed[i])) ++i;
    std::size_t end = i;
    while (end < typed.size() && !IsSep(typed[end])) ++end;
    const std::string_view part = typed.substr(i, end - i);
    i = end;
    if (part.empty() || part == ".") continue;
    path = part == ".." ? Parent(path) : plat::HostPath(Join(path, part));
  }
  return path;
}

// A folder, hidden or not, whether it can be read or not.
bool IsFolder(const std::string& path) {
  if (path == "/") return true;
  plat::SearchRec rec;
  const uint8_t mask = plat::kAttrDirectory | plat::kAttrHidden | plat::kAttrSystem;
  return plat::FindFirst(Join(Parent(path), LastName(path)), mask, rec) == plat::kDosOk &&
         (rec.Attr() & plat::kAttrDirectory) != 0;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(plat::DosUpCase(static_cast<uint8_t>(c)));
  return out;
}

// ---- the dialog's parts ---------------------------------------------------

// Item drawing from the handler: in the box's inner area, whatever the
// viewport is after the dialog's step or a message box.
template <typename F>
void InBox(FileBox& box, F draw) {
  const Rect before = GetViewport();
  SetViewport(box.ClientRect);
  draw();
  SetViewport(before);
}

// Messages and the question stand over the folder line and the list's top.
void Say(FileBox& box, std::string_view text) {
  const int width = CharWidth * MessageBoxColumns(text.size());
  MessageBox(I16(box.X + (box.Width - width) / 2), I16(box.Y + 3 * CharHeight + 4), text);
}

BoxAnswer AskOverwrite(FileBox& box, const std::string& text) {
  const int width = CharWidth * AskBoxColumns(text.size(), 2);
  return YesNoBox(I16(box.X + (box.Width - width) / 2), I16(box.Y + 3 * CharHeight + 4), text,
                  AnswerNo);
}

// The folder and the pattern in code page 437, the end of a long one shown.
std::string PathText(const FileBox& box) {
  std::string text = plat::Utf8ToCp437(Join(box.Folder, box.Pattern));
  if (text.size() > static_cast<std::size_t>(kFilePathColumns))
    text = "..." + text.substr(text.size() - (kFilePathColumns - 3));
  return text;
}

// Lists folder with pattern; on success they become the box's and the list
// and the folder line show them. A folder that cannot be read is said.
bool ShowFolder(FileBox& box, const std::string& folder, const std::string& pattern) {
  std::vector<std::string> entries;
  if (!FileListEntries(folder, pattern, entries)) {
    Say(box, "Ordner kann nicht gelesen werden: " + plat::Utf8ToCp437(LastName(folder)));
    return false;
  }
  box.Folder = folder;
  box.Pattern = pattern;
  box.Entries.swap(entries);
  box.HaveClick = false;
  InBox(box, [&] {
    FileBox* outer = Filling;
    Filling = &box;
    if (DlgListBox* list = box.List()) list->Reload();
    Filling = outer;
    if (DlgStaticText* line = box.PathLine()) line->SetText(PathText(box));
  });
  return true;
}

// Back to the edit line after a message, highlighted as a fresh focus is, so
// that the first Backspace empties it.
void Refocus(FileBox& box) {
  DlgEditLine* name = box.Name();
  if (name == nullptr) return;
  if (box.FocusedItem != name) {
    box.FocusItem(kFileNameId);
    return;
  }
  InBox(box, [&] {
    name->Focus();
    HideMouse();
    name->Draw();
    ShowMouse();
  });
}

void ClearName(FileBox& box) {
  InBox(box, [&] {
    if (DlgEditLine* name = box.Name()) name->SetText("");
  });
}

// Takes the file at path (host form, existing names resolved) if it may be
// taken: an existing one to open; to save, a new one in an existing folder,
// or an existing one the user agrees to overwrite.
void TakeFile(FileBox& box, const std::string& path) {
  const bool exists = plat::FileExists(path);
  if (!box.Saving && !exists) {
    Say(box, "Datei nicht gefunden: " + plat::Utf8ToCp437(LastName(path)));
    Refocus(box);
    return;
  }
  if (box.Saving && !exists && !IsFolder(Parent(path))) {
    Say(box, "Ordner nicht gefunden: " + plat::Utf8ToCp437(LastName(Parent(path))));
    Refocus(box);
    return;
  }
  if (box.Saving && exists &&
      AskOverwrite(box, plat::Utf8ToCp437(LastName(path)) +
                            " existiert schon. \232berschreiben?") != AnswerYes) {
    Refocus(box);
    return;
  }
  // A new name was typed in code page 437; the host names its files in UTF-8.
  box.Result = exists ? path : Join(Parent(path), plat::Cp437ToUtf8(LastName(path)));
  box.EndDialog();
}

// "Ok" or Enter in the edit line: what was typed.
void TakeTyped(FileBox& box) {
  DlgEditLine* name = box.Name();
  std::string typed = name != nullptr ? std::string(name->GetText().view()) : std::string();
  while (!typed.empty() && typed.back() == ' ') typed.pop_back();
  while (!typed.empty() && typed.front() == ' ') typed.erase(0, 1);
  if (typed.empty()) {
    Refocus(box);
    return;
  }
  std::size_t cut = typed.size();
  while (cut > 0 && !IsSep(typed[cut - 1])) --cut;
  const std::string last = typed.substr(cut);
  if (HasWildcards(last)) {  // a pattern, perhaps in another folder
    const std::string folder = cut > 0 ? Resolve(box.Folder, typed.substr(0, cut)) : box.Folder;
    if (!IsFolder(folder)) {
      Say(box, "Ordner nicht gefunden: " + typed.substr(0, cut));
    } else if (ShowFolder(box, folder, Upper(last))) {
      ClearName(box);
    }
    Refocus(box);
    return;
  }
  const std::string path = Resolve(box.Folder, typed);
  if (IsFolder(path)) {
    if (ShowFolder(box, path, box.Pattern)) ClearName(box);
    Refocus(box);
    return;
  }
  TakeFile(box, path);
}

// Enter or a double click on an entry of the list: into a folder, or take a file.
void TakeEntry(FileBox& box, const std::string& entry) {
  if (!entry.empty() && entry.back() == '\\') {
    ShowFolder(box, Resolve(box.Folder, entry.substr(0, entry.size() - 1)), box.Pattern);
    return;
  }
  TakeFile(box, Resolve(box.Folder, entry));
}

void FileBoxHandler(Event e) {
  if (Running == nullptr) return;
  FileBox& box = *Running;
  if (e.Class == NotifyEvent && e.DialogRef != &box) return;
  // NotifyListChosen and the event that caused it reach the handler in one
  // step, the notifications first: a click ends with its release, Space with
  // the key, Enter with NotifyOk.
  const bool chosen = box.ListChosen;
  if (e.Class != NotifyEvent) box.ListChosen = false;
  DlgListBox* list = box.List();
  if (e.Class == MouseEvent && IsLeftRelease(e) && chosen && list != nullptr) {
    // The click that chose an entry: the second on the same entry in time takes it.
    const std::string entry(list->GetSelection().view());
    const bool twice = box.HaveClick && entry == box.LastClickEntry &&
                       static_cast<uint16_t>(box.LastClickTime - e.Time) <= kDoubleClickTicks;
    box.HaveClick = !twice;
    box.LastClickTime = e.Time;
    box.LastClickEntry = entry;
    if (twice) TakeEntry(box, entry);
    return;
  }
  if (e.Class != NotifyEvent) return;
  switch (e.NotifyCode) {
    case NotifyListChosen:
      if (list == nullptr) break;
      box.ListChosen = true;
      if (const BoundedString<kListEntryMax> entry = list->GetSelection();
          !entry.empty() && entry[entry.size() - 1] != '\\')
        InBox(box, [&] {
          if (DlgEditLine* name = box.Name()) name->SetText(entry.view());
        });
      break;
    case NotifyOk:  // Enter
      if (e.ItemId != 0) break;
      if (box.FocusedItem != nullptr && box.FocusedItem->Id == kFileCancelId) {
        box.Flags |= Dialog::Cancelled;
        box.EndDialog();
      } else if (list != nullptr && box.FocusedItem == list && !list->GetSelection().empty()) {
        TakeEntry(box, std::string(list->GetSelection().view()));
      } else {
        TakeTyped(box);
      }
      break;
    case NotifyPressed:
      if (e.ItemId == kFileOkId) TakeTyped(box);
      if (e.ItemId != kFileCancelId) break;
      [[fallthrough]];
    case NotifyCancel:
      box.Flags |= Dialog::Cancelled;
      box.EndDialog();
      break;
    default:
      break;
  }
}

std::optional<std::string> RunFileBox(bool saving, std::string_view pattern,
                                      std::string_view folder, std::string_view name) {
  OMBRIX_EXPECT(pattern.find_first_of("/\\:") == std::string_view::npos,
                "FileOpenDialog / FileSaveDialog: the pattern is a name without a folder");
  const int W = CharWidth, H = CharHeight;
  FileBox box(I16(36 * W), I16(15 * H + 8), FileBoxHandler);
  box.SetCaption(saving ? "Datei speichern" : "Datei \224ffnen");
  box.Saving = saving;
  box.Pattern = pattern.empty() ? std::string("*.*") : Upper(pattern);
  const std::string here = plat::CurrentDir().empty() ? std::string("/") : plat::CurrentDir();
  box.Folder = folder.empty() ? here : Resolve(here, folder);
  bool readable = FileListEntries(box.Folder, box.Pattern, box.Entries);
  const std::string asked = box.Folder;
  if (!readable && box.Folder != here) {
    box.Folder = here;
    readable = FileListEntries(box.Folder, box.Pattern, box.Entries);
  }
  // The edit line first: it holds the focus at Run and leads the Tab order.
  box.Insert(new DlgEditLine(W, H / 2 + H + 2, 33, kEditTextMax, kFileNameId, name));
  FileBox* const outerFilling = Filling;
  Filling = &box;
  box.Insert(new DlgListBox(W, 4 * H + 12, 16, 10, kFileListId, FirstListEntry, NextListEntry));
  Filling = outerFilling;
  box.Insert(new DlgButton(24 * W, 5 * H, 10 * W, 2 * H, kFileOkId, "Ok"));
  box.Insert(new DlgButton(24 * W, 8 * H, 10 * W, 2 * H, kFileCancelId, "Abbruch"));
  box.Insert(new DlgStaticText(W, H / 2, kFileLabelId, "Dateiname:"));
  box.Insert(new DlgStaticText(W, 3 * H + 10, kFilePathId, PathText(box)));
  FileBox* const outer = Running;  // a handler may open another file dialog
  Running = &box;
  box.Draw();
  if (box.Folder != asked || !readable) {
    Say(box, "Ordner kann nicht gelesen werden: " + plat::Utf8ToCp437(LastName(asked)));
    SetViewport(box.ClientRect);  // Run takes the current viewport as the inner area
  }
  box.Run();
  box.Done(false);
  Running = outer;
  return box.Flags & Dialog::Cancelled ? std::nullopt : box.Result;
}

}  // namespace

bool FileListEntries(const std::string& folder, std::string_view pattern,
                     std::vector<std::string>& out) {
  out.clear();
  plat::SearchRec rec;
  plat::DosError err = plat::FindFirst(Join(folder, "*.*"), plat::kAttrDirectory, rec);
  if (err == plat::kDosPathNotFound) return false;
  for (; err == plat::kDosOk; err = plat::FindNext(rec)) {
    const std::string_view name = rec.name;
    if (name != "." && (rec.Attr() & plat::kAttrDirectory) != 0)
      out.push_back(std::string(name) + "\\");
  }
  err = plat::FindFirst(Join(folder, pattern.empty() ? std::string_view("*.*") : pattern),
                        plat::kAttrReadOnly | plat::kAttrArchive, rec);
  if (err == plat::kDosPathNotFound) return false;
  for (; err == plat::kDosOk; err = plat::FindNext(rec)) out.emplace_back(rec.name);
  return true;
}

std::optional<std::string> FileOpenDialog(std::string_view pattern, std::string_view folder) {
  return RunFileBox(false, pattern, folder, "");
}

std::optional<std::string> FileSaveDialog(std::string_view pattern, std::string_view folder,
                                          std::string_view name) {
  return RunFileBox(true, pattern, folder, name);
}

}  // namespace ombrix
