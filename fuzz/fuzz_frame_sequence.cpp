// Fuzzes the frame-sequence language: any text either builds a list of at
// most the longest length or is refused, in time proportional to the list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "present/frame_sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavrel::present;
  if (size < 4) return 0;
  const int32_t base = static_cast<int32_t>(data[0] | (data[1] << 8) | (data[2] << 16) | (uint32_t{data[3]} << 24));
  auto list = BuildFrameSequence(std::string_view(reinterpret_cast<const char*>(data + 4), size - 4), base);
  if (list && list->size() > kMaxSequenceLength) std::abort();
  return 0;
}
