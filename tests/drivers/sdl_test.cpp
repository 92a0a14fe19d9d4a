// The SDL driver (SDL.VDI) under SDL's offscreen video backend: the window,
// the presented pixels, and the window's keyboard and mouse events arriving
// in the platform's BIOS keyboard and mouse driver. Events are pushed into
// SDL's queue as the window system would deliver them.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "abi/vdi_abi.h"
#include "drivers/framebuffer.h"
#include "platform/binding/vdibind.h"
#include "platform/machine/clipboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/hostinput.h"
#include "platform/machine/intr.h"
#include "tests/drivers/driver_fixture.h"
#include "tests/drivers/xwindow.h"

namespace {

static_assert(uint16_t(plat::CharHostKey('A')) == 'A');

// What the mouse driver handed to the installed user routine.
struct MouseCall {
  uint16_t mask, buttons;
  int16_t countX, countY;
};
std::vector<MouseCall> mouseCalls;
void UserRoutine(plat::Regs& r) {
  mouseCalls.push_back({r.ax, r.bx, static_cast<int16_t>(r.si), static_cast<int16_t>(r.di)});
}

constexpr int kScale = 3;

class SdlDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    // Offscreen: under a real X server its own pointer would move the window's
    // pointer too. The picture test runs once more in an X window (tests.cmake).
    setenv("SDL_VIDEODRIVER", std::getenv("OMBRIX_TEST_SDL_X11") ? "x11" : "offscreen", 1);
    // The X window runs take one scale each (tests.cmake), opened here once.
    const char* scale = std::getenv("OMBRIX_TEST_SCALE");
    setenv("OMBRIX_SCALE", scale ? scale : "3", 1);
    setenv("SDL_DISPLAY_USABLE_BOUNDS", "0,0,1920,1440", 1);  // a display where 3 just fits
    plat::PlatformInit();
    plat::PlatformResetForTests();
    const std::vector<uint8_t> file = testsupport::ReadBytes(drvtest::kBin + "/SDL.VDI");
    ASSERT_GT(file.size(), vdi::kFileHeaderSize);
    ASSERT_LT(file.size(), 65536u);
    image_ = std::make_unique<drvtest::Image>(file);
    const char* reason = nullptr;
    entry_ = plat::BindVideoDriver(image_->header, image_->bytes, image_->size, &reason);
    ASSERT_NE(entry_, nullptr) << (reason ? reason : "");
    Call(vdi::kInit);
    Call(vdi::kCursorInit, {320, 240});
    for (uint32_t id = 1; id < 1000 && !window_; ++id) window_ = SDL_GetWindowFromID(id);
    ASSERT_NE(window_, nullptr) << "the driver opened no window";
    // The mouse driver with our user routine for every event.
    plat::Regs r;
    plat::Intr(plat::kIntMouse, r);
    ASSERT_EQ(r.ax, 0xFFFF) << "no mouse";
    const plat::FarToken routine = plat::RegisterFar(UserRoutine);
    r = {};
    r.ax = 0x14;
    r.cx = 0xFFFF;
    r.es = plat::TokenSeg(routine);
    r.dx = plat::TokenOfs(routine);
    plat::Intr(plat::kIntMouse, r);
    mouseCalls.clear();
  }
  void TearDown() override {
    if (entry_) {
      Call(vdi::kDone);
      plat::UnbindVideoDriver(image_->bytes);
    }
  }
  int32_t Call(uint16_t fn, std::initializer_list<intptr_t> args = {}) {
    return entry_(image_->bytes, fn, std::data(args));
  }
  void Push(SDL_Event ev) {
    ev.key.windowID = SDL_GetWindowID(window_);  // the same offset in every event kind
    ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
  }
  void PushKey(SDL_Keycode sym, uint16_t mod) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.state = SDL_PRESSED;
    ev.key.keysym.sym = sym;
    ev.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    ev.key.keysym.mod = mod;
    Push(ev);
    ev.type = SDL_KEYUP;
    ev.key.state = SDL_RELEASED;
    ev.key.keysym.mod = KMOD_NONE;
    Push(ev);
  }
  void PushText(const char* utf8) {
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    std::strncpy(ev.text.text, utf8, sizeof ev.text.text - 1);
    Push(ev);
  }
  void PushButton(uint32_t type, int x, int y) {
    SDL_Event ev{};
    ev.type = type;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.button.x = x;
    ev.button.y = y;
    Push(ev);
  }
  // Keystrokes waiting in the BIOS buffer (extended services), as char | scan << 8.
  std::vector<uint16_t> Keys() {
    std::vector<uint16_t> keys;
    for (;;) {
      plat::Regs r;
      r.ax = 0x1100;
      plat::Intr(plat::kIntKeyboard, r);
      if (r.zf) return keys;
      r.ax = 0x1000;
      plat::Intr(plat::kIntKeyboard, r);
      keys.push_back(r.ax);
    }
  }
  uint8_t ShiftFlags() {
    plat::Regs r;
    r.ax = 0x0200;
    plat::Intr(plat::kIntKeyboard, r);
    return r.al();
  }
  uint32_t WindowPixel(int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    uint32_t v = 0;
    std::memcpy(&v, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
    uint8_t r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return uint32_t(r) << 16 | g << 8 | b;
  }

  // The window's pixels as 0xRRGGBB, row by row: what the X server shows
  // (read back from it) in an X window, else the window surface.
  std::vector<uint32_t> ShownPixels(int w, int h) {
    std::vector<uint32_t> out;
    if (drvtest::ReadXWindow(window_, w, h, out)) return out;
    out.reserve(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.push_back(WindowPixel(x, y));
    return out;
  }

  std::unique_ptr<drvtest::Image> image_;
  vdi::EntryFn entry_ = nullptr;
  SDL_Window* window_ = nullptr;
};

TEST_F(SdlDriver, WindowIsTitledAndScaled) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  EXPECT_EQ(w, 640 * kScale);
  EXPECT_EQ(h, 480 * kScale);
  EXPECT_STREQ(SDL_GetWindowTitle(window_), "test_drivers");
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);  // the host pointer is hidden
}

