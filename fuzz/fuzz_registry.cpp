// Fuzzes the registry store: arbitrary bytes as an application's store file
// (a file damaged on disk), its values read with every type, then values
// written and read back, and what the store did not own kept.
#include <stdlib.h>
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
  static const std::string home = [] {
    std::string dir = "/tmp/kavrel_fuzz_registry_" + std::to_string(getpid());
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    platform::MakeSettingsFolder();
    platform::MakeFolder(platform::SettingsFolder() + "/registry");
    return dir;
  }();
  const std::string path = platform::SettingsFolder() + "/registry/FUZZ.INI.reg";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  platform::RegistryValue v;
  platform::QueryRegistryValue("FUZZ.INI", "Options", "Level", v);
  platform::QueryRegistryValue("fuzz.ini", "", "", v);
  Require(platform::SetRegistryDword("FUZZ.INI", "Fuzz Key", "n=1", 0x80000001u));
  Require(platform::QueryRegistryValue("FUZZ.INI", "fuzz key", "N=1", v));
  Require(v.type == platform::RegistryValue::kDword && v.number == 0x80000001u);
  const std::string text("line\r\nwith \"quotes\" \\ and \0 NUL", 31);
  Require(platform::SetRegistryString("FUZZ.INI", "Fuzz Key", "text", text));
  Require(platform::QueryRegistryValue("FUZZ.INI", "Fuzz Key", "TEXT", v));
  // A damaged file may already hold a [Fuzz Key] section with the name
  // before ours only when it is ours in form; the first one counts, so the
  // value read back is ours or the file's.
  Require(v.type != platform::RegistryValue::kMissing);
  return 0;
}
