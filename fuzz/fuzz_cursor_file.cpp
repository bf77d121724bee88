// Fuzzes cursor files (.CUR): whatever the bytes, the reader gives nothing
// or masks of the size it reports, and never reads outside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "present/cursor_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto masks = kavrel::present::ReadCursorFile({data, size});
  if (!masks) return 0;
  const size_t expected = static_cast<size_t>((masks->width + 15) / 16 * 2) * static_cast<size_t>(masks->height);
  if (masks->andMask.size() != expected || masks->xorMask.size() != expected) std::abort();
  return 0;
}
