// The edit field: scripted scenarios that type, select with keys and the
// mouse, cut and paste, and read the results back into the script's
// variables, arrays and buffers; EDIT COPY freezing it into the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dialogs.h"
#include "platform/edit_control.h"
#include "platform/fonts.h"
#include "tests/present/scenario.h"
#include "vars/array.h"

namespace kavrel::testing {
namespace {

// Opens the field at EV_INIT (extra lines after it); a left press on the
// page outside the field prints what it holds.
const char* kReport =
    "if event=EV_LBUTDN\r\n"
    "  edit line a$, 0\r\n"
    "  edit line b$, 1\r\n"
    "  edit changed -> c\r\n"
    "  edit bget 3 -> n\r\n"
    "  cprint \"[%s][%s] %i %i\", a$, b$, c, n\r\n"
    "end\r\n"
    "return 0\r\n";

class EditScenario : public Scenario {
 protected:
  void TearDown() override {
    platform::SetClipboardText("");
    Scenario::TearDown();
  }
  void SetUp() override {
    Scenario::SetUp();
    platform::ResetFonts();
    std::filesystem::copy_file(std::string(KAVREL_TEST_DATA) + "/present/data/kvtest.bdf", dir_ + "/kvtest.bdf");
  }
  // The field takes the page's font when it opens: the test font (cell 10,
  // ascent 8; every letter but 'i' and 'W' advances 6, 'i' 2, a space 4).
  void Open(const std::string& init = "", const std::string& font = kTestFont) {
    App("var a$\r\nvar b$\r\nvar c\r\nvar n\r\nif event=EV_INIT\r\n" + font +
        "  edit open 10, 10, 150, 100\r\n  edit show\r\n" + init + "end\r\n" + kReport);
    ASSERT_TRUE(Build());
    PageWithHots(200, 150, {});
  }
  static constexpr const char* kTestFont = "  font set \"KavrelTest\", 0, 10, 0, 0, 0\r\n";
  // Screen position of a page point of window 1.
  std::string At(int x, int y) {
    platform::Point o = Origin();
    return std::to_string(o.x + x) + " " + std::to_string(o.y + y);
  }
  // Screen position of character column, line of the field (at 10, 10),
  // on a line of letters that advance 6.
  std::string Character(int column, int line) {
    int b = platform::Metrics().border;
    return At(10 + b + platform::kEditMargin + column * 6, 10 + b + platform::kEditMargin + line * 10 + 3);
  }
  std::string Report(int time) { return std::to_string(time) + " down left " + At(180, 140) + "\n"; }
};

TEST_F(EditScenario, TypingCuttingAndPastingWithTheKeyboard) {
  Open();
  Run("10 type \"Hello world\\nsecond\"\n"
      "20 key press home shift\n"  // selects "second"
      "30 key press x ctrl\n"      // cut
      "40 key press up\n"
      "50 key press v ctrl\n"      // paste at the start of line 0
      "60 key press end\n"
      "70 type \"!\"\n"
      "75 key press back\n75 type \"?\"\n" +
      Report(80) + "90 end\n");
  EXPECT_EQ(debug_, "[secondHello world?][] 1 20\n");
  EXPECT_EQ(platform::ClipboardText(), "second");
}

TEST_F(EditScenario, DraggingWithTheMouseSelectsAndTypingReplacesTheSelection) {
  Open("  edit bset 3, 0\r\n");  // an empty buffer: nothing
  Run("10 type \"abcdefgh\\nsecond line\"\n"
      "20 down left " + Character(2, 0) + "\n30 move " + Character(5, 0) + "\n40 up left " + Character(5, 0) + "\n" +
      "50 type \"XY\"\n"
      // Shift and a click extend the selection from the caret.
      "60 down left " + Character(6, 1) + "\n70 up left " + Character(6, 1) + "\n" +
      "80 key down shift\n90 click left " + Character(3, 1) + "\n100 key up shift\n110 key press delete\n" +
      Report(120) + "130 end\n");
  EXPECT_EQ(debug_, "[abXYfgh][sec line] 1 17\n");
}

TEST_F(EditScenario, AClickPutsTheCaretAtTheNearestBoundaryOfTheFontsAdvances) {
  // "AiA" has its boundaries at 0, 6, 8 and 14 pixels from the margin; a
  // point past the middle of a character goes after it.
  struct Case {
    int x;
    const char* line;
  };
  const Case cases[] = {{2, "|AiA"}, {3, "A|iA"}, {6, "A|iA"}, {7, "Ai|A"}, {10, "Ai|A"}, {11, "AiA|"}, {60, "AiA|"}};
  const int b = platform::Metrics().border;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    TearDown();
    SetUp();
    debug_.clear();
    Open();
    const std::string point = At(10 + b + platform::kEditMargin + c.x, 10 + b + platform::kEditMargin + 5);
    Run("10 type \"AiA\"\n20 click left " + point + "\n30 type \"|\"\n" + Report(40) + "50 end\n");
    EXPECT_EQ(debug_, "[" + std::string(c.line) + "][] 1 4\n");
  }
}

TEST_F(EditScenario, ArraysAndBuffersFillAndReadTheField) {
  Open("  array string 0, 3\r\n  v2a 0, 0, \"one\", \"two\", \"three\"\r\n"
       "  edit aset 0, 0, 3\r\n  edit changed -> c\r\n  edit bget 3 -> n\r\n"
       "  cprint \"lines %i changed %i\", n, c\r\n"
       "  edit aset 0, 0, 3, 1\r\n  edit line a$, 0\r\n  cprint \"[%s]\", a$\r\n"
       "  edit aset 0, 1, 99\r\n  edit aget 0, 5 -> n\r\n  a2v 0, 5, a$\r\n"
       "  cprint \"aget %i [%s]\", n, a$\r\n"
       "  malloc 4, 5\r\n  poke 4, 0, 72, 105, 0, 88, 89\r\n  edit bset 4, 0\r\n  edit bget 5 -> n\r\n"
       "  edit line a$, 0\r\n  cprint \"bset [%s] %i\", a$, n\r\n"
       "  edit bset 4, 3, 1\r\n  edit line a$, 0\r\n  cprint \"bset [%s]\", a$\r\n"
       "  edit aget 7, 0 -> n\r\n  cprint \"empty slot %i\", n\r\n");
  Run("10 end\n");
  // "one\r\ntwo\r\nthree\r\n" is 17 bytes; the last CR LF makes an empty
  // fourth line.  From element 1 on: two lines and the empty one.
  EXPECT_EQ(debug_,
            "lines 17 changed 0\n"
            "[one two three ]\n"
            "aget 3 [two]\n"
            "bset [Hi] 2\n"
            "bset [X]\n"
            "empty slot -1\n");
  // Three lines from element 5 on: the array grew to 8.
  EXPECT_EQ(vars::Array::FromHandle(task()->arrays[0])->Size(), 8);
}

TEST_F(EditScenario, WithoutAFieldTheCommandsDoNothingAndCheckNoNumbers) {
  App("var a$, 10, \"keep\"\r\nvar n\r\nif event=EV_INIT\r\n"
      "  edit line a$, 0\r\n  edit aget 99, 0 -> n\r\n  cprint \"[%s] %i\", a$, n\r\n"
      "  edit bget 99 -> n\r\n  edit aset 99, 0, 1\r\n  edit copy\r\n  edit close\r\n  cprint \"done %i\", n\r\n"
      "  edit open 0, 0, 50, 50\r\n  edit aget 99, 0 -> n\r\n  cprint \"not reached\"\r\n"
      "end\r\nreturn 0\r\n");
  ASSERT_TRUE(Build());
  PageWithHots(100, 100, {});
  platform::QueueMessageBoxAnswer(platform::kIdIgnore);
  Run("10 end\n");
  EXPECT_EQ(debug_, "[] 0\ndone 0\nnot reached\n");
  auto boxes = platform::MessageBoxesShown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Invalid array: 99"), std::string::npos) << boxes[0].text;
}

TEST_F(EditScenario, OpeningOverAnOffScreenPageIsAnError) {
  App("var n\r\nif event=EV_INIT\r\n  page open -2, 20, 20\r\n  page set -2\r\n"
      "  edit open 0, 0, 20, 20\r\nend\r\nreturn 0\r\n");
  ASSERT_TRUE(Build());
  Run("10 end\n");
  auto boxes = platform::MessageBoxesShown();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().text.find("Illegal active page -2"), std::string::npos) << boxes.back().text;
}