// The driver opened again under each setting and display size.
TEST_F(SdlDriver, ScaleSettingIsCheckedAndFitsTheDisplay) {
  struct Case {
    const char* value;  // nullptr: unset
    const char* display;
    int scale;
    const char* message;  // nullptr: none
  } cases[] = {
      {"3", "0,0,1920,1440", 3, nullptr},
      {nullptr, "0,0,1920,1440", 2, nullptr},
      {"1", "0,0,1920,1440", 1, nullptr},
      {"0", "0,0,1920,1440", 2, "OMBRIX_SCALE=0 is not accepted: a whole number from 1 up"},
      {"abc", "0,0,1920,1440", 2, "OMBRIX_SCALE=abc is not accepted"},
      {"2x", "0,0,1920,1440", 2, "OMBRIX_SCALE=2x is not accepted"},
      {"5", "0,0,1920,1440", 3, "OMBRIX_SCALE=5: the largest scale that fits is 3"},
      {"99999999999999999999", "0,0,1920,1440", 3, "the largest scale that fits is 3"},
      {"3", "0,0,1919,1440", 2, "OMBRIX_SCALE=3: the largest scale that fits is 2"},
      {nullptr, "0,0,1024,768", 1, nullptr},  // the default lowered without a word
      {"2", "0,0,600,400", 1, "OMBRIX_SCALE=2: the largest scale that fits is 1"},
  };
  for (const Case& c : cases) {
    Call(vdi::kDone);
    if (c.value)
      setenv("OMBRIX_SCALE", c.value, 1);
    else
      unsetenv("OMBRIX_SCALE");
    setenv("SDL_DISPLAY_USABLE_BOUNDS", c.display, 1);
    testing::internal::CaptureStderr();
    Call(vdi::kInit);
    const std::string err = testing::internal::GetCapturedStderr();
    SDL_Window* window = nullptr;
    for (uint32_t id = 1; id < 1000 && !window; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 640 * c.scale) << (c.value ? c.value : "unset") << " on " << c.display;
    EXPECT_EQ(h, 480 * c.scale) << (c.value ? c.value : "unset") << " on " << c.display;
    if (c.message)
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    else
      EXPECT_EQ(err, "");
  }
  setenv("OMBRIX_SCALE", "3", 1);
  setenv("SDL_DISPLAY_USABLE_BOUNDS", "0,0,1920,1440", 1);
}

