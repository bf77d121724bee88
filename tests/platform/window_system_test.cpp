// The window system on the headless backend: queue order, ranges and
// removal, posted against sent messages, timers on the virtual clock, the
// end of a run, focus and capture, invalidation and painting, compositing.
#include "platform/headless/headless_window_system.h"
#include "platform/window_system.h"

#include <gtest/gtest.h>

#include "kavrel.h"

#include <vector>

namespace kavrel::platform {
namespace {

using headless::HeadlessWindowSystem;

struct Seen {
  Handle window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};
std::vector<Seen> seen;
bool paintInProc = true;

intptr_t TestProc(Handle h, uint32_t msg, uintptr_t w, intptr_t l) {
  seen.push_back(Seen{h, msg, w, l});
  if (msg == kWmPaint && paintInProc) {
    PaintInfo paint;
    BeginPaint(h, paint);
    EndPaint(h);
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

class WindowSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    paintInProc = true;
    ASSERT_TRUE(RegisterClass(WindowClass{"TestWin", TestProc, 16, 0x102030, 0}));
  }
  Handle Top(int x = 10, int y = 10, int w = 100, int h = 80, uint32_t style = kWsVisible) {
    return CreateWindow("testwin", "Top", style, x, y, w, h);
  }
  // Messages the procedure received with this number.
  static std::vector<Seen> Of(uint32_t message) {
    std::vector<Seen> out;
    for (const Seen& s : seen)
      if (s.message == message) out.push_back(s);
    return out;
  }
  // Takes and dispatches everything that is there now, without waiting.
  static void Drain() {
    Message m;
    while (PeekMessage(m, 0, 0, 0, kPmRemove)) {
      if (m.message == kWmQuit) break;
      TranslateMessage(m);
      DispatchMessage(m);
    }
  }
  HeadlessWindowSystem ws{headless::Options{320, 200, 0x000000, headless::kNoTimeLimit}};
};

TEST_F(WindowSystemTest, WindowWordsAndClassRules) {
  EXPECT_FALSE(RegisterClass(WindowClass{"TESTWIN", TestProc, 16, 0, 0})) << "names match without case";
  EXPECT_FALSE(RegisterClass(WindowClass{"Odd", TestProc, 6, 0, 0}));
  EXPECT_FALSE(RegisterClass(WindowClass{"NoProc", nullptr, 8, 0, 0}));
  EXPECT_EQ(CreateWindow("nosuch", "", 0, 0, 0, 10, 10), kNoWindow);
  Handle h = Top();
  ASSERT_NE(h, kNoWindow);
  EXPECT_EQ(SetWindowWord(h, 0, 0xAFFEFACCu), 0u);
  EXPECT_EQ(SetWindowWord(h, 4, 0x12345678u), 0u);
  EXPECT_EQ(GetWindowWord(h, 0), 0xAFFEFACCu);
  EXPECT_EQ(GetWindowWord(h, 4), 0x12345678u);
  EXPECT_EQ(SetWindowWord(h, 12, 7u), 0u);
  EXPECT_EQ(GetWindowWord(h, 12), 7u);
  EXPECT_EQ(GetWindowWord(h, 16), 0u) << "beyond the class's extra bytes";
  EXPECT_EQ(GetWindowWord(h, 2), 0u) << "unaligned";
  EXPECT_EQ(GetWindowWord(h + 1000, 0), 0u);
  EXPECT_FALSE(UnregisterClass("testwin")) << "a window of it exists";
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(Of(kWmDestroy).size(), 1u);
  EXPECT_TRUE(UnregisterClass("testwin"));
}

TEST_F(WindowSystemTest, RangesAndRemoval) {
  Handle h = Top();
  Drain();
  PostMessage(h, kWmMouseMove, 0, 1);
  PostMessage(h, kWmKeyDown, kVkF1, 2);
  PostMessage(h, kWmLButtonDown, 0, 3);
  PostMessage(h, kKavrelMsgPost, 11, 4);
  Message m;
  // Peeking without removal shows the same message twice.
  ASSERT_TRUE(PeekMessage(m, 0, kWmKeyFirst, kWmKeyLast, kPmNoRemove));
  EXPECT_EQ(m.lParam, 2);
  ASSERT_TRUE(PeekMessage(m, 0, kWmKeyFirst, kWmKeyLast, kPmNoRemove));
  EXPECT_EQ(m.lParam, 2);
  // A range takes its messages out of the middle; the others keep their order.
  ASSERT_TRUE(PeekMessage(m, 0, kWmMouseFirst, kWmMouseLast, kPmRemove));
  EXPECT_EQ(m.lParam, 1);
  ASSERT_TRUE(PeekMessage(m, 0, kWmMouseFirst, kWmMouseLast, kPmRemove));
  EXPECT_EQ(m.lParam, 3);
  EXPECT_FALSE(PeekMessage(m, 0, kWmMouseFirst, kWmMouseLast, kPmRemove));
  ASSERT_TRUE(PeekMessage(m, 0, kKavrelMsgAni, kKavrelMsgWaveEnd, kPmRemove));
  EXPECT_EQ(m.message, kKavrelMsgPost);
  EXPECT_EQ(m.wParam, 11u);
  ASSERT_EQ(GetMessage(m), 1);
  EXPECT_EQ(m.message, kWmKeyDown);
  // A window filter that names another window sees nothing; an invalid one fails.
  Handle other = Top(200, 10);
  Drain();
  PostMessage(h, kWmUser, 0, 0);
  EXPECT_FALSE(PeekMessage(m, other, 0, 0, kPmNoRemove));
  EXPECT_TRUE(PeekMessage(m, h, 0, 0, kPmNoRemove));
  EXPECT_EQ(GetMessage(m, 0xDEAD0), -1);
}

TEST_F(WindowSystemTest, QuitComesAfterQueuedMessagesAndSurvivesFlushing) {
  Handle h = Top();
  Drain();
  PostMessage(h, kWmUser, 1, 0);
  PostQuitMessage(3);
  PostMessage(h, kWmUser, 2, 0);
  Message m;
  // Removing input does not take the quit.
  while (PeekMessage(m, 0, kWmMouseFirst, kWmMouseLast, kPmRemove)) {
  }
  ASSERT_EQ(GetMessage(m), 1);
  EXPECT_EQ(m.wParam, 1u);
  ASSERT_EQ(GetMessage(m), 1);
  EXPECT_EQ(m.wParam, 2u);
  EXPECT_EQ(GetMessage(m), 0);
  EXPECT_EQ(m.message, kWmQuit);
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(WindowSystemTest, SentMessagesOvertakePostedOnes) {
  Handle h = Top();
  Drain();
  seen.clear();
  PostMessage(h, kWmUser + 1, 0, 0);
  EXPECT_EQ(SendMessage(h, kWmUser + 2, 0, 0), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, kWmUser + 2);
  Drain();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].message, kWmUser + 1);
}

TEST_F(WindowSystemTest, TimersFireAtTheirVirtualTimesAndRepeat) {
  Handle h = Top();
  Drain();
  ASSERT_EQ(SetTimer(h, 1, 50), 1u);
  ASSERT_EQ(SetTimer(h, 2, 120), 2u);
  std::vector<std::pair<uint64_t, uintptr_t>> fired;
  Message m;
  while (fired.size() < 6 && GetMessage(m) > 0)
    if (m.message == kWmTimer) fired.emplace_back(ws.Time(), m.wParam);
  std::vector<std::pair<uint64_t, uintptr_t>> expected = {{50, 1}, {100, 1}, {120, 2}, {150, 1}, {200, 1}, {240, 2}};
  EXPECT_EQ(fired, expected);
  EXPECT_EQ(TickCount(), 240u) << "TickCount follows the virtual clock";
  // Killing stops it; the other goes on.
  EXPECT_TRUE(KillTimer(h, 1));
  EXPECT_FALSE(KillTimer(h, 1));
  ASSERT_EQ(GetMessage(m), 1);
  EXPECT_EQ(m.message, kWmTimer);
  EXPECT_EQ(m.wParam, 2u);
  EXPECT_EQ(ws.Time(), 360u);
}

TEST_F(WindowSystemTest, MissedTimerPeriodsGiveOneMessage) {
  Handle h = Top();
  Drain();
  SetTimer(h, 7, 100);
  Sleep(350);  // busy past three periods
  Message m;
  ASSERT_TRUE(PeekMessage(m, 0, kWmTimer, kWmTimer, kPmRemove));
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_FALSE(PeekMessage(m, 0, kWmTimer, kWmTimer, kPmRemove));
  ASSERT_EQ(GetMessage(m), 1);
  EXPECT_EQ(ws.Time(), 400u) << "the next period is the first after the current time";
  // Peeking without removal leaves a due timer due.
  Sleep(100);
  ASSERT_TRUE(PeekMessage(m, 0, kWmTimer, kWmTimer, kPmNoRemove));
  ASSERT_TRUE(PeekMessage(m, 0, kWmTimer, kWmTimer, kPmNoRemove));
}

TEST_F(WindowSystemTest, ClockJumpsToScriptedInputAndTheRunEnds) {
  Handle h = Top(0, 0, 200, 150, kWsVisible);  // no frame: client = window
  Drain();
  std::string error;
  ASSERT_TRUE(ws.LoadInput("1000 click left 20 30\n+500 key press F3 shift\n", "t", &error)) << error;
  Message m;
  ASSERT_EQ(GetMessage(m), 1);
  EXPECT_EQ(m.message, kWmLButtonDown);
  EXPECT_EQ(ws.Time(), 1000u);
  EXPECT_EQ(LowSigned(m.lParam), 20);
  EXPECT_EQ(HighSigned(m.lParam), 30);
  EXPECT_EQ(m.window, h);
  ASSERT_EQ(GetMessage(m), 1);
  EXPECT_EQ(m.message, kWmLButtonUp);
  std::vector<std::pair<uint32_t, uintptr_t>> keys;
  while (GetMessage(m) > 0) {
    EXPECT_EQ(ws.Time(), 1500u);
    if (m.message == kWmKeyDown && m.wParam == kVkF1 + 2) {
      EXPECT_TRUE(GetKeyState(kVkShift) & 0x8000);
    }
    keys.emplace_back(m.message, m.wParam);
  }
  std::vector<std::pair<uint32_t, uintptr_t>> expected = {
      {kWmKeyDown, kVkShift}, {kWmKeyDown, kVkF1 + 2}, {kWmKeyUp, kVkF1 + 2}, {kWmKeyUp, kVkShift}};
  EXPECT_EQ(keys, expected);
  EXPECT_TRUE(ws.Ended());
  EXPECT_EQ(GetMessage(m), 0) << "an ended run stays ended";
  EXPECT_EQ(m.message, kWmQuit);
  EXPECT_NE(ws.RecordText().find("1500 end nothing left"), std::string::npos) << ws.RecordText();
}

TEST_F(WindowSystemTest, PositionsInAWindowFollowItsClientArea) {
  // Framed and moved: "in" positions stay on the same client pixel, and an
  // item for a window that is gone is dropped, not sent to the screen point.
  Handle h = CreateWindow("testwin", "Framed", kWsVisible | kWsOverlappedWindow, 30, 40, 200, 150);
  Drain();
  std::string error;
  ASSERT_TRUE(ws.LoadInput("10 click left 5 6 in \"Framed\"\n"
                           "20 move 7 8 in \"Nobody\"\n"
                           "30 down right 9 10 in active\n", "t", &error)) << error;
  Message m;
  ASSERT_EQ(GetMessage(m), 1);
  EXPECT_EQ(m.message, kWmLButtonDown);
  EXPECT_EQ(m.window, h);
  EXPECT_EQ(LowSigned(m.lParam), 5);
  EXPECT_EQ(HighSigned(m.lParam), 6);
  ASSERT_EQ(GetMessage(m), 1);
  EXPECT_EQ(m.message, kWmLButtonUp);
  MoveWindow(h, 100, 20, 200, 150);
  Drain();
  ASSERT_EQ(GetMessage(m), 1);
  EXPECT_EQ(m.message, kWmRButtonDown) << "the move to a missing window was dropped";
  EXPECT_EQ(ws.Time(), 30u);
  EXPECT_EQ(LowSigned(m.lParam), 9);
  EXPECT_EQ(HighSigned(m.lParam), 10);
}

TEST_F(WindowSystemTest, TimeLimitEndsARunWithTimers) {
  Handle h = Top();
  SetTimer(h, 1, 50);
  ws.SetTimeLimit(175);
  Message m;
  int timers = 0;
  while (GetMessage(m) > 0) {
    timers += m.message == kWmTimer;
    DispatchMessage(m);
  }
  EXPECT_EQ(timers, 3);
  EXPECT_EQ(ws.Time(), 175u);
}

TEST_F(WindowSystemTest, TypedTextBecomesCharacters) {
  Handle h = Top();
  Drain();
  ASSERT_TRUE(ws.LoadInput("10 type \"aB!\\n\"\n", "t", nullptr));
  seen.clear();
  Message m;
  while (GetMessage(m) > 0) {
    TranslateMessage(m);
    DispatchMessage(m);
  }
  std::vector<uintptr_t> chars;
  for (const Seen& s : Of(kWmChar)) chars.push_back(s.wParam);
  EXPECT_EQ(chars, (std::vector<uintptr_t>{'a', 'B', '!', '\r'}));
  EXPECT_EQ(Of(kWmKeyDown)[0].wParam, static_cast<uintptr_t>('A'));
  EXPECT_EQ(Of(kWmKeyDown)[0].window, h);
}

TEST_F(WindowSystemTest, FocusActivationAndCapture) {
  Handle a = Top(0, 0, 100, 100, kWsVisible);
  Handle b = Top(150, 0, 100, 100, kWsVisible);
  Drain();
  EXPECT_EQ(GetActiveWindow(), b) << "the last shown window is active";
  EXPECT_EQ(GetFocus(), b);
  seen.clear();
  // A click on the inactive window activates it by click and moves the focus.
  ASSERT_TRUE(ws.LoadInput("10 down left 20 20\n20 move 300 150\n30 up left 210 60\n", "t", nullptr));
  Message m;
  ASSERT_EQ(GetMessage(m), 1);
  EXPECT_EQ(m.message, kWmLButtonDown);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  auto act = Of(kWmActivate);
  ASSERT_EQ(act.size(), 2u);
  EXPECT_EQ(act[0].window, b);
  EXPECT_EQ(LowWord(act[0].wParam), kWaInactive);
  EXPECT_EQ(act[1].window, a);
  EXPECT_EQ(LowWord(act[1].wParam), kWaClickActive);
  auto kill = Of(kWmKillFocus), set = Of(kWmSetFocus);
  ASSERT_EQ(kill.size(), 1u);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(kill[0].window, b);
  EXPECT_EQ(set[0].window, a);
  // With capture, moves and releases outside go to the capture window in its coordinates.
  SetCapture(a);
  ASSERT_EQ(GetMessage(m), 1);
  EXPECT_EQ(m.message, kWmMouseMove);
  EXPECT_EQ(m.window, a);
  EXPECT_EQ(LowSigned(m.lParam), 300);
  EXPECT_EQ(m.wParam & kMkLButton, kMkLButton);
  ReleaseCapture();
  ASSERT_EQ(Of(kWmCaptureChanged).size(), 1u);
  ASSERT_EQ(GetMessage(m), 1);
  EXPECT_EQ(m.message, kWmLButtonUp);
  EXPECT_EQ(m.window, b) << "without capture the window under the mouse";
  EXPECT_EQ(LowSigned(m.lParam), 60);
  EXPECT_EQ(HighSigned(m.lParam), 60);
  EXPECT_FALSE(GetKeyState(kVkLButton) & 0x8000);
  // Destroying the active window activates the other one.
  DestroyWindow(a);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), b);
}

