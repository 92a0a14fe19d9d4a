// A phone book ("Telefonbuch"): a list box that fills the main area, placed
// there by a Panel (no dialog, no loop of its own), a status line with key
// hints and the position in the list, and a dialog that adds or changes an
// entry; the list keeps its place across every change.
#include <ombrix/ombrix.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>
using namespace ombrix;

enum : uint16_t { kCmdEnd = 0, kCmdHelp = 102, kCmdNew = 103, kCmdChange = 104 };
enum : int16_t { kIdList = 1, kIdName = 2, kIdNumber = 3, kIdOk = 4, kIdCancel = 5 };
constexpr int kNameColumns = 30;

struct Person {
  std::string name, number;
};
std::vector<Person> book = {
    {"Albers, Karin", "0221 481516"},     {"Bach, Thomas", "030 2342342"},
    {"Becker, Jutta", "089 776655"},      {"Braun, Heinz", "0711 123450"},
    {"Dietrich, Anna", "040 818181"},     {"Engel, Peter", "0351 909090"},
    {"Fischer, Maria", "069 303030"},     {"Frank, Otto", "0341 565656"},
    {"Graf, Lena", "0911 474747"},        {"Hahn, Rolf", "0421 131313"},
    {"Hoffmann, Eva", "0201 242424"},     {"Jung, Stefan", "0511 353535"},
    {"Kaiser, Ute", "0621 464646"},       {"Koch, Bernd", "0761 575757"},
    {"Kr\201ger, Sabine", "0228 686868"}, {"Lange, Michael", "0391 797979"},
    {"Lehmann, Ina", "0361 808080"},      {"Meyer, Klaus", "0431 919191"},
    {"M\201ller, Gisela", "0451 020202"}, {"Neumann, Jens", "0611 131314"},
    {"Otto, Brigitte", "0681 242425"},    {"Peters, Uwe", "0331 353536"},
    {"Richter, Monika", "0385 464647"},   {"Roth, Dieter", "0234 575758"},
    {"Schmidt, Helga", "0231 686869"},    {"Schulz, Werner", "0203 797970"},
    {"Vogel, Renate", "0241 808081"},     {"Wagner, Frank", "0251 919192"},
    {"Weber, Doris", "0271 020203"},      {"Zimmermann, Kurt", "0281 131315"},
};
bool running = true;
Panel* panel = nullptr;
DlgListBox* list = nullptr;
std::size_t next = 0;

std::string Line(const Person& p) {
  std::string s = p.name.substr(0, kNameColumns);
  s.resize(kNameColumns + 2, ' ');
  return s + p.number;
}
void NextPerson(BoundedString<kListEntryMax>& text, bool& done) {
  done = next >= book.size();
  if (!done) text = Line(book[next++]);
}
void FirstPerson(BoundedString<kListEntryMax>& text, bool& done) {
  next = 0;
  NextPerson(text, done);
}

void ShowPosition() {
  const int16_t k = list ? list->SelectedIndex() : -1;
  SetStatusText(k < 0 ? std::string("keine Eintr\204ge")
                      : "Eintrag " + std::to_string(k + 1) + " von " + std::to_string(book.size()));
}

void EditHandler(Event e) {
  if (e.Class != NotifyEvent) return;
  Dialog* d = e.DialogRef;
  if (e.NotifyCode == NotifyOk) {
    // A name is needed; without one the dialog stays, the focus on the name.
    if (static_cast<DlgEditLine*>(d->ItemById(kIdName))->GetText().empty()) return;
    d->EndDialog();
  }
  if (e.NotifyCode == NotifyCancel) {
    d->Flags |= Dialog::Cancelled;
    d->EndDialog();
  }
}

