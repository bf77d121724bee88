// Text box layout on a page of its own with the test font (cell 10 =
// ascent 8 + descent 2; 'A' advances 6 with a 5 by 8 block, space 4, '-'
// 4 with a 3-pixel bar 4 rows above the baseline): wrapping at spaces and
// soft hyphens, long words, partial updates and the flush, alignment and
// justification, tabs, fonts of two heights on one line, the pending
// buffer's limit and the box rules; then the ?, TEXTBOX and TABS commands
// run by scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/hot.h"
#include "kavrel.h"
#include "platform/fonts.h"
#include "present/page.h"
#include "present/text_box.h"
#include "tests/present/scenario.h"

namespace kavrel::testing {
namespace {

const std::string kFontFolder = std::string(KAVREL_TEST_DATA) + "/present/data";
constexpr int kW = 60, kH = 40;

class TextBoxLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetFonts();
    platform::AddFontFolder(kFontFolder);
    page_ = present::CreatePage(nullptr);
    ASSERT_EQ(present::NewBlank(*page_, kW, kH, {0x000000, 0xFFFFFF}), present::kPageOk);
    page_->font = platform::CreateFont({"KavrelTest", 0, 10});
    ASSERT_TRUE(page_->font);
    page_->colour = 0xFFFFFF;
  }
  void TearDown() override {
    present::DestroyPage(page_);
    platform::ResetFonts();
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> out;
    for (int y = 0; y < kH; ++y) {
      std::string row;
      for (int x = 0; x < kW; ++x) row += page_->pixels[y * page_->pitch + x] ? '1' : '.';
      out.push_back(row);
    }
    return out;
  }
  static std::vector<std::string> Empty() { return std::vector<std::string>(kH, std::string(kW, '.')); }
  // A run's top is its line's top + ascent - descent + descent - height + 1,
  // which is the line's top - 1 for lines of the test font alone; blocks of
  // 'A' are 8 rows from there.
  static void Block(std::vector<std::string>& rows, int x, int top, int w = 5, int h = 8) {
    for (int y = std::max(top, 0); y < top + h && y < kH; ++y)
      for (int c = std::max(x, 0); c < x + w && c < kW; ++c) rows[y][c] = '1';
  }
  present::Page* page_ = nullptr;
};

TEST_F(TextBoxLayout, CompleteLinesAreDrawnAtOnceAndTheLastAtTheFlush) {
  present::StartTextBox(*page_, 0, 5, 40, 30);
  present::AppendText(*page_, "AA AA AA AA");
  // "AA AA AA" is 44 wide: the first line breaks at the second space.
  std::vector<std::string> want = Empty();
  for (int x : {0, 6, 16, 22}) Block(want, x, 4);
  EXPECT_EQ(Rows(), want);
  EXPECT_EQ(std::string(page_->text.pending.begin(), page_->text.pending.end()), "AA AA");
  present::FlushText(*page_);
  for (int x : {0, 6, 16, 22}) Block(want, x, 14);
  EXPECT_EQ(Rows(), want);
  EXPECT_TRUE(page_->text.pending.empty());
}

TEST_F(TextBoxLayout, SoftHyphensShowOnlyWhereTheLineBreaks) {
  present::StartTextBox(*page_, 0, 5, 40, 30);
  present::AppendText(*page_, "AA AAA\2AA\r");
  present::AppendText(*page_, "A\2A\r");
  std::vector<std::string> want = Empty();
  for (int x : {0, 6, 16, 22, 28}) Block(want, x, 4);
  Block(want, 34, 4 + 8 - 4, 3, 1);  // the hyphen's bar, 4 rows above the baseline
  for (int x : {0, 6}) Block(want, x, 14);
  for (int x : {0, 6}) Block(want, x, 24);  // joined: the hyphen is invisible
  EXPECT_EQ(Rows(), want);
}

