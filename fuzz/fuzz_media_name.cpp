// Fuzzes the reading of the media names a print spooler reports: whatever
// the name, a size that comes back is portrait paper between 10 mm and 10 m.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/printing.h"

using kavrel::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string media(reinterpret_cast<const char*>(data), size);
  if (auto paper = kavrel::platform::PaperFromMedia(media)) {
    Require(paper->name != nullptr);
    Require(paper->widthMm >= 10.0 && paper->widthMm <= paper->heightMm && paper->heightMm <= 10000.0);
  }
  return 0;
}
