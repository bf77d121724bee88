// Fuzz target for sprite drawing: the first 12 bytes choose the position,
// mirror flags, clip rectangle, paint, row order, routine and angle; the
// rest is a sprite set or sprite drawn into a small picture whose buffer is
// exactly its size, so any write (or read of the sprite) out of bounds is
// caught by the sanitizer.  Every pixel outside the clip must stay.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "imaging/dib.h"
#include "imaging/sprite.h"

namespace {

using namespace kavrel::imaging;

constexpr int kWidth = 23, kHeight = 17, kStride = 24;
constexpr uint8_t kBackground = 0xA5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  const auto p = reinterpret_cast<const int8_t*>(data);
  const int x = p[0] / 2, y = p[1] / 2;
  const uint8_t flags = data[2];
  ClipRect clip{p[3] / 4, p[4] / 4, p[5] / 4, p[6] / 4};
  const int32_t index = p[7] % 4;
  const double angle = static_cast<int16_t>(data[8] | (data[9] << 8)) / 16.0;
  const uint8_t colour = data[10];
  const std::vector<uint8_t> sprite(data + 12, data + size);  // exactly as long as the data

  std::vector<uint8_t> pixels(kStride * kHeight, kBackground);
  BitmapInfoHeader header{};
  header.size = 40;
  header.width = kWidth;
  header.height = (flags & 0x40) ? -kHeight : kHeight;
  header.bitCount = 8;
  header.planes = 1;
  const Surface8 surface = *SurfaceFromDib(pixels.data(), &header);
  if (flags & 0x80) clip = WholeSurface(surface);

  uint8_t table[256];
  for (int k = 0; k < 256; ++k) table[k] = static_cast<uint8_t>(k ^ colour);
  SpriteDraw draw;
  draw.x = x;
  draw.y = y;
  draw.mirrorX = flags & 1;
  draw.mirrorY = flags & 2;
  draw.paint = static_cast<SpritePaint>((flags >> 2) % 3);
  draw.colour = colour;
  draw.table = table;
  const std::span<const uint8_t> bytes(sprite);
  switch ((flags >> 4) & 3) {
    case 0: DrawSprite(surface, clip, bytes, index, draw, (data[11] & 1) ? 8 : 12); break;
    case 1: DrawSpriteRotated90(surface, clip, bytes, index, draw, (data[11] & 1) ? 8 : 12); break;
    default: DrawSpriteRotated(surface, clip, bytes, index, angle, draw); break;
  }
  QuerySpriteSizes(bytes, index, data[11] & 2);

  // Nothing outside the clip (limited to the picture) may change.
  const ClipRect c = ClampToSurface(surface, clip);
  for (int row = 0; row < kHeight; ++row)
    for (int col = 0; col < kWidth; ++col) {
      const bool inside = col >= c.left && col <= c.right && row >= c.top && row <= c.bottom;
      if (!inside && surface.pixels[row * surface.pitch + col] != kBackground) std::abort();
    }
  return 0;
}