TEST_F(TextBoxLayout, AWordWiderThanTheBoxStandsAloneOnItsLine) {
  present::StartTextBox(*page_, 0, 5, 20, 30);
  present::AppendText(*page_, "AAAAA AA");
  present::FlushText(*page_);
  std::vector<std::string> want = Empty();
  for (int x : {0, 6, 12, 18, 24}) Block(want, x, 4);
  for (int x : {0, 6}) Block(want, x, 14);
  EXPECT_EQ(Rows(), want);
}

TEST_F(TextBoxLayout, AlignmentPlacesEachLineWithoutItsTrailingSpaces) {
  struct Case {
    char alignment;
    int left;  // of "AA" (12 wide) in a box of 40 at x 10
  };
  for (const Case& c : {Case{'L', 10}, Case{'C', 10 + 14}, Case{'R', 10 + 28}, Case{'B', 10}}) {
    SCOPED_TRACE(c.alignment);
    TearDown();
    SetUp();
    present::StartTextBox(*page_, 10, 5, 40, 30);
    present::SetTextAlignment(*page_, c.alignment);
    present::AppendText(*page_, "AA  \r");
    std::vector<std::string> want = Empty();
    for (int x : {c.left, c.left + 6}) Block(want, x, 4);
    EXPECT_EQ(Rows(), want);
  }
}

TEST_F(TextBoxLayout, JustifiedLinesStretchTheirSpacesToTheRightEdge) {
  present::StartTextBox(*page_, 0, 5, 40, 30);
  present::SetTextAlignment(*page_, 'B');
  present::AppendText(*page_, "AA AA AA AA");
  present::FlushText(*page_);
  // The broken line is 28 wide: its one space takes the 12 pixels left,
  // and stretched runs sit one row higher.  The last line stays as it is.
  std::vector<std::string> want = Empty();
  for (int x : {0, 6, 28, 34}) Block(want, x, 3);
  for (int x : {0, 6, 16, 22}) Block(want, x, 14);
  EXPECT_EQ(Rows(), want);
}

TEST_F(TextBoxLayout, TabAdvances) {
  present::TextBox box;
  box.tabWidth = 64;
  box.stops[0] = 100;
  box.stops[1] = 250;
  struct Case {
    char alignment;
    int32_t x, selector, advance;
  };
  const Case cases[] = {
      {'L', 120, 0, 130},  // the next set stop beyond x
      {'L', 260, 0, 60},   // none left: the next multiple of the width
      {'L', 50, 1, 50},    // stop 1 itself
      {'L', 120, 1, 130},  // stop 1 passed: the first set stop after it
      {'L', 10, 11, 54},   // above 10: the next multiple
      {'L', 64, 11, 64},   // a multiple moves on to the next one
      {'L', 10, -1, 0},
      {'B', 10, 2, 240},
      {'C', 10, 1, 64},  // centred and right-aligned text: always the width
      {'R', 10, 0, 64},
  };
  for (const Case& c : cases) {
    box.alignment = c.alignment;
    EXPECT_EQ(present::TabAdvance(box, c.x, c.selector), c.advance) << c.alignment << " " << c.x << " " << c.selector;
  }
}

TEST_F(TextBoxLayout, TabsMoveToTheirStopsAndBreakBeyondTheBox) {
  present::StartTextBox(*page_, 0, 5, 50, 30);
  page_->text.tabWidth = 16;
  present::AppendText(*page_, "A\tA\r");  // no stops: the next multiple of the width
  page_->text.stops[0] = 40;
  present::AppendText(*page_, "A");
  present::AppendTab(*page_, 1);
  present::AppendText(*page_, "A\r");
  present::AppendText(*page_, "AAAAAAA\t");  // 42 wide: the tab to 48 stays in the box,
  present::AppendText(*page_, "A\tA\r");     // the next one (to 64) is beyond it
  std::vector<std::string> want = Empty();
  for (int x : {0, 16}) Block(want, x, 4);
  for (int x : {0, 40}) Block(want, x, 14);
  for (int x : {0, 6, 12, 18, 24, 30, 36, 48}) Block(want, x, 24);
  Block(want, 0, 34);
  EXPECT_EQ(Rows(), want);
}

