// The hot-region commands in running applications: maps built with HOTBLOCK
// and BLOCK, loaded from ".HOT" files and memory blocks, renumbered, saved
// and restored, then clicked through the scripted input (the scripts print
// HOT of every EV_LBUTDN); scaling on and off; and the errors of every
// command.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/task.h"
#include "platform/headless/headless_window_system.h"
#include "present/page.h"
#include "present/window.h"
#include "tests/present/scenario.h"
#include "tools/kvhot/bmp_io.h"
#include "tools/kvpack/packed_file.h"

namespace kavrel::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// The start of every script: the page is made by the test before the run,
// the commands under test run at EV_INIT, each press prints its region.
std::string Script(const std::vector<std::string>& init, const std::vector<std::string>& onKey = {}) {
  std::string s = "var a\r\nvar b\r\nvar c\r\nvar d\r\nvar blk\r\nif event=EV_INIT\r\n";
  for (const auto& l : init) s += "  " + l + "\r\n";
  s += "end\r\nif event=EV_KEYDN\r\n";
  for (const auto& l : onKey) s += "  " + l + "\r\n";
  s += "end\r\nif event=EV_LBUTDN\r\n  cprint \"%i\", hot\r\nend\r\nreturn 0\r\n";
  return s;
}

// An 8-bit bitmap of width by height cells (row by row from the top) with
// a grey-ramp palette.
Bytes Bitmap(int32_t width, int32_t height, const Bytes& cells) {
  std::array<uint32_t, 256> palette{};
  for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010101u;
  return kvhot::WriteBmp8(width, height, cells, palette);
}

// width by height cells of `fill` with the rectangle (x, y, w, h) of `value`.
Bytes Cells(int32_t width, int32_t height, uint8_t fill, std::array<int, 4> rect = {0, 0, 0, 0}, uint8_t value = 0) {
  Bytes c(static_cast<size_t>(width * height), fill);
  for (int y = rect[1]; y < rect[1] + rect[3]; ++y)
    for (int x = rect[0]; x < rect[0] + rect[2]; ++x) c[static_cast<size_t>(y * width + x)] = value;
  return c;
}

class HotCommands : public Scenario {
 protected:
  // Builds the task with the script and a blank 160 by 120 page in window 1
  // (the hot set's dimensions become the page size: 4 pixels a cell for a
  // map made by the commands).
  void Start(const std::string& script, int w = 160, int h = 120) {
    App(script);
    ASSERT_TRUE(Build());
    present::NewPage(*window(), w, h, {});
  }
  // A new task on a new headless screen, for the next case of a table.
  void Fresh() {
    if (task_) KavrelDeleteTaskEx(task_, 0);
    task_ = nullptr;
    platform::UnregisterClass("KavrelTest");
    system_.reset();
    system_ = std::make_unique<platform::headless::HeadlessWindowSystem>();
    ASSERT_EQ(KavrelRegisterWindowClass("KavrelTest", 0x000000), 1);
    platform::ResetMessageBoxes();
    debug_.clear();
  }
  void WriteBytes(const std::string& name, const Bytes& bytes) { Write(name, std::string(bytes.begin(), bytes.end())); }
  present::Window* window() { return task()->windows[0]; }

  // Input: a click on each page point (10 ms apart), `between` after the
  // first `split` of them, then the end.
  std::string Clicks(const std::vector<std::array<int, 2>>& points, size_t split = 0, const std::string& between = "") {
    std::string in;
    int t = 10;
    for (size_t i = 0; i < points.size(); ++i) {
      if (i == split && !between.empty()) {
        in += std::to_string(t) + " " + between + "\n";
        t += 10;
      }
      platform::Point o = Origin();
      in += std::to_string(t) + " click left " + std::to_string(o.x + points[i][0]) + " " +
            std::to_string(o.y + points[i][1]) + "\n";
      t += 10;
    }
    return in + std::to_string(t) + " end\n";
  }
  std::string LastBox() {
    const auto& boxes = platform::MessageBoxesShown();
    return boxes.empty() ? std::string() : boxes.back().text;
  }
};