// Asks for name and number; true with the person changed when "Ok" ended it.
bool EditPerson(Person& p, const char* caption) {
  const int W = CharWidth, H = CharHeight;
  Dialog d(44 * W, 8 * H, Dialog::HasCaption, EditHandler);
  d.SetCaption(caption);
  d.Insert(new DlgEditLine(11 * W, H, kNameColumns, kNameColumns, kIdName, p.name));
  d.Insert(new DlgEditLine(11 * W, 3 * H, 16, 16, kIdNumber, p.number));
  d.Insert(new DlgStaticText(W, H + 4, -1, "Name:"));
  d.Insert(new DlgStaticText(W, 3 * H + 4, -1, "Telefon:"));
  DlgItem* ok = new DlgButton(11 * W, 5 * H + 4, 10 * W, 2 * H, kIdOk, "Ok");
  DlgItem* cancel = new DlgButton(23 * W, 5 * H + 4, 10 * W, 2 * H, kIdCancel, "Abbruch");
  d.Insert(ok);
  d.Insert(cancel);
  if (ok) ok->SetDefault();
  if (cancel) cancel->SetCancel();
  d.Draw();
  d.Run();
  const bool accepted = d.Accepted();
  if (accepted) {
    p.name = static_cast<DlgEditLine*>(d.ItemById(kIdName))->GetText().view();
    p.number = static_cast<DlgEditLine*>(d.ItemById(kIdNumber))->GetText().view();
  }
  d.Done(false);
  return accepted;
}

// The book stays sorted by name; the list shows the changed person.
void Store(const Person& p) {
  const auto at =
      std::upper_bound(book.begin(), book.end(), p,
                       [](const Person& a, const Person& b) { return a.name < b.name; });
  const auto index = std::distance(book.begin(), at);  // before the insert moves the elements
  book.insert(at, p);
  list->Reload();
  list->Select(I16(index));
  ShowPosition();
}

void NewPerson() {
  Person p;
  if (EditPerson(p, "Neuer Eintrag")) Store(p);
}

void ChangePerson() {
  const int16_t k = list->SelectedIndex();
  if (k < 0) return;
  Person p = book[static_cast<std::size_t>(k)];
  if (!EditPerson(p, "Eintrag \204ndern")) return;
  book.erase(book.begin() + k);
  Store(p);
}

// Commands from the menu and the status line, the list's notifications, and
// Enter on the list: everything of the main area comes here.
void MainHandler(Event e) {
  if (e.Class == CommandEvent) {
    if (e.Command == kCmdEnd) running = false;
    if (e.Command == kCmdHelp) MessageBox(120, 120, "F2: neu, Enter oder F4: \204ndern");
    if (e.Command == kCmdNew) NewPerson();
    if (e.Command == kCmdChange) ChangePerson();
  } else if (e.Class == NotifyEvent && e.ItemId == kIdList && e.NotifyCode == NotifyListMoved) {
    ShowPosition();
  } else if (e.Class == CtrlKey && e.Code == 'm') {
    ChangePerson();  // after the list box chose the highlighted entry
  }
}

int main() {
  KernelInit();
  if (ErrorCode error =
          OpenMainApplication(MainHandler, NoFontFile | NoHelp | WithStatusLine, "app")) {
    ReportStartError(error);
    return 1;
  }
  AddStatusHint("F1 Hilfe", FuncKey, KeyF1, kCmdHelp);
  AddStatusHint("F2 Neu", FuncKey, KeyF2, kCmdNew);
  AddStatusHint("F4 \216ndern", FuncKey, KeyF4, kCmdChange);
  AddStatusHint("Alt+X Ende", AltKey, 'X', kCmdEnd);
  // The list fills the main area: its rectangle in cells, less a small margin.
  const Rect area = GetClientRect(GetMainClient());
  const int W = CharWidth, H = CharHeight;
  const int columns = (area.x2 - area.x1 + 1 - 8 - 2) / W - 2;
  const int rows = (area.y2 - area.y1 + 1 - 8 - 1) / H;
  panel = new Panel(GetMainClient(), MainHandler);
  list = new DlgListBox(4, 4, I16(columns), I16(rows), kIdList, FirstPerson, NextPerson);
  panel->Insert(list);
  panel->Draw();
  ShowPosition();
  Event e;
  while (running) {
    GetEvent(e);
    DispatchEvent(e);
  }
  panel->Done(true);
  list = nullptr;
  CloseMainApplication();
}
