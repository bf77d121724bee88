// Fuzzes the unpacker with arbitrary streams: it must never crash, hang or
// touch memory outside the stream, its tables and its result.
#include <cstddef>
#include <cstdint>

#include "base/unpack.h"
#include "fuzz/fuzz_support.h"
#include "kavrel.h"

namespace {
// Larger results only exercise memory, not the decoder.
constexpr uint32_t kMaxResult = 1u << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kavrel::fuzzing::QuietLibraryMessages();
  auto header = kavrel::base::ReadPackedHeader(data, size);
  if (header && header->unpackedSize > kMaxResult) return 0;
  auto r = kavrel::base::UnpackStream(data, size);
  if (r.status == kavrel::base::UnpackStatus::kOk && r.data[r.unpackedSize] != 0) __builtin_trap();
  if (r.status != kavrel::base::UnpackStatus::kOk && r.data) __builtin_trap();
  return 0;
}
