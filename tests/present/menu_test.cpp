// Menus of window 1: MENU and MBAR build and show the bar on the window
// system's menus, scripted clicks and keys choose items (EV_COMMAND with
// COMMAND = 100 * popup + item), greyed items and separators cannot be
// chosen, and the bar and an open popup show in the screen.
#include <gtest/gtest.h>

#include <string>

#include "kernel/task.h"
#include "platform/fonts.h"
#include "platform/menus.h"
#include "platform/platform.h"
#include "tests/present/scenario.h"

namespace kavrel::testing {
namespace {

// File (popup 1) is added after Edit (popup 2) but stands left of it.
// Edit: Undo 201, a separator 203, Paste 205, Delete 207 greyed.  A bar
// entry is its title's width in the system font and 6 pixels either side,
// the first starting at client x 2 (Layout below); a popup opens at its
// entry's left edge below the bar, with Undo at y 2..19, the separator at
// 19..26, Paste at 26..43 and Delete at 43..60.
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

// Where the bar entries lie in client x, from the system font's advances
// (the '&' takes no room).
struct Layout {
  int fileLeft, editLeft, editRight;
  Layout() {
    platform::FontRef font = platform::SystemFont();
    fileLeft = 2;
    editLeft = fileLeft + font->Measure("File", 4) + 12;
    editRight = editLeft + font->Measure("Edit", 4) + 12;
  }
  // A point in the middle of an entry, and one in a popup below it.
  std::string File() const { return std::to_string((fileLeft + editLeft) / 2) + " -10"; }
  std::string Edit() const { return std::to_string((editLeft + editRight) / 2) + " -10"; }
  std::string InFile(int y) const { return std::to_string(fileLeft + 20) + " " + std::to_string(y); }
  std::string InEdit(int y) const { return std::to_string(editLeft + 20) + " " + std::to_string(y); }
};

class MenuScenario : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    App(kMenuApp);
    ASSERT_TRUE(Build());
    PageWithHots(200, 150, {});
  }
  platform::Handle First() { return task()->windows[0]->handle; }
  Layout at_;
};

TEST_F(MenuScenario, ClicksChooseItemsButNotGreyedOnes) {
  const std::string in =
      "10 down left " + at_.Edit() + " in active\n20 move " + at_.InEdit(30) + " in active\n30 up left " +
      at_.InEdit(30) + " in active\n"                                                                    // Paste
      "40 click left " + at_.Edit() + " in active\n50 click left " + at_.InEdit(47) + " in active\n"  // Delete is grey
      "60 click left " + at_.InEdit(22) + " in active\n"                                              // the separator
      "70 click left 170 100 in active\n"     // outside: the popup closes, the click goes nowhere
      "80 click left 170 100 in active\n"     // the window gets this one
      "90 click left " + at_.File() + " in active\n100 click left " + at_.InFile(10) + " in active\n"  // File, Open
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
  EXPECT_EQ(Run("10 down left " + at_.Edit() + " in active\n20 move " + at_.InEdit(30) + " in active\n30 end\n"), 0);
  platform::headless::Image screen = system_->ComposeScreen();
  const platform::Point o = Origin();
  // The page is black; the popup covers it below Edit, its border on
  // Edit's left edge, Paste highlighted.
  EXPECT_EQ(screen.Pixel(o.x + at_.editLeft, o.y + 10), 0x707070u);
  EXPECT_EQ(screen.Pixel(o.x + at_.editLeft + 3, o.y + 10), 0xF0F0F0u);
  EXPECT_EQ(screen.Pixel(o.x + at_.editLeft + 3, o.y + 30), 0x2A5BA8u);
  EXPECT_EQ(screen.Pixel(o.x + 170, o.y + 30), 0x000000u);
  // Edit is highlighted in the bar from its left edge to its right one,
  // File is not.
  EXPECT_EQ(screen.Pixel(o.x + at_.editLeft, o.y - 10), 0x2A5BA8u);
  EXPECT_EQ(screen.Pixel(o.x + at_.editRight - 1, o.y - 10), 0x2A5BA8u);
  EXPECT_EQ(screen.Pixel(o.x + at_.editLeft - 1, o.y - 10), 0xF0F0F0u);
  EXPECT_EQ(screen.Pixel(o.x + at_.editRight, o.y - 10), 0xF0F0F0u);
  // The titles are drawn in the system font between the paddings: File's
  // ink (black) and Edit's (white on the highlight) start 6 pixels in, and
  // the mnemonics are underlined below the baseline.
  auto inkIn = [&](int left, int right, int top, int bottom, uint32_t rgb) {
    int n = 0;
    for (int x = left; x < right; ++x)
      for (int y = top; y < bottom; ++y) n += screen.Pixel(o.x + x, o.y + y) == rgb;
    return n;
  };
  const int barTop = -19;
  EXPECT_GT(inkIn(at_.fileLeft + 6, at_.editLeft - 6, barTop, 0, 0x000000u), 20);
  EXPECT_EQ(inkIn(at_.fileLeft, at_.fileLeft + 6, barTop, 0, 0x000000u), 0);
  EXPECT_GT(inkIn(at_.editLeft + 6, at_.editRight - 6, barTop, 0, 0xFFFFFFu), 20);
  platform::FontRef font = platform::SystemFont();
  const int underline = barTop + (19 - font->Metrics().height) / 2 + font->Metrics().ascent +
                        font->Metrics().underlinePosition;
  const int f = font->Advance('F');
  EXPECT_EQ(inkIn(at_.fileLeft + 6, at_.fileLeft + 6 + f, underline, underline + 1, 0x000000u), f);
  EXPECT_EQ(inkIn(at_.fileLeft + 6 + f, at_.editLeft - 6, underline, underline + 1, 0x000000u), 0);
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
