// Fuzzes the descrambler: any buffer is either left alone or shrunk by its
// header and key, never read or written past its end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/datafile_format.h"
#include "base/descramble.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavrel::base;
  // An exact-size copy, so that any overrun hits the sanitiser's red zone.
  std::vector<uint8_t> buffer(data, data + size);
  size_t key = 0;
  ScrambleKind kind = CheckScrambled(buffer.data(), size, &key);
  size_t n = Descramble(buffer.data(), size);
  if (kind == ScrambleKind::kScrambled) {
    if (n != size - scramble::kHeaderSize - key) __builtin_trap();
  } else if (n != size || (size && std::memcmp(buffer.data(), data, size) != 0)) {
    __builtin_trap();
  }
  return 0;
}
