// The pictures kvhot paints its maps from: BMP (bmp_io.h) or PNG of any
// colour type, told apart by their first bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "tools/kvhot/bmp_io.h"

namespace kavrel::kvhot {

// A PNG file image as RGB; a pixel less than half opaque is black (0x000000).
// False with the reason in *error when it is not a readable PNG.
bool ReadPng(std::span<const uint8_t> file, RgbImage* image, std::string* error);

// A BMP or a PNG file image.
bool ReadPicture(std::span<const uint8_t> file, RgbImage* image, std::string* error);

}  // namespace kavrel::kvhot