TEST_F(SdlDriver, PresentsChangedPixelsScaled) {
  Call(vdi::kBar, {100, 50, 109, 59, 4});  // red
  // Presents follow the display's rate: poll until the change is on the window.
  const uint32_t start = SDL_GetTicks();
  while (WindowPixel(100 * kScale, 50 * kScale) != 0xAA0000 && SDL_GetTicks() - start < 2000) {
    plat::Regs r;
    r.ax = 0x1100;
    plat::Intr(plat::kIntKeyboard, r);
  }
  EXPECT_EQ(WindowPixel(100 * kScale, 50 * kScale), 0xAA0000u);
  EXPECT_EQ(WindowPixel(110 * kScale - 1, 60 * kScale - 1), 0xAA0000u);
  EXPECT_EQ(WindowPixel(110 * kScale, 60 * kScale), 0x000000u);
  EXPECT_EQ(WindowPixel(100 * kScale - 1, 50 * kScale), 0x000000u);
}

// An exposure (the window was covered, its pixels lost) repaints all of it,
// also where nothing changed on the screen since the last present.
TEST_F(SdlDriver, AnExposureRepaintsTheWholeWindow) {
  Call(vdi::kBar, {100, 50, 109, 59, 4});  // red
  auto pump = [] {                         // interrupt points for a few display frames
    const uint32_t start = SDL_GetTicks();
    while (SDL_GetTicks() - start < 60) {
      plat::Regs r;
      r.ax = 0x1100;
      plat::Intr(plat::kIntKeyboard, r);
    }
  };
  pump();
  ASSERT_EQ(WindowPixel(100 * kScale, 50 * kScale), 0xAA0000u);
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  ASSERT_NE(s, nullptr);
  const SDL_Rect lost{0, 0, 640 * kScale, 480 * kScale};
  ASSERT_EQ(SDL_FillRect(s, &lost, SDL_MapRGB(s->format, 0x12, 0x34, 0x56)), 0);
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.event = SDL_WINDOWEVENT_EXPOSED;
  Push(ev);
  pump();
  EXPECT_EQ(WindowPixel(100 * kScale, 50 * kScale), 0xAA0000u);
  EXPECT_EQ(WindowPixel(0, 0), 0x000000u);
  EXPECT_EQ(WindowPixel(640 * kScale - 1, 480 * kScale - 1), 0x000000u);
}

