// The edit field: scripted scenarios that type, select with keys and the
// mouse, cut and paste, and read the results back into the script's
// variables, arrays and buffers; EDIT COPY freezing it into the page.
#include <gtest/gtest.h>

#include <string>

#include "platform/dialogs.h"
#include "platform/edit_control.h"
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
  void Open(const std::string& init = "") {
    App("var a$\r\nvar b$\r\nvar c\r\nvar n\r\nif event=EV_INIT\r\n  edit open 10, 10, 150, 100\r\n  edit show\r\n" +
        init + "end\r\n" + kReport);
    ASSERT_TRUE(Build());
    PageWithHots(200, 150, {});
  }
  // Screen position of a page point of window 1.
  std::string At(int x, int y) {
    platform::Point o = Origin();
    return std::to_string(o.x + x) + " " + std::to_string(o.y + y);
  }
  // Screen position of character column, line of the field (at 10, 10).
  std::string Character(int column, int line) {
    int b = platform::Metrics().border;
    return At(10 + b + platform::kEditMargin + column * platform::kEditCellWidth,
              10 + b + platform::kEditMargin + line * platform::kEditLineHeight + 3);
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

TEST_F(EditScenario, CopyDrawsTheFieldIntoThePageAndHidesIt) {
  Open("  var t$, 5, \"H\"\r\n  edit bset 3, 0\r\n");
  Run("10 type \"H\"\n30 end\n");
  present::Window* w = task()->windows[0];
  ASSERT_NE(task()->editWindow, 0u);
  platform::Handle field = task()->editWindow;
  EXPECT_TRUE(platform::IsWindowVisible(field));
  EXPECT_EQ(platform::EditText(field), "H");
  for (auto& b : platform::MessageBoxesShown()) ADD_FAILURE() << b.text;
  // Copy by hand through the command, as a script line would.
  App("edit copy\r\nreturn 0\r\n");
  auto par = kernel::ParFile::LoadFromFile("PAR/MAIN.PAR", task(), 1, false);
  ASSERT_NE(par, nullptr);
  KavrelInterpreter(reinterpret_cast<KavrelParFile*>(par.get()), 1);
  EXPECT_FALSE(platform::IsWindowVisible(field));
  EXPECT_EQ(task()->editShown, 0);
  present::Page& page = *w->page;
  auto at = [&](int x, int y) { return page.pixels[y * page.pitch + x]; };
  platform::PaletteEntry palette[256];
  present::PaintPalette(page, palette);
  auto rgb = [&](uint8_t i) { return (palette[i].red << 16) | (palette[i].green << 8) | palette[i].blue; };
  // The border is black, the inside white, the "H" black in its cell, the
  // page outside the field untouched (black too, so check inside only).
  EXPECT_EQ(rgb(at(10, 10)), 0x000000);
  EXPECT_EQ(rgb(at(12, 12)), 0xFFFFFF);
  int b = platform::Metrics().border;
  int gx = 10 + b + platform::kEditMargin, gy = 10 + b + platform::kEditMargin + 2;
  EXPECT_EQ(rgb(at(gx, gy)), 0x000000);          // the H's left stroke
  EXPECT_EQ(rgb(at(gx + 2, gy)), 0xFFFFFF);      // between its strokes
  EXPECT_EQ(rgb(at(gx + 2, gy + 3)), 0x000000);  // its bar
  EXPECT_EQ(rgb(at(100, 60)), 0xFFFFFF);
}

}  // namespace
}  // namespace kavrel::testing
