// 3D sprites: reading the voxel box and painting it back to front.
#include "imaging/sprite3d.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kavrel::imaging {

namespace {

constexpr size_t kHeaderSize = 28;

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool HasTag(std::span<const uint8_t> d, const char* tag) {
  return d.size() >= 4 && std::memcmp(d.data(), tag, 4) == 0;
}

// One sprite's bytes (from its start to the end of the data) and header.
struct Sprite3d {
  std::span<const uint8_t> bytes;
  int size[3];
  int pivot[3];
  bool wide;
  uint32_t set[3];  // offsets of run sets X, Y, Z
};

std::optional<Sprite3d> ReadSprite(std::span<const uint8_t> d) {
  if (d.size() < kHeaderSize) return std::nullopt;
  Sprite3d s;
  if (HasTag(d, "3DSP")) s.wide = false;
  else if (HasTag(d, "3DSX")) s.wide = true;
  else return std::nullopt;
  s.bytes = d;
  for (int a = 0; a < 3; ++a) {
    s.size[a] = static_cast<int16_t>(Read16(d.data() + 4 + 2 * a));
    s.pivot[a] = static_cast<int16_t>(Read16(d.data() + 10 + 2 * a));
    s.set[a] = Read32(d.data() + 16 + 4 * a);
  }
  return s;
}

// level 0, 1, 2: full, half, quarter resolution of a container; a sprite
// is its own every level.
std::optional<Sprite3d> Resolve(std::span<const uint8_t> d, int level) {
  if (!HasTag(d, "3DCP")) return ReadSprite(d);
  if (d.size() < kHeaderSize) return std::nullopt;
  const uint32_t offset = Read32(d.data() + 16 + 4 * level);
  if (offset >= d.size()) return std::nullopt;
  return ReadSprite(d.subspan(offset));
}

struct Step {
  int64_t x, y;
};

// Steps beyond this are far outside any picture; limiting them keeps every
// position sum below the 64-bit range.
constexpr int64_t kMaxStep = int64_t{1} << 40;

void AxisSteps(const Matrix3& m, const Projection& p, Step out[3]) {
  for (int a = 0; a < 3; ++a) {
    const int64_t depth = m.m[a][2];
    out[a].x = std::clamp(m.m[a][0] + ((depth * p.px) >> kFixedShift), -kMaxStep, kMaxStep);
    out[a].y = std::clamp(m.m[a][1] + ((depth * p.py) >> kFixedShift), -kMaxStep, kMaxStep);
  }
}

Step Origin(int32_t x, int32_t y, int32_t z, const Projection& p) {
  return {int64_t{x} * kFixedOne + int64_t{z} * p.px, int64_t{y} * kFixedOne + int64_t{z} * p.py};
}

// Where painting goes: rows of the frame the positions are counted in.  A
// bottom-up picture mirrors the positions (height * 8192 - y - 8192) and
// negates the y steps, so that frame row r is memory row r.
struct Canvas {
  uint8_t* row0;      // frame row 0
  ptrdiff_t rowStep;  // bytes from frame row r to r + 1
  int64_t width, height;

