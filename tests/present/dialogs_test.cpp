// MESSAGE, FILE OPEN, FILE SAVE and DATE on the headless window system: the
// scripted input answers, the results land in the script's variables, and
// the run's record names every dialog with its outcome.
#include <gtest/gtest.h>

#include <string>

#include "platform/dialogs.h"
#include "platform/platform.h"
#include "present/dialog_support.h"
#include "tests/present/scenario.h"

namespace kavrel::testing {
namespace {

// Dialog commands are run from a script's init code while an input text plays the user. RunInit
// wraps the lines into a program, builds and runs it, and returns what CPRINT wrote; the tests
// then compare that output with the message boxes shown and the dialogs recorded. Answers are used
// up in order, so their sequence in the input must follow the order in which the dialogs ask. The
// filter parser is tested apart from this, by a direct call.
class DialogScenario : public Scenario {
 protected:
  // The file dialogs and the local time are set through free functions, outside the fixture's own
  // objects, so they are put back here to keep one test from affecting the next.
  void TearDown() override {
    platform::ResetFileDialogs();
    platform::FixLocalTime(nullptr);
    Scenario::TearDown();
  }
  // Runs init-time lines of main, with the input, and returns the output.
  std::string RunInit(std::initializer_list<const char*> lines, const std::string& input) {
    std::string main = "if event=EV_INIT\r\n";
    for (const char* l : lines) main += std::string(l) + "\r\n";
    main += "end\r\nreturn 0\r\n";
    App(main);
    // An ASSERT cannot be used here, because it returns without a value and this function returns
    // a string.
    EXPECT_TRUE(Build());
    // The input is joined directly to the closing line, so it must be empty or end with a line
    // break.
    Run(input + "100 end\n");
    return debug_;
  }
  std::string DialogLines() {
    std::string out;
    for (const auto& e : system_->Record())
      if (e.kind == platform::headless::RecordKind::kDialog) out += e.Text() + "\n";
    return out;
  }
};

TEST_F(DialogScenario, MessageReturnsTheScriptedAnswerAndAddsTheTaskModalFlag) {
  // The answers no and yes come back as 7 and 6. The third box has none scripted and gives 1, the
  // OK button.
  std::string out = RunInit({"var a", "var b", "var c", "message \"Save?\", \"Game\", MB_YESNO + MB_ICONQUESTION -> a",
                             "message \"Again?\", \"Game\", MB_YESNO -> b", "message \"Done\" -> c",
                             "cprint \"%i %i %i\", a, b, c"},
                            "0 answer no\n0 answer yes\n");
  EXPECT_EQ(out, "7 6 1\n");
  auto boxes = platform::MessageBoxesShown();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "Save?");
  EXPECT_EQ(boxes[0].caption, "Game");
  // Yes/No is 0x4, the question icon 0x20, and 0x2000 is the task modal flag that the script did
  // not ask for.
  EXPECT_EQ(boxes[0].style, 0x4u | 0x20u | 0x2000u);
  EXPECT_EQ(boxes[2].style, 0x2000u);
}

TEST_F(DialogScenario, FileOpenTakesOnlyAFileThatExists) {
  Write("DATA/SCORE.TXT", "x");
  // Three choices serve two dialogs: the missing file is refused and the first dialog goes on to
  // the next choice. The result has the spelling of the stored file, not the one typed. Cancelling
  // the second dialog empties the variable.
  std::string out = RunInit({"var f$", "file open \"Load\", \"\", \"Texts|*.TXT|All|*.*|\", 1, \"TXT\" -> f$",
                             "cprint \"[%s]\", f$",
                             "file open \"Load\", \"\", \"\", 0, \"\" -> f$", "cprint \"[%s]\", f$"},
                            "0 choose \"data\\\\missing.txt\"\n0 choose \"data\\\\score.txt\"\n0 choose cancel\n");
  EXPECT_EQ(out, "[DATA/SCORE.TXT]\n[]\n");
  EXPECT_EQ(DialogLines(),
            "0 dialog open \"Load\" refused data\\missing.txt: no such file\n"
            "0 dialog open \"Load\" chosen DATA/SCORE.TXT\n"
            "0 dialog open \"Load\" cancelled\n");
}

TEST_F(DialogScenario, FileSaveAddsTheExtensionAndAsksBeforeReplacing) {
  Write("OLD.SAV", "x");
  // The typed name gets the extension first and is then looked up without regard to case, so old
  // becomes old.SAV and finds OLD.SAV. Answering no returns to the same dialog. A replaced file is
  // reported in its stored spelling, a new one as typed.
  std::string out = RunInit({"var f$", "file save \"Keep\", \"\", \"\", 0, \"SAV\" -> f$", "cprint \"[%s]\", f$",
                             "file save \"Keep\", \"\", \"\", 0, \"SAV\" -> f$", "cprint \"[%s]\", f$"},
                            // First dialog: OLD exists, No, then NEW is taken; second: OLD, Yes.
                            "0 choose \"old\"\n0 answer no\n0 choose \"new\"\n0 choose \"old\"\n0 answer yes\n");
  EXPECT_EQ(out, "[new.SAV]\n[OLD.SAV]\n");
  auto boxes = platform::MessageBoxesShown();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "old.SAV already exists.\nDo you want to replace it?");
  EXPECT_EQ(boxes[0].caption, "Keep");
}

