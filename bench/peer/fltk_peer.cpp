// The peer program of the window figures: a small FLTK 1.3 program with what
// doc1 shows (a menu bar with a pull-down, a dialog with an edit field, a list
// of 20 lines, a check box, OK and Cancel) in a window of doc1's size at scale
// 2. bench/measure.sh times it beside doc1 in the same run.
//   fltk_peer                 runs until its window is closed (idle, keys)
//   fltk_peer --first-frame   ends once the first frame is on the screen
//   fltk_peer --dialog        opens the dialog at the start (keys go there)
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

Fl_Window* gDialog = nullptr;

void CloseDialog(Fl_Widget*, void*) { gDialog->hide(); }

void MakeDialog() {
  gDialog = new Fl_Window(720, 420, "Beispiel");
  auto* name = new Fl_Input(120, 20, 400, 30, "Name:");
  auto* list = new Fl_Hold_Browser(120, 70, 400, 250);
  for (int i = 1; i <= 20; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "DATEI%02d.TXT", i);
    list->add(line);
  }
  new Fl_Check_Button(120, 330, 300, 30, "auch versteckte Dateien");
  auto* ok = new Fl_Return_Button(540, 20, 150, 36, "Ok");
  auto* cancel = new Fl_Button(540, 70, 150, 36, "Abbruch");
  ok->callback(CloseDialog);
  cancel->callback(CloseDialog);
  gDialog->end();
  gDialog->set_modal();
  name->take_focus();
}

void OpenDialog(Fl_Widget*, void*) { gDialog->show(); }
void Quit(Fl_Widget*, void*) { std::exit(0); }

// Ends the program once the first frame has been drawn and sent.
void EndAfterFirstFrame(void*) {
  Fl::flush();
  std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  bool firstFrame = false, dialog = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--first-frame") == 0) firstFrame = true;
    if (std::strcmp(argv[i], "--dialog") == 0) dialog = true;
  }
  auto* win = new Fl_Double_Window(1280, 960, "fltk_peer");
  auto* bar = new Fl_Menu_Bar(0, 0, 1280, 32);
  bar->add("&Datei/&Beispiel", 0, OpenDialog);
  bar->add("&Datei/&Ende", 0, Quit);
  bar->add("&Hilfe/&Index");
  win->end();
  MakeDialog();
  win->show();
  if (dialog) gDialog->show();
  if (firstFrame) Fl::add_timeout(0.0, EndAfterFirstFrame);
  return Fl::run();
}
