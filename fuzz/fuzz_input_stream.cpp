// Fuzz target for the scripted input stream parser.
#include "platform/headless/input_script.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  kavrel::platform::headless::ParseInputScript(text, "fuzz");
  return 0;
}
