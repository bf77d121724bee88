// Fuzz target for the picture loader: the packed-DIB checks and unpacking
// of PackedDibFromBytes (what LoadBitmapFile and LoadBitmapResource do with
// a file's bytes), the resource form's checks, and the conversion of small
// valid pictures into device bitmaps, which reads every pixel row.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/unpack.h"
#include "fuzz/fuzz_support.h"
#include "imaging/bitmap.h"
#include "imaging/dib.h"
#include "kavrel.h"
#include "platform/surfaces.h"

namespace {

// Packed pictures announcing more only exercise memory (and outofmemory).
constexpr uint32_t kMaxUnpacked = 1u << 20;

void ToDevice(const uint8_t* bytes, const kavrel::imaging::DibLayout& l) {
  const auto& h = l.header;
  const int64_t rows = h.height < 0 ? -int64_t{h.height} : h.height;
  if (int64_t{h.width} * rows > 4096) return;
  const uint32_t bitmap =
      kavrel::imaging::DeviceBitmapFromDib(h, bytes + l.headerOffset + h.size, bytes + l.pixelOffset);
  if (bitmap) kavrel::platform::DeleteSurfaceObject(bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kavrel::fuzzing::QuietLibraryMessages();
  const auto packed = kavrel::base::ReadPackedHeader(data, size);
  if (packed && packed->unpackedSize > kMaxUnpacked) return 0;
  const kavrel::imaging::PackedDib dib = kavrel::imaging::PackedDibFromBytes(data, size);
  if (dib) {
    const auto check = kavrel::imaging::CheckDib({dib.data.get(), dib.size});
    if (!check.layout) std::abort();  // a loader result must pass the checks
    ToDevice(dib.data.get(), *check.layout);
  }
  const auto resource = kavrel::imaging::CheckDib({data, size}, 0);
  if (resource.layout) ToDevice(data, *resource.layout);
  return 0;
}