// Runs EDIT COPY as a script line would and gives the page's pixels as
// colours.
class EditCopy : public EditScenario {
 protected:
  void Copy() {
    App("edit copy\r\nreturn 0\r\n");
    auto par = kernel::ParFile::LoadFromFile("PAR/MAIN.PAR", task(), 1, false);
    ASSERT_NE(par, nullptr);
    KavrelInterpreter(reinterpret_cast<KavrelParFile*>(par.get()), 1);
    present::PaintPalette(Page(), palette_);
  }
  present::Page& Page() { return *task()->windows[0]->page; }
  uint32_t Rgb(int x, int y) {
    const platform::PaletteEntry& e = palette_[Page().pixels[y * Page().pitch + x]];
    return (e.red << 16) | (e.green << 8) | e.blue;
  }
  // A row of the page from x, width w: '#' black, '.' white, '?' else.
  std::string Row(int x, int y, int w) {
    std::string row;
    for (int i = 0; i < w; ++i) {
      const uint32_t c = Rgb(x + i, y);
      row += c == 0 ? '#' : c == 0xFFFFFF ? '.' : '?';
    }
    return row;
  }
  platform::PaletteEntry palette_[256];
};

TEST_F(EditCopy, CopyDrawsTheFieldInThePagesFontIntoThePageAndHidesIt) {
  Open("  edit bset 3, 0\r\n");
  Run("10 type \"AiA\\ng\"\n30 end\n");
  platform::Handle field = task()->editWindow;
  ASSERT_NE(field, 0u);
  EXPECT_TRUE(platform::IsWindowVisible(field));
  EXPECT_EQ(platform::EditFont(field)->Family(), "KavrelTest");
  for (auto& b : platform::MessageBoxesShown()) ADD_FAILURE() << b.text;
  // The caret after "g" is not drawn into the copy once it has lost the focus.
  ASSERT_NO_FATAL_FAILURE(Copy());
  EXPECT_FALSE(platform::IsWindowVisible(field));
  EXPECT_EQ(task()->editShown, 0);
  // The border is black, the inside white; the text's cells start at the
  // margin, lines 10 apart, each glyph at its advance: A (5 of 6), i (1 of
  // 2), A; below it g with its descender.
  EXPECT_EQ(Rgb(10, 10), 0x000000u);
  EXPECT_EQ(Rgb(12, 12), 0xFFFFFFu);
  const int b = platform::Metrics().border, gx = 10 + b + platform::kEditMargin, gy = 10 + b + platform::kEditMargin;
  for (int y = gy; y < gy + 8; ++y) EXPECT_EQ(Row(gx - 1, y, 15), ".#####.#.#####.") << y - gy;
  EXPECT_EQ(Row(gx - 1, gy + 8, 15), "...............");
  for (int y = gy + 10; y < gy + 20; ++y) EXPECT_EQ(Row(gx - 1, y, 8), ".#####..") << y - gy;
  EXPECT_EQ(Row(gx - 1, gy + 20, 8), "........");
  EXPECT_EQ(Rgb(100, 60), 0xFFFFFFu);
}

TEST_F(EditCopy, TheFieldKeepsTheFontThePageHadWhenItOpened) {
  struct Case {
    const char* what;
    std::string before, after;
    bool testFont;
  };
  const Case cases[] = {
      {"no font set: the system font", "", "", false},
      {"set before", kTestFont, "", true},
      {"set after: not followed", "", kTestFont, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Open(c.after + "  edit bset 3, 0\r\n", c.before);
    Run("10 type \"A\"\n20 end\n");
    platform::Handle field = task()->editWindow;
    ASSERT_NE(field, 0u);
    EXPECT_EQ(platform::EditFont(field) == platform::SystemFont(), !c.testFont);
    ASSERT_NO_FATAL_FAILURE(Copy());
    const int b = platform::Metrics().border, gx = 10 + b + platform::kEditMargin, gy = 10 + b + platform::kEditMargin;
    // The test font's A is a solid 5 by 8 block at the top of the cell.
    bool block = true;
    for (int y = gy; y < gy + 8; ++y) block = block && Row(gx, y, 6) == "#####.";
    EXPECT_EQ(block, c.testFont);
  }
}

}  // namespace
}  // namespace kavrel::testing
