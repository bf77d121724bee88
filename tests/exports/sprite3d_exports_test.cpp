// The 3D and palette exports: arguments reach the imaging routines, results
// come back in the documented shapes, null arguments are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kavrel.h"
#include "tests/imaging/picture_fixture.h"
#include "tests/imaging/voxel_fixture.h"

namespace {

using kavrel::imaging::testing::Container;
using kavrel::imaging::testing::Picture;
using kavrel::imaging::testing::VoxelBox;

// Builds solid voxel cubes, packs three of them into a container and draws it through the 3D
// exports, then checks the float matrix and palette calls with hand-made input. The cubes differ
// in side and colour, so a drawn pixel tells which one was chosen. Matrix and projection must be
// made before a draw, and the draw changes the matrix it is given.
VoxelBox Solid(int side, int colour) {
  VoxelBox b(side, side, side);
  for (int z = 0; z < side; ++z)
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) b.At(x, y, z) = colour;
  return b;
}

TEST(Sprite3dExports, ContainerDrawnSmallWritesTheScaledMatrixBack) {
  const auto container = Container(Solid(4, 1).Encode(), Solid(2, 2).Encode(true), Solid(1, 3).Encode());
  int32_t info[7];
  ASSERT_EQ(Get3dSpriteInfo(container.data(), info), 1);
  EXPECT_EQ(info[0], 4);
  EXPECT_EQ(info[6], 0);
  EXPECT_EQ(Get3dSpriteInfo(nullptr, info), 0);

  KavrelMatrix3 m;
  ASSERT_EQ(CreateRotationMatrix(&m, 0, 0, 0, 0.3f, 161), 1);
  KavrelProjection p;
  ASSERT_EQ(SetProjection(&p, 0.4f, 0.4f, 0), 1);
  // The expected value is 0.4 * 8192 = 3276.8 with the fraction cut off; the 0.3 scale becomes
  // 2457 in the same way.
  EXPECT_EQ(p.px, 3276);
  Picture pic(16, 16, false, 0xFF);
  ASSERT_EQ(DIBDisplay3dSprite(pic.pixels(), pic.header(), 5, 5, 0, container.data(), &m, &p), 1);
  // The middle cube has half the side of the first, so its matrix is doubled to keep the drawn
  // size: 4 * 2457 equals 2 * 4914. Colour 2 in the picture confirms that this cube was used.
  EXPECT_EQ(m.m[0][0], 2457 * 2);
  EXPECT_EQ(pic.At(5, 5), 2);
  EXPECT_EQ(DIBDisplay3dSprite(pic.pixels(), pic.header(), 5, 5, 0, container.data(), nullptr, &p), 0);
  const uint8_t notASprite[28] = {'3', 'D', 'S', 'Z'};
  EXPECT_EQ(DIBDisplay3dSprite(pic.pixels(), pic.header(), 5, 5, 0, notASprite, &m, &p), 0);

  KavrelRect r;
  // The draw above left doubled values in m, so the matrix is made afresh before the rectangle is
  // computed.
  CreateRotationMatrix(&m, 0, 0, 0, 1, 161);
  ASSERT_EQ(Get3dSpriteRect(10, 10, 0, container.data(), &m, &p, &r), 1);
  // x from 0 to 3 voxels plus 3 * 3276 of depth: (10 - 2, 10 - 2, 14 + 2, 14 - 2).
  EXPECT_EQ(r.left, 8);
  EXPECT_EQ(r.top, 8);
  EXPECT_EQ(r.right, 16);
  EXPECT_EQ(r.bottom, 12);
}

TEST(Sprite3dExports, FloatMatricesAndPalettes) {
  float out[16];
  RotateZMatrix(out, 0.5f);
  float product[16];
  ASSERT_EQ(MatrixMult(out, IdentityMatrix(), product), product);
  for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(product[k], out[k]);
  EXPECT_EQ(ZeroMatrix()[5], 0.0f);
  // A matrix of zeros has no inverse, and the null result reports that.
  EXPECT_EQ(MatrixInverse(out, ZeroMatrix()), nullptr);
  EXPECT_EQ(ViewMatrix(out, nullptr, out, out, 0), nullptr);

  // 255 * sqrt(64 / 255) is about 127.7, which rounds to 128.
  EXPECT_EQ(Gamma(64, 2.0), 128);
  EXPECT_EQ(PalSizeToCaps(3), 0x200u);
  EXPECT_EQ(PalSizeToCaps(17), 0x44u);
  const uint32_t format[8] = {32, 0x20};
  EXPECT_EQ(GetDDPalSizeFromFlags(format), 256);
  EXPECT_EQ(GetDDPalSize(0), -1);
  EXPECT_EQ(CreateIdentityPalette(nullptr), nullptr);

  // PaletteFromDIB returns a Malloc block the caller frees.
  std::vector<uint8_t> header(40 + 8, 0);
  const int32_t size = 40, width = 1, height = 1;
  const uint16_t planes = 1, bits = 1;
  std::memcpy(&header[0], &size, 4);
  std::memcpy(&header[4], &width, 4);
  std::memcpy(&header[8], &height, 4);
  std::memcpy(&header[12], &planes, 2);
  std::memcpy(&header[14], &bits, 2);
  // Entry 1 starts at byte 44 in the order blue, green, red. The palette returned has a 4-byte
  // head with the count at byte 2, then entries in the order red, green, blue, so red moves from
  // byte 46 to byte 8.
  header[44] = 0x30, header[45] = 0x20, header[46] = 0x10;
  auto* pal = static_cast<uint8_t*>(PaletteFromDIB(header.data()));
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(pal[2], 2);
  EXPECT_EQ(pal[8], 0x10);  // red of entry 1
  EXPECT_EQ(pal[10], 0x30);
  Free(pal);
}

}  // namespace
