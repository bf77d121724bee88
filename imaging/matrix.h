// Matrices for 3D drawing: integer 3 by 3 rotation matrices in 13-bit fixed
// point with the oblique projection the voxel renderer uses, and 4 by 4
// floating-point matrices for general 3D use (row vectors: a point
// (x, y, z, 1) is multiplied from the left, the translation sits in
// elements 12, 13 and 14).
#pragma once

#include <cstdint>

namespace kavrel::imaging {

// 8192 stands for 1.0.
inline constexpr int32_t kFixedOne = 8192;
inline constexpr int kFixedShift = 13;

// Row 0 is where one step along the sprite's x axis goes, row 1 the same
// for y, row 2 for z; the columns are the screen x, screen y and depth
// components of that step.
struct Matrix3 {
  int32_t m[3][3];
};

// How far one unit of depth moves the image in screen x and y (fixed point).
struct Projection {
  int32_t px, py;
};

// A float times 8192, truncated toward zero; not-a-number gives 0 and
// values beyond the 32-bit range are limited to it.
int32_t ToFixed(double value);

// The orders of the three axis rotations of CreateRotationMatrix.
inline constexpr int kOrderYXZ = 84, kOrderXYZ = 98, kOrderYZX = 140, kOrderXZY = 266, kOrderZXY = 273;

// scale * 8192 times the product of the rotations about x, y and z by the
// given degrees, multiplied in the order named by `order` (any other value
// multiplies Rz * Ry * Rx).
void CreateRotationMatrix(Matrix3& out, float ax, float ay, float az, float scale, int order);
// Each of the nine floats times 8192; they come column by column.
void SetRotationMatrix(Matrix3& out, const float columns[9]);
// A matrix that orients the sprite along (dx, dy, dz), rolled by roll
// degrees; flags pick which components play which part (see matrix.cpp).
void CreateRotationMatrixD(Matrix3& out, float dx, float dy, float dz, float roll, float scale, int flags);
// mode nonzero: px, py = cos, sin of angle (degrees, radians with 0x100)
// times scale (at most 1); mode 0: px = angle, py = scale, each at most 1.
void SetProjection(Projection& out, float angle, float scale, int mode);

// 4 by 4 floating-point matrices, row by row.
using Matrix4 = float[16];

// The shared all-zero and identity matrices (read-only).
const float* ZeroMatrix4();
const float* IdentityMatrix4();

float* RotateXMatrix4(float* out, float radians);
float* RotateYMatrix4(float* out, float radians);
float* RotateZMatrix4(float* out, float radians);
float* TranslateMatrix4(float* out, float dx, float dy, float dz);
float* ScaleMatrix4(float* out, float sx, float sy, float sz);
float* ProjectionMatrix4(float* out, float nearPlane, float farPlane, float fieldOfView);
// The look-at matrix of a camera at `from` looking towards `at` (3 floats
// each), rolled by roll radians.
float* ViewMatrix4(float* out, const float* from, const float* at, const float* up, float roll);
// out = b x a; out may be a or b.
float* MatrixMult4(const float* a, const float* b, float* out);
float* MatrixTranspose4(float* out, const float* in);
// The inverse by LU decomposition with partial pivoting and implicit row
// scaling.  Null, with out unchanged, for a matrix with a row of zeros (no
// pivot can be found); a zero pivot elsewhere is replaced by a tiny value,
// as the method prescribes.
float* MatrixInverse4(float* out, const float* in);
// (x, y, z, 1) x matrix, x, y and z divided by the resulting w.
float* TransformVector4(float* out, const float* in, const float* matrix);
// TransformVector4 with the transposed inverse of the matrix; null when
// the matrix has no inverse.
float* TransformNormal4(float* out, const float* in, const float* matrix);

}  // namespace kavrel::imaging