TEST_F(WindowSystemTest, InvalidationGivesExactlyOnePaint) {
  Handle h = Top();
  Drain();
  seen.clear();
  Rect r1{0, 0, 10, 10}, r2{20, 20, 30, 30};
  InvalidateRect(h, &r1, false);
  InvalidateRect(h, &r2, true);
  Rect update;
  ASSERT_TRUE(GetUpdateRect(h, update));
  EXPECT_EQ(update, (Rect{0, 0, 30, 30}));
  Drain();
  EXPECT_EQ(Of(kWmPaint).size(), 1u);
  EXPECT_EQ(Of(kWmEraseBkgnd).size(), 1u);
  EXPECT_FALSE(GetUpdateRect(h, update));
  // A window that never validates keeps its WM_PAINT: removing does not help.
  paintInProc = false;
  seen.clear();
  InvalidateRect(h, nullptr, false);
  Message m;
  ASSERT_TRUE(PeekMessage(m, 0, 0, 0, kPmRemove));
  ASSERT_TRUE(PeekMessage(m, 0, 0, 0, kPmRemove));
  EXPECT_EQ(m.message, kWmPaint);
  ValidateRect(h, nullptr);
  EXPECT_FALSE(PeekMessage(m, 0, 0, 0, kPmRemove));
  // Hidden windows get no paint until shown.
  ShowWindow(h, kSwHide);
  InvalidateRect(h, nullptr, false);
  EXPECT_FALSE(PeekMessage(m, 0, kWmPaint, kWmPaint, kPmNoRemove));
}

