// Reading and writing whole files for the authoring tools; "-" is standard
// input or output.
#include "tools/common/tool_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace kavrel::tools {

// Whole files pass through memory as Bytes, and every problem becomes a thrown Failure, so code
// after a call to Fail is not reached. RefuseOverwrite belongs before WriteOutput, which replaces
// an existing output file without asking.
void Fail(std::string message, int status) { throw Failure{std::move(message), status}; }

Bytes ReadInput(const std::string& path) {
  if (path == "-") {
    // The extra parentheses keep this from being read as a function declaration.
    Bytes data((std::istreambuf_iterator<char>(std::cin.rdbuf())), std::istreambuf_iterator<char>());
    if (std::ferror(stdin)) Fail("cannot read standard input: " + std::string(std::strerror(errno)));
    return data;
  }
  std::error_code ec;
  // Tested first because some systems let a directory be opened as a file. An error in the test
  // itself counts as "no" and is left to the open below.
  if (std::filesystem::is_directory(path, ec)) Fail("cannot read '" + path + "': it is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read '" + path + "': " + std::strerror(errno));
  Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) Fail("cannot read '" + path + "': " + std::strerror(errno));
  return data;
}

void RefuseOverwrite(const std::string& in, const std::string& out) {
  if (in == "-" || out == "-") return;
  std::error_code ec;
  // Compares the files themselves, so "a" and "./a" or a link count as the same. A missing output
  // cannot be the input.
  if (std::filesystem::exists(out, ec) && std::filesystem::equivalent(in, out, ec))
    Fail("refusing to overwrite the input '" + in + "'", kExitUsage);
}

void WriteOutput(const std::string& out, const Bytes& data, const std::string& tempSuffix) {
  if (out == "-") {
    std::fflush(stdout);
    // Buffered data may fail only when flushed, so both results are checked.
    if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() || std::fflush(stdout) != 0)
      Fail("cannot write standard output: " + std::string(std::strerror(errno)));
    return;
  }
  // Written beside the target and renamed at the end, so a failed write leaves an existing output
  // as it was.
  std::string temp = out + tempSuffix;
  std::error_code ec;
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) Fail("cannot write '" + out + "': " + std::strerror(errno));
  bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // Saved at once, because fclose and remove may change errno.
  int reason = errno;
  // Closing flushes the last data, so a full disk may show only here. An earlier write error keeps
  // its own reason.
  if (std::fclose(f) != 0 && written) written = false, reason = errno;
  if (!written) {
    std::filesystem::remove(temp, ec);
    Fail("cannot write '" + out + "': " + std::strerror(reason));
  }
  std::filesystem::rename(temp, out, ec);
  if (ec) {
    // A separate code, so that the clean-up does not replace the rename error reported below.
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    Fail("cannot write '" + out + "': " + ec.message());
  }
}

}  // namespace kavrel::tools