TEST_F(DialogScenario, CancellingEmptiesTheVariableAndAChoiceIsCutToItsCapacity) {
  // The variable holds 4 characters, so longname.txt is cut to long. It is filled with abcd before
  // the first and third dialogs, so that an empty result proves the cancel cleared it.
  std::string out = RunInit({"var f$, 4, \"abcd\"", "file open \"T\", \"\", \"\", 0, \"\" -> f$",
                             "cprint \"[%s]\", f$", "file save \"T\", \"\", \"\", 0, \"\" -> f$",
                             "cprint \"[%s]\", f$", "set f$, \"abcd\"",
                             // No answer left: cancelled, never waiting.
                             "file open \"T\", \"\", \"\", 0, \"\" -> f$", "cprint \"[%s]\", f$"},
                            "0 choose cancel\n0 choose \"longname.txt\"\n");
  EXPECT_EQ(out, "[]\n[long]\n[]\n");
}

TEST_F(DialogScenario, AnUnknownFileWordIsAnInterpreterError) {
  App("if event=EV_INIT\r\n  file delete \"x\"\r\nend\r\nreturn 0\r\n");
  // The build accepts the unknown word; the error appears only when the line runs.
  ASSERT_TRUE(Build());
  Run("100 end\n");
  auto boxes = platform::MessageBoxesShown();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes[0].text.find("Unknown command 'FILE DELETE'"), std::string::npos) << boxes[0].text;
}

TEST_F(DialogScenario, DateGivesTheLongDateAndAnyPrefixOfTheNumbers) {
  // The last field is the weekday counted from Sunday as 0, so 4 gives Thursday. The time must be
  // fixed before the script runs, or DATE would read the real clock.
  platform::LocalDateTime fixed{1998, 12, 24, 17, 5, 9, 4};
  platform::FixLocalTime(&fixed);
  std::string out = RunInit({"var d$", "var y", "var m", "var d", "var h", "var mi", "var s", "date -> d$, y, m", "cprint \"%s|%i|%i\", d$, y, m",
                             "date y, m, d, h, mi, s", "cprint \"%i %i %i %i %i %i\", y, m, d, h, mi, s"},
                            "");
  EXPECT_EQ(out, "Thursday, December 24, 1998|1998|12\n1998 12 24 17 5 9\n");
}

TEST(FileFilter, TheFilterTextBecomesPairsOfDescriptionAndPattern) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, std::string>> pairs;
  };
  // The closing bar is optional, a description without a pattern is dropped, and several patterns
  // joined by semicolons stay one string.
  const Case cases[] = {
      {"Pictures|*.BMP|All|*.*|", {{"Pictures", "*.BMP"}, {"All", "*.*"}}},
      {"Pictures|*.BMP|All|*.*", {{"Pictures", "*.BMP"}, {"All", "*.*"}}},
      {"", {}},
      {"Lonely", {}},                       // a description without its pattern
      {"Texts|*.TXT;*.DOC|", {{"Texts", "*.TXT;*.DOC"}}},
  };
  for (const Case& c : cases) {
    auto got = present::ParseFilter(c.text);
    // Equal sizes must be certain before the loop, which uses one index for both lists.
    ASSERT_EQ(got.size(), c.pairs.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].description, c.pairs[i].first) << c.text;
      EXPECT_EQ(got[i].pattern, c.pairs[i].second) << c.text;
    }
  }
}

}  // namespace
}  // namespace kavrel::testing
