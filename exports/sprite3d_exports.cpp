// The 3D family of the C API: fixed-point rotation matrices and
// projections, 3D sprites, and the 4 by 4 floating-point matrices (see
// kavrel.h).
#include <cstring>
#include <optional>

#include "exports/sprite_guard.h"
#include "imaging/matrix.h"
#include "imaging/sprite.h"
#include "imaging/sprite3d.h"
#include "kavrel.h"

namespace {

using namespace kavrel::imaging;

// Load and Save copy matrices byte by byte, which needs equal sizes. The check does not see the
// order of the fields, so a change to one of these structs must be made in its counterpart as
// well.
static_assert(sizeof(KavrelMatrix3) == sizeof(Matrix3) && sizeof(KavrelProjection) == sizeof(Projection));

// Works on a copy instead of casting the pointer, as the API's matrix and the imaging one are
// unrelated types to the compiler. The pointer must not be null; the exports check that before
// they call.
Matrix3 Load(const KavrelMatrix3* m) {
  Matrix3 r;
  std::memcpy(&r, m, sizeof r);
  return r;
}
void Save(KavrelMatrix3* out, const Matrix3& m) { std::memcpy(out, &m, sizeof m); }
Projection Load(const KavrelProjection* p) { return {p->px, p->py}; }

}  // namespace

