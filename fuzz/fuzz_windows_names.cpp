// Fuzzes the Windows name rules: the input split at its first NUL into a
// pattern and a name, matched both ways, checked for validity, and taken
// apart by the resolver's first step.  Checks what must hold whatever the
// input: every name matches "*.*" and itself, and "." or ".." never stays
// inside a native name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "platform/windows_names.h"

using kavrel::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace platform = kavrel::platform;
  if (size > 4096) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t cut = input.find('\0');
  std::string_view pattern = input.substr(0, cut);
  std::string_view name = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  platform::MatchesWindowsPattern(pattern, name);
  platform::MatchesWindowsPattern(name, pattern);
  Require(platform::MatchesWindowsPattern("*.*", name));
  if (!platform::HasWildcards(name) && name.find('.') == std::string_view::npos)
    Require(platform::MatchesWindowsPattern(name, name));
  platform::ValidWindowsName(pattern, true);
  std::string text(pattern);
  std::string native = platform::NativeName(text.c_str());
  Require(native.find("/./") == std::string::npos);
  if (!native.empty() && native[0] == '/') Require(native.find("/../") == std::string::npos);
  return 0;
}
