// Asking, choosing and files: "Laden" chooses a text file with the open
// dialog, "Speichern" a name with the save dialog (which asks before it
// overwrites) and writes a note there, "Einstellungen" chooses the size of
// the writing with radio buttons, and "Ende" asks before the program ends.
#include <ombrix/ombrix.h>
#include <ombrix/platform/dos/console.h>
#include <ombrix/platform/dos/files.h>

#include <optional>
#include <string>
using namespace ombrix;

enum : uint16_t { kCmdEnd = 0, kCmdOpen = 101, kCmdSave = 102, kCmdSettings = 103 };
enum : int16_t { kIdSize = 10, kIdSmall = 11, kIdMedium = 12, kIdLarge = 13, kIdOk = 1 };

bool running = true;
int16_t size = kIdSmall;             // the choice of the settings dialog
std::string lastName = "NOTIZ.TXT";  // code page 437, for the next save

const char* SizeName() {
  return size == kIdSmall ? "klein" : size == kIdMedium ? "mittel" : "gro\341";
}

// The end of a host path, in code page 437 for a message box.
std::string Shown(const std::string& path) {
  return plat::Utf8ToCp437(path.substr(path.find_last_of('/') + 1));
}

void Settings() {
  const int W = CharWidth, H = CharHeight;
  Dialog d(30 * W, 8 * H, Dialog::HasCaption, StdDialogHandler);
  d.SetCaption("Einstellungen");
  d.Insert(new DlgStaticText(W, H / 2, 0, "Schrift:"));
  auto* group = new DlgRadioGroup(kIdSize);
  if (group) {
    group->Add(new DlgRadioButton(2 * W, 2 * H, kIdSmall, "klein"));
    group->Add(new DlgRadioButton(2 * W, 3 * H + 4, kIdMedium, "mittel"));
    group->Add(new DlgRadioButton(2 * W, 4 * H + 8, kIdLarge, "gro\341"));
    group->SetChoice(size);
  }
  d.Insert(group);
  DlgItem* ok = new DlgButton(19 * W, 2 * H, 9 * W, 2 * H, kIdOk, "Ok");
  d.Insert(ok);
  if (ok) ok->SetDefault();
  d.Draw();
  d.Run();
  if (d.Accepted() && group) size = group->GetChoice();
  d.Done(false);
}

void Save() {
  const std::optional<std::string> path = FileSaveDialog("*.TXT", "", lastName);
  if (!path) return;
  const std::string text = std::string("Schrift: ") + SizeName() + "\r\n";
  plat::File f;
  uint32_t written = 0;
  const bool ok =
      plat::FileCreate(*path, f) == plat::kDosOk &&
      plat::FileWrite(f, text.data(), static_cast<uint32_t>(text.size()), written) == plat::kDosOk;
  if (f.IsOpen()) plat::FileClose(f);
  lastName = Shown(*path);
  MessageBox(100, 100, (ok ? "Gespeichert: " : "Nicht gespeichert: ") + lastName);
}

void Open() {
  const std::optional<std::string> path = FileOpenDialog("*.TXT");
  if (path) MessageBox(100, 100, "Gew\204hlt: " + Shown(*path));
}

void MainHandler(Event e) {
  if (e.Class != CommandEvent) return;
  if (e.Command == kCmdEnd) running = YesNoBox(100, 100, "Programm beenden?") != AnswerYes;
  if (e.Command == kCmdOpen) Open();
  if (e.Command == kCmdSave) Save();
  if (e.Command == kCmdSettings) Settings();
}

int main() {
  KernelInit();
  if (ErrorCode error = OpenMainApplication(MainHandler, NoFontFile, "app")) {
    ReportStartError(error);
    return 1;
  }
  Event e;
  while (running) {
    GetEvent(e);
    DispatchEvent(e);
  }
  CloseMainApplication();
}
