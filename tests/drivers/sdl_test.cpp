// The SDL driver (SDL.VDI) under SDL's offscreen video backend: the window,
// the presented pixels, and the window's keyboard and mouse events arriving
// in the platform's BIOS keyboard and mouse driver. Events are pushed into
// SDL's queue as the window system would deliver them.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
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

namespace {

static_assert(uint16_t(plat::CharHostKey('A')) == 'A');

using drvtest::MouseCall;
using drvtest::mouseCalls;

constexpr int kScale = 3;

class SdlDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    // Offscreen: under a real X server its own pointer would move the window's
    // pointer too. The window tests in a real X window are window_test.cpp's.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("OMBRIX_SCALE", "3", 1);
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
    ASSERT_TRUE(drvtest::RecordMouseCalls()) << "no mouse";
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
  // Keystrokes waiting in the BIOS buffer (extended services), as char | scan << 8.
  std::vector<uint16_t> Keys() { return drvtest::TakeBiosKeys(); }
  uint8_t ShiftFlags() { return drvtest::BiosShiftFlags(); }
  uint32_t WindowPixel(int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    uint32_t v = 0;
    std::memcpy(&v, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
    uint8_t r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return uint32_t(r) << 16 | g << 8 | b;
  }

  std::unique_ptr<drvtest::Image> image_;
  vdi::EntryFn entry_ = nullptr;
  SDL_Window* window_ = nullptr;
};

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

TEST_F(SdlDriver, SnapshotWritesThePicture) {
  testsupport::TempDir dir;
  const std::string png = dir / "shot.png";
  Call(vdi::kClear, {1});
  Call(vdi::kBar, {20, 20, 300, 120, 14});
  EXPECT_EQ(Call(vdi::kSnapshot, {reinterpret_cast<intptr_t>(png.c_str())}), 0);
  EXPECT_EQ(testsupport::ReadFile(png).substr(1, 3), "PNG");
}

}  // namespace
