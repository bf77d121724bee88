// The SDL backend on a real X server, fed with real X events from a second
// client connection: integer scaling maps every native pixel back to its
// client pixel (windowed and letterboxed full screen), windows far larger
// than the display or moved far off it keep their place and pixels, and a
// flood of queued input still delivers the close request behind it.  Runs
// only when KAVREL_TEST_X11 is set (ctest runs it under xvfb-run on an
// 800x600 screen without a window manager).
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/display_backends.h"
#include "platform/menus.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_display.h"
#include "platform/window_backend.h"
#include "platform/window_system.h"

// Xlib's macros (None, Bool, Status) last, after every header that uses those words.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kavrel::platform {
// Points print as (x, y) in failures.
static void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
}  // namespace kavrel::platform

namespace kavrel::platform::sdl {
namespace {

std::vector<Message> received;

intptr_t RecordingProc(Handle h, uint32_t msg, uintptr_t w, intptr_t l) {
  if (msg == kWmMouseMove || msg == kWmLButtonDown || msg == kWmLButtonUp || msg == kWmClose || msg == kWmCommand)
    received.push_back(Message{h, msg, w, l, 0, {}});
  if (msg == kWmClose) return 0;  // the test decides
  return DefWindowProc(h, msg, w, l);
}

class SdlOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("KAVREL_TEST_X11") || !std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run only";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // On a loaded machine the server may refuse a connection for a moment
    // (the previous test's connections are still being torn down).
    for (int attempt = 0; attempt < 100 && !sender_; ++attempt) {
      sender_ = XOpenDisplay(nullptr);
      if (!sender_) usleep(20000);
    }
    ASSERT_NE(sender_, nullptr);
    received.clear();
  }
  void Start(int scale, int width = 320, int height = 240) {
    DisplayOptions options;
    options.scale = scale;
    options.screenWidth = width;
    options.screenHeight = height;
    options.timeLimit = 20000;  // a lost event must fail the test, not hang it
    display_ = CreateDisplay(options);
    ASSERT_NE(display_, nullptr) << SDL_GetError();
    ASSERT_TRUE(RegisterClass(WindowClass{"SdlX", RecordingProc, 0, 0x000000, 0}));
  }
  void TearDown() override {
    display_.reset();
    if (sender_) XCloseDisplay(sender_);
    unsetenv("SDL_VIDEODRIVER");
  }

  // Dispatches until the queue stays empty for a while (the X server has
  // answered), at most about a second.
  static void Settle() {
    Message m;
    for (int idle = 0; idle < 20;) {
      if (PeekMessage(m, 0, 0, 0, kPmRemove)) {
        if (m.message != kWmQuit) DispatchMessage(m);
        idle = 0;
      } else {
        PresentNow();
        SDL_Delay(5);
        ++idle;
      }
    }
  }
  // The SDL window, and its X window, that shows the window system's window h.
  static SDL_Window* SdlWindowOf(Handle h) {
    std::string caption = GetWindowText(h);
    for (uint32_t id = 1; id < 256; ++id) {
      SDL_Window* w = SDL_GetWindowFromID(id);
      if (w && caption == SDL_GetWindowTitle(w)) return w;
    }
    return nullptr;
  }
  static ::Window NativeOf(Handle h) {
    SDL_Window* w = SdlWindowOf(h);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return w && SDL_GetWindowWMInfo(w, &info) ? info.info.x11.window : 0;
  }
  // Real X input as another client sends it.
  void SendButton(::Window w, int x, int y, bool down) {
    XEvent e{};
    e.xbutton.type = down ? ButtonPress : ButtonRelease;
    e.xbutton.display = sender_;
    e.xbutton.window = w;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    XSendEvent(sender_, w, False, down ? ButtonPressMask : ButtonReleaseMask, &e);
  }
  void SendMotion(::Window w, int x, int y) {
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.display = sender_;
    e.xmotion.window = w;
    e.xmotion.x = x;
    e.xmotion.y = y;
    e.xmotion.same_screen = True;
    XSendEvent(sender_, w, False, PointerMotionMask, &e);
  }
  void SendClose(::Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(sender_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(sender_, "WM_DELETE_WINDOW", False));
    XSendEvent(sender_, w, False, NoEventMask, &e);
  }
  // The client point of each button press received since the last call.
  static std::vector<Point> Presses() {
    std::vector<Point> points;
    for (const Message& m : received)
      if (m.message == kWmLButtonDown) points.push_back(Point{LowSigned(m.lParam), HighSigned(m.lParam)});
    received.clear();
    return points;
  }

  ::Display* sender_ = nullptr;
  std::unique_ptr<Display> display_;
};