// The window after drawings that change a little and a lot, at scales 1 to 3:
// every window pixel is the colour of its screen pixel, so presenting only
// the changed parts shows the same picture as presenting all of it.
TEST_F(SdlDriver, WindowShowsTheScreenExactlyAtEveryScale) {
  static const uint8_t kText[] = {6, 'D', 'a', 't', 'e', 'i', '1'};
  std::vector<uint8_t> img(static_cast<size_t>(Call(vdi::kImageSize, {0, 0, 79, 39})));
  const std::vector<std::function<void()>> steps = {
      [&] { Call(vdi::kClear, {1}); },
      [&] {
        Call(vdi::kBar, {20, 20, 300, 120, 14});
      },
      [&] {
        Call(vdi::kText, {24, 24, reinterpret_cast<intptr_t>(kText), 0, 1});
      },
      [&] {  // a key in an edit line: one cell, and the pointer moved elsewhere
        Call(vdi::kBar, {72, 24, 79, 39, 15});
        Call(vdi::kCursorShow, {500, 400});
      },
      [&] {
        Call(vdi::kInvertBar, {0, 0, 639, 15});
        Call(vdi::kLine, {639, 479, 0, 200, 12});
        Call(vdi::kCursorShow, {630, 470});
      },
      [&] {
        Call(vdi::kGetImage, {10, 10, 89, 49, reinterpret_cast<intptr_t>(img.data())});
        Call(vdi::kPutImage, {401, 301, reinterpret_cast<intptr_t>(img.data()), 0});
        Call(vdi::kCopyRect, {0, 0, 3, 7, 200, 100});
      },
      [&] {
        for (int i = 0; i < 30; ++i)  // more separate places than boxes
          Call(vdi::kBar,
               {(i * 97) % 600, (i * 53) % 440, (i * 97) % 600 + 5, (i * 53) % 440 + 2, i & 15});
      },
      [&] {
        Call(vdi::kCursorHide, {0, 0});
      },
  };
  std::vector<int> scales = {1, 2, 3};
  if (const char* one = std::getenv("OMBRIX_TEST_SCALE")) scales = {std::atoi(one)};
  for (int scale : scales) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w != 640 * scale) {  // the driver opened again at this scale
      Call(vdi::kDone);
      setenv("OMBRIX_SCALE", std::to_string(scale).c_str(), 1);
      Call(vdi::kInit);
      window_ = nullptr;
      for (uint32_t id = 1; id < 1000 && !window_; ++id) window_ = SDL_GetWindowFromID(id);
      ASSERT_NE(window_, nullptr) << "scale " << scale;
    }
    uint8_t* px = nullptr;
    int32_t pitch = 0;
    Call(vdi::kFramebuffer, {reinterpret_cast<intptr_t>(&px), reinterpret_cast<intptr_t>(&pitch)});
    ASSERT_NE(px, nullptr);
    for (size_t step = 0; step < steps.size(); ++step) {
      steps[step]();
      // Interrupt points for a few display frames: the change is presented by then.
      const uint32_t start = SDL_GetTicks();
      while (SDL_GetTicks() - start < 60) {
        plat::Regs r;
        r.ax = 0x1100;
        plat::Intr(plat::kIntKeyboard, r);
      }
      const std::vector<uint32_t> shown = ShownPixels(640 * scale, 480 * scale);
      ASSERT_EQ(shown.size(), size_t{640} * scale * 480 * scale);
      int wrong = 0, firstX = -1, firstY = -1;
      for (int y = 0; y < 480 * scale; ++y)
        for (int x = 0; x < 640 * scale; ++x) {
          const fb::Rgb c = fb::kPalette16[px[(y / scale) * pitch + x / scale] & 15];
          if (shown[size_t(y) * 640 * scale + x] == (uint32_t(c.r) << 16 | c.g << 8 | c.b))
            continue;
          if (wrong++ == 0) firstX = x, firstY = y;
        }
      EXPECT_EQ(wrong, 0) << "scale " << scale << ", step " << step << ", first at " << firstX
                          << "," << firstY;
    }
  }
  setenv("OMBRIX_SCALE", "3", 1);
}

