// The window drivers (SDL.VDI in SDL's X11 backend, X11.VDI) on a virtual X
// display: one table of both. The test is an X client of its own: it finds
// the driver's window by its title, reads its picture back from the server
// and sends it what the window system and a user would (keys, pointer and
// wheel, exposure, the close button). These tests run under xvfb-run
// (tests.cmake); the plain run of the test program skips them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "abi/vdi_abi.h"
#include "drivers/framebuffer.h"
#include "platform/binding/vdibind.h"
#include "platform/machine/clock.h"
#include "platform/machine/hostinput.h"
#include "platform/machine/intr.h"
#include "tests/drivers/driver_fixture.h"
#include "tests/drivers/xclient.h"

namespace {

using drvtest::MouseCall;
using drvtest::mouseCalls;

uint32_t Rgb(uint8_t colour) {
  const fb::Rgb c = fb::kPalette16[colour & 15];
  return uint32_t(c.r) << 16 | c.g << 8 | c.b;
}

class WindowDriver : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!std::getenv("DRIVERS_TEST_XWINDOW"))
      GTEST_SKIP() << "runs on a virtual X display (the drivers_window_xvfb tests)";
    x_ = std::make_unique<drvtest::XClient>();
    ASSERT_TRUE(x_->Ok()) << "no X display";
    x_->SetWorkArea(1920, 1440);  // a display where 3 just fits
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("SDL_DISPLAY_USABLE_BOUNDS");
    const char* scale = std::getenv("OMBRIX_TEST_SCALE");
    scale_ = scale ? std::atoi(scale) : 3;
    setenv("OMBRIX_SCALE", std::to_string(scale_).c_str(), 1);
    plat::PlatformInit();
    plat::PlatformResetForTests();
    const std::vector<uint8_t> file =
        testsupport::ReadBytes(drvtest::kBin + "/" + std::string(GetParam()));
    ASSERT_GT(file.size(), vdi::kFileHeaderSize);
    ASSERT_LT(file.size(), 65536u);
    image_ = std::make_unique<drvtest::Image>(file);
    const char* reason = nullptr;
    entry_ = plat::BindVideoDriver(image_->header, image_->bytes, image_->size, &reason);
    ASSERT_NE(entry_, nullptr) << (reason ? reason : "");
    Open();
    ASSERT_NE(window_, 0u) << "the driver opened no window";
    Call(vdi::kCursorInit, {320, 240});
    ASSERT_TRUE(drvtest::RecordMouseCalls()) << "no mouse";
  }
  void TearDown() override {
    if (entry_) {
      Call(vdi::kDone);
      plat::UnbindVideoDriver(image_->bytes);
    }
    if (x_ && x_->Ok()) x_->SetWorkArea(0, 0);
  }
  int32_t Call(uint16_t fn, std::initializer_list<intptr_t> args = {}) {
    return entry_(image_->bytes, fn, std::data(args));
  }
  // Starts the driver and waits for its window to be mapped.
  void Open() {
    Call(vdi::kInit);
    window_ = 0;
    for (int i = 0; i < 100 && !window_; ++i) {
      Settle(20);
      window_ = x_->FindWindow("test_drivers");
    }
  }
  void Reopen() {
    Call(vdi::kDone);
    Open();
  }
  // Interrupt points for ms milliseconds of real time: the driver reads the
  // window system's events and presents what changed.
  void Settle(int ms = 40) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      plat::Regs r;
      r.ax = 0x1100;
      plat::Intr(plat::kIntKeyboard, r);
    }
  }
  std::vector<uint16_t> Keys() {
    Settle();
    return drvtest::TakeBiosKeys();
  }
  uint8_t ShiftFlags() {
    Settle();
    return drvtest::BiosShiftFlags();
  }
  // Window pixels that are not the colour of their screen pixel.
  int WrongPixels(int scale, int* firstX, int* firstY) {
    uint8_t* px = nullptr;
    int32_t pitch = 0;
    Call(vdi::kFramebuffer, {reinterpret_cast<intptr_t>(&px), reinterpret_cast<intptr_t>(&pitch)});
    std::vector<uint32_t> shown;
    if (!px || !x_->Read(window_, 640 * scale, 480 * scale, shown)) return -1;
    int wrong = 0;
    for (int y = 0; y < 480 * scale; ++y)
      for (int x = 0; x < 640 * scale; ++x) {
        if (shown[size_t(y) * 640 * scale + x] == Rgb(px[(y / scale) * pitch + x / scale]))
          continue;
        if (wrong++ == 0) *firstX = x, *firstY = y;
      }
    return wrong;
  }

  std::unique_ptr<drvtest::XClient> x_;
  std::unique_ptr<drvtest::Image> image_;
  vdi::EntryFn entry_ = nullptr;
  unsigned long window_ = 0;
  int scale_ = 3;
};