// A window with a menu bar at scale 2: the native window holds the bar
// above the client area, a click on the bar opens the popup in it, a click
// on an item sends the command, and a move of the native window by another
// client moves the window with the bar still above its client area.
TEST_F(SdlOnX, TheMenuBarAndItsPopupShowInTheNativeWindowAndTakeItsClicks) {
  Start(2);
  Handle h = CreateWindow("sdlx", "Menus", kWsVisible | kWsOverlappedWindow, 20, 10, 160, 140);
  ASSERT_NE(h, kNoWindow);
  MenuHandle bar = CreateMenu(), file = CreateMenu();
  ASSERT_TRUE(InsertMenuItem(file, -1, MenuItem{"&Open", 101}));
  ASSERT_TRUE(InsertMenuItem(file, -1, MenuItem{"&Save", 102}));
  ASSERT_TRUE(InsertMenuItem(bar, -1, MenuItem{"&File", 0, file}));
  ASSERT_TRUE(SetMenu(h, bar));
  Settle();
  const int kBar = Metrics().menu;
  Rect client{};
  ASSERT_TRUE(GetClientRect(h, client));
  Point origin{0, 0};
  ASSERT_TRUE(ClientToScreen(h, origin));
  const Point shown{origin.x, origin.y - kBar};  // the native window's top left
  SDL_Window* native = SdlWindowOf(h);
  ASSERT_NE(native, nullptr);
  int nw = 0, nh = 0;
  SDL_GetWindowSize(native, &nw, &nh);
  EXPECT_EQ(nw, client.Width() * 2);
  EXPECT_EQ(nh, (client.Height() + kBar) * 2);

  ScreenImage image;
  std::string error;
  auto at = [&](int x, int y) {
    const uint8_t* p = image.rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 3;
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  };
  // The bar's own pixels, row by row, above the client area.
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(MenuBarPixels(h, client.Width(), pixels));
  ASSERT_TRUE(ReadScreen(image, &error)) << error;
  int differ = 0;
  for (int y = 0; y < kBar; ++y)
    for (int x = 0; x < client.Width(); ++x)
      differ += at(shown.x + x, shown.y + y) != pixels[static_cast<size_t>(y) * static_cast<size_t>(client.Width()) + x];
  EXPECT_EQ(differ, 0) << "bar pixels differ";

  ::Window w = NativeOf(h);
  ASSERT_NE(w, 0u);
  auto click = [&](Point screen) {
    const int x = (screen.x - shown.x) * 2 + 1, y = (screen.y - shown.y) * 2 + 1;
    SendMotion(w, x, y);
    SendButton(w, x, y, true);
    SendButton(w, x, y, false);
    XFlush(sender_);
    Settle();
  };
  Rect popup{};
  EXPECT_FALSE(OpenPopupPixels(popup, pixels));
  click(Point{shown.x + 10, shown.y + kBar / 2});  // File
  ASSERT_TRUE(OpenPopupPixels(popup, pixels)) << "a click on the bar opens no popup";
  EXPECT_TRUE(Presses().empty()) << "the window got the click on its bar";
  ASSERT_TRUE(ReadScreen(image, &error)) << error;
  differ = 0;
  int covered = 0;
  for (int y = popup.top; y < popup.bottom; ++y)
    for (int x = popup.left; x < popup.right; ++x) {
      if (x >= shown.x + client.Width() || y >= origin.y + client.Height()) continue;
      ++covered;
      differ += at(x, y) != pixels[static_cast<size_t>(y - popup.top) * static_cast<size_t>(popup.Width()) + (x - popup.left)];
    }
  EXPECT_GT(covered, 0);
  EXPECT_EQ(differ, 0) << "popup pixels differ";

  // Save is the second item: 2 pixels of margin and the 17 rows of Open above it.
  click(Point{popup.left + 10, popup.top + 2 + 17 + 8});
  EXPECT_FALSE(OpenPopupPixels(popup, pixels));
  std::vector<uintptr_t> commands;
  for (const Message& m : received)
    if (m.message == kWmCommand) commands.push_back(m.wParam);
  EXPECT_EQ(commands, std::vector<uintptr_t>{102});
  EXPECT_TRUE(Presses().empty());

  XMoveWindow(sender_, w, 300, 200);
  XFlush(sender_);
  Settle();
  Point moved{0, 0};
  ASSERT_TRUE(ClientToScreen(h, moved));
  EXPECT_EQ(moved, (Point{150, 100 + kBar}));
}

