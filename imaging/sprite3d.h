// 3D sprites: boxes of voxels stored as run-length coded lines, three times
// over (once for each axis the runs follow), turned by a fixed-point
// rotation matrix, projected obliquely and painted back to front onto an
// 8-bit picture, so that nearer voxels cover farther ones without a depth
// buffer.
//
// Layout (little-endian): "3DSP" (one byte per voxel) or "3DSX" (two, the
// first drawn), sizes x, y, z and the pivot as signed 16-bit values, then
// the offsets of the three run sets X, Y and Z.  A container ("3DCP") holds
// at offsets 16, 20 and 24 the offsets of the same object at full, half and
// quarter resolution.  A run set is a table of slice offsets and the
// slices; a slice is a table of line offsets and the lines; a line is a
// sequence of runs with their code byte at both ends, so that it reads
// from either end:
//   0x10..0x5F  byte - 15 voxel values, the code byte again
//   0x60..0xAF  one voxel value for byte - 95 voxels, the code byte again
//   0xB0..0xFF  byte - 175 empty voxels
//
// Every read is checked against the data: an offset outside it, a line
// whose runs are cut short, whose end codes disagree, whose runs pass the
// end of the axis or do not fill it (an empty line stands for a line of
// empty voxels) stops drawing with false; pixels already painted stay.
// Pixels are only ever written inside the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "imaging/dib.h"
#include "imaging/matrix.h"

namespace kavrel::imaging {

struct Sprite3dInfo {
  int sizeX = 0, sizeY = 0, sizeZ = 0;
  int pivotX = 0, pivotY = 0, pivotZ = 0;
  bool wide = false;  // "3DSX": two bytes per voxel
};

// The header of a 3D sprite, or of a container's full-resolution sprite.
// Nothing when the data is too short or carries another tag.
std::optional<Sprite3dInfo> Query3dSprite(std::span<const uint8_t> data);

// The screen rectangle (left, top inclusive; see the C API for the edges)
// that the sprite drawn at (x, y, z) covers.
struct Rect3d {
  int32_t left, top, right, bottom;
};
std::optional<Rect3d> Get3dSpriteBounds(int32_t x, int32_t y, int32_t z, std::span<const uint8_t> data,
                                        const Matrix3& matrix, const Projection& projection);

// Draws the sprite with its pivot voxel at (x, y) moved by z units of
// depth.  A container picks its resolution by the matrix's largest row
// length and multiplies the matrix (in place) by 2 or 4 for the smaller
// ones.  Each voxel is a 2 by 2 block; pixels outside the picture are
// dropped.  False for another tag or malformed data.
bool Draw3dSprite(const Surface8& dst, int32_t x, int32_t y, int32_t z, std::span<const uint8_t> data,
                  Matrix3& matrix, const Projection& projection);

}  // namespace kavrel::imaging
