// What the authoring tools share: their exit codes, the failure they throw,
// reading an input whole and writing an output whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavrel::tools {

using Bytes = std::vector<uint8_t>;

inline constexpr int kExitBadInput = 1;  // unreadable or malformed input
inline constexpr int kExitUsage = 2;     // wrong command line

// Thrown by Fail; main prints the message and exits with the status.
struct Failure {
  std::string message;
  int status = kExitBadInput;
};

[[noreturn]] void Fail(std::string message, int status = kExitBadInput);

// The whole file ("-": standard input), or Fail naming it with the reason.
Bytes ReadInput(const std::string& path);

// Fails (a usage error) when out names the same file as in.  Standard
// input and output are never the same file.
void RefuseOverwrite(const std::string& in, const std::string& out);

// Writes data to a temporary file beside out (named out + tempSuffix) and
// renames it into place, so out is written whole or not at all ("-":
// standard output).  Fails naming out with the system's reason.
void WriteOutput(const std::string& out, const Bytes& data, const std::string& tempSuffix);

}  // namespace kavrel::tools
