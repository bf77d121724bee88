// The VIDEO commands run headless: the frame due at a virtual time on the
// screen over the page, VIDEOLEN, VIDEOFRAME and VIDEOSPEED, EV_VIDEO at the
// end in both play modes, parts of a video, zoom and centring, VIDEO COPY
// into the page, clicks over the video, the vfw exports' handle checks, and
// the commands that close the video.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "kavrel.h"
#include "kernel/task.h"
#include "media/movie.h"
#include "media/video_commands.h"
#include "platform/audio.h"
#include "platform/headless/headless_window_system.h"
#include "platform/window_system.h"
#include "present/window.h"
#include "tests/present/scenario.h"
#include "tests/support/video_files.h"
#include "vars/var_table.h"

namespace kavrel::testing {
namespace {

// Each test runs a small script against a 20-frame, 64 x 48 video on virtual time and compares
// what the script printed, the composed screen and the task's state with exact values. RunApp
// builds the task, gives it a page, sets the time limit and runs it, so checks made afterwards see
// the state at that limit. Frames last 100 ms, which makes the whole video 2000 ms, while the
// script's ticker counts in units of 10 ms. The fixtures build on one another, the last one
// replacing the window system, and the closing tests call the vfw functions directly.
class VideoScenario : public Scenario {
 protected:
  void SetUp() override {
    // The skip returns from this function only, so a derived SetUp has to ask IsSkipped() before
    // it goes on.
    if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg command";
    Scenario::SetUp();
    platform::CloseAudioOutput();
    // The target is a relative name, the same one the scripts open. copy_file throws when the
    // target exists, so the current folder must not hold a MOVIE.AVI yet.
    std::filesystem::copy_file(MakeVideo(VideoFolder(), "cinepak.avi", "cinepak"), "MOVIE.AVI");
  }
  // The audio output is reached through free functions rather than the fixture, so it is closed
  // here as well as in SetUp to keep one test's output from reaching the next.
  void TearDown() override {
    Scenario::TearDown();
    platform::CloseAudioOutput();
  }

