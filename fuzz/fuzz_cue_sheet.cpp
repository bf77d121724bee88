// Fuzz target for the cue-sheet reader: any text gives tracks numbered 1..99
// with a file, or none.
#include <cstdint>
#include <cstdlib>

#include "platform/cue_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const auto& t : kavrel::platform::ReadCueSheet(reinterpret_cast<const char*>(data), size))
    if (t.number < 1 || t.number > 99 || t.file.empty()) std::abort();
  return 0;
}
