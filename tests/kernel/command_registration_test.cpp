// Registering the areas' command handlers with the command table: faulty
// tables are refused whole, and a registered handler is what the line runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "kernel/commands.h"
#include "kernel/kernel_commands.h"
#include "kernel/parfile.h"
#include "tests/kernel/script_support.h"

namespace kavrel::testing {
namespace {

using kernel::CommandHandler;

void PrintMarker(kernel::ParFile&) { std::printf("marker"); }

TEST(CommandRegistration, FaultyTablesAreRefusedAndLeaveTheTableAsItWas) {
  struct Case {
    const char* what;
    std::vector<CommandHandler> table;
  };
  const Case cases[] = {
      {"a name the table does not know", {{"PRINTER PLOT", PrintMarker}, {"PRINTER PLOTTER", PrintMarker}}},
      {"a name with a handler already (SET is the kernel's)", {{"PRINTER PLOT", PrintMarker}, {"SET", PrintMarker}}},
      {"a family word registered by its second word alone", {{"OPEN", PrintMarker}}},
      {"the same name twice in one table", {{"PRINTER PLOT", PrintMarker}, {"PRINTER PLOT", PrintMarker}}},
      {"a null handler", {{"PRINTER PLOT", nullptr}}},
  };
  for (const Case& c : cases) EXPECT_FALSE(kernel::RegisterCommands(c.table)) << c.what;
  // Nothing of the refused tables went in: PRINTER PLOT still has no handler
  // and SET keeps the kernel's.
  std::string name = "registration.par";
  EXPECT_EQ(RunScript("PRINTER PLOT\r\n", name).output,
            "Error: Command 'PRINTER PLOT' is not available yet in file registration.par,line 1\n");
  EXPECT_EQ(RunScript("VAR x\r\nSET x, 7\r\nCPRINT {\"%d\", x}\r\n").output, "7");
}

TEST(CommandRegistration, ARegisteredHandlerRunsAndCannotBeReplaced) {
  // PRINTER FLUSH belongs to an area that is not built; no other test of
  // this process uses it.
  const CommandHandler table[] = {{"PRINTER FLUSH", PrintMarker}};
  ASSERT_TRUE(kernel::RegisterCommands(table));
  EXPECT_EQ(RunScript("PRINTER FLUSH\r\nPRINTER FLUSHED\r\n").output, "markermarker");
  EXPECT_FALSE(kernel::RegisterCommands(table));
}

TEST(CommandRegistrationDeathTest, AnAreaRegisteringAgainIsCaughtByItsAssertion) {
  // The kernel's table is in already (registered before main), so a second
  // registration is refused; in a build with assertions that stops the
  // program, in one without it changes nothing.
  EXPECT_DEBUG_DEATH(kernel::RegisterKernelCommands(), "registered twice");
  EXPECT_EQ(RunScript("VAR x\r\nSET x, 3\r\nCPRINT {\"%d\", x}\r\n").output, "3");
}

}  // namespace
}  // namespace kavrel::testing
