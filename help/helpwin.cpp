// The help windows: the topic windows of the context help and of the keyword
// dialog, and the keyword dialog itself. All of them are modal dialogs that
// live on the stack of the call that shows them, so they nest inside the
// handler that calls them (a dialog's F1, the menu manager, the keyword list).
//
// Text of a topic is drawn in "DlgMsg" (the scheme's entry for help lines,
// dark grey on the white box by default) inside the text box: lines wider
// than the box are wrapped to its columns (NextHelpRow), rows below it are
// not drawn, so nothing lands outside the window. The topic is still read to
// its end, which closes the file.
#include "base/narrow.h"
#include "config/ini.h"
#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/listbox.h"
#include "gfx/draw.h"
#include "gfx/loader.h"
#include "help/help.h"
#include "input/mouse.h"
#include "video/vdi.h"

namespace ombrix {

namespace {

ShownHelpTopic Shown;

// The numbers of one topic window; sizes in character cells, the rest in pixels.
struct HelpWindowLayout {
  int16_t columns, rows;  // dialog size in cells
  bool moved;             // MoveTo(x, y) instead of the centred default
  int16_t x, y;
  int16_t buttonFromRight, buttonWidth;  // "OK" at x = columns * cw - buttonFromRight, y = 9
  int16_t boxColumns, boxRows;           // text box of boxColumns x boxRows cells at (10, 10)
};

constexpr HelpWindowLayout kOnlineWindow = {
    51, 13, false, 0, 0, 80, 70, kOnlineTopicColumns, kOnlineTopicRows};
constexpr HelpWindowLayout kKeywordWindow = {
    72, 17, true, 50, 60, 70, 60, kKeywordTopicColumns, kKeywordTopicRows};

constexpr int16_t kButtonY = 9, kButtonHeight = 30;
constexpr int16_t kOkButtonId = 10;
constexpr int16_t kEndButtonId = 10, kTopicListId = 11;
constexpr uint8_t kBoxFill = 15, kBoxFrame = 0;  // fixed colour numbers of the display
constexpr int16_t kBoxLeft = 10, kBoxTop = 10;
constexpr int16_t kTextLeft = 12, kTextTop = 11;

// The keyword dialog: 50 x 16 cells with a caption at (30, 30), "Ende" at
// (50 * cw - 70, 10), and the topic list of 36 columns and 14 rows at (10, 10).
constexpr int16_t kKeywordColumns = 50, kKeywordRows = 16;
constexpr int16_t kKeywordX = 30, kKeywordY = 30;
constexpr int16_t kEndFromRight = 70, kEndY = 10, kEndWidth = 60;
constexpr int16_t kListX = 10, kListY = 10, kListColumns = 36, kListRows = 14;

// Writes the topic's lines into the text box, clipped to it; reads on to the
// end of the topic whatever fits, so HelpFile is closed afterwards.
void WriteTopicLines(const Dialog& d, const HelpWindowLayout& l) {
  const int16_t cw = CharWidth, ch = CharHeight;
  const int16_t right = I16(cw * l.boxColumns + kBoxLeft);
  const int16_t bottom = I16(ch * l.boxRows + kBoxTop);
  int16_t saved[4];
  VdiGetViewport(saved);
  HideMouse();
  const int16_t ox = d.ClientRect.x1, oy = d.ClientRect.y1;
  SetViewport(I16(ox + kBoxLeft), I16(oy + kBoxTop), I16(ox + right), I16(oy + bottom));
  HelpShownLine line;
  bool atEnd = false;
  int16_t row = 0;  // counts the rows drawn; the rest of a long topic is read, not drawn
  while (!atEnd) {
    ReadHelpLine(line, atEnd);
    std::string_view rest = line.view();
    do {
      const std::string_view text = NextHelpRow(rest, static_cast<std::size_t>(l.boxColumns));
      if (row >= l.boxRows) break;
      if (!atEnd) {
        Shown.Lines.append(text);
        Shown.Lines.push_back('\n');
      }
      VdiText(kTextLeft - kBoxLeft, I16(ch * row + kTextTop - kBoxTop), text, ColorScheme[DlgMsg],
              0);
      row++;
    } while (!rest.empty());
  }
  SetViewport(saved[0], saved[1], saved[2], saved[3]);
  ShowMouse();
}

void ShowTopic(std::string_view topic, const HelpWindowLayout& l) {
  if (!FindHelpTopic(topic)) return;
  const int16_t cw = CharWidth, ch = CharHeight;
  const int16_t width = I16(cw * l.columns);
  Dialog d(width, I16(ch * l.rows), 0, HelpWindowHandler);
  if (l.moved) d.MoveTo(l.x, l.y);
  DlgButton* ok = new DlgButton(I16(width - l.buttonFromRight), kButtonY, l.buttonWidth,
                                kButtonHeight, kOkButtonId, "OK");
  d.Insert(ok);
  if (ok != nullptr) ok->SetDefault();
  d.Draw();
  const int16_t right = I16(cw * l.boxColumns + kBoxLeft);
  const int16_t bottom = I16(ch * l.boxRows + kBoxTop);
  VdiBar(kBoxLeft, kBoxTop, right, bottom, kBoxFill);
  DrawFrame(kBoxLeft - 1, kBoxTop - 1, I16(right + 1), I16(bottom + 1), kBoxFrame);
  const ShownHelpTopic outer = Shown;
  Shown.Window = &d;
  Shown.Topic = topic;
  Shown.Lines.clear();
  WriteTopicLines(d, l);
  d.Run();
  Shown = outer;
  d.Done(false);
}

}  // namespace

const ShownHelpTopic& CurrentHelpTopic() { return Shown; }

void OnlineHelp(std::string_view topic) {
  BoundedString<kHelpLineMax> name = topic;
  StripHotkeyMarks(name);
  if (name.empty() || !SelectHelpFile("online")) return;
  ShowOnlineTopic(name);
}

void ShowOnlineTopic(std::string_view topic) { ShowTopic(topic, kOnlineWindow); }

void ShowKeywordTopic(std::string_view topic) { ShowTopic(topic, kKeywordWindow); }

void HelpWindowHandler(Event e) {
  if (e.Class == NotifyEvent && e.NotifyCode == NotifyOk && e.DialogRef != nullptr)
    e.DialogRef->EndDialog();
}

void HelpKeywordDialog() {
  if (!SelectHelpFile(AppName)) return;
  const int16_t cw = CharWidth, ch = CharHeight;
  const int16_t width = I16(cw * kKeywordColumns);
  Dialog d(width, I16(ch * kKeywordRows), Dialog::HasCaption, KeywordDialogHandler);
  d.MoveTo(kKeywordX, kKeywordY);
  d.SetCaption("Stichwort:");
  DlgButton* end = new DlgButton(I16(width - kEndFromRight), kEndY, kEndWidth, kButtonHeight,
                                 kEndButtonId, "Ende");
  d.Insert(end);
  if (end != nullptr) end->SetDefault();
  d.Insert(new DlgListBox(kListX, kListY, kListColumns, kListRows, kTopicListId, FirstHelpTopic,
                          NextHelpTopic));
  CloseHelpFile();  // the list may stop filling before the last topic (heap limit)
  d.Draw();
  d.Run();
  d.Done(false);
}

void KeywordDialogHandler(Event e) {
  if (e.Class != NotifyEvent || e.DialogRef == nullptr) return;
  if (e.NotifyCode == NotifyOk) {
    e.DialogRef->EndDialog();
  } else if (e.NotifyCode == NotifyListChosen) {
    auto* list = dynamic_cast<DlgListBox*>(e.DialogRef->ItemById(kTopicListId));
    if (list != nullptr) ShowKeywordTopic(list->GetSelection());
  }
}

}  // namespace ombrix
