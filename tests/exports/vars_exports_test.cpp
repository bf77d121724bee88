// The variable accessors of the C API, reached through a task handle.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kavrel.h"
#include "kernel/task.h"
#include "tests/vars/store_test_support.h"
#include "vars/var_table.h"

namespace kavrel {
namespace {

using vars::testing::ScopedErrorHandler;

class VarsExports : public ::testing::Test {
 protected:
  VarsExports() : store_({task_.appName, &task_.eventLock}, nullptr) {
    std::snprintf(task_.appName, sizeof task_.appName, "Host");
    task_.vars = &store_;
    handle_ = kernel::ToHandle(&task_);
  }
  kernel::Task task_{};
  vars::VarTable store_;
  KavrelTask* handle_;
};

TEST_F(VarsExports, ReadAndWriteThroughTheTask) {
  EXPECT_EQ(KavrelSetVal(handle_, "CENTER", 3), 3);
  EXPECT_EQ(KavrelGetVal(handle_, "CENTER"), 3);
  EXPECT_EQ(KavrelSetFloat(handle_, "GAMMA_RED@", 1.5), 1.5);
  EXPECT_EQ(KavrelGetFloat(handle_, "GAMMA_RED@"), 1.5);
  EXPECT_EQ(KavrelFindVar(handle_, "CENTER"), store_.FindVarNoErr("CENTER"));
  EXPECT_EQ(KavrelFindVarNoErr(handle_, "center"), nullptr);  // hosts pass upper-case names

  char* value = KavrelSetString(handle_, "CMDLINE$", "-demo");
  EXPECT_EQ(value, KavrelFindVarNoErr(handle_, "CMDLINE$"));
  char buffer[161];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(KavrelGetString(handle_, "CMDLINE$", buffer), buffer);
  EXPECT_STREQ(buffer, "-demo");
}

TEST_F(VarsExports, DeclaredStringHasTheDefaultCapacityAndCutsLongText) {
  char name[] = "A$";
  ASSERT_EQ(store_.CreateVar(name, 255), 1);  // VAR A$
  auto* value = static_cast<char*>(KavrelFindVar(handle_, "A$"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(static_cast<uint8_t>(value[-1]), 247);

  std::string text(300, 'q');
  KavrelSetString(handle_, "A$", text.c_str());
  EXPECT_EQ(std::string(value), std::string(247, 'q'));
  EXPECT_EQ(value[247], 0);
}

// The error handler is called for a missing name; whatever it throws stays
// inside the accessor, which gives its failure value.  A handler's own
// exception is not the end signal: the task goes on.
TEST_F(VarsExports, MissingNameCallsTheErrorHandlerWithoutAnExceptionReachingTheHost) {
  ScopedErrorHandler handler;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(KavrelFindVar(handle_, "event"), nullptr);
  EXPECT_EQ(KavrelGetVal(handle_, "NOT_THERE"), 0);
  EXPECT_EQ(KavrelSetString(handle_, "NOT_THERE$", "x"), nullptr);
  std::string shown = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("Host: event: variable not found"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Host: NOT_THERE$: variable not found"), std::string::npos) << shown;
  EXPECT_NE(KavrelFindVar(handle_, "EVENT"), nullptr);
  EXPECT_EQ(task_.eventLock, 0);
}

TEST_F(VarsExports, NullHandleGivesTheFailureValues) {
  char buffer[8] = "keep";
  EXPECT_EQ(KavrelFindVar(nullptr, "EVENT"), nullptr);
  EXPECT_EQ(KavrelFindVarNoErr(nullptr, "EVENT"), nullptr);
  EXPECT_EQ(KavrelGetVal(nullptr, "EVENT"), 0);
  EXPECT_EQ(KavrelGetFloat(nullptr, "PI@"), 0.0);
  EXPECT_EQ(KavrelGetString(nullptr, "PAR$", buffer), nullptr);
  EXPECT_EQ(KavrelSetVal(nullptr, "EVENT", 4), 0);
  EXPECT_EQ(KavrelSetFloat(nullptr, "PI@", 4), 0.0);
  EXPECT_EQ(KavrelSetString(nullptr, "PAR$", "x"), nullptr);
  EXPECT_STREQ(buffer, "keep");
  // A task without a store yet (the magic word is not looked at).
  kernel::Task bare{};
  EXPECT_EQ(KavrelFindVarNoErr(kernel::ToHandle(&bare), "EVENT"), nullptr);
}

}  // namespace
}  // namespace kavrel