TEST_F(WindowSystemTest, ValidatingShrinksTheUpdateArea) {
  Handle h = Top(0, 0, 100, 100, 0);
  Rect all{0, 0, 100, 100}, topBand{0, 0, 100, 40}, middle{10, 10, 20, 20}, rect;
  InvalidateRect(h, &all, false);
  ValidateRect(h, &topBand);
  GetUpdateRect(h, rect);
  EXPECT_EQ(rect, (Rect{0, 40, 100, 100}));
  ValidateRect(h, &middle);
  GetUpdateRect(h, rect);
  EXPECT_EQ(rect, (Rect{0, 40, 100, 100})) << "a hole cannot be cut from one rectangle";
}

TEST_F(WindowSystemTest, PaintingCompositesIntoTheVirtualScreen) {
  // A captioned window with a child; the child reaches beyond its parent.
  Handle top = CreateWindow("testwin", "Top", kWsVisible | kWsCaption, 10, 20, 60, 50);
  Drain();  // erases with the class background
  Rect client;
  GetClientRect(top, client);
  FrameMetrics fm = Metrics();
  EXPECT_EQ(client, (Rect{0, 0, 60 - 2 * fm.border, 50 - 2 * fm.border - fm.caption}));
  Handle child = CreateWindow("testwin", "", kWsChild | kWsVisible, 30, 5, 100, 10, top);
  ASSERT_NE(child, kNoWindow);
  Drain();
  // 8-bit pixels through a palette, with a pitch wider than the row.
  PaletteEntry palette[256] = {};
  palette[1] = {0xFF, 0x00, 0x00, 0};
  palette[2] = {0x00, 0xFF, 0x00, 0};
  uint8_t pixels[2 * 8] = {1, 2, 9, 9, 9, 9, 9, 9, 2, 1, 9, 9, 9, 9, 9, 9};
  ASSERT_TRUE(PaintPixels(top, 0, 0, pixels, 8, 2, 2, palette));
  std::vector<uint8_t> wide(200, 2);
  ASSERT_TRUE(PaintPixels(child, 0, 0, wide.data(), 200, 200, 1, palette));
  Point origin{0, 0};
  ClientToScreen(top, origin);
  EXPECT_EQ(origin, (Point{10 + fm.border, 20 + fm.border + fm.caption}));
  headless::Image shot = ws.ComposeScreen();
  ASSERT_EQ(shot.width, 320);
  EXPECT_EQ(shot.Pixel(origin.x, origin.y), 0xFF0000u);
  EXPECT_EQ(shot.Pixel(origin.x + 1, origin.y), 0x00FF00u);
  EXPECT_EQ(shot.Pixel(origin.x, origin.y + 1), 0x00FF00u);
  EXPECT_EQ(shot.Pixel(origin.x + 2, origin.y), 0x102030u) << "the erased background";
  EXPECT_EQ(shot.Pixel(12, 22), 0x000080u) << "the active caption";
  EXPECT_EQ(shot.Pixel(5, 5), 0u) << "the desktop";
  // The child's row is green up to the parent's client edge and not beyond.
  int edge = origin.x + client.right;
  EXPECT_EQ(shot.Pixel(origin.x + 30, origin.y + 5), 0x00FF00u);
  EXPECT_EQ(shot.Pixel(edge - 1, origin.y + 5), 0x00FF00u);
  EXPECT_NE(shot.Pixel(edge, origin.y + 5), 0x00FF00u);
  EXPECT_NE(shot.Pixel(edge + 5, origin.y + 5), 0x00FF00u);
  // In a paint cycle drawing is clipped to the update area.
  Rect small{0, 0, 1, 1};
  InvalidateRect(top, &small, false);
  PaintInfo paint;
  ASSERT_TRUE(BeginPaint(top, paint));
  EXPECT_EQ(paint.update, small);
  ASSERT_TRUE(PaintRect(top, Rect{0, 0, 50, 50}, 0xFFFFFF));
  EXPECT_TRUE(EndPaint(top));
  shot = ws.ComposeScreen();
  EXPECT_EQ(shot.Pixel(origin.x, origin.y), 0xFFFFFFu);
  EXPECT_EQ(shot.Pixel(origin.x + 1, origin.y), 0x00FF00u);
  // Hidden windows vanish from the screen.
  ShowWindow(top, kSwHide);
  shot = ws.ComposeScreen();
  EXPECT_EQ(shot.Pixel(origin.x, origin.y), 0u);
  EXPECT_FALSE(PaintPixels(top, 0, 0, pixels, 1, 2, 2, palette)) << "pitch below width";
}

