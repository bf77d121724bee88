// Fuzzes LoadFile: the first byte is the flags, the rest the file.  Whatever
// the file holds, the result is null or data ending in a carriage return and
// a zero byte.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/datafile.h"
#include "base/datafile_format.h"
#include "base/unpack.h"
#include "fuzz/fuzz_support.h"
#include "kavrel.h"

namespace {
constexpr uint32_t kMaxResult = 1u << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavrel;
  kavrel::fuzzing::QuietLibraryMessages();
  static const std::string path = "/tmp/kavrel-fuzz-loadfile-" + std::to_string(getpid()) + ".dat";
  if (size == 0) return 0;
  int32_t flags = data[0];
  const uint8_t* file = data + 1;
  size_t length = size - 1;
  auto header = base::ReadPackedHeader(file, length);
  if (header && header->unpackedSize > kMaxResult) return 0;

  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(file, 1, length, f);
  std::fclose(f);
  base::DataFile r = base::LoadDataFile(path.c_str(), flags);
  std::remove(path.c_str());
  if (r && (r.data[r.length] != 13 || r.data[r.length + 1] != 0)) __builtin_trap();
  if (!r && r.error == base::LoadError::kNone) __builtin_trap();
  return 0;
}
