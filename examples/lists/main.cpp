// A list box of the program's own entries (more than it shows, so its scroll
// bar appears), a check box that narrows the list, and a static text that
// shows the chosen entry.
#include <ombrix/ombrix.h>

#include <iterator>
using namespace ombrix;

enum : int16_t { kIdList = 1, kIdShort = 2, kIdChosen = 3, kIdOk = 4 };

const char* const kCities[] = {"Aachen", "Berlin",  "Bonn",     "Bremen",   "Dresden",   "Erfurt",
                               "Essen",  "Hamburg", "Hannover", "Kiel",     "Koblenz",   "Leipzig",
                               "Mainz",  "Potsdam", "Rostock",  "Schwerin", "Stuttgart", "Ulm"};
bool running = true;
bool shortOnly = false;  // only names of at most five letters
std::size_t next = 0;

// The list box asks for its entries one by one: GetFirst once, then GetNext
// until done; an entry handed over with done = true is not taken.
void NextCity(BoundedString<kListEntryMax>& text, bool& done) {
  while (next < std::size(kCities) && shortOnly && std::string_view(kCities[next]).size() > 5)
    next++;
  done = next >= std::size(kCities);
  if (!done) text = kCities[next++];
}
void FirstCity(BoundedString<kListEntryMax>& text, bool& done) {
  next = 0;
  NextCity(text, done);
}

void ListHandler(Event e) {
  if (e.Class != NotifyEvent) return;
  Dialog* d = e.DialogRef;
  auto* list = static_cast<DlgListBox*>(d->ItemById(kIdList));
  auto* chosen = static_cast<DlgStaticText*>(d->ItemById(kIdChosen));
  if (e.NotifyCode == NotifyOk || e.NotifyCode == NotifyCancel) d->EndDialog();
  if (!list || !chosen) return;
  if (e.NotifyCode == NotifyListChosen) chosen->SetText(list->GetSelection().view());
  if (e.ItemId == kIdShort && (e.NotifyCode == NotifyChecked || e.NotifyCode == NotifyUnchecked)) {
    shortOnly = e.NotifyCode == NotifyChecked;
    list->Reload();
    chosen->SetText("");
  }
}

void ShowList() {
  const int W = CharWidth, H = CharHeight;
  Dialog d(36 * W, 13 * H, Dialog::HasCaption, ListHandler);
  d.SetCaption(u8"Städte");  // UTF-8, converted to code page 437 once
  d.Insert(new DlgListBox(W, H, 12, 8, kIdList, FirstCity, NextCity));
  d.Insert(new DlgCheckBox(W, 10 * H, kIdShort, "nur kurze Namen"));
  d.Insert(new DlgStaticText(18 * W, 4 * H, kIdChosen, ""));
  DlgItem* ok = new DlgButton(25 * W, H, 9 * W, 2 * H, kIdOk, "Ok");
  d.Insert(ok);
  if (ok) ok->SetDefault();
  d.Draw();
  d.Run();
  d.Done(false);
}

void MainHandler(Event e) {
  if (e.Class != CommandEvent) return;
  if (e.Command == 0) running = false;
  if (e.Command == 101) ShowList();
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