extern "C" {

// The matrix is built in a local and saved whole. The result is 0 only for a null target and says
// nothing about the angles or the scale.
KAVREL_API int32_t KAVREL_CALL CreateRotationMatrix(KavrelMatrix3* out, float ax, float ay, float az, float scale,
                                                    int32_t order) {
  if (!out) return 0;
  Matrix3 m;
  kavrel::imaging::CreateRotationMatrix(m, ax, ay, az, scale, order);
  Save(out, m);
  return 1;
}

KAVREL_API int32_t KAVREL_CALL SetRotationMatrix(KavrelMatrix3* out, float c0, float c1, float c2, float c3, float c4,
                                                 float c5, float c6, float c7, float c8) {
  if (!out) return 0;
  // The nine values are handed on in the order of the arguments.
  const float columns[9] = {c0, c1, c2, c3, c4, c5, c6, c7, c8};
  Matrix3 m;
  kavrel::imaging::SetRotationMatrix(m, columns);
  Save(out, m);
  return 1;
}

KAVREL_API int32_t KAVREL_CALL CreateRotationMatrixD(KavrelMatrix3* out, float dx, float dy, float dz, float roll,
                                                     float scale, int32_t flags) {
  if (!out) return 0;
  Matrix3 m;
  kavrel::imaging::CreateRotationMatrixD(m, dx, dy, dz, roll, scale, flags);
  Save(out, m);
  return 1;
}

KAVREL_API int32_t KAVREL_CALL SetProjection(KavrelProjection* out, float angle, float scale, int32_t mode) {
  if (!out) return 0;
  Projection p;
  kavrel::imaging::SetProjection(p, angle, scale, mode);
  // Copied field by field, so this step does not rest on the two structs having the same layout.
  out->px = p.px, out->py = p.py;
  return 1;
}

// Gives 1 only if the sprite could be read and is a 3D one. With a null info it serves as a plain
// test. Otherwise info needs room for seven values: the three sizes, the three pivots, then 1 or 0
// for wide.
KAVREL_API int32_t KAVREL_CALL Get3dSpriteInfo(const void* sprite, int32_t* info) {
  std::optional<Sprite3dInfo> i;
  // Two failures are told apart here and both give 0: the guard returns false after an access
  // fault, while an empty i means the data was read but is no 3D sprite. In both cases info is
  // left alone.
  if (!kavrel::platform::Guarded([&] { i = Query3dSprite(UnboundedSprite(sprite)); })) return 0;
  if (!i) return 0;
  if (info) {
    const int32_t values[7] = {i->sizeX, i->sizeY, i->sizeZ, i->pivotX, i->pivotY, i->pivotZ, i->wide ? 1 : 0};
    std::memcpy(info, values, sizeof values);
  }
  return 1;
}

KAVREL_API int32_t KAVREL_CALL Get3dSpriteRect(int32_t x, int32_t y, int32_t z, const void* sprite,
                                               const KavrelMatrix3* matrix, const KavrelProjection* projection,
                                               KavrelRect* rect) {
  // Load reads through both pointers outside the guard, so null has to be turned away first.
  if (!matrix || !projection) return 0;
  std::optional<Rect3d> r;
  // Only this copy is passed on, so the host's matrix stays as it was, unlike in
  // DIBDisplay3dSprite.
  const Matrix3 m = Load(matrix);
  const Projection p = Load(projection);
  if (!kavrel::platform::Guarded([&] { r = Get3dSpriteBounds(x, y, z, UnboundedSprite(sprite), m, p); })) return 0;
  if (!r) return 0;
  // The rectangle is optional; without it the result still tells whether bounds could be found.
  if (rect) *rect = {r->left, r->top, r->right, r->bottom};
  return 1;
}

KAVREL_API int32_t KAVREL_CALL DIBDisplay3dSprite(void* pixels, const void* infoHeader, int32_t x, int32_t y,
                                                  int32_t z, const void* sprite, KavrelMatrix3* matrix,
                                                  const KavrelProjection* projection) {
  if (!matrix || !projection) return 0;
  // Not const, because Draw3dSprite may change the matrix. The copy lives outside the guarded body
  // so that it outlasts a fault and can be saved afterwards.
  Matrix3 m = Load(matrix);
  const Projection p = Load(projection);
  // Finding the surface runs under the guard too. No surface, a sprite that cannot be drawn and an
  // access fault all give 0, so the host cannot tell them apart by the result.
  const int32_t result = kavrel::exports::GuardedSpriteCall([&]() -> int32_t {
    const auto surface = SurfaceFromDib(pixels, infoHeader);
    if (!surface) return 0;
    return Draw3dSprite(*surface, x, y, z, UnboundedSprite(sprite), m, p) ? 1 : 0;
  });
  // The container's scaled matrix goes back even when the drawing faulted.
  Save(matrix, m);
  return result;
}

// The result is const: a host that wants to change the matrix has to copy its 16 floats first.
KAVREL_API const float* KAVREL_CALL ZeroMatrix(void) { return ZeroMatrix4(); }
KAVREL_API const float* KAVREL_CALL IdentityMatrix(void) { return IdentityMatrix4(); }

// Like the builders below, it writes 16 floats to the target, which the host provides; a null
// target gives null and nothing is computed.
KAVREL_API float* KAVREL_CALL RotateXMatrix(float* out, float angle) { return out ? RotateXMatrix4(out, angle) : nullptr; }
KAVREL_API float* KAVREL_CALL RotateYMatrix(float* out, float angle) { return out ? RotateYMatrix4(out, angle) : nullptr; }
KAVREL_API float* KAVREL_CALL RotateZMatrix(float* out, float angle) { return out ? RotateZMatrix4(out, angle) : nullptr; }

KAVREL_API float* KAVREL_CALL TranslateMatrix(float* out, float dx, float dy, float dz) {
  return out ? TranslateMatrix4(out, dx, dy, dz) : nullptr;
}

KAVREL_API float* KAVREL_CALL ScaleMatrix(float* out, float sx, float sy, float sz) {
  return out ? ScaleMatrix4(out, sx, sy, sz) : nullptr;
}

KAVREL_API float* KAVREL_CALL ProjectionMatrix(float* out, float nearPlane, float farPlane, float fieldOfView) {
  return out ? ProjectionMatrix4(out, nearPlane, farPlane, fieldOfView) : nullptr;
}

// All three vectors are required: there is no default up direction, and a null one gives null with
// the target untouched.
KAVREL_API float* KAVREL_CALL ViewMatrix(float* out, const float* from, const float* at, const float* up, float roll) {
  if (!out || !from || !at || !up) return nullptr;
  return ViewMatrix4(out, from, at, up, roll);
}

// The target comes last here, while the other matrix functions take it first; mixing up the order
// would overwrite an input.
KAVREL_API float* KAVREL_CALL MatrixMult(const float* a, const float* b, float* out) {
  if (!a || !b || !out) return nullptr;
  return MatrixMult4(a, b, out);
}

KAVREL_API float* KAVREL_CALL MatrixTranspose(float* out, const float* in) {
  if (!out || !in) return nullptr;
  return MatrixTranspose4(out, in);
}

// The check covers missing pointers only; whatever MatrixInverse4 returns is passed on as it is.
KAVREL_API float* KAVREL_CALL MatrixInverse(float* out, const float* in) {
  if (!out || !in) return nullptr;
  return MatrixInverse4(out, in);
}

// The order is target, vector, matrix. TransformNormal takes the same arguments but goes to a
// routine of its own, so the two are not interchangeable.
KAVREL_API float* KAVREL_CALL TransformVector(float* out, const float* in, const float* matrix) {
  if (!out || !in || !matrix) return nullptr;
  return TransformVector4(out, in, matrix);
}

KAVREL_API float* KAVREL_CALL TransformNormal(float* out, const float* in, const float* matrix) {
  if (!out || !in || !matrix) return nullptr;
  return TransformNormal4(out, in, matrix);
}

}  // extern "C"
