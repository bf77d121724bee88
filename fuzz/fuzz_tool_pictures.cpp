// Fuzzes the pictures the authoring tools read: kvhot's BMP and PNG reader
// and kvsprite's BMP and PNG reader, a truecolour PNG mapped to a small
// palette.  Whatever the bytes, a reader fails with a reason or gives an
// image whose pixel count is its width times its height.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "base/unpack.h"
#include "fuzz/fuzz_support.h"
#include "kavrel.h"
#include "tools/kvhot/picture_io.h"
#include "tools/kvsprite/image_io.h"

namespace {
// A packed BMP may announce up to 4 GiB; larger results only exercise memory
// and the out-of-memory message, not the readers.
constexpr uint32_t kMaxUnpacked = 1u << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // libpng refuses pictures above its own limits; keep the decoded size
  // within what a fuzz run can hold.
  if (size > (1u << 16)) return 0;
  kavrel::fuzzing::QuietLibraryMessages();
  const auto packed = kavrel::base::ReadPackedHeader(data, size);
  if (packed && packed->unpackedSize > kMaxUnpacked) return 0;
  std::string error;
  kavrel::kvhot::RgbImage rgb;
  if (kavrel::kvhot::ReadPicture(std::span<const uint8_t>(data, size), &rgb, &error)) {
    if (rgb.pixels.size() != static_cast<size_t>(rgb.width) * static_cast<size_t>(rgb.height)) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  const kavrel::kvsprite::Bytes file(data, data + size);
  kavrel::kvsprite::PaletteTarget target;
  target.colourTable = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
  target.key = 0;
  const kavrel::kvsprite::PaletteTarget* const targets[] = {nullptr, &target};
  for (const kavrel::kvsprite::PaletteTarget* t : targets) {
    error.clear();
    auto image = file.size() >= 4 && file[0] == 0x89 ? kavrel::kvsprite::ReadPng(file, &error, t)
                                                     : kavrel::kvsprite::ReadBmp(file, &error);
    if (image) {
      if (image->pixels.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height)) std::abort();
      if (t)
        for (uint8_t p : image->pixels)
          if (image->colourTable.size() / 4 <= p) std::abort();
    } else if (error.empty()) {
      std::abort();
    }
  }
  return 0;
}
