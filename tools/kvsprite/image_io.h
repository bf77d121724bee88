// Reading 8-bit images for kvsprite (BMP through the runtime's own bitmap
// checks; PNG with palette through libpng when built with it) and writing
// 8-bit BMP files.
#pragma once

#include <string>

#include "tools/kvsprite/sprite_encoder.h"

namespace kavrel::kvsprite {

// An 8-bit uncompressed BMP file image (plain, or packed as the runtime
// reads it).  Nothing, with a reason in *error, for anything else.
std::optional<IndexedImage> ReadBmp(const Bytes& file, std::string* error);
// A palette PNG (bit depths 1 to 8).  Nothing without libpng.
std::optional<IndexedImage> ReadPng(const std::string& path, std::string* error);
// Either, by the file's first bytes.
std::optional<IndexedImage> ReadImage(const std::string& path, std::string* error);

// An 8-bit bottom-up BMP file image of the image (its colour table, or a
// grey ramp when it has none).
Bytes WriteBmp(const IndexedImage& image);

bool ReadWholeFile(const std::string& path, Bytes& out);
bool WriteWholeFile(const std::string& path, const Bytes& data);

}  // namespace kavrel::kvsprite
