// A minimal PNG writer for screenshots: 8-bit RGB, no filtering, the image
// data in stored (uncompressed) deflate blocks.  No library needed; any PNG
// reader accepts the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavrel::platform::headless {

// CRC-32 as PNG chunks use it (polynomial 0xEDB88320), continuing from crc.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
// Adler-32 as zlib streams end with it.
uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler = 1);

// Encodes width x height RGB pixels (3 bytes each, rows pitch bytes apart).
// Empty for sizes outside 1 to 65535 or a pitch below width * 3.
std::vector<uint8_t> EncodePng(const uint8_t* rgb, int width, int height, size_t pitch);
// Encodes and writes; false with a message in error when it cannot.
bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height, size_t pitch, std::string* error);

}  // namespace kavrel::platform::headless
