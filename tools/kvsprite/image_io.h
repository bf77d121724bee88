// Reading images for kvsprite (8-bit BMP through the runtime's own bitmap
// checks; PNG through libpng when built with it) and writing 8-bit BMP
// files.
#pragma once

#include <string>

#include "tools/kvsprite/sprite_encoder.h"

namespace kavrel::kvsprite {

// An 8-bit uncompressed BMP file image (plain, or packed as the runtime
// reads it).  Nothing, with a reason in *error, for anything else.
std::optional<IndexedImage> ReadBmp(const Bytes& file, std::string* error);
// What a truecolour picture becomes 8-bit with: a colour table (4 bytes an
// entry, blue, green, red, 0) and the transparent index.
struct PaletteTarget {
  std::vector<uint8_t> colourTable;
  uint8_t key = 0;
};

// A PNG file image.  A palette PNG (bit depths 1 to 8) keeps its indices;
// entries its tRNS makes less than half opaque become target's key (0
// without a target).  An RGB or RGBA PNG needs a target: each pixel takes
// the nearest colour of its table other than the key, and pixels less than
// half opaque the key.  Nothing, with a reason, without libpng.
std::optional<IndexedImage> ReadPng(const Bytes& file, std::string* error, const PaletteTarget* target = nullptr);
// A BMP or PNG file by its first bytes ("-": standard input); the reason
// names the file when it cannot be read.
std::optional<IndexedImage> ReadImage(const std::string& path, std::string* error,
                                      const PaletteTarget* target = nullptr);

// An 8-bit bottom-up BMP file image of the image (its colour table, or a
// grey ramp when it has none).
Bytes WriteBmp(const IndexedImage& image);

bool ReadWholeFile(const std::string& path, Bytes& out);
bool WriteWholeFile(const std::string& path, const Bytes& data);

}  // namespace kavrel::kvsprite