  void Block(int64_t px, int64_t py, int dx, int dy, uint8_t v) const {
    const int64_t c = px >> kFixedShift, r = py >> kFixedShift;
    const int64_t c2 = c + dx, r2 = r + dy;
    if (std::min(c, c2) >= 0 && std::max(c, c2) < width && std::min(r, r2) >= 0 && std::max(r, r2) < height) {
      uint8_t* a = row0 + r * rowStep;
      uint8_t* b = row0 + r2 * rowStep;
      a[c] = v, a[c2] = v, b[c] = v, b[c2] = v;
      return;
    }
    Plot(c, r, v), Plot(c2, r, v), Plot(c, r2, v), Plot(c2, r2, v);
  }
  void Plot(int64_t c, int64_t r, uint8_t v) const {
    if (c >= 0 && c < width && r >= 0 && r < height) row0[r * rowStep + c] = v;
  }
};

// One line's runs painted from position `pos` onwards by `step` per voxel,
// read forwards or backwards.  length: the voxels along the run axis.
bool PaintLine(const Canvas& canvas, const uint8_t* begin, const uint8_t* end, bool backwards, int length,
               int valueBytes, Step pos, Step step, int dx, int dy) {
  if (begin == end) return true;  // a line of empty voxels
  int64_t count = 0;
  if (!backwards) {
    const uint8_t* p = begin;
    while (p < end) {
      const uint8_t code = *p;
      if (code < 0x10) return false;
      if (code >= 0xB0) {
        const int n = code - 175;
        if ((count += n) > length) return false;
        pos.x += step.x * n, pos.y += step.y * n;
        ++p;
        continue;
      }
      const bool fill = code >= 0x60;
      const int n = fill ? code - 95 : code - 15;
      const ptrdiff_t bytes = 2 + static_cast<ptrdiff_t>(fill ? 1 : n) * valueBytes;
      if (end - p < bytes || p[bytes - 1] != code || (count += n) > length) return false;
      for (int k = 0; k < n; ++k) {
        canvas.Block(pos.x, pos.y, dx, dy, fill ? p[1] : p[1 + k * valueBytes]);
        pos.x += step.x, pos.y += step.y;
      }
      p += bytes;
    }
  } else {
    const uint8_t* p = end;
    while (p > begin) {
      const uint8_t code = p[-1];
      if (code < 0x10) return false;
      if (code >= 0xB0) {
        const int n = code - 175;
        if ((count += n) > length) return false;
        pos.x += step.x * n, pos.y += step.y * n;
        --p;
        continue;
      }
      const bool fill = code >= 0x60;
      const int n = fill ? code - 95 : code - 15;
      const ptrdiff_t bytes = 2 + static_cast<ptrdiff_t>(fill ? 1 : n) * valueBytes;
      if (p - begin < bytes || p[-bytes] != code || (count += n) > length) return false;
      const uint8_t* values = p - bytes + 1;
      for (int k = n - 1; k >= 0; --k) {
        canvas.Block(pos.x, pos.y, dx, dy, fill ? values[0] : values[k * valueBytes]);
        pos.x += step.x, pos.y += step.y;
      }
      p -= bytes;
    }
  }
  return count == length;
}

// The run sets: which axes their slices, lines and runs follow.
constexpr int kX = 0, kY = 1, kZ = 2;
struct SetAxes {
  int slice, line, run;
};
constexpr SetAxes kSetAxes[3] = {{kZ, kY, kX}, {kZ, kX, kY}, {kY, kX, kZ}};

// A run set read where it is used: the slice table is checked once, each
// line when it is reached.
class RunSet {
 public:
  RunSet(std::span<const uint8_t> bytes, uint32_t offset, int slices, int lines)
      : bytes_(bytes), offset_(offset), slices_(slices), lines_(lines) {}

  bool Valid() const { return offset_ <= bytes_.size() && uint64_t{4} * slices_ <= bytes_.size() - offset_; }

  // The bytes of line k of slice s, or false when they lie outside.
  bool Line(int s, int k, const uint8_t*& begin, const uint8_t*& end) const {
    const uint64_t table = offset_ + uint64_t{4} * slices_;
    const uint64_t slice = table + Read32(bytes_.data() + offset_ + 4 * static_cast<uint64_t>(s));
    const uint64_t lineTable = 2 * (static_cast<uint64_t>(lines_) + 1);
    if (slice > bytes_.size() || lineTable > bytes_.size() - slice) return false;
    const uint8_t* p = bytes_.data() + slice;
    const uint64_t from = lineTable + Read16(p + 2 * k), to = lineTable + Read16(p + 2 * k + 2);
    if (from > to || to > bytes_.size() - slice) return false;
    begin = p + from, end = p + to;
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  uint64_t offset_;
  int slices_, lines_;
};

}  // namespace

std::optional<Sprite3dInfo> Query3dSprite(std::span<const uint8_t> data) {
  const auto s = Resolve(data, 0);
  if (!s) return std::nullopt;
  return Sprite3dInfo{s->size[0], s->size[1], s->size[2], s->pivot[0], s->pivot[1], s->pivot[2], s->wide};
}

std::optional<Rect3d> Get3dSpriteBounds(int32_t x, int32_t y, int32_t z, std::span<const uint8_t> data,
                                        const Matrix3& matrix, const Projection& projection) {
  const auto s = Resolve(data, 0);
  if (!s) return std::nullopt;
  Step steps[3];
  AxisSteps(matrix, projection, steps);
  int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
  for (int corner = 0; corner < 8; ++corner) {
    int64_t cx = 0, cy = 0;
    for (int a = 0; a < 3; ++a) {
      const int64_t index = (corner >> a) & 1 ? s->size[a] - s->pivot[a] - 1 : -s->pivot[a];
      cx += index * steps[a].x, cy += index * steps[a].y;
    }
    minX = std::min(minX, cx), maxX = std::max(maxX, cx);
    minY = std::min(minY, cy), maxY = std::max(maxY, cy);
  }
  const Step o = Origin(x, y, z, projection);
  auto pixel = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v >> kFixedShift, INT32_MIN, INT32_MAX));
  };
  // The bottom edge moves up by two pixels as the top one does.
  return Rect3d{pixel(minX + o.x - 16384), pixel(minY + o.y - 16384), pixel(maxX + o.x + 16384),
                pixel(maxY + o.y - 16384)};
}

