// The tests' own connection to the X server of DISPLAY: finds a driver's
// window by its title, reads its picture back, and sends it what the window
// system or a user would (keys, pointer, wheel, exposure, the close button,
// clipboard text). Kept apart from the tests: the X11 headers' macros clash
// with the test framework's names.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace drvtest {

class XClient {
 public:
  XClient();  // connects to DISPLAY; Ok() says whether it could
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;
  bool Ok() const { return display_ != nullptr; }

  // The mapped top-level window titled `title`, 0 if none.
  unsigned long FindWindow(const std::string& title);
  void Size(unsigned long window, int& w, int& h);
  // The top-left w x h pixels as 0xRRGGBB, row by row, once every request
  // sent so far (the driver's too) is on the server.
  bool Read(unsigned long window, int w, int h, std::vector<uint32_t>& out);
  // Paints the whole window in one colour from outside, then makes the
  // server tell the window that all of it is to be drawn again.
  void ScribbleAndExpose(unsigned long window);
  // Whether the host pointer, moved over the window, shows nothing there
  // (every pixel of the cursor's image transparent).
  bool PointerHiddenOver(unsigned long window);

  // Modifier bits of the events sent.
  static constexpr unsigned kShift = 1, kCtrl = 4, kAlt = 8;
  // A key press and release with the modifiers held; the key is an X key
  // symbol name ("F1", "a", "adiaeresis"). A symbol the keyboard lacks is put
  // on a spare key first, as a layout that has it would.
  void Key(unsigned long window, const char* keysym, unsigned mods);
  void KeyEvent(unsigned long window, const char* keysym, unsigned mods, bool press);
  void Motion(unsigned long window, int x, int y);
  void Button(unsigned long window, unsigned button, bool press, int x, int y);
  void Close(unsigned long window);  // the window manager's close button
  // The window manager's usable area of the screen; w = 0 removes it.
  void SetWorkArea(int w, int h);

  // Takes the clipboard with this text (UTF-8) and answers requests for it
  // whenever Serve() is called.
  void OwnClipboard(const std::string& utf8);
  void Serve();

  void Sync();

 private:
  void* display_ = nullptr;
  unsigned long owner_ = 0;  // the window that owns the clipboard
  std::string clip_;
};

}  // namespace drvtest
