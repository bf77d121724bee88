// Fuzz target for 3D sprites: the first 12 bytes choose the rotation (three
// angles, scale, order), the projection, the position and the row order;
// the rest is a 3D sprite or container drawn into a small picture whose
// buffer is exactly its size, so any write (or read of the sprite) out of
// bounds is caught by the sanitizer.  Info and bounds are queried too.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "imaging/dib.h"
#include "imaging/matrix.h"
#include "imaging/sprite3d.h"

namespace {

using namespace kavrel::imaging;

constexpr int kWidth = 29, kHeight = 19, kStride = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  const auto p = reinterpret_cast<const int8_t*>(data);
  const float ax = p[0] * 3.0f, ay = p[1] * 3.0f, az = p[2] * 3.0f;
  const float scale = static_cast<float>(data[3]) / 64.0f;
  const int orders[6] = {84, 98, 140, 266, 273, 161};
  const int order = orders[data[4] % 6];
  Projection projection;
  SetProjection(projection, static_cast<float>(p[5]), static_cast<float>(data[6]) / 255.0f, data[7] & 1);
  const int x = p[8] / 4 + kWidth / 2, y = p[9] / 4 + kHeight / 2, z = p[10] / 8;
  const bool topDown = data[11] & 1;
  const std::vector<uint8_t> sprite(data + 12, data + size);  // exactly as long as the data

  std::vector<uint8_t> pixels(kStride * kHeight, 0);
  BitmapInfoHeader header{};
  header.size = 40;
  header.width = kWidth;
  header.height = topDown ? -kHeight : kHeight;
  header.bitCount = 8;
  header.planes = 1;
  const Surface8 surface = *SurfaceFromDib(pixels.data(), &header);

  Matrix3 m;
  if (data[11] & 2) {
    CreateRotationMatrixD(m, p[0], p[1], p[2], p[3], scale, data[4] | (data[7] << 8));
  } else {
    CreateRotationMatrix(m, ax, ay, az, scale, order);
  }
  const std::span<const uint8_t> bytes(sprite);
  Query3dSprite(bytes);
  Get3dSpriteBounds(x, y, z, bytes, m, projection);
  Draw3dSprite(surface, x, y, z, bytes, m, projection);
  return 0;
}
