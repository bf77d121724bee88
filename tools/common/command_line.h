// The command-line convention every Kavrel program follows (the runner and
// each tool): `--help` prints the usage to standard output and exits 0,
// `--version` prints the version, a wrong command line is reported on
// standard error with exit status 2, options are `--name=value` or
// `--name value` (a short `-o value` where one is given), `--` ends the
// options, and a lone `-` is an operand (standard input or output).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kavrel::tools {

struct OptionSpec {
  const char* name;         // the long name, without "--"
  char shortName = 0;       // a one-letter alias (-x), or 0
  bool takesValue = false;  // --name=value / --name value, else a switch
};

// What a command line held: the options seen (a repeated option keeps its
// last value; a switch has an empty value) and the operands in order.
class ParsedOptions {
 public:
  bool Has(const std::string& name) const;
  // The value of an option that was given, or none.
  std::optional<std::string> Value(const std::string& name) const;
  std::string ValueOr(const std::string& name, const std::string& fallback) const;

  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> operands;
};

// Parses args against specs.  --help and --version are known to every
// command line and throw HelpRequest and VersionRequest; anything wrong
// throws a usage failure (status kExitUsage) that says what.
ParsedOptions ParseOptions(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs);

struct HelpRequest {};
struct VersionRequest {};

// An integer operand or option value from low to high, or a usage failure
// naming what it is for.
long ParseNumber(const std::string& what, const std::string& text, long low, long high);

// Runs a program's body under the convention: HelpRequest prints usage to
// standard output (exit 0), VersionRequest "PROGRAM VERSION" (exit 0), a
// Failure its message as "PROGRAM: message" on standard error with its
// status, followed by the usage for usage failures.  The body gets the
// arguments after the program name.
int RunProgram(const char* program, const char* usage, int argc, char** argv,
               const std::function<int(const std::vector<std::string>&)>& body);

// The first argument as a command word ("build", "info", ...): no argument
// is a usage failure, and an option there (--help, --version or an unknown
// one) is handled as ParseOptions does.
std::string CommandWord(const std::vector<std::string>& args);

// "MAJOR.MINOR.PATCH" of the kavrel.h the program was built with.
std::string VersionText();

}  // namespace kavrel::tools
