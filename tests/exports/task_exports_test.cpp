// The task functions of the C API refuse dead or missing tasks.
#include <gtest/gtest.h>

#include <string>

#include "kavrel.h"
#include "kernel/task.h"

// Hands the task functions null handles, a task with a wrong magic word, a missing program name
// and a missing file, and expects a failure value each time. A par created without a task still
// runs, and returns 0.
TEST(TaskExports, DeadOrMissingTasksAreRefused) {
  EXPECT_EQ(KavrelDeleteTask(nullptr), 0);
  EXPECT_EQ(KavrelDeleteTaskEx(nullptr, 0), 0);
  EXPECT_EQ(KavrelSetUserProc(nullptr, nullptr), nullptr);
  auto* fake = new kavrel::kernel::Task();
  fake->magic = 1234;
  EXPECT_EQ(KavrelDeleteTask(kavrel::kernel::ToHandle(fake)), 0);
  // The refusal must leave the object alone, since the test still owns it and deletes it next.
  EXPECT_EQ(fake->magic, 1234);
  delete fake;
}

TEST(TaskExports, ExecuteWithoutNameNeedsAnArgument) {
  // The arguments are set without a handle and outlast a test, so this one sets its own.
  const char* args[] = {"host"};
  KavrelSetArguments(1, args);
  EXPECT_EQ(KavrelExecute(nullptr, 1), 0);
}

TEST(TaskExports, ProfileOfTheProgramEndsInIni) {
  std::string p = KavrelGetProfile(nullptr);
  ASSERT_GE(p.size(), 4u);
  EXPECT_EQ(p.substr(p.size() - 4), ".ini");
  EXPECT_NE(p.find("kavrel_tests"), std::string::npos);
}

TEST(TaskExports, EmptyParRunsAndReturnsZero) {
  KavrelParFile* par = KavrelCreateEmptyPar(nullptr);
  ASSERT_NE(par, nullptr);
  EXPECT_EQ(KavrelInterpreter(par, 1), 0);
  KavrelFreePar(par);
  KavrelFreePar(nullptr);
  EXPECT_EQ(KavrelInterpreter(nullptr, 1), 0);
  EXPECT_EQ(KavrelLoadPar(nullptr, "no/such/file.par", 0), nullptr);
}