// Windows moved to the far end of the coordinate range keep their size and
// representable edges.
TEST_F(WindowSystemTest, FarMovesKeepTheEdgesRepresentable) {
  Handle h = Top();
  ASSERT_TRUE(MoveWindow(h, INT32_MAX, INT32_MAX, 100, 50, true));
  Rect r{};
  ASSERT_TRUE(GetWindowRect(h, r));
  EXPECT_EQ(r.right, INT32_MAX);
  EXPECT_EQ(r.bottom, INT32_MAX);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 50);
  ASSERT_TRUE(MoveWindow(h, INT32_MIN, INT32_MIN, 100, 50, true));
  ASSERT_TRUE(GetWindowRect(h, r));
  EXPECT_EQ(r.left, INT32_MIN);
  EXPECT_EQ(r.Width(), 100);
}

// A box gives only answers it has a button for: the fatal error's OK box
// answers OK whatever was queued, so the error ends the task.
TEST(HeadlessMessageBox, AnswersOnlyWithTheButtonsItShows) {
  struct Case {
    unsigned style;
    int queued;
    int expected;
  } cases[] = {
      {kMbOk, kIdIgnore, kIdOk},
      {kMbOk, kIdOk, kIdOk},
      {kMbOkCancel, kIdCancel, kIdCancel},
      {kMbOkCancel, kIdYes, kIdOk},
      {kMbAbortRetryIgnore, kIdIgnore, kIdIgnore},
      {kMbAbortRetryIgnore, kIdOk, kIdAbort},
      {kMbYesNo, kIdCancel, kIdYes},
      {kMbYesNoCancel, kIdCancel, kIdCancel},
      {kMbRetryCancel, kIdRetry, kIdRetry},
      {kMbRetryCancel, kIdAbort, kIdCancel},
  };
  SetMessageBoxEcho(false);
  for (const Case& c : cases) {
    ResetMessageBoxes();
    QueueMessageBoxAnswer(c.queued);
    EXPECT_EQ(MessageBox("text", "Box", c.style), c.expected) << "style " << c.style << ", queued " << c.queued;
  }
  ResetMessageBoxes();
  SetDefaultMessageBoxAnswer(kIdIgnore);
  EXPECT_EQ(MessageBox("text", "Box", kMbOk | kMbIconError), kIdOk) << "the default answer too";
  ResetMessageBoxes();
  SetMessageBoxEcho(true);
}

