// Matrices for 3D drawing: fixed-point rotation matrices and projections
// for the voxel renderer, and the 4 by 4 floating-point matrix functions.
#include "imaging/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace kavrel::imaging {

namespace {

using M3 = double[3][3];

// Builds two families of matrices. The 3 by 3 builders compute in floating point and turn to
// 13-bit fixed point only as the last step, through ToFixed, so rounding does not pile up across
// products. The 4 by 4 functions fill 16 floats row by row and return the output pointer, or null
// where no inverse exists. ViewMatrix4 and TransformNormal4 are put together from the simpler 4 by
// 4 functions. Nothing here keeps state between calls.
double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

void Product(const M3 a, const M3 b, M3 out) {
  // The sum is collected in a local so that out may be a or b; CreateRotationMatrix multiplies m
  // by the third factor straight into m.
  M3 t;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  std::memcpy(out, t, sizeof t);
}

void Store(Matrix3& out, const M3 f, double scale) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.m[i][j] = ToFixed(scale * f[i][j]);
}

}  // namespace

int32_t ToFixed(double value) {
  const double v = value * kFixedOne;
  // The limits are tested before the cast because converting a NaN or an out-of-range double to
  // int32_t is undefined. An argument of 0.7071 gives 5792.56 and is stored as 5792; -0.7071 gives
  // -5792.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);  // truncates toward zero
}

void CreateRotationMatrix(Matrix3& out, float ax, float ay, float az, float scale, int order) {
  const double a = Radians(ax), b = Radians(ay), c = Radians(az);
  // Each row is the image of one axis, so the matrix written first in a product acts on the sprite
  // first. With ax = 90 the second row becomes about (0, 0, 1): a step along the sprite's y goes
  // wholly into depth.
  const M3 rx = {{1, 0, 0}, {0, std::cos(a), std::sin(a)}, {0, -std::sin(a), std::cos(a)}};
  const M3 ry = {{std::cos(b), 0, -std::sin(b)}, {0, 1, 0}, {std::sin(b), 0, std::cos(b)}};
  const M3 rz = {{std::cos(c), std::sin(c), 0}, {-std::sin(c), std::cos(c), 0}, {0, 0, 1}};
  const double (*first)[3], (*second)[3], (*third)[3];
  switch (order) {
    case kOrderYXZ: first = ry, second = rx, third = rz; break;
    case kOrderXYZ: first = rx, second = ry, third = rz; break;
    case kOrderYZX: first = ry, second = rz, third = rx; break;
    case kOrderXZY: first = rx, second = rz, third = ry; break;
    case kOrderZXY: first = rz, second = rx, third = ry; break;
    default: first = rz, second = ry, third = rx; break;
  }
  M3 m;
  Product(first, second, m);
  Product(m, third, m);
  Store(out, m, scale);
}

void SetRotationMatrix(Matrix3& out, const float columns[9]) {
  // The outer loop walks the columns to match the input order: columns[3] is the top of the second
  // column and lands in m[0][1].
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) out.m[i][j] = ToFixed(columns[3 * j + i]);
}

