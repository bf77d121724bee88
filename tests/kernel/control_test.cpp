// Control flow: the error of every block statement, jump and file switch,
// the limits on nesting, and CALL, LOAD and EXIT, which need a task whose
// current PAR file is the one that runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/errors.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/startup.h"
#include "kernel/task.h"
#include "tests/kernel/script_support.h"

namespace kavrel::testing {
namespace {

struct ErrorCase {
  const char* text;
  const char* message;  // printed error, %s = file name
};

TEST(ControlFlow, ErrorMessages) {
  const ErrorCase cases[] = {
      {"NEXT", "Interpreter: 'NEXT' without 'FOR' in file %s,line 1"},
      {"WEND", "Interpreter: 'WEND' without 'WHILE' in file %s,line 1"},
      {"UNTIL 1", "Interpreter: 'UNTIL' without 'REPEAT' in file %s,line 1"},
      {"ENDSWITCH", "Interpreter: 'ENDSWITCH' without 'SWITCH' in file %s,line 1"},
      {"CPRINT \"a\"\r\nIF 0\r\nCPRINT \"b\"", "aInterpreter: 'IF' without 'END' in file %s,line 2"},
      {"ELSE\r\nCPRINT \"x\"", "Interpreter: 'IF' without 'END' in file %s,line 1"},
      {"WHILE 1\r\nWHILE 0\r\nWEND", "Interpreter: 'WHILE' without 'WEND' in file %s,line 1"},
      {"REPEAT\r\nREPEAT\r\nUNTIL 1", "Interpreter: 'REPEAT' without 'UNTIL' in file %s,line 1"},
      {"FOR @0, 1, 2\r\nFOR @1, 1, 2\r\nNEXT", "Interpreter: 'FOR' without 'NEXT' in file %s,line 1"},
      {"SWITCH 1\r\nCASE 1", "Interpreter: 'SWITCH' without 'ENDSWITCH' in file %s,line 1"},
      // Without a valid block table the case is selected first.
      {"JUMP S\r\nWEND\r\n:S\r\nSWITCH 1\r\nCASE 2\r\nDEFAULT", "Interpreter: 'SWITCH' without 'ENDSWITCH' in file %s,line 4"},
      {"BREAK", "Interpreter: misplaced 'BREAK' in file %s,line 1"},
      {"BREAK 1", "Interpreter: misplaced 'BREAK' in file %s,line 1"},
      {"CONTINUE", "Interpreter: misplaced 'CONTINUE' in file %s,line 1"},
      {"SWITCH 1\r\nCASE 1\r\nCONTINUE\r\nENDSWITCH", "Interpreter: misplaced 'CONTINUE' in file %s,line 3"},
      // A call record is a boundary for loop searches.
      {"WHILE 1\r\n# SUB\r\nWEND\r\n:SUB\r\nBREAK", "Interpreter: misplaced 'BREAK' in file %s,line 5"},
      {"WHILE 1\r\n# SUB\r\nWEND\r\n:SUB\r\nCONTINUE", "Interpreter: misplaced 'CONTINUE' in file %s,line 5"},
      {"WHILE 1\r\n# SUB\r\nWEND\r\n:SUB\r\nWEND", "Interpreter: 'WEND' without 'WHILE' in file %s,line 5"},
      {"JUMP NOWHERE", "Interpreter: NOWHERE: label not found in file %s,line 1"},
      {"# NOWHERE 1, 2", "Interpreter: NOWHERE: label not found in file %s,line 1"},
      {"#(\"nowhere\")", "Interpreter: NOWHERE: label not found in file %s,line 1"},
      {"#(\"SUB\" 1\r\n:SUB", "Interpreter: ')' expected in file %s,line 1"},
      {"RESTORE NOWHERE", "Interpreter: NOWHERE: label not found in file %s,line 1"},
      {"VAR a\r\nREAD a, a\r\nDATA 1", "Interpreter: READ reached the end of the file in file %s,line 2"},
      {"VAR a\r\nREAD a", "Interpreter: READ reached the end of the file in file %s,line 2"},
      {"READ *@0\r\nDATA 1", "Interpreter: Memory handles are not allowed in file %s,line 1"},
      // The file run by KavrelExecute is not the task's current file.
      {"CALL \"other.par\"", "Interpreter: 'CALL' may only be used in the current main PAR-file in file %s,line 1"},
      {"EXEC \"tool.exe\", \"-x\"",
       "Error: 'The system cannot find the file specified.' executing TOOL.EXE -x in file %s,line 1"},
      // The name is upper-cased and "%s %s" puts a blank after it even without parameters.
      {"EXEC \"c:\\bin\\setup.bat\"",
       "Error: 'The system cannot find the file specified.' executing C:BINSETUP.BAT  in file %s,line 1"},
      {"EXEC *@0", "Error: 00000000: invalid memory block handle in file %s,line 1"},
      {"LOAD *@0", "Error: 00000000: invalid memory block handle in file %s,line 1"},
      {"EXEC \"no_such_file.par\"", "Error: NO_SUCH_FILE.PAR: File not found in file %s,line 1"},
  };
  for (const ErrorCase& c : cases) {
    std::string name = "control_error.par";
    ScriptResult r = RunScript(std::string(c.text) + "\r\n", name);
    char expected[256];
    std::snprintf(expected, sizeof expected, c.message, name.c_str());
    EXPECT_EQ(r.output, std::string(expected) + "\n") << c.text;
    EXPECT_EQ(r.completed, 0) << c.text;
  }
}

TEST(ControlFlow, DeepSubroutineNestingEndsInAScriptError) {
  // Calls push records instead of recursing, so deep nesting costs no stack.
  ScriptResult ok = RunScript(
      "# DOWN 5000\r\nCPRINT \"depth ok\"\r\nRETURN\r\n:DOWN\r\nIF @0 > 0\r\n# DOWN @0 - 1\r\nEND\r\nRETURN\r\n");
  EXPECT_EQ(ok.output, "depth ok");
  ScriptResult deep = RunScript("VAR n\r\n:R\r\nINC n\r\n# R\r\n", "deep.par");
  EXPECT_EQ(deep.output, "Interpreter: Subroutine calls nested too deeply in file deep.par,line 4\n");
}

TEST(ControlFlow, NestedRunsOfDoAndExecAreLimited) {
  ScriptResult d = RunScript("VAR s$, 20, \"DO s$\"\r\nDO s$\r\n", "do_self.par");
  EXPECT_EQ(d.output, "Interpreter: 'DO' nested too deeply in file CREATED.PAR,line 1\n");
  ScriptResult e = RunScript("EXEC \"exec_self.par\"\r\n", "exec_self.par");
  EXPECT_EQ(e.output, "Interpreter: 'EXEC' nested too deeply in file EXEC_SELF.PAR,line 1\n");
}

// A task built without start-up files whose current PAR file is set by the
// test, as the event loop of an application has it.
class CurrentFile : public ::testing::Test {
 protected:
  // Each test writes its files into a folder of its own (tests run side by
  // side, each in its own process, so changing the folder is safe).
  void SetUp() override {
    home_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("kavrel-current-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    kernel::BuildTask(&task_, nullptr, "no_such_start.par", 1);
  }
  void TearDown() override {
    kernel::ShutdownTask(task_);
    kernel::ReleaseTask(task_);
    for (const std::string& f : files_) std::remove(f.c_str());
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
    files_.push_back(name);
  }
  // Makes name the current file, runs it and returns what it printed.
  std::string Run(const std::string& name, int32_t* result = nullptr) {
    std::unique_ptr<kernel::ParFile> loaded = kernel::ParFile::LoadFromFile(name.c_str(), task_, 1, true);
    EXPECT_NE(loaded, nullptr);
    delete task_->currentPar;  // the task owns its current file
    kernel::ParFile* par = task_->currentPar = loaded.release();
    ::testing::internal::CaptureStdout();
    int32_t r = -1;
    try {
      r = kernel::RunPar(par, 1);
    } catch (const kernel::wsEnd&) {
    }
    if (result) *result = r;
    return ::testing::internal::GetCapturedStdout();
  }

  kernel::Task* task_ = nullptr;
  std::vector<std::string> files_;
  std::filesystem::path home_, dir_;
};

TEST_F(CurrentFile, CallExitAndLoad) {
  Write("cf_main.par",
        "SET @3, 11\r\nCALL \"cf_other.par:start\", \"hi\", 4\r\n"
        "CPRINT \"resumed %d [%s]\\n\", @3, CALLER$\r\nLOAD \"cf_last.par\", 6\r\nCPRINT \"not reached\"\r\n");
  Write("cf_other.par",
        "CPRINT \"not from the start\\n\"\r\n:START\r\n"
        "CPRINT \"other %s %d @3=%d caller %s\\n\", @0$, @0, @3, CALLER$\r\nEXIT 99\r\nCPRINT \"not reached\"\r\n");
  Write("cf_last.par", "CPRINT \"last %d [%s]\\n\", @0, CALLER$\r\nEXIT 5\r\n");
  int32_t result = 0;
  EXPECT_EQ(Run("cf_main.par", &result),
            "other hi 4 @3=0 caller cf_main.par\nresumed 11 []\nlast 6 []\n");
  // EXIT without a caller acts as RETURN; the loaded file replaced the main one.
  EXPECT_EQ(result, 5);
  ASSERT_NE(task_->currentPar, nullptr);
  EXPECT_STREQ(task_->currentPar->name(), "cf_last.par");
  EXPECT_EQ(task_->currentPar->caller(), nullptr);
}

// A file loaded in place of a called one takes over its caller: its EXIT
// goes back to the file that made the call.
TEST_F(CurrentFile, LoadKeepsTheCallerOfTheReplacedFile) {
  Write("cf_main.par", "CALL \"cf_sub.par\"\r\nCPRINT \"back in %s [%s]\\n\", PAR$, CALLER$\r\n");
  Write("cf_sub.par", "LOAD \"cf_next.par\"\r\nCPRINT \"not reached\"\r\n");
  Write("cf_next.par", "CPRINT \"%s called from %s\\n\", PAR$, CALLER$\r\nEXIT 3\r\n");
  EXPECT_EQ(Run("cf_main.par"), "cf_next.par called from cf_main.par\nback in cf_main.par []\n");
  ASSERT_NE(task_->currentPar, nullptr);
  EXPECT_STREQ(task_->currentPar->name(), "cf_main.par");
  EXPECT_EQ(task_->currentPar->caller(), nullptr);
}

TEST_F(CurrentFile, CallFromAnExecutedFileIsAnError) {
  Write("cf_main.par", "EXEC \"cf_sub.par\"\r\nCPRINT \"not reached\"\r\n");
  Write("cf_sub.par", "CALL \"cf_main.par\"\r\n");
  EXPECT_EQ(Run("cf_main.par"),
            "Interpreter: 'CALL' may only be used in the current main PAR-file in file CF_SUB.PAR,line 1\n");
}

TEST_F(CurrentFile, CallWithABadArgumentChangesNothing) {
  Write("cf_main.par", "CALL \"cf_other.par\", 1, q\r\n");
  Write("cf_other.par", "CPRINT \"not reached\"\r\n");
  EXPECT_EQ(Run("cf_main.par"), "EvalExpression: Q: variable not found in file cf_main.par,line 1\n");
  EXPECT_STREQ(task_->currentPar->name(), "cf_main.par");
}

TEST_F(CurrentFile, LoadInTheGlobalFileIsAnError) {
  Write("cf_global.par", "LOAD \"cf_other.par\"\r\n");
  std::unique_ptr<kernel::ParFile> g = kernel::ParFile::LoadFromFile("cf_global.par", task_, 1, false);
  kernel::ParFile* saved = task_->globalPar;
  task_->globalPar = g.get();
  ::testing::internal::CaptureStdout();
  try {
    kernel::RunPar(g.get(), 1);
  } catch (const kernel::wsEnd&) {
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Interpreter: Cannot 'LOAD' in GLOBAL.PAR in file cf_global.par,line 1\n");
  task_->globalPar = saved;
}

}  // namespace
}  // namespace kavrel::testing
