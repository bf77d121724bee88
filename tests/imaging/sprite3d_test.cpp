// 3D sprites: renders of small voxel objects at quarter turns worked out by
// hand, reading runs from either end, containers, bounds, pinned renders at
// other angles, and malformed sprites refused without stray writes.
#include "imaging/sprite3d.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "imaging/matrix.h"
#include "platform/headless/png.h"
#include "tests/imaging/picture_fixture.h"
#include "tests/imaging/voxel_fixture.h"

namespace kavrel::imaging {
namespace {

using testing::Picture;
using testing::VoxelBox;

constexpr uint8_t kBack = 0xFF;

// The picture as rows of characters: '.' for the background, digits and
// letters for values 1 to 35.
std::vector<std::string> Rows(Picture& p) {
  std::vector<std::string> rows;
  for (int y = 0; y < p.height(); ++y) {
    std::string r;
    for (int x = 0; x < p.width(); ++x) {
      const uint8_t v = p.At(x, y);
      r += v == kBack ? '.' : v < 10 ? static_cast<char>('0' + v) : static_cast<char>('a' + v - 10);
    }
    rows.push_back(r);
  }
  return rows;
}

// A 2 by 2 by 2 cube: front face (z 0) 1 2 / 3 4, back face 5 6 / 7 8.
VoxelBox Cube() {
  VoxelBox b(2, 2, 2);
  int v = 1;
  for (int z = 0; z < 2; ++z)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) b.At(x, y, z) = v++;
  return b;
}

// An L in the x-y plane: a column of 1 2 3 down x = 0, then 4 5 along y = 2.
VoxelBox LShape() {
  VoxelBox b(3, 3, 1);
  b.At(0, 0, 0) = 1, b.At(0, 1, 0) = 2, b.At(0, 2, 0) = 3, b.At(1, 2, 0) = 4, b.At(2, 2, 0) = 5;
  return b;
}

Matrix3 Rotation(float ax, float ay, float az, float scale = 1, int order = 161) {
  Matrix3 m;
  CreateRotationMatrix(m, ax, ay, az, scale, order);
  return m;
}

struct RenderCase {
  const char* name;
  VoxelBox (*object)();
  Matrix3 matrix;
  Projection projection;
  int x, y, z;
  std::vector<std::string> expected;
};

VoxelBox Column() {
  VoxelBox b(1, 4, 1);
  b.At(0, 0, 0) = 1, b.At(0, 1, 0) = 3, b.At(0, 2, 0) = 2, b.At(0, 3, 0) = 2;
  return b;
}

// Depth components 2 and 1 on x and y make both travel backwards and the
// runs (along y) be read from their ends; the projection is 0, so voxel
// positions are those of the identity.
constexpr Matrix3 kTiltedBack = {{{8192, 0, 2}, {0, 8192, 1}, {0, 0, 8192}}};

std::vector<RenderCase> Cases() {
  return {
      {"CubeFront", Cube, Rotation(0, 0, 0), {0, 0}, 2, 2, 0,
       {"........", "........", "..122...", "..344...", "..344...", "........"}},
      // Turned half round about y: the back face faces us, mirrored.
      {"CubeHalfTurnY", Cube, Rotation(0, 180, 0), {0, 0}, 5, 2, 0,
       {"........", "........", "....665.", "....887.", "....887.", "........"}},
      // Oblique depth of one pixel each way: the back face shows right and below.
      {"CubeOblique", Cube, Rotation(0, 0, 0), {8192, 8192}, 2, 2, 0,
       {"........", "........", "..122...", "..3446..", "..3448..", "...788.."}},
      // The same with the origin moved by one unit of depth.
      {"CubeObliqueDepth", Cube, Rotation(0, 0, 0), {8192, 8192}, 1, 1, 1,
       {"........", "........", "..122...", "..3446..", "..3448..", "...788.."}},
      // A quarter turn about z: x steps go down the picture, y steps left.
      {"LQuarterTurnZ", LShape, Rotation(0, 0, 90), {0, 0}, 6, 1, 0,
       {"..........", "...3321...", "...4421...", "...55.....", "...55.....", ".........."}},
      {"LFront", LShape, Rotation(0, 0, 0), {0, 0}, 1, 1, 0,
       {"........", ".11.....", ".22.....", ".3455...", ".3455...", "........"}},
      {"ColumnForwards", Column, Rotation(0, 0, 0), {0, 0}, 1, 2, 0,
       {"....", "....", ".11.", ".33.", ".22.", ".22.", ".22.", "...."}},
      {"ColumnBackwards", Column, kTiltedBack, {0, 0}, 1, 2, 0,
       {"....", ".11.", ".11.", ".33.", ".22.", ".22.", "....", "...."}},
  };
}

TEST(Sprite3d, QuarterTurnRendersMatchHandWorkedPictures) {
  for (const RenderCase& c : Cases()) {
    for (const bool wide : {false, true})
      for (const bool explicitEmpty : {false, true})
        for (const bool topDown : {false, true}) {
          SCOPED_TRACE(std::string(c.name) + (wide ? " 3DSX" : " 3DSP") + (explicitEmpty ? " empty runs" : "") +
                       (topDown ? " top-down" : " bottom-up"));
          const auto sprite = c.object().Encode(wide, explicitEmpty);
          Picture p(static_cast<int>(c.expected[0].size()), static_cast<int>(c.expected.size()), topDown, kBack);
          Matrix3 m = c.matrix;
          EXPECT_TRUE(Draw3dSprite(p.surface(), c.x, c.y, c.z, sprite, m, c.projection));
          EXPECT_EQ(Rows(p), c.expected);
          EXPECT_TRUE(p.GuardsIntact());
        }
  }
}

TEST(Sprite3d, PivotVoxelLandsOnTheDrawingPosition) {
  VoxelBox b = Cube();
  b.SetPivot(1, 1, 0);
  const auto sprite = b.Encode();
  Picture p(8, 6, false, kBack);
  Matrix3 m = Rotation(0, 0, 0);
  ASSERT_TRUE(Draw3dSprite(p.surface(), 3, 3, 0, sprite, m, {0, 0}));
  EXPECT_EQ(Rows(p), (std::vector<std::string>{"........", "........", "..122...", "..344...", "..344...", "........"}));
}

TEST(Sprite3d, InfoReportsSizesPivotAndWideness) {
  VoxelBox b(3, 4, 5);
  b.SetPivot(1, 2, -3);
  for (const bool wide : {false, true}) {
    const auto info = Query3dSprite(b.Encode(wide));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sizeX, 3);
    EXPECT_EQ(info->sizeY, 4);
    EXPECT_EQ(info->sizeZ, 5);
    EXPECT_EQ(info->pivotX, 1);
    EXPECT_EQ(info->pivotY, 2);
    EXPECT_EQ(info->pivotZ, -3);
    EXPECT_EQ(info->wide, wide);
  }
  // A container answers for its full-resolution sprite.
  const auto info = Query3dSprite(testing::Container(b.Encode(true), Cube().Encode(), Cube().Encode()));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->sizeZ, 5);
  EXPECT_TRUE(info->wide);
}

