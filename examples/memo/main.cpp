// A text view showing a licence and a memo for a note of at most six lines,
// every text written in UTF-8 (u8"...", converted to code page 437 once).
// The note is kept between the dialogs; "Ok" reports how many lines it has.
#include <ombrix/ombrix.h>

#include <string>
using namespace ombrix;

enum : int16_t { kIdText = 1, kIdLabel = 2, kIdOk = 3, kIdCancel = 4 };

constexpr char8_t kLicence[] =
    u8"Lizenz für das Beispielprogramm\n"
    u8"\n"
    u8"Sie dürfen dieses Programm frei benutzen, kopieren und verändern, "
    u8"solange dieser Hinweis erhalten bleibt.\n"
    u8"\n"
    u8"Es wird ohne jede Gewähr geliefert: für Schäden, die aus seiner "
    u8"Benutzung entstehen, übernimmt niemand die Haftung.\n"
    u8"\n"
    u8"Änderungen schicken Sie bitte an die Verfasser, damit alle Benutzer "
    u8"davon haben.\n"
    u8"\n"
    u8"Pfeiltasten, Bild auf und ab, Pos1 und Ende blättern; Enter schließt.";

bool running = true;
std::string note = ToCp437(u8"Einkaufen:\nÄpfel, Birnen\nKäse");

void OkCancel(Event e) {
  if (e.Class != NotifyEvent) return;
  if (e.NotifyCode == NotifyOk) e.DialogRef->EndDialog();
  if (e.NotifyCode == NotifyCancel) {
    e.DialogRef->Flags |= Dialog::Cancelled;
    e.DialogRef->EndDialog();
  }
}

void ShowLicence() {
  const int W = CharWidth, H = CharHeight;
  Dialog d(48 * W, 13 * H, Dialog::HasCaption, OkCancel);
  d.SetCaption(u8"Lizenz");
  // The first item holds the focus at Run: the keys scroll the text.
  d.Insert(new DlgTextView(W, H, 34, 11, kIdText, kLicence));
  DlgItem* ok = new DlgButton(39 * W, H, 8 * W, 2 * H, kIdOk, u8"Ok");
  d.Insert(ok);
  if (ok) ok->SetDefault();
  d.Draw();
  d.Run();
  d.Done(false);
}

void EditNote() {
  const int W = CharWidth, H = CharHeight;
  Dialog d(48 * W, 9 * H, Dialog::HasCaption, OkCancel);
  d.SetCaption(u8"Notiz");
  // Enter breaks a line inside the memo; at six lines it accepts the dialog.
  d.Insert(new DlgMemo(W, 2 * H, 32, 6, 6, kIdText, note));
  d.Insert(new DlgStaticText(W, H / 2, kIdLabel, u8"Höchstens sechs Zeilen:"));
  DlgItem* ok = new DlgButton(38 * W, 2 * H, 9 * W, 2 * H, kIdOk, u8"Ok");
  d.Insert(ok);
  if (ok) ok->SetDefault();
  DlgItem* cancel = new DlgButton(38 * W, 5 * H, 9 * W, 2 * H, kIdCancel, u8"Abbruch");
  d.Insert(cancel);
  if (cancel) cancel->SetCancel();
  d.Draw();
  d.Run();
  if (auto* memo = static_cast<DlgMemo*>(d.ItemById(kIdText)); memo && d.Accepted()) {
    note = memo->GetText();
    MessageBox(100, 100,
               ToCp437(u8"Gespeichert: ") + std::to_string(memo->LineCount()) + " Zeilen");
  }
  d.Done(false);
}

void MainHandler(Event e) {
  if (e.Class != CommandEvent) return;
  if (e.Command == 0) running = false;
  if (e.Command == 101) ShowLicence();
  if (e.Command == 102) EditNote();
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
