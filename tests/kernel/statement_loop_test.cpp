// The statement loop and the command table: which words are commands, what
// comments are, how errors are reported and recovered from.
#include <gtest/gtest.h>

#include "tests/kernel/script_support.h"

namespace kavrel::testing {
namespace {

TEST(StatementLoop, CommentsLabelsAndNonWordsDoNothing) {
  ScriptResult r = RunScript(
      "; a comment\r\n/ another\r\n:LABEL\r\n::OTHER\r\n5 lines starting with a digit\r\n"
      "'apostrophe\r\n_underscore\r\n*star\r\n\r\n   \t\r\nCPRINT \"ok\" ; trailing comment\r\n");
  EXPECT_EQ(r.output, "ok");
  EXPECT_EQ(r.completed, 1);
}

TEST(StatementLoop, TextAfterTheArgumentsIsIgnored) {
  ScriptResult r = RunScript("VAR x\r\nSET x, 4 ; this is ignored\r\nCPRINT {\"%d\", x}\r\n");
  EXPECT_EQ(r.output, "4");
}

TEST(StatementLoop, LongerSpellingsNameTheSameCommand) {
  ScriptResult r = RunScript("VARIABLE x, 1\r\nADDITION x, 2\r\nMULTIPLY x, 5\r\nCPRINTOUT {\"%d\", x}\r\n");
  EXPECT_EQ(r.output, "15");
}

struct RecognitionCase {
  const char* line;
  const char* message;  // printed error, %s = file name
};

TEST(CommandTable, UnknownAndUnbuiltCommands) {
  const RecognitionCase cases[] = {
      {"MODULO x, 2", "Interpreter: Unknown command 'MODULO' in file %s,line 1"},
      {"QUIT", "Interpreter: Unknown command 'QUIT' in file %s,line 1"},
      {"YES", "Interpreter: Unknown command 'YES' in file %s,line 1"},
      {"ZAP", "Interpreter: Unknown command 'ZAP' in file %s,line 1"},
      {"ARRAY ZAP", "Interpreter: Unknown command 'ARRAY ZAP' in file %s,line 1"},
      {"arr zap", "Interpreter: Unknown command 'ARRAY ZAP' in file %s,line 1"},
      {"VIDEO pxy", "Interpreter: Unknown command 'VIDEO PXY' in file %s,line 1"},
      {"WIN QGET", "Interpreter: Unknown command 'QGET' in file %s,line 1"},
      {"DIRX", "Interpreter: Unknown command 'DIRX' in file %s,line 1"},
      {"HOTX", "Interpreter: Unknown command 'HOTX' in file %s,line 1"},
      {"ROLX x, 1", "Interpreter: Unknown command 'ROLX' in file %s,line 1"},
      {"PRINTX", "Interpreter: Unknown command 'PRINTX' in file %s,line 1"},
      {"DEFX", "Interpreter: Unknown command 'DEFX' in file %s,line 1"},
      {"A", "Interpreter: Unknown command 'A' in file %s,line 1"},
      {"PAGE OPEN 1", "Interpreter: ',' expected in file %s,line 1"},
      {"PAGE ZAP", "Interpreter: Unknown command 'PAGE ZAP' in file %s,line 1"},
      {"GROUP ADD", "Interpreter: String variable expected in file %s,line 1"},
      // A longer spelling of FILE SAVE, which then reads its arguments.
      {"FILE SAVEAS", "Interpreter: String variable expected in file %s,line 1"},
      {"WIN IGET", "Interpreter: String variable expected in file %s,line 1"},
      {"DIR 21, \"*\"", "Error: Invalid array: 21 in file %s,line 1"},
      // DIRD is enough to name DIRDIALOG, which then wants its first string.
      {"DIRD", "Interpreter: String variable expected in file %s,line 1"},
      {"DEF 0, \"A\"", "Error: Illegal active page 0 in file %s,line 1"},
      {"ROLL", "Interpreter: Numeric variable expected in file %s,line 1"},
      {"SPRITE 11, 1", "Error: SPRITE: Illegal page number 11 in file %s,line 1"},
      {"XSPRITE MOVE", "Interpreter: Unknown command 'XSPRITE MOVE' in file %s,line 1"},
      // FRAME LOOP wants its events after the delay; FRAME LOAD would take
      // the same line without complaint.
      {"FRAME LOOP 0, 1, 10", "Interpreter: ',' expected in file %s,line 1"},
      // A family's second word by its leading letters: PRINTER SIZE, which
      // then reads its result variable.
      {"PRINTER S", "EvalExpression: Syntax error in file %s,line 1"},
  };
  for (const RecognitionCase& c : cases) {
    std::string name = "recognise.par";
    ScriptResult r = RunScript(std::string(c.line) + "\r\n", name);
    char expected[256];
    std::snprintf(expected, sizeof expected, c.message, name.c_str());
    EXPECT_EQ(r.output, std::string(expected) + "\n") << c.line;
    EXPECT_EQ(r.completed, 0) << c.line;
  }
}

TEST(CommandTable, WordsThatAreAcceptedAndDoNothing) {
  ScriptResult r = RunScript(
      "CASE 1\r\nDATA 1,2,3\r\nDEFAULT\r\nEND\r\nENDIF\r\nENX\r\nVIDEO QQQ\r\nXX NOTHING\r\nCPRINT \"done\"\r\n");
  EXPECT_EQ(r.output, "done");
  EXPECT_EQ(r.completed, 1);
}

TEST(StatementLoop, StopEndsTheTask) {
  ScriptResult r = RunScript("CPRINT \"a\"\r\nSTOP\r\nCPRINT \"b\"\r\n");
  EXPECT_EQ(r.output, "a");
  EXPECT_EQ(r.completed, 0);
}

TEST(StatementLoop, ReturnEndsTheRun) {
  ScriptResult r = RunScript("CPRINT \"a\"\r\nRETURN 3\r\nCPRINT \"b\"\r\n");
  EXPECT_EQ(r.output, "a");
  EXPECT_EQ(r.completed, 1);
}

// Hostile files load and end in script errors, never in a crash.
TEST(StatementLoop, BadInputRunsIntoScriptErrors) {
  static const char kNul[] = "CPRINT \"a\"\r\n\0\0\0SET\0x\r\nCPRINT \"b\"\r\n";
  std::string nul(kNul, sizeof kNul - 1);
  EXPECT_EQ(RunScript(nul).output, "ab");
  std::string longLine = "CPRINT \"" + std::string(100000, 'x') + "\"\r\n";
  EXPECT_EQ(RunScript(longLine).output, std::string(255, 'x'));
  // A word of 100000 letters is cut to 19 and recognised as SSET.
  std::string longWord(100000, 'S');
  EXPECT_EQ(RunScript(longWord, "bad.par").output, "Interpreter: String variable expected in file bad.par,line 1\n");
  std::string noLineEnds(5000, ';');
  EXPECT_EQ(RunScript(noLineEnds).completed, 1);
}

}  // namespace
}  // namespace kavrel::testing

namespace kavrel::testing {
namespace {

// With diagnostics on, TRACE 2 prints every executed line once to the debug
// output (standard error), labels and comments not.
TEST(StatementLoop, TraceLevelTwoPrintsEachExecutedLine) {
  setenv("KAVREL_DIAGNOSTICS", "1", 1);
  ::testing::internal::CaptureStderr();
  ScriptResult r = RunScript("TRACE 2\r\n; comment\r\n:LABEL\r\nVAR x, 1\r\nTRACE 0\r\nVAR y\r\n", "./traced.par");
  std::string err = ::testing::internal::GetCapturedStderr();
  unsetenv("KAVREL_DIAGNOSTICS");
  EXPECT_EQ(r.completed, 1);
  EXPECT_EQ(err, "traced(4): VAR x, 1\ntraced(5): TRACE 0\n");
  // Without diagnostics TRACE does nothing.
  ::testing::internal::CaptureStderr();
  RunScript("TRACE 2\r\nVAR x, 1\r\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace kavrel::testing
