// Reading and writing whole files for the authoring tools.
#include "tools/common/tool_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace kavrel::tools {

void Fail(std::string message, int status) { throw Failure{std::move(message), status}; }

Bytes ReadInput(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) Fail("cannot read '" + path + "': it is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read '" + path + "': " + std::strerror(errno));
  Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) Fail("cannot read '" + path + "': read error");
  return data;
}

void RefuseOverwrite(const std::string& in, const std::string& out) {
  std::error_code ec;
  if (std::filesystem::exists(out, ec) && std::filesystem::equivalent(in, out, ec))
    Fail("refusing to overwrite the input '" + in + "'", kExitUsage);
}

void WriteOutput(const std::string& out, const Bytes& data, const std::string& tempSuffix) {
  std::string temp = out + tempSuffix;
  std::error_code ec;
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) Fail("cannot create '" + temp + "': " + std::strerror(errno));
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    f.close();
    if (!f) {
      std::filesystem::remove(temp, ec);
      Fail("cannot write '" + temp + "'");
    }
  }
  std::filesystem::rename(temp, out, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    Fail("cannot write '" + out + "': " + ec.message());
  }
}

}  // namespace kavrel::tools