TEST_F(TextBoxLayout, ALineSharesTheBaselineOfItsTallestFont) {
  present::StartTextBox(*page_, 0, 5, 60, 35);
  present::AppendText(*page_, "A");
  page_->font = platform::CreateFont({"KavrelTest", 0, 20});  // the test font drawn twice as large
  present::AppendText(*page_, "A\r");
  page_->font = platform::CreateFont({"KavrelTest", 0, 10});
  present::AppendText(*page_, "A\r");
  // Line metrics 20 = 16 + 4: the small run's top is 5 + 12 - 8 + 1 = 10,
  // the large one's 5 + 12 - 16 + 1 = 2; both have their baseline at 18.
  std::vector<std::string> want = Empty();
  Block(want, 0, 10);
  Block(want, 6, 2, 10, 16);
  Block(want, 0, 5 + 20 - 1);  // the next line starts 20 lower
  EXPECT_EQ(Rows(), want);
}

TEST_F(TextBoxLayout, PendingTextNeverGrowsPastItsBuffer) {
  // Without a box nothing can be drawn: the text waits, up to the limit.
  present::AppendText(*page_, std::string(300, 'A'));
  for (int i = 0; i < 100; ++i) {
    page_->colour = i % 2 ? 0xFFFFFF : 0;  // every change records a marker too
    present::AppendText(*page_, std::string(255, 'A'));
  }
  EXPECT_EQ(page_->text.pending.size(), present::kPendingTextSize);
  present::AppendTab(*page_, 3);
  EXPECT_EQ(page_->text.pending.size(), present::kPendingTextSize);
  for (const present::FormatChange& c : page_->text.formats) EXPECT_LT(c.position, present::kPendingTextSize);
  present::StartTextBox(*page_, 0, 0, 60, 40);
  EXPECT_TRUE(page_->text.pending.empty());
}

TEST_F(TextBoxLayout, TheBoxIsCutToThePictureAndAbsurdEdgesAreIgnored) {
  present::StartTextBox(*page_, -5, -7, 100, 20);
  EXPECT_EQ(page_->text.box.left, 0);
  EXPECT_EQ(page_->text.box.top, 0);
  EXPECT_EQ(page_->text.box.right, kW);
  EXPECT_EQ(page_->text.box.bottom, 20);
  present::StartTextBox(*page_, 10, 10, 32760, 5);  // right edge beyond 32768
  EXPECT_EQ(page_->text.box.left, 0);
  present::StartTextBox(*page_, 10, 10, -20, 5);  // right edge below 0
  EXPECT_EQ(page_->text.box.right, kW);
}

// ---- the commands ----------------------------------------------------------

class TextBoxCommands : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    platform::ResetFonts();
    std::filesystem::copy_file(kFontFolder + "/kvtest.bdf", dir_ + "/kvtest.bdf");
  }
  void TearDown() override {
    Scenario::TearDown();
    platform::ResetFonts();
  }
  void RunInit(const std::vector<std::string>& lines) {
    std::string main = "if event=EV_INIT\r\n  page open 1, 60, 40\r\n  font set \"KavrelTest\", 0, 10, 0, 0, 0\r\n"
                       "  color 255, 255, 255\r\n  textbox 0, 5, 60, 35\r\n";
    for (const std::string& l : lines) main += "  " + l + "\r\n";
    main += "end\r\nreturn 0\r\n";
    App(main);
    ASSERT_TRUE(Build());
    EXPECT_EQ(Run("0 answer ignore\n0 answer ignore\n10 end\n"), 0);
  }
  present::Page& Page() { return *present::GetWindow(task(), 1)->page; }
  bool Ink(int x, int y) { return Page().pixels[y * Page().pitch + x] != 0; }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : platform::MessageBoxesShown()) out.push_back(b.text);
    return out;
  }
};

