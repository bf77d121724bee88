// The SDL backend's own logic: key codes to virtual keys, text to
// Windows-1252, the buttons of message-box styles, the changed area of a
// picture, and (on SDL's offscreen driver, no display needed) that only the
// changed rectangle of a window is uploaded and that the read-back
// screenshot holds what the window system composited.
#include "platform/display_backends.h"
#include "platform/headless/png.h"
#include "platform/platform.h"
#include "platform/sdl/changed_area.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/message_boxes.h"
#include "platform/sdl/sdl_display.h"
#include "platform/window_system.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace kavrel::platform::sdl {
namespace {

TEST(SdlKeys, EveryKindOfKeyHasItsVirtualKey) {
  struct Case {
    int32_t keycode, scancode;
    uint32_t vk;
  } cases[] = {
      {SDLK_a, SDL_SCANCODE_A, 'A'},          {SDLK_z, SDL_SCANCODE_Z, 'Z'},
      {SDLK_0, SDL_SCANCODE_0, '0'},          {SDLK_9, SDL_SCANCODE_9, '9'},
      {SDLK_F1, SDL_SCANCODE_F1, 0x70},       {SDLK_F12, SDL_SCANCODE_F12, 0x7B},
      {SDLK_F13, SDL_SCANCODE_F13, 0x7C},     {SDLK_KP_0, SDL_SCANCODE_KP_0, 0x60},
      {SDLK_INSERT, SDL_SCANCODE_KP_0, 0x60},  // Num Lock off: still the keypad's 0
      {SDLK_KP_9, SDL_SCANCODE_KP_9, 0x69},   {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, kVkReturn},
      {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0x6F},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, kVkLeft}, {SDLK_DOWN, SDL_SCANCODE_DOWN, kVkDown},
      {SDLK_HOME, SDL_SCANCODE_HOME, kVkHome}, {SDLK_END, SDL_SCANCODE_END, kVkEnd},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, kVkPrior}, {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, kVkNext},
      {SDLK_INSERT, SDL_SCANCODE_INSERT, kVkInsert}, {SDLK_DELETE, SDL_SCANCODE_DELETE, kVkDelete},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, kVkShift}, {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, kVkShift},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, kVkControl}, {SDLK_RCTRL, SDL_SCANCODE_RCTRL, kVkControl},
      {SDLK_LALT, SDL_SCANCODE_LALT, kVkMenu}, {SDLK_RALT, SDL_SCANCODE_RALT, kVkMenu},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, kVkEscape}, {SDLK_SPACE, SDL_SCANCODE_SPACE, kVkSpace},
      {SDLK_q, SDL_SCANCODE_A, 'Q'},  // a French layout: the meaning counts
      {0x00E9, SDL_SCANCODE_2, 0},    // a key that only makes a character
      {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyOf(c.keycode, c.scancode), c.vk) << c.keycode;
}

TEST(SdlKeys, TextBecomesWindows1252) {
  struct Case {
    const char* utf8;
    const char* cp1252;
  } cases[] = {
      {"abc", "abc"},
      {"\xC3\xA9\xC3\xBF", "\xE9\xFF"},                 // é ÿ: Latin-1 range
      {"\xE2\x82\xAC\xE2\x80\x9C", "\x80\x93"},         // € “
      {"\xC5\x93\xC5\xB8", "\x9C\x9F"},                 // œ Ÿ
      {"\xE4\xB8\xAD", ""},                             // no byte in the code page
      {"\xC0\x81", ""},                                 // overlong
      {"a\x80z", "az"},                                 // stray continuation byte
      {"\xE2\x82", ""},                                 // cut sequence
      {"\xF0\x9F\x98\x80!", "!"},                       // outside the plane
  };
  for (const Case& c : cases) EXPECT_EQ(Windows1252FromUtf8(c.utf8), c.cp1252) << c.utf8;
  EXPECT_EQ(Windows1252Of(0), 0);
  EXPECT_EQ(Windows1252Of(0x81), 0) << "a C1 control that Windows-1252 leaves undefined";
}

TEST(SdlMessageBoxes, ButtonsDefaultsAndEscapeFollowTheStyle) {
  struct Case {
    unsigned style;
    std::vector<int> answers;
    int defaultAnswer, escapeAnswer;  // 0: none
  } cases[] = {
      {kMbOk, {kIdOk}, kIdOk, kIdOk},
      {kMbOkCancel | 0x100, {kIdOk, kIdCancel}, kIdCancel, kIdCancel},
      {kMbAbortRetryIgnore | 0x200, {kIdAbort, kIdRetry, kIdIgnore}, kIdIgnore, 0},
      {kMbYesNoCancel, {kIdYes, kIdNo, kIdCancel}, kIdYes, kIdCancel},
      {kMbYesNo | 0x200, {kIdYes, kIdNo}, kIdYes, 0},  // no third button: the first
      {kMbRetryCancel | kMbIconWarning, {kIdRetry, kIdCancel}, kIdRetry, kIdCancel},
      {0x7, {kIdOk}, kIdOk, kIdOk},
  };
  for (const Case& c : cases) {
    std::vector<BoxButton> buttons = BoxButtonsOf(c.style);
    std::vector<int> answers;
    int defaults = 0, escape = 0, defaultCount = 0;
    for (const BoxButton& b : buttons) {
      answers.push_back(b.answer);
      if (b.isDefault) defaults = b.answer, ++defaultCount;
      if (b.isEscape) escape = b.answer;
    }
    EXPECT_EQ(answers, c.answers) << c.style;
    EXPECT_EQ(defaultCount, 1) << c.style;
    EXPECT_EQ(defaults, c.defaultAnswer) << c.style;
    EXPECT_EQ(escape, c.escapeAnswer) << c.style;
  }
}