TEST_P(WindowDriver, WindowIsTitledAndScaled) {
  int w = 0, h = 0;
  x_->Size(window_, w, h);  // found by its title
  EXPECT_EQ(w, 640 * scale_);
  EXPECT_EQ(h, 480 * scale_);
  EXPECT_TRUE(x_->PointerHiddenOver(window_)) << "the toolkit draws its own pointer";
}

// The window after drawings that change a little and a lot, at scales 1 to 3
// (or the one of OMBRIX_TEST_SCALE): every window pixel is the colour of its
// screen pixel, so presenting only the changed parts shows the same picture
// as presenting all of it.
TEST_P(WindowDriver, WindowShowsTheScreenExactlyAtEveryScale) {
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
  if (std::getenv("OMBRIX_TEST_SCALE")) scales = {scale_};
  for (int scale : scales) {
    if (scale != scale_) {
      setenv("OMBRIX_SCALE", std::to_string(scale).c_str(), 1);
      Reopen();
      ASSERT_NE(window_, 0u) << "scale " << scale;
    }
    for (size_t step = 0; step < steps.size(); ++step) {
      steps[step]();
      Settle(60);
      int x = -1, y = -1;
      EXPECT_EQ(WrongPixels(scale, &x, &y), 0)
          << "scale " << scale << ", step " << step << ", first at " << x << "," << y;
    }
  }
}

// Whatever covered the window, an exposure draws all of it again.
TEST_P(WindowDriver, ExposureRepaintsTheWindow) {
  Call(vdi::kClear, {3});
  Call(vdi::kBar, {100, 100, 200, 150, 14});
  Settle(60);
  int x = -1, y = -1;
  ASSERT_EQ(WrongPixels(scale_, &x, &y), 0);
  x_->ScribbleAndExpose(window_);
  Settle(60);
  EXPECT_EQ(WrongPixels(scale_, &x, &y), 0) << "first at " << x << "," << y;
}

TEST_P(WindowDriver, KeysAndTextArriveInTheBiosBuffer) {
  using drvtest::XClient;
  x_->Key(window_, "F1", 0);
  x_->Key(window_, "a", 0);
  x_->Key(window_, "adiaeresis", 0);  // a national character of the layout
  x_->Key(window_, "EuroSign", 0);    // not in code page 437: dropped
  x_->Key(window_, "x", XClient::kAlt);
  x_->Key(window_, "Up", 0);  // the separate cursor block
  x_->Key(window_, "Return", 0);
  x_->Key(window_, "dead_acute", 0);  // a dead key and the letter: one character
  x_->Key(window_, "e", 0);
  const std::vector<uint16_t> keys = Keys();
  ASSERT_EQ(keys.size(), 7u);
  EXPECT_EQ(keys[0], 0x3B00);       // F1
  EXPECT_EQ(keys[1], 0x1E61);       // 'a'
  EXPECT_EQ(keys[2] & 0xFF, 0x84);  // 'ä' in code page 437
  EXPECT_EQ(keys[3], 0x2D00);       // Alt+X
  EXPECT_EQ(keys[4], 0x48E0);       // Up, with the enhanced keyboard's prefix
  EXPECT_EQ(keys[5], 0x1C0D);       // Enter
  EXPECT_EQ(keys[6] & 0xFF, 0x82);  // 'é' in code page 437
}

TEST_P(WindowDriver, ShiftFlagsFollowTheModifiers) {
  using drvtest::XClient;
  x_->KeyEvent(window_, "Control_L", 0, true);
  x_->KeyEvent(window_, "Shift_L", XClient::kCtrl, true);
  EXPECT_EQ(ShiftFlags() & 0x0F, 0x02 | 0x04);
  x_->KeyEvent(window_, "Shift_L", XClient::kCtrl | XClient::kShift, false);
  x_->KeyEvent(window_, "Control_L", XClient::kCtrl, false);
  EXPECT_EQ(ShiftFlags() & 0x0F, 0);
}

TEST_P(WindowDriver, WheelNotchIsThreeKeystrokes) {
  x_->Motion(window_, 10, 10);
  x_->Button(window_, 5, true, 10, 10);  // towards the user
  x_->Button(window_, 5, false, 10, 10);
  x_->Button(window_, 4, true, 10, 10);
  x_->Button(window_, 4, false, 10, 10);
  const std::vector<uint16_t> keys = Keys();
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x50E0, 0x50E0, 0x50E0, 0x48E0, 0x48E0, 0x48E0}));
}

TEST_P(WindowDriver, PointerFollowsTheHostPointerAndClicks) {
  // Window pixel (200s+s-1, 100s+s-1) is screen pixel (200, 100); the
  // toolkit's pointer starts at (320, 240).
  const int s = scale_;
  x_->Motion(window_, 200 * s + s - 1, 100 * s + s - 1);
  x_->Button(window_, 1, true, 200 * s + s - 1, 100 * s + s - 1);
  x_->Motion(window_, 201 * s, 100 * s);
  x_->Button(window_, 1, false, 201 * s, 100 * s);
  Keys();  // interrupt points deliver the mouse changes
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
  EXPECT_EQ(x, 201);
  EXPECT_EQ(y, 100);
}

