// Running one of the authoring tools as a user would, in a folder, with its
// standard output and standard error together.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace kavrel::testing {

struct Outcome {
  int status;          // the exit status, -1 when the program did not exit
  std::string output;  // standard output and standard error
};

// Runs program (a path) with args (already quoted as the shell wants them)
// with folder as the working directory.
inline Outcome RunTool(const std::string& folder, const char* program, const std::string& args) {
  std::string command = "cd '" + folder + "' && '" + program + "' " + args + " 2>&1";
  Outcome o{};
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return {-1, "popen failed"};
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) o.output.append(buf, n);
  int raw = pclose(p);
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return o;
}

}  // namespace kavrel::testing