TEST_F(WindowSystemTest, ScriptedCloseAnswersAndRecord) {
  Handle h = Top();
  Drain();
  ASSERT_TRUE(ws.LoadInput("100 answer retry\n200 close \"Top\"\n", "t", nullptr));
  EXPECT_EQ(MessageBox("early", "Box", kMbAbortRetryIgnore), kIdAbort) << "the answer applies from its time on";
  Message m;
  ASSERT_EQ(GetMessage(m), 1);
  EXPECT_EQ(m.message, kWmClose);
  EXPECT_EQ(MessageBox("late", "Box", kMbAbortRetryIgnore), kIdRetry);
  DispatchMessage(m);
  EXPECT_FALSE(IsWindow(h)) << "DefWindowProc destroys on close";
  std::string record = ws.RecordText();
  EXPECT_NE(record.find("0 box \"Box: early\" -> 3\n"), std::string::npos) << record;
  EXPECT_NE(record.find("200 input 2: 200 close \"Top\"\n"), std::string::npos) << record;
  EXPECT_NE(record.find("200 dispatch #" ), std::string::npos) << record;
  EXPECT_NE(record.find("WM_CLOSE 0x0 0x0\n"), std::string::npos) << record;
  EXPECT_NE(record.find("200 box \"Box: late\" -> 4\n"), std::string::npos) << record;
}