TEST_F(SdlDriver, KeysAndTextArriveInTheBiosBuffer) {
  PushKey(SDLK_F1, KMOD_NONE);
  PushKey(SDLK_a, KMOD_NONE);  // a plain letter types through its text
  PushText("a");
  PushText("\xC3\xA4");        // U+00E4 a with diaeresis
  PushText("\xE2\x82\xAC");    // the euro sign: not in code page 437, dropped
  PushKey(SDLK_x, KMOD_LALT);  // Alt+X: the key, no text
  PushText("x");
  PushKey(SDLK_UP, KMOD_NONE);  // the separate cursor block
  PushKey(SDLK_RETURN, KMOD_NONE);
  const std::vector<uint16_t> keys = Keys();
  ASSERT_EQ(keys.size(), 6u);
  EXPECT_EQ(keys[0], 0x3B00);       // F1
  EXPECT_EQ(keys[1], 0x1E61);       // 'a'
  EXPECT_EQ(keys[2] & 0xFF, 0x84);  // 'ä' in code page 437
  EXPECT_EQ(keys[3], 0x2D00);       // Alt+X
  EXPECT_EQ(keys[4], 0x48E0);       // Up, with the enhanced keyboard's prefix
  EXPECT_EQ(keys[5], 0x1C0D);       // Enter
}

// A named key drops its own text only: a character that arrives as text
// alone after it (an input method, a key the host keymap lacks) is typed.
TEST_F(SdlDriver, TextWithoutAKeyAfterANamedKeyIsTyped) {
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.keysym.sym = SDLK_SPACE;
  ev.key.keysym.scancode = SDL_SCANCODE_SPACE;
  Push(ev);
  PushText(" ");  // Space's own text
  ev.type = SDL_KEYUP;
  Push(ev);
  PushText("\xC3\xA4");  // ä without a key event
  PushText("\xC3\xB6");  // ö
  const std::vector<uint16_t> keys = Keys();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], 0x3920);  // Space, once
  EXPECT_EQ(keys[1] & 0xFF, 0x84);
  EXPECT_EQ(keys[2] & 0xFF, 0x94);
}

TEST_F(SdlDriver, ShiftFlagsFollowTheModifiers) {
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.keysym.sym = SDLK_LSHIFT;
  ev.key.keysym.mod = KMOD_LSHIFT | KMOD_LCTRL;
  Push(ev);
  EXPECT_EQ(ShiftFlags() & 0x0F, 0x02 | 0x04);
  ev.type = SDL_KEYUP;
  ev.key.keysym.mod = KMOD_NONE;
  Push(ev);
  EXPECT_EQ(ShiftFlags() & 0x0F, 0);
}

TEST_F(SdlDriver, WheelNotchIsThreeKeystrokes) {
  SDL_Event ev{};
  ev.type = SDL_MOUSEWHEEL;
  ev.wheel.y = -1;
  Push(ev);
  ev.wheel.y = 1;
  Push(ev);
  const std::vector<uint16_t> keys = Keys();
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x50E0, 0x50E0, 0x50E0, 0x48E0, 0x48E0, 0x48E0}));
}

TEST_F(SdlDriver, PointerFollowsTheHostPointerAndClicks) {
  // The host pointer at window pixel (600, 300) is screen pixel (200, 100);
  // the toolkit's pointer starts at (320, 240).
  SDL_Event ev{};
  ev.type = SDL_MOUSEMOTION;
  ev.motion.x = 200 * kScale + 1;
  ev.motion.y = 100 * kScale + 2;
  Push(ev);
  PushButton(SDL_MOUSEBUTTONDOWN, 200 * kScale, 100 * kScale);
  PushButton(SDL_MOUSEBUTTONUP, 201 * kScale, 100 * kScale);
  Keys();  // an interrupt point delivers the mouse changes
  ASSERT_GE(mouseCalls.size(), 3u);
  int16_t x = 320, y = 240;
  bool pressed = false, released = false;
  for (const MouseCall& c : mouseCalls) {
    x = static_cast<int16_t>(320 + c.countX);
    y = static_cast<int16_t>(240 + c.countY);
    if (c.mask & 0x02) {  // left button down: where the click was
      pressed = true;
      EXPECT_EQ(c.buttons, 1);
      EXPECT_EQ(x, 200);
      EXPECT_EQ(y, 100);
    }
    if (c.mask & 0x04) {  // left button up, one pixel on
      released = pressed;
      EXPECT_EQ(c.buttons, 0);
      EXPECT_EQ(x, 201);
    }
  }
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(released);
  EXPECT_EQ(x, 201);  // the release moved one pixel on
  EXPECT_EQ(y, 100);
}

