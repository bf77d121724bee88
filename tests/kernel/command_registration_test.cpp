// Registering the areas' command handlers with the command table: faulty
// tables are refused, and the handlers the areas registered stay.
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

// Every word of the language has its handler now, so a faulty table can only
// be shown refused: nothing of it replaces what the areas registered.
TEST(CommandRegistration, FaultyTablesAreRefusedAndLeaveTheTableAsItWas) {
  struct Case {
    const char* what;
    std::vector<CommandHandler> table;
  };
  const Case cases[] = {
      {"a name the table does not know", {{"SETTLE", PrintMarker}}},
      {"a name with a handler already (SET is the kernel's)", {{"SET", PrintMarker}}},
      {"a family word registered by its second word alone", {{"OPEN", PrintMarker}}},
      {"a known name beside an unknown one", {{"CPRINT", PrintMarker}, {"NO SUCH WORD", PrintMarker}}},
      {"a null handler", {{"INC", nullptr}}},
  };
  for (const Case& c : cases) EXPECT_FALSE(kernel::RegisterCommands(c.table)) << c.what;
  EXPECT_EQ(RunScript("VAR x\r\nSET x, 7\r\nINC x\r\nCPRINT {\"%d\", x}\r\n").output, "8");
}

// A word spelt two ways runs one handler under both.
TEST(CommandRegistration, BothSpellingsRunTheOneHandler) {
  EXPECT_EQ(RunScript("VAR x\r\nSET x, 1\r\nROL x, 1\r\nROLL x, 1\r\nCPRINT {\"%d\", x}\r\n").output, "4");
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