TEST(WindowSystemWithoutBackend, FailsSoftly) {
  EXPECT_FALSE(HasCapability(Capability::kWindows));
  EXPECT_EQ(CreateWindow("x", "", 0, 0, 0, 1, 1), kNoWindow);
  Message m;
  EXPECT_EQ(GetMessage(m), 0);
  EXPECT_FALSE(PeekMessage(m, 0, 0, 0, kPmRemove));
  EXPECT_EQ(SetTimer(0, 0, 10), 0u);
}

// CenterWindow keeps the size and halves the free space by arithmetic shift,
// so a window wider than the screen lands left of it.
TEST_F(WindowSystemTest, CenterWindowKeepsTheSize) {
  struct {
    int w, h;
  } cases[] = {{100, 80}, {101, 81}, {ScreenWidth() + 3, 10}};
  for (const auto& c : cases) {
    Handle h = Top(7, 9, c.w, c.h);
    ASSERT_EQ(CenterWindow(h), 1);
    Rect r;
    ASSERT_TRUE(GetWindowRect(h, r));
    EXPECT_EQ(r.left, (ScreenWidth() - c.w) >> 1) << c.w;
    EXPECT_EQ(r.top, (ScreenHeight() - c.h) >> 1) << c.h;
    EXPECT_EQ(r.Width(), c.w);
    EXPECT_EQ(r.Height(), c.h);
    DestroyWindow(h);
  }
  EXPECT_EQ(CenterWindow(kNoWindow), 0);
}

}  // namespace
}  // namespace kavrel::platform

