// MenuHandler: the menu manager's reaction to each event, over the bar and
// pull-down operations of menubar.h. A chosen entry is sent as a command only
// after the pull-down is closed and the capture released, so the command's
// handling (which may run modal dialogs) sees a quiet menu.
#include "menus/menuman.h"

#include "base/errors.h"
#include "base/narrow.h"
#include "dialogs/background.h"
#include "dispatch/dispatch.h"
#include "gfx/draw.h"
#include "gfx/layout.h"
#include "gfx/loader.h"
#include "help/help.h"
#include "menus/menubar.h"
#include "menus/resource.h"
#include "video/vdi.h"

namespace ombrix {

namespace {

enum : uint8_t { kEsc = 27, kEnterCode = 109 };

// The drawing mode MenuHandler found on entry; restored before every nested
// dispatch and on the way out.
struct HandlerScope {
  uint8_t savedMode;
};

bool TitleOpen() { return Menu.OpenTitleIndex != 0; }

void CloseOpenTitle() {
  if (TitleOpen()) CloseTitle(Menu.OpenTitleIndex);
}

// Turns e into the command, closes the menu and dispatches it.
void SendCommand(Event& e, uint16_t command, const HandlerScope& scope) {
  e.Class = CommandEvent;
  e.Command = command;
  CloseOpenTitle();
  ReleaseCapture();
  VdiSetMode(scope.savedMode);
  DispatchEvent(e);
}

// Moves the highlight to entry i and sends its command unless it is disabled
// (or a separator, which has no command to give).
void ChooseEntry(Event& e, int16_t i, const HandlerScope& scope) {
  if (Menu.HighlightedEntry != 0) DrawEntry(Menu.HighlightedEntry, false);
  Menu.HighlightedEntry = i;
  DrawEntry(i, true);
  const MenuRecord* entry = EntryRecord(Menu.OpenTitleRecord, i);
  if (entry != nullptr && !entry->IsDisabled() && !entry->IsSeparator()) {
    SendCommand(e, entry->Command, scope);
  }
}

void LeftClick(Event& e, const HandlerScope& scope) {
  const int16_t k = MenuBarHit(Menu.MenuRoot, e);
  if (k != -1) {
    OpenTitle(k);
    SetCapture(Dispatcher.MenuManClient);
    if (k == Menu.HelpTitleIndex) {
      HelpKeywordDialog();
      CloseTitle(k);
      ReleaseCapture();
    }
    return;
  }
  const EntryHit hit = PullDownHit(e);
  if (hit.Index > 0) {
    ChooseEntry(e, hit.Index, scope);
  } else if (hit.Index == -1) {
    ReleaseCapture();
    CloseOpenTitle();
    // A click beside the menu goes on to whatever lies under the pointer.
    if (e.Class == MouseOutside) {
      e.Class = MouseEvent;
      VdiSetMode(scope.savedMode);
      DispatchEvent(e);
    }
  }
}

void MouseInput(Event& e, const HandlerScope& scope) {
  e.Code = static_cast<uint8_t>(e.Code & ~MouseMoved);
  if (e.Code == LeftDown) {
    LeftClick(e, scope);
  } else if (e.Code == RightDown) {
    ReleaseCapture();
    CloseOpenTitle();
  }
}

void CharInput(Event& e, const HandlerScope& scope) {
  if (e.Code == kEsc) {
    ReleaseCapture();
    CloseOpenTitle();
    return;
  }
  const EntryHit hit = EntryHotKey(e);
  if (hit.Index > 0) ChooseEntry(e, hit.Index, scope);
}

void EnterInput(Event& e, const HandlerScope& scope) {
  const MenuRecord* entry = Menu.CurrentEntry;
  if (entry != nullptr && !entry->IsDisabled() && !entry->IsSeparator()) {
    SendCommand(e, entry->Command, scope);
  }
}

void AltInput(const Event& e) {
  const int16_t k = MenuKeyTitle(Menu.MenuRoot, e);
  if (k == -1) return;
  if (TitleOpen()) {
    CloseOpenTitle();
  } else {
    SetCapture(Dispatcher.MenuManClient);
  }
  OpenTitle(k);
}

// One step of the highlight with wrapping from m to 1 and 1 to m.
int16_t Step(int16_t i, int16_t delta) {
  const int16_t m = Menu.EntryCount;
  i = I16(i + delta);
  if (i < 1) return m;
  if (i > m) return 1;
  return i;
}

void UpDown(int16_t delta) {
  if (Menu.OpenTitleRecord == nullptr || Menu.EntryCount == 0) return;
  if (Menu.HighlightedEntry != 0) DrawEntry(Menu.HighlightedEntry, false);
  int16_t i = Step(Menu.HighlightedEntry, delta);
  DrawEntry(i, true);
  const MenuRecord* entry = EntryRecord(Menu.OpenTitleRecord, i);
  // Only one separator is skipped; a second one in a row stays highlighted.
  if (entry != nullptr && entry->IsSeparator()) {
    i = Step(i, delta);
    DrawEntry(i, true);
  }
  Menu.HighlightedEntry = i;
}

// Left and Right run over the titles 1 to n and never reach the help title.
void Neighbour(int16_t delta) {
  const int16_t k = Menu.OpenTitleIndex;
  const int16_t n = I16(Menu.HelpTitleIndex - 1);
  if (k < 1 || k > n) return;
  CloseTitle(k);
  int16_t next = I16(k + delta);
  if (next < 1) next = n;
  if (next > n) next = 1;
  OpenTitle(next);
}

void FuncInput(const Event& e) {
  switch (e.Code) {
    case KeyF1:
      if (Menu.OpenTitleRecord != nullptr) {
        if (Menu.CurrentEntry != nullptr) {
          OnlineHelp(MenuEntryText(Menu.MenuRoot, Menu.CurrentEntry->Command));
        }
      } else if (!TitleOpen() && MenuHelpOn()) {
        const int16_t help = Menu.HelpTitleIndex;
        OpenTitle(help);
        HelpKeywordDialog();
        CloseTitle(help);
      }
      break;
    case KeyUp:
      UpDown(-1);
      break;
    case KeyDown:
      UpDown(+1);
      break;
    case KeyLeft:
      Neighbour(-1);
      break;
    case KeyRight:
      Neighbour(+1);
      break;
    default:
      break;
  }
}

}  // namespace

bool OpenMenuManager(std::string_view name) {
  Menu.MenuRoot = LoadMenuResource(name, Menu.LoadError);
  // The application reports the code; the start-up report names the file.
  if (Menu.MenuRoot == nullptr) SetErrorPath(Menu.LoadError, MenuResourceFileName(name));
  SetMenuManager(
      RegisterClient(MenuHandler, KindMenu, 0, kMenuManName, 0, 0, VdiMaxX(), MenuBarBottom()),
      IsMenuKey, MenuHandler);
  if (Menu.MenuRoot != nullptr && Dispatcher.MenuManClient == NoClient)
    Menu.LoadError = kErrMenuMissing;
  return Menu.MenuRoot != nullptr && Dispatcher.MenuManClient != NoClient;
}

bool SetMenuEntryChecked(uint16_t command, bool checked) {
  for (MenuRecord* title = Menu.MenuRoot; title != nullptr; title = title->NextTitleRecord()) {
    for (MenuRecord* entry = title->FirstEntry(); entry != nullptr; entry = entry->NextEntry()) {
      if (entry->IsSeparator() || entry->Command != command) continue;
      if (checked)
        entry->Flags |= kMenuChecked;
      else
        entry->Flags &= static_cast<uint8_t>(~kMenuChecked);
      return true;
    }
  }
  return false;
}

bool IsMenuKey(const Event& e) { return MenuKeyTitle(Menu.MenuRoot, e) != -1; }

void MenuHandler(Event e) {
  // Timers reach the menu manager only while it holds the capture (a
  // pull-down is open); none of them is the menu's.
  if (e.Class == TimerEvent) {
    PassToBackground(e);
    return;
  }
  const HandlerScope scope{VdiGetMode()};
  VdiSetMode(0);
  SetViewport(0, 0, VdiMaxX(), VdiMaxY());
  switch (e.Class) {
    case MouseEvent:
    case MouseOutside:
      MouseInput(e, scope);
      break;
    case CharKey:
      CharInput(e, scope);
      break;
    case CtrlKey:
      if (e.Code == kEnterCode) EnterInput(e, scope);
      break;
    case AltKey:
      AltInput(e);
      break;
    case FuncKey:
      FuncInput(e);
      break;
    default:
      break;
  }
  VdiSetMode(scope.savedMode);
}

}  // namespace ombrix