// The direction is normalised and three of its components, chosen by the
// flags, become p, q and r: bits 0 and 1 pick x or y for p (else z), bits
// 3 and 4 for q, bits 6 and 7 for r.  Bit 9 turns the direction round, bit
// 11 adds half a turn to the roll.  A frame with r, q, p as its last row is
// built, rolled, and its rows and columns are put back in the order the
// components came from.
void CreateRotationMatrixD(Matrix3& out, float dx, float dy, float dz, float roll, float scale, int flags) {
  const double d[3] = {dx, dy, dz};
  double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // A direction without length cannot be normalised, so the result is the plain identity; neither
  // scale nor roll is applied to it.
  if (n == 0 || std::isnan(n)) {
    const M3 identity = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Store(out, identity, 1.0);
    return;
  }
  // When both bits of a pair are set the lower one wins. Flags 0x50 give r = x, q = y and p = z.
  const int iP = (flags & 0x1) ? 0 : (flags & 0x2) ? 1 : 2;
  const int iQ = (flags & 0x8) ? 0 : (flags & 0x10) ? 1 : 2;
  const int iR = (flags & 0x40) ? 0 : (flags & 0x80) ? 1 : 2;
  // n serves only as the divisor below, so negating it flips p, q and r together.
  if (flags & 0x200) n = -n;
  double rollDegrees = roll;
  if (flags & 0x800) rollDegrees += 180;
  const double p = d[iP] / n, q = d[iQ] / n, r = d[iR] / n;

  M3 f;
  // The general frame at the end divides by k, the cosine belonging to q, which is 0 when the
  // direction lies wholly along q. The r == 0 branch catches that case first: p = 0, q = 1 gives
  // the rows (1, 0, 0), (0, 0, -1), (0, 1, 0).
  if (q == 0) {
    const M3 g = {{p, 0, -r}, {0, 1, 0}, {r, 0, p}};
    std::memcpy(f, g, sizeof f);
  } else if (r == 0) {
    const M3 neg = {{-1, 0, 0}, {0, -p, q}, {0, q, p}};
    const M3 pos = {{1, 0, 0}, {0, p, -q}, {0, q, p}};
    std::memcpy(f, p < 0 ? neg : pos, sizeof f);
  } else if (p == 0) {
    const M3 low = {{0, 0, 1}, {q, -r, 0}, {r, q, 0}};
    const M3 high = {{0, 0, -1}, {-q, r, 0}, {r, q, 0}};
    std::memcpy(f, r <= 0 ? low : high, sizeof f);
  } else {
    // When the flags pick one component three times q can reach +-1 and k
    // 0: the division then gives infinities, which ToFixed limits.
    const double k = std::cos(std::asin(std::clamp(q, -1.0, 1.0)));
    // For p = 0.48, q = 0.6, r = 0.64, k is 0.8 and the rows are (0.6, 0, -0.8), (-0.48, 0.8,
    // -0.36) and (0.64, 0.6, 0.48), perpendicular and of length 1.
    const M3 g = {{p / k, 0, -r / k}, {-q * r / k, k, -p * q / k}, {r, q, p}};
    std::memcpy(f, g, sizeof f);
  }
  if (rollDegrees != 0) {
    const double c = std::cos(Radians(rollDegrees)), s = std::sin(Radians(rollDegrees));
    for (int j = 0; j < 3; ++j) {
      // Both old values are saved first, since each new row needs the two of them. The last row is
      // left alone, so rolling does not change where the sprite points; 90 degrees puts the old
      // second row first.
      const double row0 = f[0][j], row1 = f[1][j];
      f[0][j] = row0 * c + row1 * s;
      f[1][j] = row1 * c - row0 * s;
    }
  }
  // Element (i, j) of the result is read from row pi[i] and column pi[j] of the frame. With flags
  // 0x50 pi is {0, 1, 2} and nothing moves.
  const int pi[3] = {iR, iQ, iP};
  float columns[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) columns[3 * j + i] = static_cast<float>(scale * f[pi[i]][pi[j]]);
  SetRotationMatrix(out, columns);
}

void SetProjection(Projection& out, float angle, float scale, int mode) {
  if (mode != 0) {
    // Capping the scale keeps px and py at 8192 or less. An angle of 45 degrees with scale 0.5
    // gives 2896 for both.
    const double s = std::min(static_cast<double>(scale), 1.0);
    const double a = (mode & 0x100) ? static_cast<double>(angle) : Radians(angle);
    out.px = ToFixed(std::cos(a) * s);
    out.py = ToFixed(std::sin(a) * s);
  } else {
    // The cap works on the upper side only: an angle of 2 becomes 8192, while -2 stays -16384.
    out.px = std::min(ToFixed(angle), kFixedOne);
    out.py = std::min(ToFixed(scale), kFixedOne);
  }
}

// ---------------------------------------------------------------------------
// 4 by 4 floating-point matrices
// ---------------------------------------------------------------------------