TEST(SdlChangedArea, BoundsExactlyThePixelsThatDiffer) {
  const int w = 16, h = 10;
  const size_t pitch = 20;  // rows wider than the picture: the tail is not compared
  std::vector<uint32_t> a(pitch * h, 7), b = a;
  EXPECT_TRUE(ChangedArea(a.data(), b.data(), w, h, pitch).Empty());
  b[19] = 1;  // beyond the width
  EXPECT_TRUE(ChangedArea(a.data(), b.data(), w, h, pitch).Empty());
  b[3 * pitch + 5] = 1;
  EXPECT_EQ(ChangedArea(a.data(), b.data(), w, h, pitch), (Rect{5, 3, 6, 4}));
  b[8 * pitch + 0] = 1;
  b[6 * pitch + 15] = 1;
  EXPECT_EQ(ChangedArea(a.data(), b.data(), w, h, pitch), (Rect{0, 3, 16, 9}));
}

intptr_t PlainProc(Handle h, uint32_t msg, uintptr_t w, intptr_t l) { return DefWindowProc(h, msg, w, l); }

// SDL's offscreen driver: windows nobody sees, with a software renderer.
class SdlOffscreen : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    DisplayOptions options;
    options.scale = 2;
    display_ = CreateDisplay(options);
    ASSERT_NE(display_, nullptr) << SDL_GetError();
    ASSERT_TRUE(RegisterClass(WindowClass{"SdlTest", PlainProc, 0, 0x000000, 0}));
  }
  void TearDown() override {
    display_.reset();
    unsetenv("SDL_VIDEODRIVER");
  }
  static void Drain() {
    Message m;
    while (PeekMessage(m, 0, 0, 0, kPmRemove) && m.message != kWmQuit) DispatchMessage(m);
  }
  std::unique_ptr<Display> display_;
};

TEST_F(SdlOffscreen, OnlyTheChangedRectangleIsUploadedAndReadBack) {
  EXPECT_FALSE(Available()) << "the offscreen driver shows nobody anything";
  Handle h = CreateWindow("sdltest", "Test", kWsVisible | kWsPopup, 10, 12, 640, 480);
  ASSERT_NE(h, kNoWindow);
  Drain();
  ASSERT_TRUE(PresentNow());
  PresentStats before = Stats();
  std::vector<uint8_t> pixels(64 * 64, 1);
  PaletteEntry palette[256] = {};
  palette[1] = PaletteEntry{0x12, 0x34, 0x56, 0};
  ASSERT_TRUE(PaintPixels(h, 100, 50, pixels.data(), 64, 64, 64, palette));
  ASSERT_TRUE(PresentNow());
  PresentStats after = Stats();
  EXPECT_EQ(after.uploads - before.uploads, 1u);
  EXPECT_EQ(after.uploadedPixels - before.uploadedPixels, 64u * 64u) << "a 64x64 change uploads 64x64 pixels";
  EXPECT_EQ(after.presents - before.presents, 1u);
  ASSERT_TRUE(PresentNow());
  EXPECT_EQ(Stats().presents, after.presents) << "nothing changed: nothing is presented";

  ScreenImage image;
  std::string error;
  ASSERT_TRUE(ReadScreen(image, &error)) << error;
  ASSERT_EQ(image.width, ScreenWidth());
  ASSERT_EQ(image.height, ScreenHeight());
  auto at = [&](int x, int y) {
    const uint8_t* p = image.rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 3;
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  };
  // Read back at scale 2, sampled down: the painted square sits at its
  // screen place, with black around it.
  EXPECT_EQ(at(10 + 100, 12 + 50), 0x123456u);
  EXPECT_EQ(at(10 + 163, 12 + 113), 0x123456u);
  EXPECT_EQ(at(10 + 99, 12 + 50), 0u);
  EXPECT_EQ(at(10 + 164, 12 + 113), 0u);
  std::string path = ::testing::TempDir() + "sdl_readback.png";
  EXPECT_TRUE(display_->WriteScreenshot(path, &error)) << error;
}

}  // namespace
}  // namespace kavrel::platform::sdl
