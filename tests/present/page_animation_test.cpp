// Page animations: the frame orders of the slot modes, EV_ANI at the end or
// on a stop as the flags say, the cells copied, and the start errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/interpreter.h"
#include "kernel/task.h"
#include "present/page.h"
#include "present/page_animations.h"
#include "tests/present/scenario.h"

namespace kavrel::testing {
namespace {

class PageAnimationScenario : public Scenario {
 protected:
  // Window 1 and off-screen window -1 (the film strip: cell i filled with
  // colour index 10 + i, across and down) get pages, then the line runs.
  void StartWith(const std::string& aniLine) {
    App(Lines({"page open -1, 400, 400", "page open 1, 16, 16", aniLine.c_str(), "return 0"}));
    ASSERT_TRUE(Build());
    ASSERT_EQ(RunMain(), 0);
    present::Page& strip = *task()->windows[10]->page;
    for (int y = 0; y < strip.height; ++y)
      for (int x = 0; x < strip.width; ++x) strip.pixels[y * strip.pitch + x] = static_cast<uint8_t>(10 + x / 4 + y / 4);
  }

  // The index of slot n after each of count polls while it is active, and
  // whether the cell drawn matches it.
  std::vector<int32_t> Polls(int n, int count) {
    std::vector<int32_t> seen;
    const std::string name = "ANIFRAME" + std::to_string(n);
    for (int i = 0; i < count && task()->pageAnimations->slots[n - 1].active; ++i) {
      present::AdvanceAnimations(task());
      if (!task()->pageAnimations->slots[n - 1].active) break;
      const int32_t index = kernel::GetTaskInt(task(), name.c_str());
      seen.push_back(index);
      EXPECT_EQ(task()->windows[0]->page->pixels[0], 10 + index) << "poll " << i;
    }
    return seen;
  }
};

struct OrderCase {
  int32_t frames, start, mode;
  std::vector<int32_t> expected;
  bool ends;
};

TEST_F(PageAnimationScenario, ModesGiveTheirFrameOrders) {
  const OrderCase cases[] = {
      {4, 0, 1, {1, 2, 3, 0, 1, 2}, false},      // forward, looping: moves on from the start
      {4, 0, 0, {0, 1, 2, 3}, true},             // forward once starts at the start
      {3, 0, 3, {2, 1, 0, 2, 1}, false},         // backward, looping
      {3, 0, 5, {1, 2, 1, 0, 1, 2, 1, 0}, false},  // swinging
      {3, 2, 7, {1, 0, 1, 2, 1}, false},         // swinging, backward first
      {10, 9, 2, {5, 4, 3, 2, 1, 0}, true},      // backward once: the index starts at start - 3
      {4, 2, 0x80, {2, 3}, true},                // cells down the strip: the same order
      {4, 7, 0, {3}, true},                      // a start past the frames is the last one
  };
  for (const OrderCase& c : cases) {
    StartWith("ani 1, 0, 0, -1, 0, 0, 4, 4, " + std::to_string(c.frames) + ", " + std::to_string(c.start) +
              ", 100, " + std::to_string(c.mode));
    // One poll more for the end.
    std::vector<int32_t> seen = Polls(1, static_cast<int>(c.expected.size()) + (c.ends ? 1 : 0));
    EXPECT_EQ(seen, c.expected) << "mode " << c.mode;
    EXPECT_EQ(task()->pageAnimations->slots[0].active, !c.ends) << "mode " << c.mode;
    KavrelDeleteTaskEx(task_, 0);
    task_ = nullptr;
  }
}

TEST_F(PageAnimationScenario, RandomWithoutRepetitionShowsEachFrameOnce) {
  StartWith("ani 4, 0, 0, -1, 0, 0, 4, 4, 5, 0, 100, 8");
  std::vector<int32_t> seen = Polls(4, 20);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_FALSE(task()->pageAnimations->slots[3].active);
}

TEST_F(PageAnimationScenario, SequencesMapTheFrameIndex) {
  // Index 0, 1, 2 read entries D, B, A of the sequence (base 0).
  StartWith("ani 2, 0, 0, -1, 0, 0, 4, 4, 3, 0, 100, 0, \"DBA\"");
  std::vector<uint8_t> cells;
  for (int i = 0; i < 3; ++i) {
    present::AdvanceAnimations(task());
    cells.push_back(task()->windows[0]->page->pixels[0]);
  }
  EXPECT_EQ(cells, (std::vector<uint8_t>{14, 12, 11}));
}

// EV_ANI with its slot number, as the scripts see it, on the virtual clock.
TEST_F(PageAnimationScenario, EndsAndStopsSignalAsTheFlagsSay) {
  App(Lines({"if event=EV_ANI", "  cprint \"ani %i frame %i\", ani, aniframe3", "  return 0", "end",
             "if event=EV_KEYDN", "  ani 3", "  ani 5", "  return 0", "end", "if event=EV_INIT",
             "  page open -1, 400, 8", "  page open 1, 16, 16",
             // Slot 1: four frames of a second each, then EV_ANI.
             "  ani 1, 0, 0, -1, 0, 0, 4, 4, 4, 0, 10, 0",
             // Slot 2: ends quietly; slot 3 signals its stop; slot 5 does not.
             "  ani 2, 0, 0, -1, 0, 0, 4, 4, 2, 0, 100, 0x20",
             "  ani 3, 0, 0, -1, 0, 0, 4, 4, 4, 0, 100, 0x41", "  ani 5, 0, 0, -1, 0, 0, 4, 4, 4, 0, 100, 1", "end",
             "return 0"}));
  ASSERT_TRUE(Build());
  EXPECT_EQ(Run("2500 type \"s\"\n6000 end\n"), 0);
  // The key at 2500 comes before that time's poll: slot 3 has made 24
  // steps (frame 0) when it is stopped and signals; slot 1's four frames
  // came at 100, 1100, 2100 and 3100 and it ends at 4100.  Slots 2 and 5
  // say nothing.
  EXPECT_EQ(debug_, "ani 3 frame 0\nani 1 frame 0\n");
}

TEST_F(PageAnimationScenario, HidingTheDestinationStopsItsSlots) {
  StartWith("ani 1, 0, 0, -1, 0, 0, 4, 4, 4, 0, 100, 0x41");
  present::HideWindow(*task()->windows[0]);
  EXPECT_FALSE(task()->pageAnimations->slots[0].active);
}

struct StartErrorCase {
  const char* line;
  const char* message;
};

TEST_F(PageAnimationScenario, BadStartsAreScriptErrors) {
  const StartErrorCase cases[] = {
      {"ani 6, 0, 0, -1, 0, 0, 4, 4, 4, 0, 10, 0", "illegal animation 6"},
      {"ani 1, 0, 0, 1, 0, 0, 4, 4, 4, 0, 10, 0", "Animation: source and destination page must be different"},
      {"ani 1, 0, 0, 11, 0, 0, 4, 4, 4, 0, 10, 0", "Illegal source page for animation"},
      {"ani 1, 0, 0, -2, 0, 0, 4, 4, 4, 0, 10, 0", "Source page for animation does not exist"},
      {"ani 1, 0, 0, -1, 0, 0, 4, 4, 4, 0, 10, 0x60", "Illegal animation mode 96"},
      {"ani 1, 0, 0, -1, 0, 0, 4, 4, 4, 0, 10, 10", "Illegal animation mode 10"},
  };
  for (const StartErrorCase& c : cases) {
    Diagnostics(true);  // warnings show only in strict mode
    SetArguments({"/STRICT"});
    App(Lines({"page open -1, 400, 400", "page open 1, 16, 16", c.line, "return 0"}));
    ASSERT_TRUE(Build());
    RunMain();
    ASSERT_FALSE(platform::MessageBoxesShown().empty()) << c.line;
    EXPECT_NE(platform::MessageBoxesShown().back().text.find(c.message), std::string::npos)
        << c.line << ": " << platform::MessageBoxesShown().back().text;
    KavrelDeleteTaskEx(task_, 0);
    task_ = nullptr;
    Diagnostics(false);
  }
}

}  // namespace
}  // namespace kavrel::testing