namespace {

constexpr float kZero[16] = {};
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

float* SetIdentity(float* out) {
  std::memcpy(out, kIdentity, sizeof kIdentity);
  return out;
}

void Cross(const float* a, const float* b, float* out) {
  const float t[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  std::memcpy(out, t, sizeof t);
}

void Normalise(float* v) {
  // v must not have length zero, or 0 / 0 fills it with NaN.
  const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int k = 0; k < 3; ++k) v[k] /= n;
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

const float* ZeroMatrix4() { return kZero; }
const float* IdentityMatrix4() { return kIdentity; }

float* RotateXMatrix4(float* out, float radians) {
  SetIdentity(out);
  const float c = std::cos(radians), s = std::sin(radians);
  // The sines here and in the Y and Z versions have the opposite sign to those in
  // CreateRotationMatrix, so the same positive angle turns the other way.
  out[5] = c, out[6] = -s, out[9] = s, out[10] = c;
  return out;
}

float* RotateYMatrix4(float* out, float radians) {
  SetIdentity(out);
  const float c = std::cos(radians), s = std::sin(radians);
  out[0] = c, out[2] = s, out[8] = -s, out[10] = c;
  return out;
}

float* RotateZMatrix4(float* out, float radians) {
  SetIdentity(out);
  const float c = std::cos(radians), s = std::sin(radians);
  out[0] = c, out[1] = -s, out[4] = s, out[5] = c;
  return out;
}

float* TranslateMatrix4(float* out, float dx, float dy, float dz) {
  SetIdentity(out);
  out[12] = dx, out[13] = dy, out[14] = dz;
  return out;
}

float* ScaleMatrix4(float* out, float sx, float sy, float sz) {
  SetIdentity(out);
  out[0] = sx, out[5] = sy, out[10] = sz;
  return out;
}

float* ProjectionMatrix4(float* out, float nearPlane, float farPlane, float fieldOfView) {
  std::memcpy(out, kZero, sizeof kZero);
  const float c = std::cos(fieldOfView / 2), s = std::sin(fieldOfView / 2);
  // q is chosen so that depth divided by w runs from 0 at the near plane to 1 at the far plane.
  // With near 1 and far 2, q is 2s; at z = 2 depth is 4s - 2s and w is 2s. The far plane must be
  // neither 0 nor equal to the near one.
  const float q = s / (1 - nearPlane / farPlane);
  out[0] = c, out[5] = c, out[10] = q, out[11] = s, out[14] = -nearPlane * q;
  return out;
}

float* ViewMatrix4(float* out, const float* from, const float* at, const float* up, float roll) {
  // from and at must differ, and up must not be parallel to the line between them, because the
  // vectors built here are normalised.
  float view[3] = {at[0] - from[0], at[1] - from[1], at[2] - from[2]};
  Normalise(view);
  float right[3], trueUp[3];
  Cross(up, view, right);
  Normalise(right);
  // up need not be perpendicular to the view; this second cross product gives the one that is.
  Cross(view, right, trueUp);
  Normalise(trueUp);
  float m[16];
  SetIdentity(m);
  for (int row = 0; row < 3; ++row) {
    m[4 * row + 0] = right[row];
    m[4 * row + 1] = trueUp[row];
    m[4 * row + 2] = view[row];
  }
  // The camera's axes stand in the columns, so a point is measured along each by a dot product.
  // These offsets send the point from itself to the origin.
  m[12] = -Dot(right, from), m[13] = -Dot(trueUp, from), m[14] = -Dot(view, from);
  if (roll != 0) {
    float z[16];
    RotateZMatrix4(z, -roll);
    MatrixMult4(z, m, m);  // m x z
  }
  std::memcpy(out, m, sizeof m);
  return out;
}

float* MatrixMult4(const float* a, const float* b, float* out) {
  float t[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      // With row vectors b acts before a: passing a translation as a and a scaling as b scales
      // first and then translates.
      for (int k = 0; k < 4; ++k) sum += b[4 * i + k] * a[4 * k + j];
      t[4 * i + j] = sum;
    }
  std::memcpy(out, t, sizeof t);
  return out;
}

float* MatrixTranspose4(float* out, const float* in) {
  float t[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t[4 * j + i] = in[4 * i + j];
  std::memcpy(out, t, sizeof t);
  return out;
}

float* MatrixInverse4(float* out, const float* in) {
  constexpr int n = 4;
  constexpr float kTiny = 1.0e-20f;
  float a[n][n];
  std::memcpy(a, in, sizeof a);
  int index[n];
  float scale[n];
  for (int i = 0; i < n; ++i) {
    float big = 0;
    for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(a[i][j]));
    if (big == 0 || std::isnan(big)) return nullptr;
    // Pivots are compared relative to the largest element of their row, so a row of big numbers is
    // not preferred merely for its size.
    scale[i] = 1 / big;
  }
  // Crout's method: column by column, pivoting on the largest scaled value.
  for (int j = 0; j < n; ++j) {
    // Both factors replace a in place: the upper one with the diagonal, the lower one below it
    // with its diagonal of ones left unstored. Elements above the diagonal come first because the
    // rest of the column uses them.
    for (int i = 0; i < j; ++i) {
      float sum = a[i][j];
      for (int k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    float big = 0;
    int imax = j;
    for (int i = j; i < n; ++i) {
      float sum = a[i][j];
      for (int k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      const float figure = scale[i] * std::fabs(sum);
      if (figure >= big) big = figure, imax = i;
    }
    if (j != imax) {
      for (int k = 0; k < n; ++k) std::swap(a[imax][k], a[j][k]);
      // Row j is finished and its scale is not read again, so only the row moved down needs its
      // scale carried along.
      scale[imax] = scale[j];
    }
    index[j] = imax;
    // This keeps the divisions going, so a singular matrix without a zero row, such as one with
    // two equal rows, still returns a result and not null.
    if (a[j][j] == 0) a[j][j] = kTiny;
    if (j != n - 1) {
      const float d = 1 / a[j][j];
      for (int i = j + 1; i < n; ++i) a[i][j] *= d;
    }
  }
  float result[n][n];
  for (int column = 0; column < n; ++column) {
    // Solving against a unit vector yields one column of the inverse, so the factors are used four
    // times.
    float b[n] = {};
    b[column] = 1;
    // Forward substitution, undoing the row exchanges as it goes.
    int first = -1;
    for (int i = 0; i < n; ++i) {
      const int ip = index[i];
      float sum = b[ip];
      b[ip] = b[i];
      // first marks the first nonzero element of b; until it is found the products would all be
      // zero and are skipped.
      if (first >= 0) {
        for (int k = first; k < i; ++k) sum -= a[i][k] * b[k];
      } else if (sum != 0) {
        first = i;
      }
      b[i] = sum;
    }
    // Works upward because each unknown needs those below it.
    for (int i = n - 1; i >= 0; --i) {
      float sum = b[i];
      for (int k = i + 1; k < n; ++k) sum -= a[i][k] * b[k];
      b[i] = sum / a[i][i];
    }
    for (int i = 0; i < n; ++i) result[i][column] = b[i];
  }
  // Copying only at the end leaves out untouched on failure and lets it be the same array as in.
  std::memcpy(out, result, sizeof result);
  return out;
}

float* TransformVector4(float* out, const float* in, const float* matrix) {
  float r[4];
  for (int j = 0; j < 4; ++j)
    r[j] = in[0] * matrix[j] + in[1] * matrix[4 + j] + in[2] * matrix[8 + j] + matrix[12 + j];
  // w must not be 0. For rotations, scalings and translations it is 1 and the division changes
  // nothing.
  out[0] = r[0] / r[3], out[1] = r[1] / r[3], out[2] = r[2] / r[3];
  return out;
}

float* TransformNormal4(float* out, const float* in, const float* matrix) {
  float inverse[16];
  if (!MatrixInverse4(inverse, matrix)) return nullptr;
  // The transposed inverse keeps a normal perpendicular to its surface under uneven scaling:
  // scaling x by 2 turns (1, 1, 0) into (0.5, 1, 0).
  MatrixTranspose4(inverse, inverse);
  return TransformVector4(out, in, inverse);
}

}  // namespace kavrel::imaging
