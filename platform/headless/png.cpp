// PNG encoding through libpng's simplified interface, which keeps its error
// handling (setjmp) to itself: the result is a complete file in memory or
// nothing.
#include "platform/headless/png.h"

#include <png.h>

#include "platform/file_replacement.h"

namespace kavrel::platform::headless {

std::vector<uint8_t> EncodePng(const uint8_t* rgb, int width, int height, size_t pitch) {
  if (!rgb || width < 1 || height < 1 || width > 65535 || height > 65535 || pitch < static_cast<size_t>(width) * 3)
    return {};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // The row stride counts components: bytes, at 8 bits a channel.
  if (pitch > 0x7FFFFFFF) return {};
  const png_int_32 stride = static_cast<png_int_32>(pitch);
  // First the size, then the file.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb, stride, nullptr) || size == 0) {
    png_image_free(&image);
    return {};
  }
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb, stride, nullptr)) {
    png_image_free(&image);
    return {};
  }
  out.resize(size);
  return out;
}

bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height, size_t pitch, std::string* error) {
  std::vector<uint8_t> png = EncodePng(rgb, width, height, pitch);
  if (png.empty()) {
    if (error) *error = "bad image size";
    return false;
  }
  FileReplacement file(path);
  if (!file.ok()) {
    if (error) *error = path + ": unable to create file";
    return false;
  }
  bool ok = file.Write(png.data(), png.size()) && file.Commit();
  if (!ok && error) *error = path + ": unable to write file";
  return ok;
}

}  // namespace kavrel::platform::headless