// Each level of a container is a cube of one colour: the colour tells which
// level was drawn, the matrix how it was scaled.
TEST(Sprite3d, ContainerPicksResolutionByScaleAndScalesTheMatrix) {
  auto solid = [](int side, int colour) {
    VoxelBox b(side, side, side);
    for (int z = 0; z < side; ++z)
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) b.At(x, y, z) = colour;
    return b.Encode();
  };
  const auto container = testing::Container(solid(4, 1), solid(2, 2), solid(1, 3));
  struct Case {
    float scale;
    uint8_t colour;
    int32_t diagonal;
  };
  for (const Case c : {Case{1.0f, 1, 8192}, Case{0.5f, 1, 4096}, Case{0.3f, 2, 2457 * 2},
                       Case{0.2f, 3, 1638 * 4}}) {
    SCOPED_TRACE(c.scale);
    Picture p(16, 16, false, kBack);
    Matrix3 m = Rotation(0, 0, 0, c.scale);
    ASSERT_TRUE(Draw3dSprite(p.surface(), 4, 4, 0, container, m, {0, 0}));
    EXPECT_EQ(p.At(4, 4), c.colour);
    EXPECT_EQ(m.m[0][0], c.diagonal);
    EXPECT_EQ(m.m[1][1], c.diagonal);
    EXPECT_EQ(m.m[0][1], 0);
  }
}