TEST_F(HotCommands, HotBlockMapsAreClickedThrough) {
  // A fresh map is all region 0; later blocks overwrite earlier ones; the
  // optional sixth value is ignored; a partly covered cell counts.
  Start(Script({"hotblock 8, 8, 16, 16, 3", "hotblock 20, 20, 16, 16, 4, 99", "hotblock 100, 0, 60, 60, 255"}));
  EXPECT_EQ(Run(Clicks({{10, 10}, {27, 10}, {28, 10}, {22, 22}, {100, 100}, {120, 30}, {159, 0}})), 0);
  EXPECT_EQ(debug_, "3\n3\n0\n4\n0\n-1\n-1\n");
}

TEST_F(HotCommands, ScriptCoordinatesAreScaledToThePage) {
  // Page = 2 * script: the block of script (4, 4, 8, 8) covers page (8, 8)
  // to (24, 24) and one more cell; HOTRECT gives script values back.
  for (bool scaled : {false, true}) {
    SCOPED_TRACE(scaled);
    Fresh();
    std::vector<std::string> init;
    if (scaled) init = {"scaling 2, 1, 2, 1", "hotblock 4, 4, 8, 8, 3"};
    else init = {"hotblock 8, 8, 16, 16, 3"};
    init.push_back("hotrect 3 -> a, b, c, d");
    init.push_back("cprint \"%i %i %i %i\", a, b, c, d");
    init.push_back("hotrect 9 -> a, b, c, d");
    init.push_back("cprint \"%i %i %i %i\", a, b, c, d");
    Start(Script(init));
    EXPECT_EQ(Run(Clicks({{9, 9}, {27, 27}, {29, 29}})), 0);
    EXPECT_EQ(debug_, scaled ? "4 4 10 10\n0 0 0 0\n3\n3\n0\n" : "8 8 20 20\n0 0 0 0\n3\n3\n0\n");
  }
}

