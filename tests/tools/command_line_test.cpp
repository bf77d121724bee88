// The one command-line convention: the shared parser's forms and refusals,
// and every program (the runner and each tool) answering --help, --version
// and bad usage the same way.
#include "tools/common/command_line.h"

#include <gtest/gtest.h>

#include "kavrel.h"
#include "tests/tools/run_program.h"
#include "tools/common/tool_files.h"

namespace kavrel::tools {
namespace {

// Parser tests call ParseOptions directly against this table, whose entries give a long name, a
// short letter and whether a value is required, and they check the returned lists or the thrown
// type. The last test starts the built programs instead, judging them by exit status and by which
// stream the text went to. The two halves share no state. Status 2 stands for wrong usage and
// status 1 for an input that could not be opened.
const std::vector<OptionSpec> kSpecs = {{"key", 0, true}, {"pack"}, {"output", 'o', true}};

TEST(CommandLine, ParsesEveryFormOfOptionAndOperand) {
  struct Case {
    std::vector<std::string> args;
    // Options are reported under their long name even when given by short letter, and a flag
    // carries an empty value, so "--pack" and "--key=" look alike apart from the name.
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> operands;
  } cases[] = {
      {{"--key=7", "a"}, {{"key", "7"}}, {"a"}},
      {{"--key", "7", "a"}, {{"key", "7"}}, {"a"}},
      {{"--key=", "a"}, {{"key", ""}}, {"a"}},
      {{"-o", "out", "in"}, {{"output", "out"}}, {"in"}},
      {{"-oout", "in"}, {{"output", "out"}}, {"in"}},
      {{"a", "--pack", "b"}, {{"pack", ""}}, {"a", "b"}},
      {{"-", "--output=-"}, {{"output", "-"}}, {"-"}},
      {{"--", "--pack", "-o"}, {}, {"--pack", "-o"}},
      {{"--key", "--pack"}, {{"key", "--pack"}}, {}},  // a value may start with a dash
  };
  // Whole lists are compared, so a stray extra option or operand fails too; the first argument
  // labels the failing case.
  for (const Case& c : cases) {
    const ParsedOptions p = ParseOptions(c.args, kSpecs);
    EXPECT_EQ(p.options, c.options) << c.args[0];
    EXPECT_EQ(p.operands, c.operands) << c.args[0];
  }
  // The last of a repeated option wins, and ValueOr falls back to its second argument when the
  // option was not given.
  const ParsedOptions repeated = ParseOptions({"--key=1", "--key=2"}, kSpecs);
  EXPECT_EQ(repeated.Value("key"), "2");
  EXPECT_FALSE(repeated.Has("pack"));
  EXPECT_EQ(repeated.ValueOr("output", "x"), "x");
}

TEST(CommandLine, RefusesWrongUsageAndAnswersHelpAndVersion) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--nope"}, "unknown option '--nope'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--key"}, "option --key needs a value"},
      {{"-o"}, "option -o needs a value"},
      {{"--pack=yes"}, "option --pack takes no value"},
  };
  for (const Case& c : cases) {
    try {
      ParseOptions(c.args, kSpecs);
      // Reached only when nothing was thrown; it records a failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << c.args[0] << " was accepted";
    } catch (const Failure& f) {
      EXPECT_EQ(f.status, kExitUsage);
      EXPECT_EQ(f.message, c.message);
    }
  }
  // Help is recognised after an operand and without being listed in kSpecs; after "--" the same
  // word is an operand.
  EXPECT_THROW(ParseOptions({"a", "--help"}, kSpecs), HelpRequest);
  EXPECT_THROW(ParseOptions({"-h"}, kSpecs), HelpRequest);
  EXPECT_THROW(ParseOptions({"--version"}, kSpecs), VersionRequest);
  EXPECT_NO_THROW(ParseOptions({"--", "--help"}, kSpecs));
  // Hexadecimal is accepted, and the bounds 0 and 99 are enforced: 100 and -1 fall outside, while
  // the empty string and "12x" are not whole numbers.
  EXPECT_EQ(ParseNumber("--n", "0x10", 0, 99), 16);
  for (const char* bad : {"", "12x", "100", "-1"}) EXPECT_THROW(ParseNumber("--n", bad, 0, 99), Failure) << bad;
}

// Every program, the same answers.
TEST(CommandLine, EveryProgramFollowsTheConvention) {
  const std::string version = std::to_string(KAVREL_VERSION_MAJOR) + "." + std::to_string(KAVREL_VERSION_MINOR) +
                              "." + std::to_string(KAVREL_VERSION_PATCH);
  const std::pair<const char*, const char*> programs[] = {
      {"kavrel", KAVREL_RUNNER}, {"kvpack", KAVREL_KVPACK}, {"kvsprite", KAVREL_KVSPRITE},
      {"kvhot", KAVREL_KVHOT},   {"kvfra", KAVREL_KVFRA},
  };
  for (const auto& [name, path] : programs) {
    SCOPED_TRACE(name);
    // The single quotes keep a program path containing spaces as one word.
    const std::string tool = std::string("'") + path + "'";
    auto help = testing::RunProgram(tool + " --help");
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, so this tests a prefix, and text may
    // follow it.
    EXPECT_EQ(help.out.rfind("usage: " + std::string(name), 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    auto version_ = testing::RunProgram(tool + " --version");
    EXPECT_EQ(version_.status, 0);
    EXPECT_EQ(version_.out.rfind(std::string(name) + " " + version, 0), 0u) << version_.out;
    // A command's own --help is the same help.
    auto commandHelp = testing::RunProgram(tool + (std::string(name) == "kavrel" ? " run" : " info") + " --help");
    EXPECT_EQ(commandHelp.status, 0);
    EXPECT_EQ(commandHelp.out, help.out);
    // No arguments, an unknown option, an unknown command and a bad option after a command:
    // standard output must stay empty so that a pipe receives no usage text.
    for (const char* bad : {"", " --bogus", " frobnicate", " info --bogus=1 x"}) {
      SCOPED_TRACE(bad);
      auto o = testing::RunProgram(tool + bad);
      EXPECT_EQ(o.status, 2);
      EXPECT_EQ(o.out, "");
      EXPECT_EQ(o.err.rfind(std::string(name) + ": ", 0), 0u) << o.err;
      EXPECT_NE(o.err.find("usage: " + std::string(name)), std::string::npos) << o.err;
    }
    // An input that is not there is named with the system's reason.
    const char* missingInput = std::string(name) == "kavrel" ? " exec /no/such/file.par" : " info /no/such/file";
    auto missing = testing::RunProgram(tool + missingInput);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("/no/such/file"), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;
  }
}

}  // namespace
}  // namespace kavrel::tools