bool Draw3dSprite(const Surface8& dst, int32_t x, int32_t y, int32_t z, std::span<const uint8_t> data,
                  Matrix3& matrix, const Projection& projection) {
  int level = 0;
  if (HasTag(data, "3DCP")) {
    uint64_t r = 0;
    for (const auto& row : matrix.m) {
      uint64_t sum = 0;
      for (const int32_t v : row) sum += static_cast<uint64_t>(std::llabs(v)) * static_cast<uint64_t>(std::llabs(v));
      r = std::max(r, sum);
    }
    level = r >= 16000001 ? 0 : r < 4000001 ? 2 : 1;
    // Below these lengths every element is small enough not to overflow.
    for (auto& row : matrix.m)
      for (int32_t& v : row) v *= level == 2 ? 4 : level == 1 ? 2 : 1;
  }
  const auto found = Resolve(data, level);
  if (!found) return false;
  const Sprite3d& s = *found;
  for (int a = 0; a < 3; ++a)
    if (s.size[a] < 0) return false;
  if (s.size[0] == 0 || s.size[1] == 0 || s.size[2] == 0) return true;

  Step steps[3];
  AxisSteps(matrix, projection, steps);
  Step pos = Origin(x, y, z, projection);

  Canvas canvas{dst.pixels, dst.pitch, dst.width, dst.height};
  if (dst.pitch < 0) {
    // Bottom-up rows: count positions from the last picture row upwards.
    canvas.row0 = dst.pixels + static_cast<ptrdiff_t>(dst.height - 1) * dst.pitch;
    canvas.rowStep = -dst.pitch;
    pos.y = int64_t{dst.height} * kFixedOne - pos.y - kFixedOne;
    for (Step& st : steps) st.y = -st.y;
  }

  // Back to front: each axis is travelled from its end of larger depth.
  int dir[3], start[3];
  int64_t depth[3];
  for (int a = 0; a < 3; ++a) {
    dir[a] = matrix.m[a][2] <= 0 ? 1 : -1;
    start[a] = dir[a] == 1 ? 0 : s.size[a] - 1;
    depth[a] = std::llabs(matrix.m[a][2]);
    pos.x += (int64_t{start[a]} - s.pivot[a]) * steps[a].x;
    pos.y += (int64_t{start[a]} - s.pivot[a]) * steps[a].y;
  }

  // Runs follow the axis whose steps change the depth least.
  const int set = depth[kX] < depth[kY] && depth[kX] <= depth[kZ]   ? 0
                  : depth[kY] <= depth[kX] && depth[kY] <= depth[kZ] ? 1
                                                                     : 2;
  const SetAxes axes = kSetAxes[set];
  int outer, inner;
  if (depth[axes.slice] != depth[axes.line]) {
    outer = depth[axes.slice] > depth[axes.line] ? axes.slice : axes.line;
  } else {
    outer = set == 2 ? kX : axes.slice;
  }
  inner = outer == axes.slice ? axes.line : axes.slice;

  const RunSet runs(s.bytes, s.set[set], s.size[axes.slice], s.size[axes.line]);
  if (!runs.Valid()) return false;

  const int run = axes.run;
  const Step runStep{steps[run].x * dir[run], steps[run].y * dir[run]};
  // A run without vertical travel puts its second row below on the picture
  // in either row order.
  const int dx = runStep.x < 0 ? -1 : 1;
  const int dy = runStep.y < 0 ? -1 : runStep.y > 0 ? 1 : dst.pitch < 0 ? -1 : 1;
  const Step outerStep{steps[outer].x * dir[outer], steps[outer].y * dir[outer]};
  const Step innerStep{steps[inner].x * dir[inner], steps[inner].y * dir[inner]};
  const bool backwards = dir[run] == -1;
  const int valueBytes = s.wide ? 2 : 1;

  Step outerPos = pos;
  for (int i = 0, oi = start[outer]; i < s.size[outer]; ++i, oi += dir[outer]) {
    Step innerPos = outerPos;
    for (int j = 0, ii = start[inner]; j < s.size[inner]; ++j, ii += dir[inner]) {
      const int slice = outer == axes.slice ? oi : ii;
      const int line = outer == axes.slice ? ii : oi;
      const uint8_t *begin, *end;
      if (!runs.Line(slice, line, begin, end)) return false;
      if (!PaintLine(canvas, begin, end, backwards, s.size[run], valueBytes, innerPos, runStep, dx, dy))
        return false;
      innerPos.x += innerStep.x, innerPos.y += innerStep.y;
    }
    outerPos.x += outerStep.x, outerPos.y += outerStep.y;
  }
  return true;
}

}  // namespace kavrel::imaging