// Every native pixel of a scaled client pixel maps back to it, from the
// first native pixel to the last, at scales 2 and 3.
TEST_F(SdlOnX, ScaledWindowsMapEveryNativePixelBackToItsClientPixel) {
  for (int scale : {2, 3}) {
    SCOPED_TRACE(scale);
    Start(scale);
    Handle h = CreateWindow("sdlx", "Scaled", kWsVisible | kWsPopup, 20, 10, 100, 60);
    ASSERT_NE(h, kNoWindow);
    Settle();
    ::Window w = NativeOf(h);
    ASSERT_NE(w, 0u);
    std::vector<Point> expected;
    for (Point client : {Point{0, 0}, Point{1, 0}, Point{37, 41}, Point{99, 59}}) {
      for (int d : {0, scale - 1}) {
        // X reports a press where the pointer is: it moves there first.
        SendMotion(w, client.x * scale + d, client.y * scale + d);
        SendButton(w, client.x * scale + d, client.y * scale + d, true);
        SendButton(w, client.x * scale + d, client.y * scale + d, false);
        expected.push_back(client);
      }
    }
    XFlush(sender_);
    Settle();
    EXPECT_EQ(Presses(), expected);
    display_.reset();
    UnregisterClass("SdlX");
  }
}

// Alt+Enter shows a window full screen at the largest integer zoom that fits
// the 800x600 display, letterboxed; clicks map back through the letterbox,
// and a click on the black band reaches no client pixel.  Alt+Enter again
// brings the window back at its size.
TEST_F(SdlOnX, AltEnterLetterboxesTheWindowAndMapsClicksBack) {
  Start(2);
  Handle h = CreateWindow("sdlx", "Boxed", kWsVisible | kWsPopup, 20, 10, 100, 60);
  ASSERT_NE(h, kNoWindow);
  Settle();
  ::Window w = NativeOf(h);
  ASSERT_NE(w, 0u);
  auto key = [&](KeySym sym, bool down) {
    XEvent e{};
    e.xkey.type = down ? KeyPress : KeyRelease;
    e.xkey.display = sender_;
    e.xkey.window = w;
    e.xkey.keycode = XKeysymToKeycode(sender_, sym);
    e.xkey.state = sym == XK_Return ? Mod1Mask : 0;
    e.xkey.same_screen = True;
    XSendEvent(sender_, w, False, down ? KeyPressMask : KeyReleaseMask, &e);
  };
  SDL_Window* native = SdlWindowOf(h);
  ASSERT_NE(native, nullptr);
  SDL_RaiseWindow(native);
  key(XK_Alt_L, true);
  key(XK_Return, true);
  key(XK_Return, false);
  key(XK_Alt_L, false);
  XFlush(sender_);
  Settle();
  int nw = 0, nh = 0;
  SDL_GetWindowSize(native, &nw, &nh);
  ASSERT_EQ(nw, 800);
  ASSERT_EQ(nh, 600);
  // Zoom 8: the 100x60 image is 800x480, with bands of 60 above and below.
  struct Click {
    int x, y;
    bool reaches;
    Point client;
  } clicks[] = {{0, 60, true, {0, 0}},     {7, 67, true, {0, 0}},       {8, 68, true, {1, 1}},
                {799, 539, true, {99, 59}}, {400, 59, false, {}}, {400, 540, false, {}}};
  std::vector<Point> expected;
  for (const Click& c : clicks) {
    SendMotion(w, c.x, c.y);
    SendButton(w, c.x, c.y, true);
    SendButton(w, c.x, c.y, false);
    if (c.reaches) expected.push_back(c.client);
  }
  XFlush(sender_);
  Settle();
  EXPECT_EQ(Presses(), expected);

  key(XK_Alt_L, true);
  key(XK_Return, true);
  key(XK_Return, false);
  key(XK_Alt_L, false);
  XFlush(sender_);
  Settle();
  SDL_GetWindowSize(native, &nw, &nh);
  EXPECT_EQ(nw, 200);
  EXPECT_EQ(nh, 120);
  EXPECT_EQ(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

// The applications' own full-screen mode: a window that covers the screen
// (at scale 3 the 800x600 display is a 266x200 screen) fills the display,
// its 798x600 image centred with a band of one pixel either side.
TEST_F(SdlOnX, AWindowCoveringTheScreenIsShownFullScreen) {
  Start(3);
  ASSERT_EQ(ScreenWidth(), 266);
  ASSERT_EQ(ScreenHeight(), 200);
  Handle h = CreateWindow("sdlx", "Covering", kWsVisible | kWsPopup, 0, 0, 266, 200);
  ASSERT_NE(h, kNoWindow);
  Settle();
  SDL_Window* native = SdlWindowOf(h);
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
  int nw = 0, nh = 0;
  SDL_GetWindowSize(native, &nw, &nh);
  EXPECT_EQ(nw, 800);
  EXPECT_EQ(nh, 600);
  ::Window w = NativeOf(h);
  struct Click {
    int x, y;
    bool reaches;
    Point client;
  } clicks[] = {{0, 0, false, {}}, {1, 0, true, {0, 0}}, {4, 3, true, {1, 1}}, {798, 599, true, {265, 199}},
                {799, 300, false, {}}};
  std::vector<Point> expected;
  for (const Click& c : clicks) {
    SendMotion(w, c.x, c.y);
    SendButton(w, c.x, c.y, true);
    SendButton(w, c.x, c.y, false);
    if (c.reaches) expected.push_back(c.client);
  }
  XFlush(sender_);
  Settle();
  EXPECT_EQ(Presses(), expected);
}

// A window larger than the display and windows moved far off it: the native
// window keeps the client size, a position X cannot hold does not wrap into
// view or come back as the user's move, and the pixels are right once the
// window is back.
TEST_F(SdlOnX, LargeWindowsAndFarMovesKeepTheirPlaceAndPixels) {
  Start(1);
  Handle h = CreateWindow("sdlx", "Large", kWsVisible | kWsPopup, 0, 0, 3000, 2000);
  ASSERT_NE(h, kNoWindow);
  Settle();  // painted and erased before the squares go in
  std::vector<uint8_t> square(16 * 16, 1);
  PaletteEntry palette[256] = {};
  palette[1] = PaletteEntry{0x20, 0x40, 0x80, 0};
  ASSERT_TRUE(PaintPixels(h, 700, 500, square.data(), 16, 16, 16, palette));
  ASSERT_TRUE(PaintPixels(h, 2980, 1980, square.data(), 16, 16, 16, palette));
  Settle();
  ScreenImage image;
  std::string error;
  ASSERT_TRUE(ReadScreen(image, &error)) << error;
  auto at = [&](int x, int y) {
    const uint8_t* p = image.rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 3;
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  };
  EXPECT_EQ(at(707, 507), 0x204080u);

  struct Move {
    int x, y;
  } moves[] = {{65536 + 100, 65536 + 50}, {-65536 + 100, 20}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN},
               {40000, -40000}};
  ::Window native = NativeOf(h);
  ASSERT_NE(native, 0u);
  for (const Move& m : moves) {
    SCOPED_TRACE(m.x);
    ASSERT_TRUE(MoveWindow(h, m.x, m.y, 3000, 2000, false));
    Rect before{};
    ASSERT_TRUE(GetWindowRect(h, before));
    Settle();
    Rect after{};
    ASSERT_TRUE(GetWindowRect(h, after));
    EXPECT_EQ(after, before) << "the native window's answer is not the user's move";
    // Where the X server put it: nowhere on its 800x600 screen.
    int x = 0, y = 0;
    ::Window child;
    XSync(sender_, False);
    XTranslateCoordinates(sender_, native, DefaultRootWindow(sender_), 0, 0, &x, &y, &child);
    EXPECT_TRUE(x >= 800 || y >= 600 || x + 3000 <= 0 || y + 2000 <= 0) << "the window shows at " << x << ", " << y;
  }
  ASSERT_TRUE(MoveWindow(h, -600, -400, 3000, 2000, false));
  Settle();
  ASSERT_TRUE(ReadScreen(image, &error)) << error;
  EXPECT_EQ(at(107, 107), 0x204080u);
  EXPECT_EQ(at(99, 99), 0u);
}

// Thousands of queued X events, then the close request: every move arrives
// in order and the close comes after them.
TEST_F(SdlOnX, AFloodOfInputKeepsTheCloseRequestBehindIt) {
  Start(1);
  Handle h = CreateWindow("sdlx", "Flood", kWsVisible | kWsPopup, 0, 0, 300, 200);
  ASSERT_NE(h, kNoWindow);
  Settle();
  ::Window w = NativeOf(h);
  ASSERT_NE(w, 0u);
  received.clear();
  const int kMoves = 20000;
  for (int i = 0; i < kMoves; ++i) SendMotion(w, i % 300, (i / 300) % 200);
  SendButton(w, 5, 6, true);
  SendButton(w, 5, 6, false);
  SendClose(w);
  XFlush(sender_);
  Message m;
  int moves = 0;
  bool closed = false, inOrder = true;
  while (!closed && GetMessage(m) > 0) {
    DispatchMessage(m);
    for (const Message& r : received) {
      if (r.message == kWmMouseMove) {
        if (LowSigned(r.lParam) != moves % 300) inOrder = false;
        ++moves;
      }
      closed = closed || r.message == kWmClose;
    }
    received.clear();
  }
  EXPECT_TRUE(closed) << "the close request was lost";
  EXPECT_EQ(moves, kMoves);
  EXPECT_TRUE(inOrder);
}

}  // namespace
}  // namespace kavrel::platform::sdl
