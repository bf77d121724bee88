// PNG pictures for kvhot through libpng's simplified reader, and the choice
// between PNG and BMP.
#include "tools/kvhot/picture_io.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace kavrel::kvhot {

// Turns a picture file held in memory into 0xRRGGBB pixels. ReadPicture compares the leading bytes
// with the PNG signature and hands the file to ReadPng or ReadBmp. ReadPng reads the header,
// bounds the size and then decodes, so image is touched only once decoding has succeeded.
bool ReadPng(std::span<const uint8_t> file, RgbImage* image, std::string* error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) {
    *error = std::string("not a readable PNG file: ") + png.message;
    return false;
  }
  // Checked before the buffer is allocated, which keeps it within 2^26 pixels of 4 bytes, 256 MiB;
  // 32768 by 2048 just passes.
  if (png.width > (1u << 15) || png.height > (1u << 15) || uint64_t{png.width} * png.height > (1u << 26)) {
    png_image_free(&png);
    *error = "the picture is larger than 32768 pixels across or 64 M pixels in all";
    return false;
  }
  png.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
    *error = std::string("not a readable PNG file: ") + png.message;
    png_image_free(&png);
    return false;
  }
  image->width = static_cast<int32_t>(png.width);
  image->height = static_cast<int32_t>(png.height);
  image->pixels.resize(static_cast<size_t>(png.width) * png.height);
  for (size_t i = 0; i < image->pixels.size(); ++i) {
    const uint8_t* p = &rgba[4 * i];
    // Alpha 127 gives 0, while alpha 128 keeps the colour: 255, 128, 0 becomes 0xFF8000.
    image->pixels[i] = p[3] < 128 ? 0 : (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  return true;
}

bool ReadPicture(std::span<const uint8_t> file, RgbImage* image, std::string* error) {
  // The size test keeps memcmp inside the file; anything shorter goes to ReadBmp.
  if (file.size() >= 8 && std::memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return ReadPng(file, image, error);
  return ReadBmp(file, image, error);
}

}  // namespace kavrel::kvhot