  // Builds the task with a 200 x 150 page in window 1 whose palette holds
  // the frame colours, then runs until the time limit.
  // The input is made from window 1's client origin on the screen.
  using Input = std::function<std::string(platform::Point)>;
  // A failed build leaves only this function, not the calling test. The input is made after Build
  // because its coordinates depend on where window 1 was placed.
  void RunApp(const std::string& main, uint64_t until, const Input& input = nullptr, const std::string& ini = "") {
    App(main, "return 0\r\n", ini);
    ASSERT_TRUE(Build());
    present::LogicalPalette colours;
    for (int i = 0; i < 256; ++i) {
      // Entries 0 to 7 take the colours of the first eight frames and the rest are grey, so frame
      // 5, which one test copies into the page, has its colour in the palette.
      const uint32_t c = i < 8 ? FrameColour(i) : 0x808080;
      // Swaps the red and blue bytes for the palette's order: 0x112233 becomes 0x332211.
      colours.push_back((c >> 16) | (c & 0xFF00) | ((c & 0xFF) << 16));
    }
    present::NewPage(*task()->windows[0], 200, 150, colours);
    system_->SetTimeLimit(until);
    EXPECT_EQ(Run(input ? input(Origin()) : ""), 0) << system_->RecordText().substr(0, 3000);
  }
  // The screen colour at a page point of window 1.
  uint32_t ScreenAt(int x, int y) {
    // Adds three offsets: the client area on the screen, the page within the client area, and the
    // point within the page.
    platform::Point p = present::PageOrigin(*task()->windows[0]);
    const platform::Point o = Origin();
    return system_->ComposeScreen().Pixel(o.x + p.x + x, o.y + p.y + y);
  }
};

// VIDEOLEN is -1 with no video, 20 once it is open and -1 again inside the EV_VIDEO block, so the
// video is already closed when the script hears of its end. The end comes at 20 x 100 ms, ticker
// 200.
TEST_F(VideoScenario, PlaysOverThePageAndRaisesEvVideoAtTheEnd) {
  RunApp(Lines({"var w", "var h", "var t", "ticker -> t", "if event=EV_INIT", "  video size -> w, h",
                "  cprint \"none %i %i len %i frame %i\", w, h, videolen, videoframe",
                "  video open 10, 20, \"MOVIE.AVI\"", "  video size -> w, h",
                "  cprint \"open %i %i len %i frame %i\", w, h, videolen, videoframe", "  video play", "end",
                "if event=EV_TIMER", "end", "if event=EV_VIDEO",
                "  cprint \"end at %i frame %i len %i\", t, videoframe, videolen", "end", "return 0"}),
         2500);
  EXPECT_EQ(debug_, "none 0 0 len -1 frame -1\nopen 64 48 len 20 frame -1\nend at 200 frame -1 len -1\n");
  // Closed at the end: the page shows again where the video was.
  EXPECT_EQ(ScreenAt(40, 40), 0x000000u);
  EXPECT_FALSE(media::TaskVideoOpen(task()));
}

// Runs until a virtual time (ms) and looks at the screen then.
class VideoScreenshot : public VideoScenario, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(VideoScreenshot, ShowsTheFrameDueAtItsTime) {
  const uint64_t until = GetParam();
  RunApp(Lines({"if event=EV_INIT", "  video open 10, 20, \"MOVIE.AVI\"", "  video play", "end", "return 0"}), until);
  // Integer division gives the frame on show: 350 ms is frame 3 and 1990 ms is frame 19, the last.
  const int frame = static_cast<int>(until / 100);
  EXPECT_EQ(ScreenAt(10 + 32, 20 + 24), FrameColour(frame));
  EXPECT_EQ(ScreenAt(10, 20), FrameColour(frame));
  // The video covers x 10 to 73 and y 20 to 67, so (9, 19) and (74, 68) are the first points
  // diagonally outside it.
  EXPECT_EQ(ScreenAt(9, 19), 0x000000u);  // the page around it
  EXPECT_EQ(ScreenAt(10 + 64, 20 + 48), 0x000000u);
  // VIDEOFRAME is what the last media poll (every 100 ms) found.
  EXPECT_EQ(task()->vars->GetVal("VIDEOFRAME"), until < 100 ? -1 : frame);
}

// 50 ms comes before the first poll, so the screen shows frame 0 while VIDEOFRAME is still -1.
// 1990 ms is 10 ms before the video would close.
INSTANTIATE_TEST_SUITE_P(Times, VideoScreenshot, ::testing::Values(50u, 350u, 1050u, 1990u));

// The range 10 to 5 runs backwards, so it plays nothing and raises no event: n is still 1 at the
// first end. The end of 100000 is cut to frame 19. The test on n lets only the first end start
// another play; without it each end would start the next.
TEST_F(VideoScenario, PartsSpeedAndPlayModeZero) {
  RunApp(Lines({"var t", "var n", "ticker -> t", "if event=EV_INIT", "  video open 0, 0, \"MOVIE.AVI\"",
                "  video speed 12.5", "  cprint \"speed %i\", videospeed", "  video speed 200", "  video play 10, 5",
                "  cprint \"nothing %i\", videoframe", "  video play 15, 100000, 0", "end", "if event=EV_VIDEO",
                "  add n, 1", "  cprint \"end %i at %i len %i\", n, t, videolen", "  if n = 1",
                "    video speed 100", "    video play 18", "  end", "end", "return 0"}),
         1500);
  // 15..19 at double speed: 250 ms, and play mode 0 keeps the video open;
  // then 18..19 at normal speed: 200 ms, in the default mode 1, which
  // closes it.
  EXPECT_EQ(debug_, "speed 12\nnothing -1\nend 1 at 25 len 20\nend 2 at 45 len -1\n");
  EXPECT_FALSE(media::TaskVideoOpen(task()));
  EXPECT_EQ(ScreenAt(5, 5), 0x000000u);
}

// Play mode 0 keeps the video open after frame 5, so the EV_VIDEO block can still copy it; the
// copy has to come before the close. Frame 5 is over after 100 ms, so the click at 300 ms falls on
// the copied picture.
TEST_F(VideoScenario, ZoomCentreCopyAndClicksOverTheVideo) {
  RunApp(Lines({"var w", "var h", "if event=EV_INIT", "  video open 0, 0, \"MOVIE.AVI\"", "  video zoom 2",
                "  video size -> w, h", "  cprint \"zoom %i %i\", w, h", "  video zoom 0.5, 100, 100, 100, 50",
                "  video size -> w, h", "  cprint \"half %i %i\", w, h", "  video center 0, 0, 200, 150",
                "  video play 5, 5, 0", "end", "if event=EV_VIDEO", "  video copy", "  video close",
                "  cprint \"closed %i\", videoframe", "end", "if event=EV_LBUTDN",
                "  cprint \"click %i %i\", mouse_x, mouse_y", "end", "return 0"}),
         400, [](platform::Point o) {
           return "300 click left " + std::to_string(o.x + 90) + " " + std::to_string(o.y + 70) + "\n";
         });
  EXPECT_EQ(debug_, "zoom 128 96\nhalf 32 24\nclosed -1\nclick 90 70\n");
  // The copied picture stays in the page, centred: 32 x 24 at (84, 63).
  EXPECT_EQ(ScreenAt(84, 63), FrameColour(5));
  EXPECT_EQ(ScreenAt(115, 86), FrameColour(5));
  EXPECT_EQ(ScreenAt(83, 63), 0x000000u);
  EXPECT_EQ(ScreenAt(116, 86), 0x000000u);
}

// The point lies inside the video at 500 ms, yet the script gets page coordinates: 30, 40 and not
// 20, 20 from the video's corner.
TEST_F(VideoScenario, AClickOverThePlayingVideoReachesThePage) {
  RunApp(Lines({"if event=EV_INIT", "  video open 10, 20, \"MOVIE.AVI\"", "  video play", "end",
                "if event=EV_LBUTDN", "  cprint \"click %i %i\", mouse_x, mouse_y", "end", "return 0"}),
         600, [](platform::Point o) {
           return "500 click left " + std::to_string(o.x + 30) + " " + std::to_string(o.y + 40) + "\n";
         });
  EXPECT_EQ(debug_, "click 30 40\n");
}

// After a failed open VIDEOLEN is 0, not the -1 of a task that has opened nothing. The commands
// that follow have no video to act on and must let the script go on to its last line.
TEST_F(VideoScenario, MissingFilesAndTheWarningSetting) {
  RunApp(Lines({"if event=EV_INIT", "  video open 0, 0, \"NONE.AVI\"", "  cprint \"len %i\", videolen",
                "  video play", "  video pause", "  video copy", "  video close", "  cprint \"done\"", "end",
                "return 0"}),
         100);
  EXPECT_EQ(debug_, "len 0\ndone\n");
}

// The limit of 3000 ms is well past the video's 2000 ms, so the missing "video" line shows that
// closing it this way raises no EV_VIDEO. VIDEOLEN still reads 20 in the block that closed it.
TEST_F(VideoScenario, XSampleOnClosesTheVideo) {
  RunApp(Lines({"var r", "if event=EV_INIT", "  video open 0, 0, \"MOVIE.AVI\"", "  video play", "  xsample on r",
                "  cprint \"on %i len %i\", r, videolen", "end", "if event=EV_VIDEO", "  cprint \"video\"", "end",
                "return 0"}),
         3000);
  EXPECT_EQ(debug_, "on 1 len 20\n");
  EXPECT_FALSE(media::TaskVideoOpen(task()));
}

// A wide screen (800 x 480) so that the 4:3 video played full screen has
// black bars: 640 x 480 at (80, 0).
class FullScreenVideo : public VideoScenario {
 protected:
  void SetUp() override {
    VideoScenario::SetUp();
    if (IsSkipped()) return;
    platform::UnregisterClass("KavrelTest");
    // The old system is destroyed before the new one is made; assigning directly would have both
    // alive at once.
    system_.reset();
    system_ = std::make_unique<platform::headless::HeadlessWindowSystem>(
        platform::headless::Options{.screenWidth = 800, .screenHeight = 480});
    // The class was unregistered above, so it is registered again under the new system before a
    // task is built.
    ASSERT_EQ(KavrelRegisterWindowClass("KavrelTest", 0x000000), 1);
  }
  uint32_t Screen(int x, int y) { return system_->ComposeScreen().Pixel(x, y); }
};

// The scale is 480 / 48 = 10, giving 640 x 480 with bars of (800 - 640) / 2 = 80 pixels. Columns
// 80 to 719 show the video, and 79 and 720 are the nearest black ones.
TEST_F(FullScreenVideo, PlaysScaledOverTheWholeScreenAndGoesAwayAtTheEnd) {
  for (const uint64_t until : {350u, 1050u}) {
    SCOPED_TRACE(until);
    RunApp(Lines({"if event=EV_INIT", "  video open 10, 20, \"MOVIE.AVI\", 1, 1", "  video play", "end",
                  "return 0"}),
           until);
    const uint32_t colour = FrameColour(static_cast<int>(until / 100));
    for (const platform::Point p : {platform::Point{80, 0}, {719, 479}, {400, 240}, {80 + 40, 10}})
      EXPECT_EQ(Screen(p.x, p.y), colour) << p.x << "," << p.y;
    for (const platform::Point p : {platform::Point{79, 240}, {720, 0}, {799, 479}})
      EXPECT_EQ(Screen(p.x, p.y), 0x000000u) << p.x << "," << p.y;
    // Above the task's window.
    EXPECT_NE(platform::WindowFromPoint(Origin()), task()->windows[0]->handle);
    // Each run needs a fresh task, window system and folder. Ending on SetUp also prepares the run
    // after the loop and leaves one TearDown for the framework to call.
    TearDown();
    SetUp();
  }
  RunApp(Lines({"var t", "ticker -> t", "if event=EV_INIT", "  video open 10, 20, \"MOVIE.AVI\", 1, 1",
                "  video play", "end", "if event=EV_VIDEO", "  cprint \"end at %i len %i\", t, videolen", "end",
                "return 0"}),
         2500);
  EXPECT_EQ(debug_, "end at 200 len -1\n");
  EXPECT_EQ(Screen(400, 240), 0x000000u);
  EXPECT_EQ(platform::WindowFromPoint(Origin()), task()->windows[0]->handle);
}

// The click arrives in page coordinates, not scaled by the video's factor of 10. The key at 400 ms
// closes the video long before its own end, and the run goes on to 800 ms so that the restored
// screen is what gets checked.
TEST_F(FullScreenVideo, ClicksAndKeysReachThePageAndCloseRestoresTheScreen) {
  RunApp(Lines({"if event=EV_INIT", "  video open 10, 20, \"MOVIE.AVI\", 1, 1", "  video play", "end",
                "if event=EV_LBUTDN", "  cprint \"click %i %i\", mouse_x, mouse_y", "end", "if event=EV_KEYDN",
                "  cprint \"key\"", "  video close", "end", "return 0"}),
         800, [](platform::Point o) {
           return "300 click left " + std::to_string(o.x + 30) + " " + std::to_string(o.y + 40) +
                  "\n400 key press a\n";
         });
  EXPECT_EQ(debug_, "click 30 40\nkey\n");
  EXPECT_FALSE(media::TaskVideoOpen(task()));
  EXPECT_EQ(Screen(400, 240), 0x000000u);
  EXPECT_EQ(platform::WindowFromPoint(Origin()), task()->windows[0]->handle);
}

// The fake handle points to real, zeroed memory that no open call returned. Most calls answer 0,
// but the position is -1, since 0 is a valid frame, and the volume level is 100.
TEST(VideoExports, InvalidHandlesGiveTheFailureValues) {
  int fake[8] = {};
  auto* bad = reinterpret_cast<KavrelMovie*>(fake);
  EXPECT_EQ(isMovie(nullptr), 0);
  EXPECT_EQ(isMovie(bad), 0);
  EXPECT_EQ(vfwPlayMovie(bad, 0, 0), 0);
  EXPECT_EQ(vfwPauseMovie(bad), 0);
  EXPECT_EQ(vfwResumeMovie(bad), 0);
  EXPECT_EQ(vfwHomeMovie(bad), 0);
  EXPECT_EQ(vfwSetMovieSpeed(bad, 1000), 0);
  EXPECT_EQ(vfwGetMovieSpeed(bad), 0);
  EXPECT_EQ(vfwGetMovieLength(bad), 0);
  EXPECT_EQ(vfwGetPosition(bad), -1);
  // The 7s are markers: a refused call must leave the caller's array as it was.
  int32_t size[2] = {7, 7};
  vfwGetMovieSize(bad, size);
  EXPECT_EQ(size[0], 7);
  EXPECT_EQ(vfwZoomMovie(bad, 2), 0);
  EXPECT_EQ(vfwZoomMovieEx(bad, 2, 2, 0, 0, 10, 10), 0);
  EXPECT_EQ(vfwCenterMovie(bad, 0, 0, 10, 10), 0);
  EXPECT_EQ(vfwGetWindowHandle(bad), 0u);
  EXPECT_EQ(vfwGetDeviceID(bad), 0u);
  EXPECT_EQ(vfwNotify(bad, 1, 1), 0);
  EXPECT_EQ(vfwCloseMovie(bad), 0);
  EXPECT_EQ(vfwGetVolumeLevel(bad), 100);
  EXPECT_EQ(vfwSetVolumeLevel(bad, 50), 0);
  EXPECT_EQ(vfwOpenMovie(0, nullptr, 0, 0, 0, "MOVIE.AVI", 0), nullptr);
}

// The script returns at once and serves only to provide a parent window. A backward range is
// refused, while an end of 300 is accepted for 20 frames. A speed of -5 is accepted but reads back
// as 0, and setting the volume returns 0 and leaves the level at 100.
TEST_F(VideoScenario, TheExportsDriveAMovieAndNotifyCloseIt) {
  RunApp(Lines({"return 0"}), 10);
  const platform::Handle parent = task()->windows[0]->handle;
  KavrelMovie* m = vfwOpenMovie(parent, nullptr, 5, 5, 0, "MOVIE.AVI", 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(isMovie(m), 1);
  int32_t size[2] = {};
  vfwGetMovieSize(m, size);
  EXPECT_EQ(size[0], 64);
  EXPECT_EQ(size[1], 48);
  EXPECT_EQ(vfwGetMovieLength(m), 20);
  EXPECT_EQ(vfwPlayMovie(m, 10, 5), 0);
  EXPECT_EQ(vfwPlayMovie(m, 0, 300), 1);
  EXPECT_TRUE(platform::IsWindowVisible(vfwGetWindowHandle(m)));
  EXPECT_EQ(vfwSetMovieSpeed(m, -5), 1);
  EXPECT_EQ(vfwGetMovieSpeed(m), 0);
  EXPECT_EQ(vfwSetVolumeLevel(m, 10), 0);
  EXPECT_EQ(vfwGetVolumeLevel(m), 100);
  // Only a notification with the movie's own device number and code 1 closes it; another number,
  // or code 4, is refused and leaves it open. After the last call m is no longer a movie, so it
  // needs no vfwCloseMovie.
  EXPECT_EQ(vfwNotify(m, vfwGetDeviceID(m) + 1, 1), 0);
  EXPECT_EQ(vfwNotify(m, vfwGetDeviceID(m), 4), 0);
  EXPECT_EQ(vfwNotify(m, vfwGetDeviceID(m), 1), 1);
  EXPECT_EQ(isMovie(m), 0);
}

}  // namespace
}  // namespace kavrel::testing
