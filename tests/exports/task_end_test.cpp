// A script that ends its task inside a call of the C API: the call returns
// its failure value, no exception reaches the host, the task is marked as
// ended with its code, and later calls on it do nothing until it is deleted.
#include <gtest/gtest.h>

#include <string>

#include "kavrel.h"
#include "tests/present/scenario.h"

namespace kavrel::testing {
namespace {

using platform::MessageBoxesShown;

class TaskEnd : public Scenario {
 protected:
  // MAIN.PAR answers every event: it prints the event, and the left button
  // command event (6) stops the task.
  void WriteApplication(const std::string& init = "RETURN 0\r\n") {
    App(Lines({"CPRINT \"event %d\", EVENT", "IF EVENT = 6 THEN STOP", "RETURN 0"}));
    Write("PAR/INIT.PAR", init);
  }
  bool Start() { return Build(); }
  int32_t EndCode() {
    int32_t code = -1;
    return KavrelTaskEnded(task_, &code) ? code : -1;
  }
};

TEST_F(TaskEnd, StopInsideSendEventEndsTheTaskWithCodeThree) {
  WriteApplication();
  ASSERT_TRUE(Start());
  int32_t code = 42;
  EXPECT_EQ(KavrelTaskEnded(task_, &code), 0);
  EXPECT_EQ(code, 42);  // untouched while the task runs
  KavrelSendEvent(task_, 4);
  EXPECT_EQ(debug_, "event 4\n");
  debug_.clear();

  EXPECT_EQ(KavrelSendEvent(task_, 6), 0);
  EXPECT_EQ(EndCode(), 3);
}

TEST_F(TaskEnd, SendEventExAndTheInterpreterEndTheTaskToo) {
  WriteApplication();
  for (int way = 0; way < 2; ++way) {
    ASSERT_TRUE(Start());
    KavrelEventInfo e{};
    e.type = 6;
    if (way == 0) {
      EXPECT_EQ(KavrelSendEventEx(task_, &e), 0);
    } else {
      auto* main = reinterpret_cast<KavrelParFile*>(task()->currentPar);
      EXPECT_EQ(KavrelInterpreterEx(main, 1, &e), 0);
    }
    EXPECT_EQ(EndCode(), 3) << way;
    EXPECT_EQ(KavrelDeleteTask(task_), 1);
    task_ = nullptr;
  }
}

// Every call on an ended task does nothing and gives its failure value;
// deleting it still works.
TEST_F(TaskEnd, CallsAfterTheEndDoNothing) {
  WriteApplication();
  ASSERT_TRUE(Start());
  auto* main = reinterpret_cast<KavrelParFile*>(task()->currentPar);
  ASSERT_EQ(KavrelSetVal(task_, "TIMER", 9), 9);
  ASSERT_EQ(KavrelSendEvent(task_, 6), 0);
  debug_.clear();

  KavrelEventInfo e{};
  e.type = 4;
  char buffer[64] = "keep";
  EXPECT_EQ(KavrelSendEvent(task_, 4), 0);
  EXPECT_EQ(KavrelSendEventEx(task_, &e), 0);
  EXPECT_EQ(KavrelInterpreter(main, 1), 0);
  EXPECT_EQ(KavrelInterpreterEx(main, 1, &e), 0);
  EXPECT_EQ(KavrelMessageLoop(task_, 1), 0);
  EXPECT_EQ(KavrelLoadPar(task_, "PAR/MAIN.PAR", 0), nullptr);
  EXPECT_EQ(KavrelCreateEmptyPar(task_), nullptr);
  EXPECT_EQ(KavrelGetVal(task_, "TIMER"), 0);
  EXPECT_EQ(KavrelSetVal(task_, "TIMER", 4), 0);
  EXPECT_EQ(KavrelFindVar(task_, "TIMER"), nullptr);
  EXPECT_EQ(KavrelFindVarNoErr(task_, "TIMER"), nullptr);
  EXPECT_EQ(KavrelGetString(task_, "PAR$", buffer), nullptr);
  EXPECT_EQ(KavrelSetUserProc(task_, nullptr), nullptr);
  EXPECT_EQ(KavrelSetTraceLevel(task_, 2), -1);
  EXPECT_EQ(debug_, "");  // no script ran
  EXPECT_STREQ(buffer, "keep");
  EXPECT_EQ(EndCode(), 3);

  EXPECT_EQ(KavrelDeleteTask(task_), 1);
  task_ = nullptr;
}

// A missing variable asked for by the host goes to the task's error
// handler, which ends the task: the accessor returns its failure value.
TEST_F(TaskEnd, AMissingVariableEndsTheTaskThroughTheErrorHandler) {
  WriteApplication();
  ASSERT_TRUE(Start());
  EXPECT_EQ(KavrelGetVal(task_, "NOT_THERE"), 0);
  EXPECT_EQ(EndCode(), 3);
  auto boxes = MessageBoxesShown();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().text.find("NOT_THERE: variable not found"), std::string::npos) << boxes.back().text;
}

// The init script reaches the error handler through a missing variable:
// the start-up is over, what was built is released and the host gets no
// task (and no exception).
TEST_F(TaskEnd, TheErrorHandlerEndingTheInitScriptLeavesNoTask) {
  WriteApplication("SET NOT_THERE, 1\r\nCPRINT \"not reached\"\r\n");
  task_ = reinterpret_cast<KavrelTask*>(&debug_);  // overwritten with null
  EXPECT_FALSE(Start());
  EXPECT_EQ(task_, nullptr);
  EXPECT_EQ(debug_.find("not reached"), std::string::npos) << debug_;
  auto boxes = MessageBoxesShown();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().text.find("NOT_THERE"), std::string::npos) << boxes.back().text;
}

// The message loop ends with the end signal's code and marks the task.
TEST_F(TaskEnd, TheMessageLoopReturnsTheEndCode) {
  App("STOP\r\n");
  ASSERT_TRUE(Start());
  EXPECT_EQ(KavrelMessageLoop(task_, 1), 3);
  EXPECT_EQ(EndCode(), 3);
}

TEST_F(TaskEnd, NullOrDeletedHandlesHaveNotEnded) {
  int32_t code = 42;
  EXPECT_EQ(KavrelTaskEnded(nullptr, &code), 0);
  EXPECT_EQ(code, 42);
}

}  // namespace
}  // namespace kavrel::testing