TEST(Sprite3d, BoundsCoverTheProjectedBoxWithTheirOddBottomEdge) {
  VoxelBox b(4, 3, 2);
  b.SetPivot(1, 1, 0);
  const auto sprite = b.Encode();
  // Identity, depth moves one pixel right and down: x from -1 to 2 voxels
  // plus 1 of depth, y from -1 to 1 plus 1.
  const auto r = Get3dSpriteBounds(10, 20, 0, sprite, Rotation(0, 0, 0), {8192, 8192});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->left, 10 - 1 - 2);
  EXPECT_EQ(r->top, 20 - 1 - 2);
  EXPECT_EQ(r->right, 10 + 3 + 2);
  EXPECT_EQ(r->bottom, 20 + 2 - 2);
  EXPECT_FALSE(Get3dSpriteBounds(0, 0, 0, std::vector<uint8_t>{'3', 'D', 'S', 'Q'}, Rotation(0, 0, 0), {0, 0}));
}

// FNV-1a over the picture rows, top first.
uint32_t Checksum(Picture& p) {
  uint32_t h = 2166136261u;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) h = (h ^ p.At(x, y)) * 16777619u;
  return h;
}

// A 12 by 12 by 12 box with a coloured face on each side and a grey inside
// edge pattern, so a render shows which faces are in front.
VoxelBox FacedBox() {
  constexpr int n = 12;
  VoxelBox b(n, n, n);
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        int v = 7;
        if (z == 0) v = 1;
        else if (z == n - 1) v = 2;
        else if (x == 0) v = 3;
        else if (x == n - 1) v = 4;
        else if (y == 0) v = 5;
        else if (y == n - 1) v = 6;
        b.At(x, y, z) = v;
      }
  b.SetPivot(6, 6, 6);
  return b;
}

void WritePicture(Picture& p, const std::string& name) {
  static const uint8_t colours[8][3] = {{0, 0, 0},     {220, 40, 40}, {40, 160, 40}, {40, 80, 220},
                                        {230, 200, 40}, {200, 60, 200}, {40, 200, 200}, {128, 128, 128}};
  constexpr int kZoom = 2;
  std::vector<uint8_t> rgb;
  for (int y = 0; y < p.height() * kZoom; ++y)
    for (int x = 0; x < p.width() * kZoom; ++x) {
      const uint8_t v = p.At(x / kZoom, y / kZoom);
      for (int k = 0; k < 3; ++k) rgb.push_back(v < 8 ? colours[v][k] : 255);
    }
  platform::headless::WritePng(name, rgb.data(), p.width() * kZoom, p.height() * kZoom,
                               static_cast<size_t>(p.width()) * kZoom * 3, nullptr);
}

