// EvalExpression on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kavrel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The copy supplies the terminating NUL that raw input lacks; a NUL inside it ends the
  // expression early.
  std::string text(reinterpret_cast<const char*>(data), size);
  int32_t value = 0;
  EvalExpression(text.c_str(), &value);
  return 0;
}
