// Matrices: fixed-point rotation matrices and projections, and the 4 by 4
// floating-point matrix functions.
#include "imaging/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kavrel::imaging {
namespace {

void ExpectRows(const Matrix3& m, const int32_t (&rows)[3][3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(m.m[i][j], rows[i][j]) << "element " << i << ", " << j;
}

TEST(RotationMatrix, ZeroAnglesGiveTheScaledIdentityForEveryOrder) {
  for (const int order : {84, 98, 140, 266, 273, 161, 0}) {
    SCOPED_TRACE(order);
    Matrix3 m;
    CreateRotationMatrix(m, 0, 0, 0, 1, order);
    ExpectRows(m, {{8192, 0, 0}, {0, 8192, 0}, {0, 0, 8192}});
    CreateRotationMatrix(m, 0, 0, 0, 0.5f, order);
    ExpectRows(m, {{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}});
  }
}

TEST(RotationMatrix, QuarterTurnsAboutEachAxis) {
  Matrix3 m;
  CreateRotationMatrix(m, 0, 0, 90, 1, 161);
  ExpectRows(m, {{0, 8192, 0}, {-8192, 0, 0}, {0, 0, 8192}});
  CreateRotationMatrix(m, 90, 0, 0, 1, 161);
  ExpectRows(m, {{8192, 0, 0}, {0, 0, 8192}, {0, -8192, 0}});
  CreateRotationMatrix(m, 0, 90, 0, 1, 161);
  ExpectRows(m, {{0, 0, -8192}, {0, 8192, 0}, {8192, 0, 0}});
}

// The order decides which rotation comes first: with x then z turned a
// quarter each, Rx.Rz and Rz.Rx differ.
TEST(RotationMatrix, OrderCodesMultiplyInTheirOrder) {
  Matrix3 xz, zx, fallback;
  CreateRotationMatrix(xz, 90, 0, 90, 1, 266);      // Rx.Rz.Ry
  CreateRotationMatrix(zx, 90, 0, 90, 1, 273);      // Rz.Rx.Ry
  CreateRotationMatrix(fallback, 90, 0, 90, 1, 5);  // Rz.Ry.Rx
  // Rx(90) rows (1,0,0) (0,0,1) (0,-1,0); Rz(90) rows (0,1,0) (-1,0,0) (0,0,1).
  ExpectRows(xz, {{0, 8192, 0}, {0, 0, 8192}, {8192, 0, 0}});
  ExpectRows(zx, {{0, 0, 8192}, {-8192, 0, 0}, {0, -8192, 0}});
  ExpectRows(fallback, {{0, 0, 8192}, {-8192, 0, 0}, {0, -8192, 0}});
}

TEST(RotationMatrix, SetRotationMatrixTakesColumnsAndTruncates) {
  const float columns[9] = {1, 0.5f, -0.5f, 0.25f, -1.00001f, 0, 0.00006f, -0.00006f, 2};
  Matrix3 m;
  SetRotationMatrix(m, columns);
  ExpectRows(m, {{8192, 2048, 0}, {4096, -8192, 0}, {-4096, 0, 16384}});
  EXPECT_EQ(ToFixed(NAN), 0);
  EXPECT_EQ(ToFixed(1e30), INT32_MAX);
  EXPECT_EQ(ToFixed(-1e30), INT32_MIN);
}

TEST(RotationMatrix, DirectionMatrices) {
  Matrix3 m;
  CreateRotationMatrixD(m, 0, 0, 0, 0, 1, 0);
  ExpectRows(m, {{8192, 0, 0}, {0, 8192, 0}, {0, 0, 8192}});
  // Along z with p = x, q = y, r = z: q = 0 gives [[p, 0, -r], [0, 1, 0],
  // [r, 0, p]] = [[0, 0, -1], [0, 1, 0], [1, 0, 0]]; rows and columns are
  // put in the order (r, q, p) = (z, y, x).
  CreateRotationMatrixD(m, 0, 0, 3, 0, 1, 0x1 | 0x10);
  ExpectRows(m, {{0, 0, 8192}, {0, 8192, 0}, {-8192, 0, 0}});
  // Half a turn of roll by flag 0x800 negates the first two rows of the frame.
  CreateRotationMatrixD(m, 0, 0, 3, 0, 1, 0x1 | 0x10 | 0x800);
  ExpectRows(m, {{0, 0, 8192}, {0, -8192, 0}, {8192, 0, 0}});
  // x picked three times: p = q = r = 1, k = cos(asin 1) about 0, and
  // every element is frame element [0][0] = p / k, limited to the range.
  CreateRotationMatrixD(m, 1, 0, 0, 0, 1, 0x1 | 0x8 | 0x40);
  ExpectRows(m, {{INT32_MAX, INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MAX, INT32_MAX}});
}

TEST(Projection, ModesAndLimits) {
  Projection p;
  SetProjection(p, 0.4f, 0.4f, 0);
  EXPECT_EQ(p.px, 3276);
  EXPECT_EQ(p.py, 3276);
  SetProjection(p, 3, 2, 0);
  EXPECT_EQ(p.px, 8192);
  EXPECT_EQ(p.py, 8192);
  SetProjection(p, 0, 2, 1);
  EXPECT_EQ(p.px, 8192);
  EXPECT_EQ(p.py, 0);
  SetProjection(p, 90, 0.5f, 1);
  EXPECT_EQ(p.px, 0);
  EXPECT_EQ(p.py, 4096);
  SetProjection(p, static_cast<float>(std::numbers::pi / 2), 0.5f, 0x101);
  EXPECT_EQ(p.px, 0);
  EXPECT_EQ(p.py, 4095);  // pi / 2 as a float lies just below the quarter turn
}

void ExpectNear(const float* a, const float* b) {
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(a[k], b[k], 1e-5f) << "element " << k;
}

TEST(FloatMatrix, ElementaryMatrices) {
  float m[16];
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  const float x[16] = {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1};
  ExpectNear(RotateXMatrix4(m, 0.3f), x);
  const float y[16] = {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1};
  ExpectNear(RotateYMatrix4(m, 0.3f), y);
  const float z[16] = {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ExpectNear(RotateZMatrix4(m, 0.3f), z);
  const float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1};
  ExpectNear(TranslateMatrix4(m, 2, 3, 4), t);
  const float d[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
  ExpectNear(ScaleMatrix4(m, 2, 3, 4), d);
  // fov pi / 2: cos = sin = 0.7071; q = 0.7071 / (1 - 1 / 10).
  const float h = std::sqrt(0.5f), q = h / 0.9f;
  const float proj[16] = {h, 0, 0, 0, 0, h, 0, 0, 0, 0, q, h, 0, 0, -q, 0};
  ExpectNear(ProjectionMatrix4(m, 1, 10, static_cast<float>(std::numbers::pi / 2)), proj);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(ZeroMatrix4()[k], 0);
}

TEST(FloatMatrix, ProductsInverseAndTransforms) {
  float r[16], out[16];
  RotateZMatrix4(r, 0.7f);
  ExpectNear(MatrixMult4(r, IdentityMatrix4(), out), r);
  // out = b x a: a translation after a scale moves the scaled point.
  float scale[16], move[16];
  ScaleMatrix4(scale, 2, 2, 2);
  TranslateMatrix4(move, 1, 0, 0);
  MatrixMult4(move, scale, out);  // scale, then move
  const float p[3] = {1, 1, 1};
  float v[3];
  TransformVector4(v, p, out);
  EXPECT_FLOAT_EQ(v[0], 3);
  EXPECT_FLOAT_EQ(v[1], 2);
  // An inverse undoes the matrix, whose rows needed exchanging.
  const float a[16] = {0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
  float inv[16], id[16];
  ASSERT_TRUE(MatrixInverse4(inv, a));
  ExpectNear(MatrixMult4(a, inv, id), IdentityMatrix4());
  MatrixTranspose4(out, a);
  EXPECT_EQ(out[3], 5);
  EXPECT_EQ(out[12], 0);
  const float singular[16] = {1, 2, 3, 4, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1};
  float keep[16] = {9};
  EXPECT_EQ(MatrixInverse4(keep, singular), nullptr);
  EXPECT_EQ(keep[0], 9);
  // Normals go through the transposed inverse: a scale by 2 along x
  // halves a normal's x.
  ScaleMatrix4(scale, 2, 1, 1);
  const float n[3] = {1, 1, 0};
  TransformNormal4(v, n, scale);
  EXPECT_FLOAT_EQ(v[0], 0.5f);
  EXPECT_FLOAT_EQ(v[1], 1);
}

TEST(FloatMatrix, ViewMatrixLooksAlongTheViewDirection) {
  const float from[3] = {0, 0, -5}, at[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  float m[16], v[3];
  ViewMatrix4(m, from, at, up, 0);
  const float target[3] = {0, 0, 0}, right[3] = {1, 0, -5};
  TransformVector4(v, target, m);
  EXPECT_NEAR(v[2], 5, 1e-6);
  TransformVector4(v, right, m);
  EXPECT_NEAR(v[0], 1, 1e-6);
  EXPECT_NEAR(v[2], 0, 1e-6);
  // A roll of a quarter turn turns the camera's right onto its up.
  ViewMatrix4(m, from, at, up, static_cast<float>(std::numbers::pi / 2));
  TransformVector4(v, right, m);
  EXPECT_NEAR(v[0], 0, 1e-6);
  EXPECT_NEAR(std::fabs(v[1]), 1, 1e-6);
}

}  // namespace
}  // namespace kavrel::imaging