namespace kavrel::platform {
namespace {

// Double clicks: only windows of a kCsDblClks class get them, for a second
// press of the same button on the same window within the double-click time
// and size; a third press is a press again.  Kavrel's own windows have no
// such class style, so every press of a double click reaches the scripts.
TEST_F(WindowSystemTest, DoubleClicksOnlyForClassesThatAskAndWithinTimeAndSize) {
  ASSERT_TRUE(RegisterClass(WindowClass{"Dbl", TestProc, 0, 0x000000, 0, kCsDblClks}));
  Handle dbl = CreateWindow("dbl", "Dbl", kWsVisible | kWsPopup, 0, 0, 100, 100);
  Handle plain = Top(150, 0, 100, 100, kWsVisible | kWsPopup);
  ASSERT_NE(dbl, kNoWindow);
  ASSERT_NE(plain, kNoWindow);
  Drain();
  struct Press {
    uint64_t wait;  // virtual milliseconds before the press
    MouseButton button;
    Point at;
    uint32_t message;  // what the window gets
  } presses[] = {
      {0, MouseButton::kLeft, {10, 10}, kWmLButtonDown},
      {500, MouseButton::kLeft, {12, 8}, kWmLButtonDblClk},   // the last millisecond, two pixels off
      {100, MouseButton::kLeft, {12, 8}, kWmLButtonDown},     // a third press starts again
      {501, MouseButton::kLeft, {12, 8}, kWmLButtonDown},     // too late
      {10, MouseButton::kLeft, {15, 8}, kWmLButtonDown},      // too far
      {10, MouseButton::kRight, {15, 8}, kWmRButtonDown},     // another button
      {10, MouseButton::kLeft, {15, 8}, kWmLButtonDown},
      {10, MouseButton::kMiddle, {15, 8}, kWmMButtonDown},
      {10, MouseButton::kMiddle, {15, 8}, kWmMButtonDblClk},
      {10, MouseButton::kLeft, {160, 10}, kWmLButtonDown},    // the class without the style
      {10, MouseButton::kLeft, {160, 10}, kWmLButtonDown},
  };
  for (const Press& p : presses) {
    ws.Advance(p.wait);
    seen.clear();
    InputMouseButton(p.button, true, p.at);
    InputMouseButton(p.button, false, p.at);
    Drain();
    std::vector<uint32_t> buttons;
    for (const Seen& s : seen)
      if (s.message >= kWmLButtonDown && s.message <= kWmMButtonDblClk) buttons.push_back(s.message);
    ASSERT_EQ(buttons.size(), 2u) << p.at.x;
    EXPECT_EQ(buttons[0], p.message) << "press at " << p.at.x << ", " << p.at.y << " after " << p.wait;
  }
  DestroyWindow(dbl);
  UnregisterClass("dbl");
}

}  // namespace
}  // namespace kavrel::platform
