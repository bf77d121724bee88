// The PNG writer of screenshots: 8-bit RGB compressed by libpng (its own
// filter choice and zlib's default level), written whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavrel::platform::headless {

// Encodes width x height RGB pixels (3 bytes each, rows pitch bytes apart).
// Empty for sizes outside 1 to 65535, a pitch below width * 3, or when the
// encoder fails.
std::vector<uint8_t> EncodePng(const uint8_t* rgb, int width, int height, size_t pitch);
// Encodes and writes; false with a message in error when it cannot.
bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height, size_t pitch, std::string* error);

}  // namespace kavrel::platform::headless
