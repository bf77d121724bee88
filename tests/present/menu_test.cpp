// Menus of window 1: MENU and MBAR build and show the bar on the window
// system's menus, scripted clicks and keys choose items (EV_COMMAND with
// COMMAND = 100 * popup + item), greyed items and separators cannot be
// chosen, and the bar and an open popup show in the screen.
#include <gtest/gtest.h>

#include <string>

#include "kernel/task.h"
#include "platform/menus.h"
#include "platform/platform.h"
#include "tests/present/scenario.h"

namespace kavrel::testing {
namespace {

// File (popup 1) is added after Edit (popup 2) but stands left of it.
// Edit: Undo 201, a separator 203, Paste 205, Delete 207 greyed.  On the
// bar File covers client x 2..38 and Edit 38..74; the Edit popup opens at
// client x 38 below the bar with Undo at y 2..19, the separator at 19..26,
// Paste at 26..43 and Delete at 43..60.
const char* kMenuApp =
    "if event=EV_INIT\r\n"
    "  menu 2, \"&Edit\"\r\n"
    "  menu 1, \"&File\"\r\n"
    "  menu 1, 1, \"&Open\"\r\n"
    "  menu 2, 5, \"&Paste\"\r\n"
    "  menu 2, 1, \"&Undo\"\r\n"
    "  menu 2, 3\r\n"
    "  menu 2, 7, \"&Delete\", 1\r\n"
    "  mbar show\r\n"
    "end\r\n"
    "if event=EV_COMMAND\r\n"
    "  cprint \"command=%i window=%i\", command, window\r\n"
    "end\r\n"
    "if event=EV_KEYDN\r\n"
    "  cprint \"key=%i\", key\r\n"
    "end\r\n"
    "if event=EV_LBUTDN\r\n"
    "  cprint \"click\"\r\n"
    "end\r\n"
    "return 0\r\n";

class MenuScenario : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    App(kMenuApp);
    ASSERT_TRUE(Build());
    PageWithHots(200, 150, {});
  }
  platform::Handle First() { return task()->windows[0]->handle; }
};

TEST_F(MenuScenario, ClicksChooseItemsButNotGreyedOnes) {
  const std::string in =
      "10 down left 45 -10 in active\n20 move 50 30 in active\n30 up left 50 30 in active\n"  // Paste
      "40 click left 45 -10 in active\n50 click left 50 47 in active\n"                     // Delete is grey
      "60 click left 50 22 in active\n"                                                      // the separator
      "70 click left 150 100 in active\n"     // outside: the popup closes, the click goes nowhere
      "80 click left 150 100 in active\n"     // the window gets this one
      "90 click left 20 -10 in active\n100 click left 30 10 in active\n"  // File, Open
      "110 end\n";
  EXPECT_EQ(Run(in), 0);
  EXPECT_EQ(debug_, "command=205 window=1\nclick\ncommand=101 window=1\n");
}

TEST_F(MenuScenario, KeysWalkTheBarAndThePopups) {
  const std::string in =
      "10 key press alt\n20 key press right\n30 key press down\n40 key press down\n50 key press return\n"  // Paste
      "60 key press alt\n70 key press down\n80 key press return\n"           // Open
      "90 key down alt\n100 key press e\n110 key up alt\n120 key press p\n"  // Alt+E, then P: Paste
      // Left wraps to Edit; Up from Undo wraps past the grey Delete to Paste.
      "130 key press alt\n140 key press left\n150 key press down\n160 key press up\n170 key press return\n"
      "180 key press alt\n190 key press down\n200 key press escape\n210 key press escape\n"
      "220 key press F1\n"  // the menu is left: the window gets the key
      "230 end\n";
  EXPECT_EQ(Run(in), 0);
  EXPECT_EQ(debug_,
            "command=205 window=1\ncommand=101 window=1\ncommand=205 window=1\ncommand=205 window=1\nkey=257\n");
}

TEST_F(MenuScenario, TheBarAndAnOpenPopupShowOnTheScreen) {
  EXPECT_EQ(Run("10 down left 45 -10 in active\n20 move 50 30 in active\n30 end\n"), 0);
  platform::headless::Image screen = system_->ComposeScreen();
  const platform::Point o = Origin();
  // The page is black; the popup covers it below Edit, Paste highlighted.
  EXPECT_EQ(screen.Pixel(o.x + 40, o.y + 10), 0xF0F0F0u);
  EXPECT_EQ(screen.Pixel(o.x + 40, o.y + 30), 0x2A5BA8u);
  EXPECT_EQ(screen.Pixel(o.x + 150, o.y + 30), 0x000000u);
  // Edit is highlighted in the bar, File is not; File's text is drawn.
  EXPECT_EQ(screen.Pixel(o.x + 40, o.y - 10), 0x2A5BA8u);
  int ink = 0;
  for (int x = 2; x < 38; ++x)
    for (int y = -19; y < 0; ++y) ink += screen.Pixel(o.x + x, o.y + y) == 0x000000u;
  EXPECT_GT(ink, 20);
  // The window was fitted to its page with the bar.
  platform::Rect client;
  platform::GetClientRect(First(), client);
  EXPECT_EQ(client.Width(), 200);
  EXPECT_EQ(client.Height(), 150);
}

TEST_F(MenuScenario, MenuCommandsBuildTheBarInOrder) {
  ASSERT_EQ(RunMain(), 0);  // EVENT is EV_INIT before the loop runs
  debug_.clear();
  present::Window& w = *task()->windows[0];
  ASSERT_EQ(platform::GetMenu(First()), w.menuBar);
  platform::MenuItem entry;
  ASSERT_TRUE(platform::GetMenuItem(w.menuBar, 0, entry));
  EXPECT_EQ(entry.text, "&File");
  std::vector<uint32_t> ids;
  for (int n = 0; n < platform::GetMenuItemCount(w.popups[1]); ++n) {
    platform::MenuItem item;
    platform::GetMenuItem(w.popups[1], n, item);
    ids.push_back(item.id);
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{201, 203, 205, 207}));

  RunLines(Lines({"var s", "var t", "var u", "menu 2, 5, 3 -> s", "menu 2, 7 -> t", "menu 2, 5, \"P&aste it\", 0 -> u",
                               "cprint \"%i %i %i\", s, t, u", "menu 3, \"&View\"", "menu 1", "return 0"}));
  EXPECT_EQ(debug_, "3 1 0\n");
  platform::MenuItem paste;
  platform::GetMenuItem(w.popups[1], 2, paste);
  EXPECT_EQ(paste.text, "P&aste it");
  EXPECT_FALSE(paste.grayed || paste.checked);
  ASSERT_TRUE(platform::GetMenuItem(w.menuBar, 0, entry));
  EXPECT_EQ(entry.text, "&Edit");  // popup 1 is gone, 3 stands after 2
  ASSERT_TRUE(platform::GetMenuItem(w.menuBar, 1, entry));
  EXPECT_EQ(entry.text, "&View");

  RunLines(Lines({"mbar hide", "menu", "return 0"}));
  EXPECT_EQ(platform::GetMenu(First()), 0u);
  EXPECT_EQ(w.menuBar, 0u);
  EXPECT_EQ(w.menuShown, 0);
}

}  // namespace
}  // namespace kavrel::testing