// Renders at free angles, looked at once (tests/imaging/data/sprite3d_*.png
// are these pictures, twice enlarged) and pinned by checksum.
TEST(Sprite3d, RendersAtOtherAnglesStayAsPinned) {
  struct Case {
    const char* name;
    float ax, ay, az, scale;
    int order;
    Projection projection;
    uint32_t checksum;
  };
  const Case cases[] = {
      {"sprite3d_30_45_0", 30, 45, 0, 1, 161, {3276, 3276}, 1470326653u},
      {"sprite3d_20_m35_15", 20, -35, 15, 1, 84, {0, 0}, 129913152u},
      {"sprite3d_m60_10_70", -60, 10, 70, 0.8f, 98, {2000, 4000}, 3151752528u},
  };
  const auto sprite = FacedBox().Encode();
  const char* dump = std::getenv("KAVREL_DUMP_3D");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p(40, 40, false, kBack);
    Matrix3 m = Rotation(c.ax, c.ay, c.az, c.scale, c.order);
    ASSERT_TRUE(Draw3dSprite(p.surface(), 20, 20, 0, sprite, m, c.projection));
    EXPECT_TRUE(p.GuardsIntact());
    if (dump) WritePicture(p, std::string(dump) + "/" + c.name + ".png");
    EXPECT_EQ(Checksum(p), c.checksum);
  }
}

// Each case breaks one part of a valid cube; drawing must refuse it and
// write nothing outside the picture.
TEST(Sprite3d, MalformedSpritesAreRefused) {
  const auto good = Cube().Encode();
  // Offsets of the Y run set (used by the identity) and its first line.
  const uint32_t setY = good[20] | (good[21] << 8);
  const uint32_t slice0 = setY + 8 + (good[setY] | (good[setY + 1] << 8));
  const uint32_t line0 = slice0 + 6;  // 2 lines: 3 line offsets
  struct Case {
    const char* name;
    void (*mutate)(std::vector<uint8_t>&, uint32_t setY, uint32_t slice0, uint32_t line0);
  };
  const Case cases[] = {
      {"wrong tag", [](auto& s, auto, auto, auto) { s[3] = 'Q'; }},
      {"header cut", [](auto& s, auto, auto, auto) { s.resize(20); }},
      {"negative size", [](auto& s, auto, auto, auto) { s[5] = 0xFF; }},
      {"run set outside", [](auto& s, auto, auto, auto) { s[22] = 0x40; }},
      {"slice outside", [](auto& s, auto sy, auto, auto) { s[sy + 2] = 0x7F; }},
      {"line offsets reversed", [](auto& s, auto, auto sl, auto) { s[sl + 2] = 0x30; }},
      {"line past the data", [](auto& s, auto, auto sl, auto) { s[sl + 4] = 0xF0, s[sl + 5] = 0xFF; }},
      {"end code differs", [](auto& s, auto, auto, auto ln) { s[ln + 3] ^= 1; }},
      {"code below 0x10", [](auto& s, auto, auto, auto ln) { s[ln] = 0x05; }},
      // The lines along y hold 2 voxels each.
      {"run passes the axis end", [](auto& s, auto, auto, auto) { s[6] = 1; }},
      {"line shorter than the axis", [](auto& s, auto, auto, auto) { s[6] = 3; }},
      {"data cut short", [](auto& s, auto, auto, auto ln) { s.resize(ln + 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sprite = good;
    c.mutate(sprite, setY, slice0, line0);
    Picture p(8, 8, false, kBack);
    Matrix3 m = Rotation(0, 0, 0);
    EXPECT_FALSE(Draw3dSprite(p.surface(), 2, 2, 0, sprite, m, {0, 0}));
    EXPECT_TRUE(p.GuardsIntact());
  }
}

TEST(Sprite3d, PixelsOutsideThePictureAreDropped) {
  const auto sprite = FacedBox().Encode();
  for (const int x : {-3, 0, 39, 45})
    for (const bool topDown : {false, true}) {
      Picture p(40, 40, topDown, kBack);
      Matrix3 m = Rotation(30, 45, 0, 3);
      EXPECT_TRUE(Draw3dSprite(p.surface(), x, x, 0, sprite, m, {3276, 3276}));
      EXPECT_TRUE(p.GuardsIntact());
    }
}

}  // namespace
}  // namespace kavrel::imaging