TEST_F(TextBoxCommands, AlignedFormsWithValuesReturnToThePreviousAlignment) {
  RunInit({"?C \"AA\"", "? \"AA\""});
  // The paragraph end before the value makes an empty first line.
  // Centred: (60 - 12) / 2 = 24; then left again, drawn at the flush.
  EXPECT_FALSE(Ink(24, 4));
  EXPECT_TRUE(Ink(24, 14));
  EXPECT_FALSE(Ink(0, 14));
  EXPECT_TRUE(Ink(0, 24));
  EXPECT_FALSE(Ink(24, 24));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(TextBoxCommands, AnAlignedFormAloneKeepsItsAlignment) {
  RunInit({"?R", "? \"AA\"", "?", "? \"A\", 12", "?F \"%i\", 7"});
  // After the empty first line, right-aligned: "AA" ends at 60, and "A12"
  // + "7" (24 wide, drawn at the flush) at 60 too.
  EXPECT_TRUE(Ink(48, 14));
  EXPECT_FALSE(Ink(47, 14));
  EXPECT_TRUE(Ink(36, 24));
  EXPECT_FALSE(Ink(35, 24));
  EXPECT_EQ(Page().text.alignment, 'R');
}

TEST_F(TextBoxCommands, HotTextBecomesAHotRegionOfTheWindow) {
  RunInit({"?H 4, \"AA\"", "? \" AA\"", "?"});
  KavrelHotSet* set = reinterpret_cast<KavrelHotSet*>(present::GetWindow(task(), 1)->hots);
  EXPECT_EQ(GetHot(set, 5, 8), 4);
  EXPECT_EQ(GetHot(set, 11, 14), 4);
  EXPECT_NE(GetHot(set, 20, 8), 4);
  EXPECT_NE(GetHot(set, 5, 16), 4);
}

TEST_F(TextBoxCommands, ArrayElementsAndTabsAreAppended) {
  RunInit({"array string 3, 4", "v2a 3, 1, \"A\"", "tabs 16, 30", "?A 3, 1, \"A\"", "?T 1, \"A\"", "?",
           "?A 3, 9", "?A 25, 0"});
  EXPECT_TRUE(Ink(0, 4));
  EXPECT_TRUE(Ink(6, 4));
  EXPECT_TRUE(Ink(30, 4));
  EXPECT_FALSE(Ink(12, 4));
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_NE(Boxes()[0].find("Array 3: Illegal index 9"), std::string::npos) << Boxes()[0];
  EXPECT_NE(Boxes()[1].find("Invalid array: 25"), std::string::npos) << Boxes()[1];
}

TEST_F(TextBoxCommands, TabsSetsTheWidthAndStops) {
  RunInit({"tabs 32, 100, 250"});
  present::TextBox& t = Page().text;
  EXPECT_EQ(t.tabWidth, 32);
  EXPECT_EQ(t.stops[0], 100);
  EXPECT_EQ(t.stops[1], 250);
  EXPECT_EQ(t.stops[2], -1);
}

TEST_F(TextBoxCommands, TabsRules) {
  RunInit({"tabs 32, 100, 250, 7, 8", "tabs , 50, -3", "tabs 0", "tabs"});
  present::TextBox& t = Page().text;
  EXPECT_EQ(t.tabWidth, 64);  // "tabs 0" made it 64
  for (int k = 0; k < 10; ++k) EXPECT_EQ(t.stops[k], -1) << k;
}

TEST_F(TextBoxCommands, TabsWithoutAWidthKeepsItAndLaterStopsStay) {
  RunInit({"tabs 32, 100, 250, 7", "tabs , 50, -3"});
  present::TextBox& t = Page().text;
  EXPECT_EQ(t.tabWidth, 32);
  EXPECT_EQ(t.stops[0], 50);
  EXPECT_EQ(t.stops[1], -1);
  EXPECT_EQ(t.stops[2], 7);
}

TEST_F(TextBoxCommands, AnUnknownFormIsAnError) {
  RunInit({"?Z \"A\""});
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("Unknown command '?Z'"), std::string::npos) << Boxes()[0];
}

}  // namespace
}  // namespace kavrel::testing
