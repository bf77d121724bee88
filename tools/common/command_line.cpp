// The shared command-line parser and the program wrapper that turns its
// outcomes into output and exit statuses.
#include "tools/common/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "kavrel.h"
#include "tools/common/tool_files.h"

namespace kavrel::tools {

// ParseOptions sorts the arguments into options and operands, and ParsedOptions answers questions
// about the result, with Has and ValueOr both resting on Value. Nothing in the parser prints or
// exits: help, version and usage errors leave as exceptions, and RunProgram turns them into output
// and a status. Parsing and the program's own work therefore belong inside the body given to
// RunProgram.
bool ParsedOptions::Has(const std::string& name) const { return Value(name).has_value(); }

std::optional<std::string> ParsedOptions::Value(const std::string& name) const {
  // Searching from the back lets the last of several equal options win: --size=1 --size=2 gives
  // "2".
  for (auto it = options.rbegin(); it != options.rend(); ++it)
    if (it->first == name) return it->second;
  return std::nullopt;
}

std::string ParsedOptions::ValueOr(const std::string& name, const std::string& fallback) const {
  auto v = Value(name);
  return v ? *v : fallback;
}

ParsedOptions ParseOptions(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs) {
  ParsedOptions parsed;
  auto byName = [&](const std::string& name) -> const OptionSpec* {
    for (const auto& s : specs)
      if (name == s.name) return &s;
    return nullptr;
  };
  auto byLetter = [&](char c) -> const OptionSpec* {
    for (const auto& s : specs)
      if (s.shortName == c) return &s;
    return nullptr;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      // Everything behind "--" is an operand, even words that start with a dash.
      parsed.operands.insert(parsed.operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (a.size() < 2 || a[0] != '-') {  // an operand, "-" included
      parsed.operands.push_back(a);
      continue;
    }
    const OptionSpec* spec = nullptr;
    std::string shown;  // the option as the user wrote it, for messages
    // Empty means that no value was attached, which differs from "--name=" with an attached empty
    // value.
    std::optional<std::string> attached;
    if (a[1] == '-') {
      size_t eq = a.find('=');
      // For "--out=a=b" the first '=' is at 5, so the name is the 3 characters "out" and the value
      // "a=b".
      std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      if (eq != std::string::npos) attached = a.substr(eq + 1);
      shown = "--" + name;
      // Thrown as soon as it is reached, so mistakes further right go unreported, while one
      // further left is reported instead.
      if (name == "help") throw HelpRequest{};
      if (name == "version") throw VersionRequest{};
      spec = byName(name);
    } else {
      shown = a.substr(0, 2);
      if (a == "-h") throw HelpRequest{};
      spec = byLetter(a[1]);
      // "-ofile" attaches "file". Switches cannot be joined, so "-ab" fails when a is a switch.
      if (spec && a.size() > 2) {
        if (!spec->takesValue) Fail("option " + shown + " takes no value", kExitUsage);
        attached = a.substr(2);
      }
    }
    if (!spec) Fail("unknown option '" + shown + "'", kExitUsage);
    std::string value;
    // Without an attached value the next argument is taken whatever it looks like, even if it
    // starts with a dash.
    if (spec->takesValue) {
      if (attached) value = *attached;
      else if (i + 1 < args.size()) value = args[++i];
      else Fail("option " + shown + " needs a value", kExitUsage);
    } else if (attached) {
      Fail("option " + shown + " takes no value", kExitUsage);
    }
    // Stored under the long name even when the short form was used, so callers look up one name
    // only.
    parsed.options.emplace_back(spec->name, std::move(value));
  }
  return parsed;
}

long ParseNumber(const std::string& what, const std::string& text, long low, long high) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it, so an old error would look like a new
  // one.
  errno = 0;
  // Base 0 accepts prefixes: "0x10" is 16 and "010" is 8.
  long v = std::strtol(text.c_str(), &end, 0);
  // The empty text needs its own test, since strtol leaves end on the closing NUL there. *end
  // catches trailing characters as in "12k".
  if (errno || text.empty() || *end || v < low || v > high)
    Fail(what + " wants a number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" + text +
             "'",
         kExitUsage);
  return v;
}

std::string CommandWord(const std::vector<std::string>& args) {
  if (args.empty()) Fail("no command given", kExitUsage);
  // A lone "-" is returned as the command word.
  if (args[0].size() > 1 && args[0][0] == '-') {
    ParseOptions({args[0]}, {});
    Fail("no command given", kExitUsage);  // "--" alone
  }
  return args[0];
}

std::string VersionText() {
  return std::to_string(KAVREL_VERSION_MAJOR) + "." + std::to_string(KAVREL_VERSION_MINOR) + "." +
         std::to_string(KAVREL_VERSION_PATCH);
}

int RunProgram(const char* program, const char* usage, int argc, char** argv,
               const std::function<int(const std::vector<std::string>&)>& body) {
  // argc must be at least 1, or the range would start behind its end.
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return body(args);
  } catch (const HelpRequest&) {
    std::fputs(usage, stdout);
    return 0;
  } catch (const VersionRequest&) {
    std::printf("%s %s\n", program, VersionText().c_str());
    return 0;
  } catch (const Failure& f) {
    // Pending normal output is written first, so that it comes before the message when both go to
    // the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program, f.message.c_str());
    if (f.status == kExitUsage) std::fputs(usage, stderr);
    return f.status;
  }
}

}  // namespace kavrel::tools