// Until the toolkit says where its pointer starts, the host pointer's place
// is no distance to move it by: a window opened under the host pointer
// would otherwise shift the toolkit's pointer by where that stood.
TEST_F(SdlDriver, NoPointerMotionBeforeTheToolkitPlacedItsPointer) {
  Call(vdi::kDone);
  Call(vdi::kInit);
  window_ = nullptr;
  for (uint32_t id = 1; id < 1000 && !window_; ++id) window_ = SDL_GetWindowFromID(id);
  ASSERT_NE(window_, nullptr);
  SDL_Event ev{};
  ev.type = SDL_MOUSEMOTION;
  ev.motion.x = 100 * kScale;
  ev.motion.y = 50 * kScale;
  Push(ev);
  Keys();
  mouseCalls.clear();
  Call(vdi::kCursorInit, {320, 240});
  ev.motion.x = 330 * kScale;
  ev.motion.y = 250 * kScale;
  Push(ev);
  Keys();
  int countX = 0, countY = 0;
  for (const MouseCall& c : mouseCalls) {
    countX = c.countX;
    countY = c.countY;
  }
  EXPECT_EQ(countX, 10) << "from the toolkit's (320, 240) to (330, 250)";
  EXPECT_EQ(countY, 10);
}

TEST_F(SdlDriver, ShiftInsertPastesTheClipboard) {
  // More than a BIOS buffer-full: the rest is typed whenever the program idles.
  plat::SetClockKind(plat::ClockKind::Real);
  ASSERT_EQ(SDL_SetClipboardText("Gr\xC3\xBC\xC3\x9F"
                                 "e \xE2\x82\xAC\xE2\x98\xBA 1234567890\r\nOk"),
            0);
  PushKey(SDLK_INSERT, KMOD_LSHIFT);
  std::string typed;
  for (int i = 0; i < 100 && typed.size() < 20; ++i)
    for (uint16_t k : Keys()) typed += static_cast<char>(k & 0xFF);
  plat::SetClockKind(plat::ClockKind::Virtual);
  EXPECT_EQ(typed,
            "Gr\x81\xE1"
            "e  1234567890\rOk");  // euro sign and smiley dropped
}

TEST_F(SdlDriver, TheToolkitsCopyGoesOntoTheClipboardWhileTheWindowIsOpen) {
  ASSERT_TRUE(plat::CopyToClipboard("gr\x81n \xE1"));  // code page 437
  char* text = SDL_GetClipboardText();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "gr\xC3\xBCn \xC3\x9F");
  SDL_free(text);
  Call(vdi::kDone);
  EXPECT_FALSE(plat::CopyToClipboard("x")) << "the closed window takes its writer back";
  Call(vdi::kInit);
  EXPECT_TRUE(plat::CopyToClipboard("x"));
}

TEST_F(SdlDriver, ClosingTheWindowIsAUserBreak) {
  EXPECT_EXIT(
      {
        SDL_Event ev{};
        ev.type = SDL_QUIT;
        SDL_PushEvent(&ev);
        Keys();
      },
      ::testing::ExitedWithCode(255), "");
}

TEST_F(SdlDriver, SnapshotWritesThePicture) {
  testsupport::TempDir dir;
  const std::string png = dir / "shot.png";
  Call(vdi::kClear, {1});
  Call(vdi::kBar, {20, 20, 300, 120, 14});
  EXPECT_EQ(Call(vdi::kSnapshot, {reinterpret_cast<intptr_t>(png.c_str())}), 0);
  EXPECT_EQ(testsupport::ReadFile(png).substr(1, 3), "PNG");
}

}  // namespace
