// Compiled lines: a line that ran once runs from its resolved operands.
// Each case is one where keeping more than the compiled form may keep would
// give a different result: failures, dynamic references, DO text, loop
// records after jumps, the locals of calls, the statement limit, tracing,
// error lines and Retry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kernel/interpreter.h"
#include "tests/kernel/app_folder.h"
#include "tests/kernel/script_support.h"

namespace kavrel::testing {
namespace {

// Runs small scripts whose lines execute more than once and compares what they print, report or
// trace with what the text of the script calls for. Most cases go through RunScript and need no
// task. The error cases use a fixture that writes an application folder, starts a task and runs
// MAIN.PAR, with the answers to the error boxes queued beforehand. The statement limit and the
// diagnostics variable outlive a run, so the tests that set them also put them back.
struct OutputCase {
  const char* what;
  const char* script;
  const char* output;
};

TEST(CompiledLines, GiveWhatTheTextSaysOnEveryRun) {
  // Each expected text is worked out by hand from the script. In the LEN case the string grows to
  // 2, 4 and 6 characters, is emptied because 6 > 5, then grows to 2 again, so T is 2 + 4 + 6 + 2
  // = 14. A length kept from the first pass would give 8.
  const OutputCase cases[] = {
      {"a loop end finds its own record under one a jump left open",
       "VAR I, 0\r\nVAR J, 0\r\nVAR N, 0\r\n"
       "FOR I, 1, 3\r\n  FOR J, 1, 100\r\n    IF J = 2\r\n      JUMP OUT\r\n    END\r\n  NEXT\r\n"
       ":OUT\r\n  INC N\r\nNEXT\r\nCPRINT \"%d %d %d\", I, J, N\r\n",
       "4 2 3"},
      {"WEND finds its record under a FOR left by a jump",
       "VAR I, 0\r\nVAR J, 0\r\nWHILE I < 3\r\n  FOR J, 1, 9\r\n    JUMP ON\r\n  NEXT\r\n:ON\r\n  INC I\r\nWEND\r\n"
       "CPRINT \"%d %d\", I, J\r\n",
       "3 1"},
      {"string characters are read and written anew on each run",
       "VAR S$, 10, \"abc\"\r\nVAR K, 0\r\nVAR T, 0\r\n"
       "FOR K, 0, 2\r\n  ADD T, S$[K]\r\n  INC S$[K]\r\nNEXT\r\nCPRINT \"%d %s\", T, S$\r\n",
       "294 bcd"},
      {"array elements follow their index",
       "ARRAY MAKE 1, 4\r\nVAR K, 0\r\nVAR T, 0\r\nFOR K, 0, 3\r\n  SET @A1[K], K * 10\r\nNEXT\r\n"
       "FOR K, 0, 3\r\n  ADD T, @A1[K]\r\nNEXT\r\nCPRINT \"%d\", T\r\n",
       "60"},
      {"LEN follows the string it measures",
       "VAR S$, 40\r\nVAR K, 0\r\nVAR T, 0\r\n"
       "FOR K, 1, 4\r\n  SCAT S$, \"ab\"\r\n  ADD T, LEN(S$)\r\n  IF LEN(S$) > 5\r\n    SSET S$, \"\"\r\n  END\r\nNEXT\r\n"
       "CPRINT \"%d %d\", T, LEN(S$)\r\n",
       "14 2"},
      {"an indirect name is looked up on each run",
       "VAR A, 0\r\nVAR B, 0\r\nVAR N$, 5\r\nVAR K, 0\r\n"
       "FOR K, 1, 4\r\n  IF K % 2\r\n    SSET N$, \"A\"\r\n  ELSE\r\n    SSET N$, \"B\"\r\n  END\r\n"
       "  ADD [N$], K\r\n  ADD K, [N$] - [N$]\r\nNEXT\r\nCPRINT \"%d %d\", A, B\r\n",
       "4 6"},
      {"DO runs the text it is given each time",
       "VAR A, 0\r\nVAR B, 0\r\nVAR C$, 30\r\nVAR K, 0\r\n"
       "FOR K, 1, 3\r\n  SSET C$, \"ADD A, 1\"\r\n  DO C$\r\n  SSET C$, \"ADD B, 10\"\r\n  DO C$\r\n"
       "  SSET C$, \"# SUB%d\", K % 2\r\n  DO C$\r\nNEXT\r\nCPRINT \"%d %d\", A, B\r\nRETURN 0\r\n"
       ":SUB0\r\nADD A, 100\r\nRETURN\r\n:SUB1\r\nADD B, 1000\r\nRETURN\r\n",
       "103 2030"},
      {"a call keeps every byte of the caller's local strings, even past the end of the text",
       "SSET @1$, \"ab\"\r\nSET @1$[3], 65\r\n# SUB \"xyzw\", 7\r\nSET @1$[2], 66\r\nCPRINT \"%s %d\", @1$, @0\r\nRETURN 0\r\n"
       ":SUB\r\nSSET @1$, \"%s%d\", @0$, @0\r\nSET @0, 1\r\nRETURN\r\n",
       "abBA 0"},
      {"a called subroutine starts with cleared local strings",
       "SSET @0$, \"left\"\r\nSSET @2$, \"over\"\r\n# SUB 5\r\nCPRINT \"%s%s\", @0$, @2$\r\nRETURN 0\r\n"
       ":SUB\r\nCPRINT \"[%s|%s|%d]\", @0$, @2$, @0\r\nRETURN\r\n",
       "[||5]leftover"},
      {"a constant on either side of an operator keeps its place",
       "VAR I, 0\r\nVAR T, 0\r\nFOR I, 1, 6\r\n  IF I % 3 = 0\r\n    ADD T, 100\r\n  END\r\n"
       "  ADD T, I - 1 + (10 - I) + I / 2 + I % 4 + (I < 4) + (I >= 3)\r\nNEXT\r\nCPRINT \"%d\", T\r\n",
       "279"},
      {"a file without local strings still passes integers and results",
       "VAR R, 0\r\nVAR I, 0\r\nVAR T, 0\r\nFOR I, 1, 4\r\n  # SQ I, 2 -> R\r\n  ADD T, R\r\nNEXT\r\n"
       "CPRINT \"%d\", T\r\nRETURN 0\r\n:SQ\r\nRETURN @0 * @0 + @1\r\n",
       "38"},
  };
  for (const OutputCase& c : cases) {
    ScriptResult r = RunScript(c.script);
    EXPECT_EQ(r.output, c.output) << c.what;
    // A script stopped by an error or by the limit leaves 0 here, so this catches a run that
    // printed the right text and then failed.
    EXPECT_EQ(r.completed, 1) << c.what;
  }
}

// The loop has no exit of its own, so only the limit can end this script.
TEST(CompiledLines, TheStatementLimitCountsCompiledLines) {
  // The counter runs on across scripts, so the test compares the difference and not the total.
  uint64_t before = kernel::StatementsRun();
  kernel::SetStatementLimit(1000);
  ScriptResult r = RunScript("VAR X, 0\r\nWHILE 1\r\n  INC X\r\nWEND\r\n");
  // Without this the limit of 1000 would still be set for scripts run later in the same process.
  kernel::SetStatementLimit(0);
  EXPECT_EQ(r.completed, 0);
  EXPECT_EQ(kernel::StatementsRun() - before, 1000u);
}

// The first pass runs the loop untraced; TRACE 2 and the jump back then show the same lines on
// their second pass, when they have already run once.
TEST(CompiledLines, TracingShowsEveryRunOfACompiledLine) {
  setenv("KAVREL_DIAGNOSTICS", "1", 1);
  ::testing::internal::CaptureStderr();
  ScriptResult r = RunScript(
      "VAR I, 0\r\nVAR T, 0\r\nVAR P, 0\r\n:AGAIN\r\nFOR I, 1, 2\r\n  ADD T, I\r\nNEXT\r\n"
      "IF P = 0\r\n  SET P, 1\r\n  TRACE 2\r\n  JUMP AGAIN\r\nEND\r\nTRACE 0\r\n",
      "./compiled.par");
  std::string err = ::testing::internal::GetCapturedStderr();
  unsetenv("KAVREL_DIAGNOSTICS");
  EXPECT_EQ(r.completed, 1);
  EXPECT_EQ(err,
            "compiled(11): JUMP AGAIN\ncompiled(5): FOR I, 1, 2\ncompiled(6): ADD T, I\ncompiled(7): NEXT\n"
            "compiled(6): ADD T, I\ncompiled(7): NEXT\ncompiled(8): IF P = 0\ncompiled(13): TRACE 0\n");
}

class CompiledErrors : public AppFolder {
 protected:
  // Writes a complete application around the given main file and starts its task without running
  // that file; the test queues its answers and then calls RunMain.
  void Main(const std::string& text) {
    Write("APP.INI", "[startup]\r\nappname=Compiled\r\n");
    // The library, global and init files only return, so the boxes and output a test sees come
    // from its own main file.
    Write("lib/library.par", "RETURN 0\r\n");
    Write("PAR/GLOBAL.PAR", "RETURN 0\r\n");
    Write("PAR/INIT.PAR", "RETURN 0\r\n");
    Write("DATA/VAR.INF", "");
    Write("PAR/MAIN.PAR", text);
    ASSERT_TRUE(Start());
    // Drops whatever start-up printed, so debug_ can be compared whole with the output of the main
    // file.
    debug_.clear();
  }
};

// X is missing on passes 1 and 2, and Ignore skips the ADD each time. On pass 3 VAR creates X as
// 7, and the line that failed twice must now find it, which makes T 7.
TEST_F(CompiledErrors, AMissingVariableFailsUntilVarCreatesIt) {
  Main("VAR I, 0\r\nVAR T, 0\r\nFOR I, 1, 3\r\n  IF I = 3\r\n    VAR X, 7\r\n  END\r\n  ADD T, X\r\nNEXT\r\n"
       "CPRINT \"%d\", T\r\n");
  // One answer for each failing pass, queued before the run because the boxes come up while
  // RunMain is working.
  platform::QueueMessageBoxAnswer(platform::kIdIgnore);
  platform::QueueMessageBoxAnswer(platform::kIdIgnore);
  RunMain();
  auto boxes = platform::MessageBoxesShown();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& b : boxes) EXPECT_EQ(b.text, "EvalExpression: X: variable not found in file PAR\\MAIN.PAR,line 7");
  EXPECT_EQ(debug_, "7\n");
}

// D is 2, 1 and 0 on the three passes, so T gets 50 + 100 before the third pass divides by zero.
TEST_F(CompiledErrors, ACompiledLineReportsItsLineAndRetryRunsItAgain) {
  Main("VAR I, 0\r\nVAR T, 0\r\nVAR D, 0\r\nFOR I, 1, 3\r\n  SET D, 3 - I\r\n  ADD T, 100 / D\r\nNEXT\r\n"
       "CPRINT \"%d %d\", T, I\r\n");
  for (int answer : {platform::kIdRetry, platform::kIdIgnore}) platform::QueueMessageBoxAnswer(answer);
  RunMain();
  auto boxes = platform::MessageBoxesShown();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& b : boxes) EXPECT_EQ(b.text, "EvalExpression: Division by zero in file PAR\\MAIN.PAR,line 6");
  EXPECT_EQ(debug_, "150 4\n");
}

}  // namespace
}  // namespace kavrel::testing
