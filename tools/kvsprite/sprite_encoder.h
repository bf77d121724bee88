// The sprite encoder of kvsprite: turns 8-bit images with a transparent key
// colour into sprites and sprite sets, always with the shortest run forms.
// A library of its own so that tests, benchmarks and fuzz corpora can make
// sprites too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavrel::kvsprite {

using Bytes = std::vector<uint8_t>;

// An 8-bit image: rows top first, `width` bytes each (no padding), and
// the colour table of the file it came from (blue, green, red, 0).
struct IndexedImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> colourTable;  // 4 bytes an entry
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

enum class SpriteStyle {
  kPlain,    // "PKSC": the whole frame is stored
  kTrimmed,  // "PKXW": only the box around the opaque pixels, with its offsets
};

// Encodes one image; pixels equal to key are transparent.  Runs of three
// or more equal pixels become fills, transparent gaps skips, and trailing
// transparent pixels of a row are left out.  Nothing when the image is
// wider or higher than 65535 or a row's code would exceed 65535 bytes.
std::optional<Bytes> EncodeSprite(const IndexedImage& image, uint8_t key, SpriteStyle style);

// A set ("IDSP") of the given sprites, in order.
Bytes BuildSpriteSet(const std::vector<Bytes>& sprites);

}  // namespace kavrel::kvsprite
