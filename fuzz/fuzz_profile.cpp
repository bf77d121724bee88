// Fuzzes the profile-file reader and writer: arbitrary bytes as a profile
// file, a few keys read, then a key written, changed and removed, and the
// written key read back.  (A removed key may still be found when the file
// repeats it.)
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/platform.h"

using kavrel::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace platform = kavrel::platform;
  static const std::string path = "/tmp/kavrel_fuzz_profile_" + std::to_string(getpid()) + ".ini";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  platform::ProfileString("startup", "appname", "def", path);
  platform::ProfileInt("warnings", "strict", 1, path);
  platform::ProfileInt("s", "k", 0, path);
  Require(platform::WriteProfileString("fuzz", "key", "42", path));
  Require(platform::ProfileInt("fuzz", "key", 0, path) == 42);
  Require(platform::WriteProfileString("fuzz", "key", "7", path));
  Require(platform::ProfileString("fuzz", "key", "", path) == "7");
  // Removing takes the first key line (or section) only; a file may hold
  // more of the same name, so the results are not checked.
  Require(platform::WriteProfileString("fuzz", "key", nullptr, path));
  Require(platform::WriteProfileString("startup", nullptr, nullptr, path));
  platform::ProfileString("startup", "appname", "none", path);
  return 0;
}