TEST_P(WindowDriver, ClosingTheWindowIsAUserBreak) {
  // A forked child would share the parent's X connections: it starts anew.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        x_->Close(window_);
        Settle(200);
      },
      ::testing::ExitedWithCode(255), "");
}

INSTANTIATE_TEST_SUITE_P(Drivers, WindowDriver, ::testing::Values("SDL.VDI", "X11.VDI"),
                         [](const auto& info) {
                           return std::string(info.param).substr(0, 3) == "SDL" ? "Sdl" : "X11";
                         });

// ---- the X11 driver's own ------------------------------------------------------

using X11Window = WindowDriver;

// The driver opened again under each setting and usable area of the display
// (the window manager's work area).
TEST_P(X11Window, ScaleSettingIsCheckedAndFitsTheDisplay) {
  struct Case {
    const char* value;  // nullptr: unset
    int areaW, areaH;
    int scale;
    const char* message;  // nullptr: none
  } cases[] = {
      {"3", 1920, 1440, 3, nullptr},
      {nullptr, 1920, 1440, 2, nullptr},
      {"1", 1920, 1440, 1, nullptr},
      {"0", 1920, 1440, 2, "X11.VDI: OMBRIX_SCALE=0 is not accepted: a whole number from 1 up"},
      {"2x", 1920, 1440, 2, "OMBRIX_SCALE=2x is not accepted"},
      {"5", 1920, 1440, 3, "OMBRIX_SCALE=5: the largest scale that fits is 3"},
      {"99999999999999999999", 1920, 1440, 3, "the largest scale that fits is 3"},
      {"3", 1919, 1440, 2, "OMBRIX_SCALE=3: the largest scale that fits is 2"},
      {nullptr, 1024, 768, 1, nullptr},  // the default lowered without a word
      {"2", 600, 400, 1, "OMBRIX_SCALE=2: the largest scale that fits is 1"},
  };
  for (const Case& c : cases) {
    if (c.value)
      setenv("OMBRIX_SCALE", c.value, 1);
    else
      unsetenv("OMBRIX_SCALE");
    x_->SetWorkArea(c.areaW, c.areaH);
    Call(vdi::kDone);
    testing::internal::CaptureStderr();
    Open();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(window_, 0u);
    int w = 0, h = 0;
    x_->Size(window_, w, h);
    const std::string what =
        std::string(c.value ? c.value : "unset") + " on " + std::to_string(c.areaW);
    EXPECT_EQ(w, 640 * c.scale) << what;
    EXPECT_EQ(h, 480 * c.scale) << what;
    if (c.message)
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    else
      EXPECT_EQ(err, "") << what;
  }
  setenv("OMBRIX_SCALE", std::to_string(scale_).c_str(), 1);
}

TEST_P(X11Window, ShiftInsertPastesTheClipboard) {
  // More than a BIOS buffer-full: the rest is typed whenever the program idles.
  plat::SetClockKind(plat::ClockKind::Real);
  x_->OwnClipboard(
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC\xE2\x98\xBA 1234567890\r\nOk");
  x_->Key(window_, "Insert", drvtest::XClient::kShift);
  std::string typed;
  for (int i = 0; i < 100 && typed.size() < 17; ++i) {
    x_->Serve();  // the owner answers the driver's request
    for (uint16_t k : Keys()) typed += static_cast<char>(k & 0xFF);
  }
  plat::SetClockKind(plat::ClockKind::Virtual);
  EXPECT_EQ(typed,
            "Gr\x81\xE1"
            "e  1234567890\rOk");  // euro sign and smiley dropped
}

INSTANTIATE_TEST_SUITE_P(Driver, X11Window, ::testing::Values("X11.VDI"),
                         [](const auto&) { return std::string("X11"); });

// Without a display the driver says so and the program ends as after a user
// break, instead of running without a window.
TEST(X11Driver, WithoutADisplayItSaysSo) {
  struct Case {
    const char* display;  // nullptr: unset
    const char* reason;
  } cases[] = {
      {nullptr, "X11.VDI: cannot open the window: no X display \\(DISPLAY is not set\\)"},
      {":4711", "X11.VDI: cannot open the window: no X display at DISPLAY=:4711"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          if (c.display)
            setenv("DISPLAY", c.display, 1);
          else
            unsetenv("DISPLAY");
          plat::PlatformInit();
          plat::PlatformResetForTests();
          drvtest::Image image(testsupport::ReadBytes(drvtest::kBin + "/X11.VDI"));
          const char* reason = nullptr;
          vdi::EntryFn entry =
              plat::BindVideoDriver(image.header, image.bytes, image.size, &reason);
          if (!entry) std::exit(1);
          entry(image.bytes, vdi::kInit, nullptr);
          plat::Regs r;
          r.ax = 0x1100;
          plat::Intr(plat::kIntKeyboard, r);
          std::exit(0);
        },
        ::testing::ExitedWithCode(255), std::string(c.reason) + "\\.\n.*xvfb-run -a");
  }
}

}  // namespace
