// Runs a program through the shell for the tools' tests and keeps what it
// wrote to standard output and standard error apart.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kavrel::testing {

struct ProgramOutcome {
  int status = -1;
  std::string out, err;
};

// command is a shell command line; its standard error goes to a scratch file.
inline ProgramOutcome RunProgram(const std::string& command) {
  static int serial = 0;
  const std::filesystem::path errors = std::filesystem::temp_directory_path() /
                                       ("kavrel-stderr-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  ProgramOutcome o;
  std::FILE* p = popen((command + " 2>'" + errors.string() + "'").c_str(), "r");
  if (!p) return o;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) o.out.append(buf, n);
  const int raw = pclose(p);
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(errors, std::ios::binary);
  o.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::error_code ec;
  std::filesystem::remove(errors, ec);
  return o;
}

}  // namespace kavrel::testing
