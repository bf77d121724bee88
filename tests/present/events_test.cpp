// What scripts see of input, timers and waiting: scenario runs of small
// applications on the headless window system.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "kernel/task.h"
#include "platform/platform.h"
#include "present/events.h"
#include "tests/kernel/script_support.h"
#include "tests/present/scenario.h"

namespace kavrel::testing {
namespace {

class EventScenario : public Scenario {
 protected:
  // "X Y" on the screen for a page point of window 1.
  std::string At(int x, int y) {
    platform::Point o = Origin();
    return std::to_string(o.x + x) + " " + std::to_string(o.y + y);
  }
};

// Prints every button event with its HOT and BUTTON.
const char* kButtonScript =
    "if event=EV_LBUTDN || event=EV_LBUTUP || event=EV_RBUTUP\r\n"
    "  cprint \"%i hot=%i button=%i\", event, hot, button\r\n"
    "end\r\n"
    "return 0\r\n";

TEST_F(EventScenario, ClickCompletesOnlyOnTheRegionItStartedIn) {
  App(kButtonScript);
  ASSERT_TRUE(Build());
  PageWithHots(200, 150, {{{10, 10, 40, 40, 3}}, {{60, 10, 40, 40, 4}}});
  std::string in = "10 down left " + At(20, 20) + "\n20 up left " + At(30, 30) + "\n" +   // 3 -> 3
                   "30 down left " + At(20, 20) + "\n40 up left " + At(70, 20) + "\n" +   // 3 -> 4
                   "50 down left " + At(150, 120) + "\n60 up left " + At(160, 130) + "\n" +  // none -> none
                   "70 down right " + At(70, 20) + "\n80 up right " + At(70, 20) + "\n90 end\n";
  EXPECT_EQ(Run(in), 0);
  EXPECT_EQ(debug_,
            "1 hot=3 button=0\n7 hot=3 button=1\n"
            "1 hot=3 button=0\n7 hot=4 button=0\n"
            "1 hot=-1 button=0\n7 hot=-1 button=1\n"
            "8 hot=4 button=2\n");
}

TEST_F(EventScenario, MouseMovesReportTheRegionEnteredAndTheOneLeft) {
  App(Lines({"if event=EV_MMOVE", "  cprint \"move hot=%i oldhot=%i x=%i\", hot, oldhot, mouse_x", "end",
             "if event=EV_KEYDN", "  mouse 1", "end", "return 0"}));
  ASSERT_TRUE(Build());
  PageWithHots(200, 150, {{{0, 0, 50, 50, 2}}, {{100, 0, 50, 50, 5}}});
  std::string in = "10 move " + At(10, 10) + "\n20 move " + At(110, 10) + "\n30 move " + At(120, 20) +
                   "\n40 move " + At(130, 20) + "\n50 type \"m\"\n60 move " + At(140, 20) + "\n70 end\n";
  EXPECT_EQ(Run(in), 0);
  // OLDHOT starts at 0 (the variable's initial value); moves inside
  // region 5 say nothing until the mouse switch is on.
  EXPECT_EQ(debug_, "move hot=2 oldhot=0 x=10\nmove hot=5 oldhot=2 x=110\nmove hot=5 oldhot=5 x=140\n");
}

TEST_F(EventScenario, KeyCodesCarryShiftAndControl) {
  App(Lines({"if event=EV_KEYDN || event=EV_KEYUP", "  cprint \"%i %i\", event, key", "end", "return 0"}));
  ASSERT_TRUE(Build());
  EXPECT_EQ(Run("10 key press F3 shift\n20 key press up shift ctrl\n30 type \"a\"\n40 key press F12\n"
                "50 key press escape\n60 end\n"),
            0);
  // Shift+F3: 0x203 down, 0x103 up; Control+Shift+Up: 0x614; 'a': 97;
  // F12 alone: 0x10C; Escape has no key code, only its character 27.
  EXPECT_EQ(debug_, "4 515\n16 259\n4 1556\n16 276\n4 97\n4 268\n16 268\n4 27\n");
}

TEST_F(EventScenario, ANonzeroAnswerToCloseKeepsTheApplicationRunning) {
  App(Lines({"if event=EV_CLOSE", "  inc @1", "  cprint \"close %i\", @1", "  return @1 < 2", "end",
             "return 0"}),
      // The global file answers 0: the current file's answer decides.
      Lines({"return 0"}));
  ASSERT_TRUE(Build());
  EXPECT_EQ(Run("10 close\n20 close\n30 close\n"), 0);
  EXPECT_EQ(debug_, "close 1\nclose 2\n");
  EXPECT_EQ(system_->Time(), 20u);
}

TEST_F(EventScenario, ScriptTimersFireAtTheirVirtualTimes) {
  App(Lines({"var t", "ticker -> t", "if event=EV_INIT", "  timer 2, 5", "  timer 3, 0.5", "  timer 4, 0.4",
             "  timer 5, 3", "  timer 5", "  timer 1, 2.0e30", "end", "if event=EV_TIMER", "  cprint \"%i %i\", t, timer",
             "  if timer=3", "    inc @1", "    if @1=3", "      timer 3", "    end", "  end", "end",
             "return 0"}));
  ASSERT_TRUE(Build());
  system_->SetTimeLimit(1000);
  EXPECT_EQ(Run(""), 0);
  // Slot 3 every 50 ms until it switches itself off, slot 2 every 500 ms;
  // slots 4 (0.8 ticks), 5 (switched off) and 1 (a count beyond the 32-bit
  // range, negative as converted) never.  TICKER counts 10 ms.
  EXPECT_EQ(debug_, "5 3\n10 3\n15 3\n50 2\n100 2\n");
}

TEST_F(EventScenario, InvalidTimerNumberIsAScriptError) {
  App(Lines({"if event=EV_INIT", "  timer 6, 5", "end", "return 0"}));
  ASSERT_TRUE(Build());
  EXPECT_EQ(Run("0 answer ignore\n20 end\n"), 0);
  ASSERT_FALSE(platform::MessageBoxesShown().empty());
  EXPECT_NE(platform::MessageBoxesShown().back().text.find("6: Invalid timer event"), std::string::npos);
}

TEST_F(EventScenario, WaitInTheCurrentFileResumesAfterTheAwaitedEvent) {
  App(Lines({"if event=EV_INIT", "  cprint \"waiting\"", "  wait 1, 7", "  cprint \"woke %i\", waitevent",
             "  wait", "  cprint \"clicked %i\", waitevent", "  wait 0", "  cprint \"at once %i\", waitevent",
             "end", "return 0"}),
      Lines({"cprint \"global %i\", event", "return 0"}));
  ASSERT_TRUE(Build());
  std::string in = "10 click right " + At(5, 5) + "\n20 down left " + At(5, 5) + "\n30 type \"k\"\n40 end\n";
  EXPECT_EQ(Run(in), 0);
  // The right click runs the global file only; the left press resumes
  // the first WAIT; a key ends the plain WAIT; WAIT 0 returns at once.
  EXPECT_EQ(debug_,
            "global 0\nwaiting\nglobal 2\nglobal 8\nglobal 1\nwoke 1\nglobal 4\nclicked 4\nat once 0\n");
}

TEST_F(EventScenario, WaitTakesAtMostFourteenCodesInTheCurrentFile) {
  App(Lines({"if event=EV_INIT",
             "  wait 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35", "  cprint \"woke %i\", waitevent",
             "end", "return 0"}));
  ASSERT_TRUE(Build());
  Write("post.txt", "");
  // 34 is the fifteenth code: not awaited; 33 is.
  EXPECT_EQ(Run("10 post active KAVRELMSG_POST 34\n20 post active KAVRELMSG_POST 33\n30 end\n"), 0);
  EXPECT_EQ(debug_, "woke 33\n");
}

TEST_F(EventScenario, WaitInTheGlobalFileRunsANestedLoop) {
  App(Lines({"cprint \"main %i\", event", "return 0"}),
      Lines({"if event=EV_KEYDN", "  wait 7", "  cprint \"global woke %i\", waitevent", "  wait", "end", "return 0"}));
  ASSERT_TRUE(Build());
  std::string in = "5 type \"x\"\n10 click left " + At(5, 5) + "\n20 end\n";
  // The nested loop swallows the press and resumes on the release; the
  // plain WAIT only returns through the end of the task.
  EXPECT_EQ(Run(in), 3);
  EXPECT_EQ(debug_, "main 0\nglobal woke 7\n");
}

TEST_F(EventScenario, DoRunsAWaitOnTheFileItStandsIn) {
  // In the current file DO's WAIT resumes after the DO line; in the global
  // file it runs the nested loop, like a WAIT of its own.
  App(Lines({"if event=EV_INIT", "  do \"wait 1, 7\"", "  cprint \"woke %i\", waitevent", "end", "return 0"}),
      Lines({"if event=EV_KEYDN", "  do {\"wait %i\", 7}", "  cprint \"global woke %i\", waitevent", "end",
             "return 0"}));
  ASSERT_TRUE(Build());
  std::string in = "10 down left " + At(5, 5) + "\n20 type \"x\"\n30 click left " + At(5, 5) + "\n40 end\n";
  EXPECT_EQ(Run(in), 0);
  EXPECT_EQ(debug_, "woke 1\nglobal woke 7\n");
}

TEST(WaitWithoutWindows, SaysThatNoEventCanArriveAndEndsTheTask) {
  // KavrelExecute builds no windows: the nested wait can only end with the
  // task, and says why on the debug output.
  std::string debug;
  platform::SetDebugOutputSink([](const char* text, void* out) { *static_cast<std::string*>(out) += text; }, &debug);
  for (const char* wait : {"WAIT", "WAIT 5, 6", "WAIT -1", "DO \"WAIT 1\""}) {
    debug.clear();
    ScriptResult r = RunScript(std::string("CPRINT \"before\"\r\n") + wait + "\r\nCPRINT \"after\"\r\n");
    EXPECT_EQ(r.output, "before") << wait;
    EXPECT_EQ(r.completed, 0) << wait;
    EXPECT_EQ(debug, "WAIT: no event can arrive in a task without windows\n") << wait;
  }
  platform::SetDebugOutputSink(nullptr, nullptr);
}

// The user procedure sees every event first.
int32_t KAVREL_CALL Swallow(KavrelTask*, KavrelEventInfo* e) { return e->type == 6 ? 0 : present::kPassOn; }

TEST_F(EventScenario, DispatchHonoursTheUserProcedureAndCodeSixtyFour) {
  App(Lines({"cprint \"%i hot=%i window=%i\", event, hot, window", "return 5"}));
  ASSERT_TRUE(Build());
  KavrelSetUserProc(task_, Swallow);
  KavrelEventInfo e{};
  e.type = 64;
  EXPECT_EQ(KavrelSendEventEx(task_, &e), present::kPassOn);
  e = {};
  e.type = 6;  // swallowed
  EXPECT_EQ(KavrelSendEventEx(task_, &e), 0);
  KavrelSetUserProc(task_, nullptr);
  KavrelSetVal(task_, "HOT", 9);
  e = {};
  e.type = 6;
  e.window = 3;
  e.hot = 4;
  EXPECT_EQ(KavrelSendEventEx(task_, &e), 5);
  // EV_COMMAND sets WINDOW but leaves HOT alone.
  EXPECT_EQ(debug_, "6 hot=9 window=3\n");
  EXPECT_EQ(KavrelSendEvent(nullptr, 1), 0);
}

TEST_F(EventScenario, ScalingConvertsMousePositions) {
  App(Lines({"if event=EV_INIT", "  scaling 1, 2, 1, 3", "end", "if event=EV_LBUTDN",
             "  cprint \"%i,%i\", mouse_x, mouse_y", "  scaling -> @1, @2, @3, @4",
             "  cprint \"%i %i %i %i\", @1, @2, @3, @4", "  scaling 5, 0, 1, 1", "end", "return 0"}));
  ASSERT_TRUE(Build());
  std::string in = "10 down left " + At(10, 7) + "\n20 down left " + At(10, 7) + "\n30 end\n";
  EXPECT_EQ(Run(in), 0);
  // (2 * 10 + 0) / 1 and (3 * 7 + 0) / 1; then xn 0 switches x off.
  EXPECT_EQ(debug_, "20,21\n1 2 1 3\n10,7\n0 0 1 1\n");
}

TEST_F(EventScenario, WindowCommandsAndHandles) {
  App(Lines({"if event=EV_INIT", "  title 1, \"Hello\"", "  size 1 -> @1, @2", "  cprint \"%i %i\", @1, @2",
             "  cprint \"%i %i %i\", _hwnd(1) != 0, _hpage(1) != _hpage(-1), _hwnd(-1)", "  title 4, \"x\"",
             "end", "return 0"}),
      "return 0\r\n", "window.1=First\r\n");
  ASSERT_TRUE(Build());
  EXPECT_EQ(platform::GetWindowText(task()->windows[0]->handle), "First");
  EXPECT_EQ(Run("0 answer ignore\n10 end\n"), 0);
  EXPECT_EQ(platform::GetWindowText(task()->windows[0]->handle), "Hello");
  platform::Rect client;
  platform::GetClientRect(task()->windows[0]->handle, client);
  EXPECT_EQ(debug_.substr(0, debug_.find('\n')), std::to_string(client.Width()) + " " + std::to_string(client.Height()));
  EXPECT_NE(debug_.find("1 1 0\n"), std::string::npos);
  ASSERT_FALSE(platform::MessageBoxesShown().empty());
  EXPECT_NE(platform::MessageBoxesShown().back().text.find("Illegal active page 4"), std::string::npos);
}

TEST_F(EventScenario, PagePixelsArePaintedAtTheClientOrigin) {
  App(Lines({"return 0"}));
  ASSERT_TRUE(Build());
  present::Window* w = task()->windows[0];
  present::NewPage(*w, 64, 32, {0x000000, 0x0000FF /* red */, 0x00FF00});
  w->page->pixels[5 * w->page->pitch + 7] = 1;
  w->page->pixels[6 * w->page->pitch + 8] = 2;
  EXPECT_EQ(Run("10 end\n"), 0);
  platform::Point o = Origin();
  auto screen = system_->ComposeScreen();
  EXPECT_EQ(screen.Pixel(o.x + 7, o.y + 5), 0xFF0000u);
  EXPECT_EQ(screen.Pixel(o.x + 8, o.y + 6), 0x00FF00u);
  EXPECT_EQ(screen.Pixel(o.x + 9, o.y + 6), 0x000000u);
  platform::Rect client;
  platform::GetClientRect(w->handle, client);
  EXPECT_EQ(client.Width(), 64);
  EXPECT_EQ(client.Height(), 32);
}

TEST_F(EventScenario, FullscreenCentresThePageOfWindowOne) {
  system_.reset();
  platform::headless::Options options;
  options.screenWidth = 800;
  options.screenHeight = 600;
  system_ = std::make_unique<platform::headless::HeadlessWindowSystem>(options);
  platform::UnregisterClass("KavrelTest");
  ASSERT_EQ(KavrelRegisterWindowClass("KavrelTest", 0x000000), 1);
  App(Lines({"if event=EV_LBUTDN", "  cprint \"%i valid=%i at %i,%i\", window, valid, mouse_x, mouse_y", "end",
             "return 0"}),
      "return 0\r\n", "fullscreen=3\r\n");
  ASSERT_TRUE(Build(true));
  present::Window* first = task()->windows[0];
  EXPECT_EQ(platform::GetStyle(first->handle) & platform::kWsPopup, platform::kWsPopup);
  // Window 2 is a child of window 1 although the table did not ask for it.
  EXPECT_EQ(platform::GetParent(task()->windows[1]->handle), first->handle);
  present::NewPage(*first, 640, 480, {});
  EXPECT_EQ(present::PageOrigin(*first), (platform::Point{80, 60}));
  // The window keeps covering the screen.
  platform::Rect r;
  platform::GetWindowRect(first->handle, r);
  EXPECT_EQ(r, (platform::Rect{0, 0, 800, 600}));
  EXPECT_EQ(Run("10 down left 70 60\n20 down left 100 70\n30 end\n"), 0);
  EXPECT_EQ(debug_, "1 valid=0 at -10,0\n1 valid=1 at 20,10\n");
}

TEST_F(EventScenario, TraceModeWritesTheMessageLines) {
  Diagnostics(true);
  App(Lines({"return 0"}), "return 0\r\n", "[warnings]\r\ntrace=1\r\n");
  ASSERT_TRUE(Build());
  platform::Handle h = task()->windows[0]->handle;
  std::string in = "10 down left " + At(3, 4) + "\n20 key press F2\n30 post active KAVRELMSG_POST 40\n40 end\n";
  EXPECT_EQ(Run(in), 0);
  char expected[4][96];
  std::snprintf(expected[0], sizeof expected[0], "WM_LBUTTONDOWN(HWND=%08x, X=3, Y=4, FLAGS=1)\n", h);
  std::snprintf(expected[1], sizeof expected[1], "WM_KEYDOWN(HWND=%08x, VKEY=113, REPEAT=1, FLAGS=", h);
  std::snprintf(expected[2], sizeof expected[2], "WM_KEYUP(HWND=%08x, VKEY=113, REPEAT=1, FLAGS=", h);
  std::snprintf(expected[3], sizeof expected[3], "KAVRELMSG_POST(HWND=%08x, EVENT=40)\n", h);
  for (const char* line : expected) EXPECT_NE(debug_.find(line), std::string::npos) << line << "\n" << debug_;
}

TEST_F(EventScenario, ThePauseKeySwitchesToTheServiceFile) {
  Diagnostics(true);
  App(Lines({"if event=EV_KEYDN", "  cprint \"main %i\", key", "end", "return 0"}));
  Write("PAR/SERVICE.PAR", Lines({"cprint \"service from %s event %i\", service$, event", "return 0"}));
  ASSERT_TRUE(Build());
  EXPECT_EQ(Run("10 key press F1\n20 key press pause\n30 key press F1\n40 end\n"), 0);
  EXPECT_EQ(debug_, "main 257\nservice from PAR\\MAIN.PAR event 0\nservice from PAR\\MAIN.PAR event 4\n"
            "service from PAR\\MAIN.PAR event 16\n");
}

// The switch clears EVENT but, unlike CALL and LOAD, leaves BUTTON as the
// last event set it.
TEST_F(EventScenario, ThePauseKeyKeepsButton) {
  Diagnostics(true);
  App(Lines({"if event=EV_KEYUP", "  set button, 7", "end", "return 0"}));
  Write("PAR/SERVICE.PAR", Lines({"if event=0", "  cprint \"event %i button %i\", event, button", "end", "return 0"}));
  ASSERT_TRUE(Build());
  EXPECT_EQ(Run("10 key press F1\n20 key press pause\n40 end\n"), 0);
  EXPECT_EQ(debug_, "event 0 button 7\n");
}

// The pause key in a message loop that runs inside a statement of the
// current file (the file it EXECs waits) must not replace the running file: the
// key is passed over and the file goes on after the wait.
TEST_F(EventScenario, ThePauseKeyLeavesARunningFileAlone) {
  Diagnostics(true);
  App(Lines({"if event=EV_LBUTDN", "  exec \"PAR\\\\WAITER.PAR\"", "  cprint \"after the wait\"", "end", "return 0"}));
  Write("PAR/WAITER.PAR", Lines({"wait EV_KEYDN", "return 0"}));
  Write("PAR/SERVICE.PAR", Lines({"cprint \"service\"", "return 0"}));
  ASSERT_TRUE(Build());
  EXPECT_EQ(Run("10 click left " + At(1, 1) + "\n20 key press pause\n30 key press F1\n40 end\n"), 0);
  EXPECT_EQ(debug_, "after the wait\n");
}

int idleCalls[2];
void KAVREL_CALL CountIdle(int32_t handled) { ++idleCalls[handled ? 1 : 0]; }

TEST_F(EventScenario, TheIdleLoopCallsItsFunctionAfterEachMessage) {
  App(Lines({"if event=EV_LBUTUP", "  cprint \"up\"", "end", "return 0"}));
  ASSERT_TRUE(Build());
  platform::KillTimer(task()->windows[0]->handle, 1);
  platform::KillTimer(task()->windows[0]->handle, 2);
  std::string error;
  ASSERT_TRUE(system_->LoadInput("10 click left " + At(1, 1) + "\n20 end\n", "input", &error));
  idleCalls[0] = idleCalls[1] = 0;
  EXPECT_EQ(KavrelMessageLoopEx(task_, platform::kSwShow, CountIdle), 0);
  EXPECT_EQ(debug_, "up\n");
  EXPECT_GE(idleCalls[1], 2);  // the press and the release at least
  EXPECT_GE(idleCalls[0], 1);
  EXPECT_EQ(KavrelMessageLoopEx(nullptr, 0, CountIdle), 0);
}

TEST_F(EventScenario, KavrelProcLeavesForeignWindowsToTheDefaultProcedure) {
  App(Lines({"if event=EV_CLOSE", "  cprint \"close\"", "end", "return 1"}));
  ASSERT_TRUE(Build());
  // A window of the class whose words name no live record: a close destroys
  // it as the default procedure does, and no script sees it.
  for (uint32_t record : {0u, 0x1234u, base::ToScriptAddress(task()->windows[0]) + 4}) {
    platform::Handle h = platform::CreateWindow("KavrelTest", "", platform::kWsOverlapped, 0, 0, 10, 10);
    ASSERT_NE(h, 0u);
    platform::SetWindowWord(h, 0, present::kWindowMagic);
    platform::SetWindowWord(h, 4, record);
    platform::SendMessage(h, platform::kWmClose, 0, 0);
    EXPECT_FALSE(platform::IsWindow(h)) << record;
  }
  EXPECT_EQ(debug_, "");
  // The task's own window 1 asks the scripts, which keep it open.
  platform::SendMessage(task()->windows[0]->handle, platform::kWmClose, 0, 0);
  EXPECT_TRUE(platform::IsWindow(task()->windows[0]->handle));
  EXPECT_EQ(debug_, "close\n");
}

TEST_F(EventScenario, TimerEventsTakeTheirMouseFieldsFromTheCursor) {
  App(Lines({"if event=EV_INIT", "  timer 1, 1", "end", "if event=EV_TIMER",
             "  cprint \"timer %i window=%i hot=%i valid=%i at %i,%i\", timer, window, hot, valid, mouse_x, mouse_y",
             "  timer 1", "end", "return 0"}));
  ASSERT_TRUE(Build());
  PageWithHots(100, 80, {{{20, 20, 10, 10, 6}}});
  EXPECT_EQ(Run("10 move " + At(25, 24) + "\n200 end\n"), 0);
  EXPECT_EQ(debug_, "timer 1 window=1 hot=6 valid=1 at 25,24\n");
}

TEST_F(EventScenario, SendEventExConvertsTheHostRecordInPlace) {
  App(Lines({"cprint \"%i,%i\", mouse_x, mouse_y", "return 0"}));
  ASSERT_TRUE(Build());
  task()->scaling[0] = 1;
  task()->scaling[1] = 2;
  task()->scaling[2] = 3;
  task()->scaling[3] = 1;
  KavrelEventInfo e{};
  e.type = 1;
  e.mouseX = 10;
  e.mouseY = 10;
  EXPECT_EQ(KavrelSendEventEx(task_, &e), 0);
  // x: (2 * 10 + 0) / 1; y: (1 * 10 + 1) / 3, truncated.
  EXPECT_EQ(e.mouseX, 20);
  EXPECT_EQ(e.mouseY, 3);
  EXPECT_EQ(debug_, "20,3\n");
}

TEST(FlushMessages, RemovesOnlyTheSelectedKinds) {
  platform::headless::HeadlessWindowSystem system;
  platform::WindowClass c;
  c.name = "FlushTest";
  c.procedure = platform::DefWindowProc;
  ASSERT_TRUE(platform::RegisterClass(c));
  platform::Handle h = platform::CreateWindow("FlushTest", "", 0, 0, 0, 10, 10);
  for (uint32_t m : {platform::kWmLButtonDown, platform::kWmMouseMove, platform::kWmLButtonUp, platform::kWmKeyDown,
                     platform::kWmChar, platform::kWmRButtonDown, platform::kWmCommand})
    platform::PostMessage(h, m, 0, 0);
  FlushMessages(0x4 | 0x1 | 0x400);
  std::vector<uint32_t> left;
  platform::Message msg;
  while (platform::PeekMessage(msg, platform::kNoWindow, 0, 0, platform::kPmRemove)) left.push_back(msg.message);
  EXPECT_EQ(left, (std::vector<uint32_t>{platform::kWmLButtonUp, platform::kWmRButtonDown, platform::kWmCommand}));
  platform::PostMessage(h, platform::kWmRButtonUp, 0, 0);
  platform::PostQuitMessage(4);
  FlushMessages(-1);
  // The quit message survives any flush.
  ASSERT_TRUE(platform::PeekMessage(msg, platform::kNoWindow, 0, 0, platform::kPmRemove));
  EXPECT_EQ(msg.message, platform::kWmQuit);
  platform::DestroyWindow(h);
  platform::UnregisterClass("FlushTest");
}

}  // namespace
}  // namespace kavrel::testing