TEST_F(HotCommands, KillHotRenumbersAndClears) {
  struct Case {
    const char* command;
    const char* expected;  // regions at (10, 10) in block 3 and (50, 50) in block 5
  } cases[] = {
      {"killhot 3", "3\n5\n0\n5\n"},
      {"killhot 3, 7", "3\n5\n7\n5\n"},
      {"killhot 3, 3", "3\n5\n3\n5\n"},
      {"killhot", "3\n5\n0\n0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Fresh();
    Start(Script({"hotblock 8, 8, 8, 8, 3", "hotblock 48, 48, 8, 8, 5"}, {c.command}));
    EXPECT_EQ(Run(Clicks({{10, 10}, {50, 50}, {10, 10}, {50, 50}}, 2, "type \"k\"")), 0);
    EXPECT_EQ(debug_, c.expected);
  }
}

TEST_F(HotCommands, HotSaveAndHotLoad) {
  // Saved, cleared, restored; a second HOTLOAD finds no copy and changes nothing.
  Start(Script({"hotblock 8, 8, 8, 8, 3", "hotsave", "killhot"}, {"hotload", "killhot 3, 6", "hotload"}));
  EXPECT_EQ(Run(Clicks({{10, 10}, {10, 10}}, 1, "type \"k\"")), 0);
  EXPECT_EQ(debug_, "0\n6\n");
}

TEST_F(HotCommands, HotLoadWithoutSaveKeepsTheMap) {
  Start(Script({"hotblock 8, 8, 8, 8, 3", "hotload"}));
  EXPECT_EQ(Run(Clicks({{10, 10}})), 0);
  EXPECT_EQ(debug_, "3\n");
}

TEST_F(HotCommands, HotLoadsMapsFromFilesAndMemoryBlocks) {
  // An 80 by 60 map on a 320 by 240 page: 4 pixels a cell; region 9 in
  // cells (10..19, 5..9), 254 in the last cell, 255 (no region) elsewhere.
  Bytes cells = Cells(80, 60, 255, {10, 5, 10, 5}, 9);
  cells.back() = 254;
  Bytes bmp = Bitmap(80, 60, cells);
  WriteBytes("MAPS/ROOM.HOT", bmp);
  WriteBytes("packed.hot", kvpack::MakePackedFile(bmp));
  struct Case {
    const char* command;
  } cases[] = {
      {"hot \"maps\\\\room.hot\""},
      {"hot \"MAPS/ROOM.HOT\", 1"},
      {"fload \"maps\\\\room.hot\" -> blk\r\n  hot *blk"},
      // Kept packed in the block: unpacked when read.
      {"fload \"packed.hot\", 1 -> blk\r\n  hot *blk, 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Fresh();
    Start(Script({c.command}), 320, 240);
    EXPECT_EQ(Run(Clicks({{40, 20}, {79, 39}, {80, 40}, {39, 20}, {319, 239}, {0, 0}})), 0);
    EXPECT_EQ(debug_, "9\n9\n-1\n-1\n254\n-1\n");
    EXPECT_TRUE(platform::MessageBoxesShown().empty()) << LastBox();
  }
}

TEST_F(HotCommands, XKillHotRestoresRegionsFromTheOriginalMap) {
  // Current map: region 3 at cells (2..5, 2..5); the original has 8 there.
  WriteBytes("now.hot", Bitmap(40, 30, Cells(40, 30, 1, {2, 2, 4, 4}, 3)));
  WriteBytes("orig.hot", Bitmap(40, 30, Cells(40, 30, 1, {2, 2, 4, 4}, 8)));
  WriteBytes("small.hot", Bitmap(20, 15, Cells(20, 15, 8)));
  struct Case {
    const char* original;
    const char* expected;
  } cases[] = {
      {"xhot \"orig.hot\"", "3\n1\n8\n1\n"},
      // Another number of cells: nothing changes.
      {"xhot \"small.hot\"", "3\n1\n3\n1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.original);
    Fresh();
    Start(Script({"hot \"now.hot\"", c.original}, {"xkillhot 3"}));
    EXPECT_EQ(Run(Clicks({{10, 10}, {2, 2}, {10, 10}, {2, 2}}, 2, "type \"k\"")), 0);
    EXPECT_EQ(debug_, c.expected);
  }
}

TEST_F(HotCommands, HotBlockCopiesMapsFromFilesAndBlocks) {
  // A 3 by 2 piece: 7 in its middle column; with key 7 those cells keep
  // the map's value.  Placed at page (40, 40) = cell (10, 10).
  Bytes piece = {5, 7, 6, 5, 7, 6};
  WriteBytes("piece.hot", Bitmap(3, 2, piece));
  struct Case {
    const char* command;
    const char* expected;  // cells (10, 10), (11, 10), (12, 11), (13, 10)
  } cases[] = {
      {"hotblock 40, 40, \"piece.hot\"", "5\n7\n6\n1\n"},
      {"hotblock 40, 40, \"piece.hot\", 7", "5\n1\n6\n1\n"},
      {"fload \"piece.hot\" -> blk\r\n  hotblock 40, 40, *blk, 7", "5\n1\n6\n1\n"},
      {"scaling 2, 1, 2, 1\r\n  hotblock 20, 20, \"piece.hot\"", "5\n7\n6\n1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Fresh();
    Start(Script({"hotblock 0, 0, 160, 120, 1", c.command}));
    EXPECT_EQ(Run(Clicks({{41, 41}, {45, 41}, {49, 45}, {53, 41}})), 0);
    EXPECT_EQ(debug_, c.expected);
  }
}

TEST_F(HotCommands, HotBlockFromAFileNeedsAMap) {
  // Without a current map the copy does nothing (HOTBLOCK with a size makes one).
  WriteBytes("piece.hot", Bitmap(3, 2, {5, 7, 6, 5, 7, 6}));
  Start(Script({"hotblock 40, 40, \"piece.hot\""}));
  EXPECT_EQ(Run(Clicks({{41, 41}})), 0);
  EXPECT_EQ(debug_, "-1\n");
}

TEST_F(HotCommands, BlockDrawsAndMarksTheCoveredArea) {
  // A 12 by 8 picture of grey 255 (white); its hot map is region 4 on the
  // left half, 6 on the right.
  WriteBytes("pic.bmp", Bitmap(12, 8, Cells(12, 8, 255)));
  Bytes hot = Cells(12, 8, 6, {0, 0, 6, 8}, 4);
  WriteBytes("pic.hot", Bitmap(12, 8, hot));
  WriteBytes("plain.bmp", Bitmap(12, 8, Cells(12, 8, 255)));
  struct Case {
    const char* command;
    const char* expected;  // regions at (41, 41), (50, 45), (60, 41)
  } cases[] = {
      // The covered area is (40, 40)-(52, 48): cells 10..12, 10..11 and
      // one more each way.
      {"block 40, 40, \"pic.bmp\", 5", "5\n5\n1\n"},
      {"block 40, 40, \"pic.bmp\"", "1\n1\n1\n"},
      {"block 40, 40, \"pic.bmp\", -1", "1\n1\n1\n"},
      // The ".HOT" beside the picture is copied into the covered area, cell
      // (10, 10) from the map's (0, 0): 4, then (12, 11) from (2, 1): 4.
      {"block 40, 40, \"pic.bmp\", -2", "4\n4\n1\n"},
      // No ".HOT" beside it: nothing.
      {"block 40, 40, \"plain.bmp\", -2", "1\n1\n1\n"},
      // A block with a picture and -2: region 254.
      {"fload \"pic.bmp\" -> blk\r\n  block 40, 40, *blk, -2", "254\n254\n1\n"},
      // The rectangle form marks (40, 40)-(53, 49) and one more cell.
      {"block 40, 40, 12, 8, 261", "5\n5\n1\n"},
      {"block 40, 40, 12, 8, -2", "254\n254\n1\n"},
      {"block 40, 40, 12, 8", "1\n1\n1\n"},
      {"scaling 2, 1, 2, 1\r\n  block 20, 20, 6, 4, 5", "5\n5\n1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Fresh();
    Start(Script({"hotblock 0, 0, 160, 120, 1", c.command}));
    present::Page& page = *window()->page;
    const uint8_t before = page.pixels[41 * page.pitch + 41];
    EXPECT_EQ(Run(Clicks({{41, 41}, {50, 45}, {60, 41}})), 0);
    EXPECT_EQ(debug_, c.expected);
    // The picture or rectangle was drawn in white, the page outside it not.
    EXPECT_NE(page.pixels[41 * page.pitch + 41], before);
    EXPECT_EQ(page.pixels[41 * page.pitch + 41], page.pixels[47 * page.pitch + 51]);
    EXPECT_EQ(page.pixels[41 * page.pitch + 60], before);
    EXPECT_TRUE(platform::MessageBoxesShown().empty()) << LastBox();
  }
}

TEST_F(HotCommands, ExtremeCoordinatesAreClippedAway) {
  // Far outside the page and the map, in either direction: nothing is
  // drawn or marked, and the map stays as it was.
  WriteBytes("pic.bmp", Bitmap(12, 8, Cells(12, 8, 255)));
  WriteBytes("pic.hot", Bitmap(12, 8, Cells(12, 8, 4)));
  Start(Script({"hotblock 0, 0, 160, 120, 1", "block 2147483647, 2147483647, 2147483647, 2147483647, 5",
                "block -2147483648, -2147483648, 1000, 1000, 6",
                "block 2147483647, -2147483648, \"pic.bmp\", -2", "block -2147483648, 2147483647, \"pic.bmp\", 7",
                "hotblock 2147483647, 2147483647, 2147483647, 2147483647, 8",
                "hotblock -2147483648, -2147483648, \"pic.hot\"",
                "scaling 1000, 1, 1000, 1", "hotblock 2147483, 2147483, 2147483, 2147483, 9"}));
  EXPECT_EQ(Run(Clicks({{0, 0}, {159, 119}})), 0);
  EXPECT_EQ(debug_, "1\n1\n");
}

TEST_F(HotCommands, ARectangleFromFarOutsideCoversTheCellItReaches) {
  // From (-2147483000, -2147483000) to (0, 0): no page pixel is filled, the
  // marked area ends one pixel in, and that cell counts.
  Start(Script({"hotblock 0, 0, 160, 120, 1", "scaling 1000, 1, 1000, 1",
                "block -2147483, -2147483, 2147483, 2147483, 3"}));
  EXPECT_EQ(Run(Clicks({{0, 0}, {4, 4}})), 0);
  EXPECT_EQ(debug_, "3\n1\n");
}

TEST_F(HotCommands, XxHotShowsTheMapInTheScreenWindow) {
  // Shown on a key, when the window has been painted.
  Start(Script({"hotblock 0, 0, 160, 120, 255", "hotblock 8, 8, 16, 16, 3"}, {"xx hotspot"}));
  EXPECT_EQ(Run("10 type \"k\"\n20 end\n"), 0);
  platform::PaletteEntry palette[256];
  present::PaintPalette(*window()->page, palette);
  auto colour = [&](int index) {
    const platform::PaletteEntry& e = palette[index];
    return (uint32_t{e.red} << 16) | (uint32_t{e.green} << 8) | e.blue;
  };
  ASSERT_NE(colour(3), colour(255));
  platform::headless::Image screen = system_->ComposeScreen();
  platform::Point o = Origin();
  EXPECT_EQ(screen.Pixel(o.x + 10, o.y + 10), colour(3));
  EXPECT_EQ(screen.Pixel(o.x + 27, o.y + 27), colour(3));
  EXPECT_EQ(screen.Pixel(o.x + 100, o.y + 100), colour(255));
}

TEST_F(HotCommands, Errors) {
  // Window 5 has a record and a page but no screen window, hence no hot
  // set; 11 and 12 are no window numbers.
  WriteBytes("map.hot", Bitmap(4, 4, Cells(4, 4, 1)));
  Write("text.txt", "no picture here");
  struct Case {
    int page;
    const char* command;
    const char* message;  // "%s" stands for the block's handle
  } cases[] = {
      {5, "hotblock 1, 1, 2, 2, 3", "Illegal active page 5"},
      {11, "hotblock 1, 1, 2, 2, 3", "Illegal active page 11"},
      {5, "hotblock 1, 1, \"map.hot\"", "Illegal active page 5"},
      {5, "hotsave", "Illegal active page 5"},
      {5, "hotload", "Illegal active page 5"},
      {5, "hotrect 1 -> a, b, c, d", "Illegal active page 5"},
      {5, "killhot", "Illegal active page 5"},
      {11, "killhot 1, 2", "Illegal active page 11"},
      {5, "xkillhot 1", "Illegal active page 5"},
      {11, "block 1, 1, 2, 2", "Illegal active page 11"},
      {11, "block 1, 1, \"map.hot\", 3", "Illegal active page 11"},
      {11, "hot \"map.hot\"", "HOT: Illegal page number 11"},
      {1, "hot \"map.hot\", 12", "HOT: Illegal page number 12"},
      {1, "xhot \"map.hot\", 5", "XHOT: Illegal page number 5"},
      {1, "xhot \"map.hot\", -11", "XHOT: Illegal page number -11"},
      {1, "hot *blk", "%s: memory block does not contain bitmap data"},
      {1, "xhot *blk", "%s: memory block does not contain bitmap data"},
      {1, "hotblock 1, 1, *blk", "%s: memory block does not contain bitmap data"},
      {1, "block 1, 1, *blk, 3", "%s: memory block does not contain bitmap data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Fresh();
    Start(Script({"fload \"text.txt\" -> blk", "cprint \"%08X\", blk", "set page, " + std::to_string(c.page),
                  c.command, "cprint \"after\""}));
    EXPECT_EQ(Run("0 answer ignore\n10 end\n"), 0);
    std::string handle = debug_.substr(0, debug_.find('\n'));
    std::string expected = c.message;
    if (size_t at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, handle);
    EXPECT_EQ(platform::MessageBoxesShown().size(), 1u);
    EXPECT_NE(LastBox().find(expected), std::string::npos) << LastBox();
    // The statement ended; the script went on after ignoring.
    EXPECT_EQ(debug_, handle + "\nafter\n");
  }
}

TEST_F(HotCommands, WindowsWithoutAHotSetIgnoreHotAndBlock) {
  // HOT into window 5 and BLOCK on its page (which has no picture) do
  // nothing and raise nothing; window 1's map stays.
  WriteBytes("map.hot", Bitmap(4, 4, Cells(4, 4, 1)));
  Start(Script({"hotblock 8, 8, 8, 8, 3", "hot \"map.hot\", 5", "set page, 5", "block 8, 8, 4, 4, 7",
                "block 8, 8, \"map.hot\", 7", "set page, 1"}));
  EXPECT_EQ(Run(Clicks({{10, 10}})), 0);
  EXPECT_EQ(debug_, "3\n");
  EXPECT_TRUE(platform::MessageBoxesShown().empty()) << LastBox();
}

TEST_F(HotCommands, HotWarnsOfAMissingFileAndKeepsTheMap) {
  Start(Script({"hotblock 8, 8, 8, 8, 3", "hot \"gone.hot\"", "cprint \"after\""}));
  EXPECT_EQ(Run("0 answer ignore\n" + Clicks({{10, 10}})), 0);
  EXPECT_EQ(debug_, "after\n3\n");
}

}  // namespace
}  // namespace kavrel::testing
