// OpenMainApplication and CloseMainApplication: the start-up order of the
// toolkit, the main window's scroll bars and the closing notice.
#include "app/application.h"

#include <cstdio>
#include <string>

#include "app/statusline.h"
#include "base/narrow.h"
#include "config/ini.h"
#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/scrollbar.h"
#include "dispatch/dispatch.h"
#include "gfx/draw.h"
#include "gfx/layout.h"
#include "gfx/loader.h"
#include "input/timer.h"
#include "mem/vm.h"
#include "menus/menubar.h"
#include "menus/menuman.h"
#include "platform/dos/console.h"
#include "video/vdi.h"

namespace ombrix {

ApplicationState Application;

// Rows 1 to 8 are the product's own text; rows 10 to 14 the maker's contact
// block. The contact lines name a role, not a person, and the address and
// telephone number are placeholders.
const NoticeLine kClosingNotice[kNoticeLines] = {
    {1, 1, 0, "Vielen Dank f\201r Ihr Interesse an Ombrix. Dieses Demo gab"},
    {1, 2, 0, "Ihnen einen Eindruck von den M\224glichkeiten unter Ombrix."},
    {1, 3, 0, "F\201r weitere Fragen stehen wir Ihnen nat\201rlich jederzeit"},
    {1, 4, 0, "zur Verf\201gung.                          "},
    {1, 5, 0, "Ombrix ist in zwei Varianten mit und ohne Quelltexte ver-"},
    {1, 6, 0, "f\201gbar. Allen Kunden steht unser Grafiktreiberservice zur"},
    {1, 7, 0, "Verf\201gung."},
    {1, 8, 0, "Bitte wenden Sie sich an:"},
    {5, 10, 8, "Varnhold"},
    {5, 11, 8, "Ansprechpartner: Vertrieb und Support"},
    {5, 12, 8, "Musterstra\341e 1"},
    {5, 13, 8, "12345 Musterstadt"},
    {5, 14, 8, "Telefon 0000 000000"},
};

namespace {

constexpr char kNoticeButton[] = "Ja, ich werde bestellen!";

// A dialog's inner area begins one pixel inside its frame: a dialog at
// desktop (x, y) has it from screen (x + kInsideFrame, DesktopOriginY() + y +
// kInsideFrame) on, before it is drawn.
constexpr int kInsideFrame = 1;

// The main client with a vertical strip at the right and a horizontal one at
// the bottom, each a frameless client window over a NoSave dialog that holds
// the scroll bar. my is the last row they may take. A strip is its dialog's
// inner area, 2W thick: the vertical one from the first inner row of a dialog
// at desktop row 0 down to the horizontal one, which runs from the left edge
// to the column before the vertical one. The main client keeps one column
// clear of the vertical strip and two rows clear of the horizontal one.
void RegisterWithScrollBars(EventHandler handler, uint16_t flags, int16_t my) {
  ApplicationState& a = Application;
  const int thick = 2 * CharWidth;
  const int vLeft = VdiMaxX() - thick - 1;  // the vertical strip's first column
  const int hTop = my - thick;              // the horizontal strip's first row
  const int innerTop = DesktopOriginY() + kInsideFrame;
  SetMainClient(RegisterClient(handler, KindApplication, flags, a.Name, 0, DesktopTop(),
                               I16(vLeft - 2), I16(hTop - 3)));

  const int vHeight = hTop - innerTop;
  a.VScrollDialog = new Dialog(I16(thick), I16(vHeight), Dialog::NoSave, handler);
  if (a.VScrollDialog != nullptr) {
    a.VScrollDialog->MoveTo(I16(vLeft - kInsideFrame), 0);
    const int16_t len = I16(vHeight - 2);  // two rows short of its strip
    a.VScrollItem = new DlgVScrollBar(0, 0, len, len, kScrollRange, kVScrollItemId);
    a.VScrollDialog->Insert(a.VScrollItem);
  }
  const int hWidth = vLeft - 1 - kInsideFrame;
  a.HScrollDialog = new Dialog(I16(hWidth), I16(thick), Dialog::NoSave, handler);
  if (a.HScrollDialog != nullptr) {
    a.HScrollDialog->MoveTo(0, I16(hTop - innerTop));
    const int16_t len = I16(hWidth - 1);  // one column short of its strip
    a.HScrollItem = new DlgHScrollBar(0, 0, len, len, kScrollRange, kHScrollItemId);
    a.HScrollDialog->Insert(a.HScrollItem);
  }
  // Without its dialog (arena full) a strip gets no client: there would be
  // no rectangle to give it and no item to hand its events to.
  if (a.VScrollDialog != nullptr) {
    a.VScrollClient = OpenClientWindow(VScrollBarHandler, ClientNoFrame, kVScrollClientName,
                                       a.VScrollDialog->ClientRect);
  }
  if (a.HScrollDialog != nullptr) {
    a.HScrollClient = OpenClientWindow(HScrollBarHandler, ClientNoFrame, kHScrollClientName,
                                       a.HScrollDialog->ClientRect);
  }
}

void DrawScrollBar(DlgScrollBar* item, int16_t client, Dialog* dialog) {
  if (item == nullptr || dialog == nullptr) return;
  SetClientClip(client);
  dialog->Draw();
}

void ShowClosingNotice() {
  const int w = CharWidth, h = CharHeight;
  Dialog notice(I16(67 * w), I16(19 * h), 0, StdDialogHandler);
  DlgButton* ok = new DlgButton(I16(4 * w), I16(16 * h), I16(59 * w), I16(2 * h), kNoticeButtonId,
                                kNoticeButton);
  if (ok != nullptr) ok->SetDefault();
  notice.Insert(ok);
  notice.Draw();
  SetViewport(notice.ClientRect);
  for (const NoticeLine& line : kClosingNotice) {
    WriteAt(line.Text, line.Column, line.Row, line.Colour);
  }
  // Ends on NotifyOk: the button, or Enter, which the dialog turns into it.
  notice.Run();
  notice.Done(false);
}

}  // namespace

ErrorCode OpenMainApplication(EventHandler handler, uint16_t flags, std::string_view name) {
  ApplicationState& a = Application;
  if (a.AppOpen) return kErrAlreadyOpen;
  a.Name = name;
  SetAppName(a.Name.view());
  // Every setting of this start from one version of the INI file.
  const IniSeries oneVersion;
  ErrorCode error = 0;
  a.AppFlags = flags;
  a.VScrollItem = nullptr;
  a.HScrollItem = nullptr;
  a.VScrollDialog = nullptr;
  a.HScrollDialog = nullptr;
  ClearClients();
  ResetStatusLine();
  ResetMenuState();
  SetMenuAppFlags(flags);
  a.AppOpen = true;

  InitVirtualMemory();
  ReadMemoryConfig();
  if ((flags & NoFontFile) == 0) {
    if (!LoadFont()) error = static_cast<ErrorCode>(TakeKernelError());
    if (error != 0) return error;
  }
  if (!LoadVideoDriver()) return static_cast<ErrorCode>(TakeKernelError());

  if (!OpenMenuManager(a.Name)) error = Menu.LoadError != 0 ? Menu.LoadError : kErrNoMenu;
  const bool statusLine = (flags & WithStatusLine) != 0;
  const int16_t bottom = statusLine ? I16(VdiMaxY() - StatusLineHeight()) : VdiMaxY();
  if ((flags & WithScrollBars) == 0) {
    SetMainClient(RegisterClient(handler, KindApplication, flags, a.Name, 0, DesktopTop(),
                                 VdiMaxX(), bottom));
  } else {
    RegisterWithScrollBars(handler, flags, bottom);
  }
  if (Dispatcher.MainClient == NoClient) error = kErrNoMainClient;
  // A full table leaves the line off; the area below the main client stays empty then.
  if (statusLine) OpenStatusLine();

  DrawMenuBar(Menu.MenuRoot);
  DrawScrollBar(a.VScrollItem, a.VScrollClient, a.VScrollDialog);
  DrawScrollBar(a.HScrollItem, a.HScrollClient, a.HScrollDialog);
  SetClientClip(Dispatcher.MainClient);
  a.BlinkTimerSlot = CreateTimer(kBlinkTimerId, Periodic, kBlinkTimerMs);
  a.RepeatTimerSlot = CreateTimer(kRepeatTimerId, Periodic, kRepeatTimerMs);
  // Their expiries have work only for a blinking cursor or a held button
  // (the edit line and the mouse say so): an idle program sleeps through them.
  SetTimerSleepy(kBlinkTimerId, true);
  SetTimerSleepy(kRepeatTimerId, true);
  SetFocusClient(Dispatcher.MainClient);
  return error;
}

void ReportStartError(ErrorCode code) {
  if (code == 0) return;
  const std::string text = plat::Cp437ToUtf8(ErrorMessage(code));
  std::fprintf(stderr, "Fehler %d: %s\n", int{code}, text.c_str());
  const std::string_view path = ErrorPath(code);
  if (!path.empty()) std::fprintf(stderr, "Datei: %.*s\n", int(path.size()), path.data());
  std::fflush(stderr);
}

void CloseMainApplication() {
  ApplicationState& a = Application;
  if ((a.AppFlags & NoClosingNotice) == 0) ShowClosingNotice();
  if (a.BlinkTimerSlot != -1) KillTimer(kBlinkTimerId, a.BlinkTimerSlot);
  if (a.RepeatTimerSlot != -1) KillTimer(kRepeatTimerId, a.RepeatTimerSlot);
  a.BlinkTimerSlot = a.RepeatTimerSlot = -1;
  // Done destroys the items; the strips' clients stay registered, so their
  // handlers must find no item from here on.
  if (a.VScrollDialog != nullptr) a.VScrollDialog->Done(false);
  if (a.HScrollDialog != nullptr) a.HScrollDialog->Done(false);
  a.VScrollDialog = a.HScrollDialog = nullptr;
  a.VScrollItem = nullptr;
  a.HScrollItem = nullptr;
  CloseGraphics();
  DoneVirtualMemory();
}

// The strips' client rectangles equal their dialogs' inner areas, so the
// event is already in the item's coordinates.
void VScrollBarHandler(Event e) {
  if (Application.VScrollItem != nullptr) Application.VScrollItem->HandleEvent(e);
}
void HScrollBarHandler(Event e) {
  if (Application.HScrollItem != nullptr) Application.HScrollItem->HandleEvent(e);
}

}  // namespace ombrix
