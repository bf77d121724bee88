// Drawing and copies on 8-bit surfaces: lines against a plain stepping of
// the whole line, rectangles, fills and block copies at far and negative
// positions, all on a surface with padded rows whose surrounding bytes must
// stay untouched.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/surface_copy.h"
#include "imaging/surface_draw.h"

namespace kavrel::imaging {
namespace {

// A w by h surface inside a larger buffer: rows of `pitch` bytes with a
// margin of bytes before, after and to the right of every row.
struct Framed {
  static constexpr int kMargin = 2;
  int w, h, pitch;
  std::vector<uint8_t> bytes;
  Framed(int width, int height, uint8_t fill = 0x5A)
      : w(width), h(height), pitch(width + 7), bytes(static_cast<size_t>((height + 2 * kMargin) * pitch), fill) {}
  Surface8 surface() { return {bytes.data() + kMargin * pitch + 3, pitch, w, h}; }
  size_t Offset(int64_t x, int64_t y) const { return static_cast<size_t>((kMargin + y) * pitch + 3 + x); }
};

struct LineCase {
  int32_t x1, y1, x2, y2;
  ClipRect clip;
};

constexpr ClipRect kAll{INT_MIN, INT_MIN, INT_MAX, INT_MAX};

// The pixels of a line as plain stepping sets them: every step from the
// first point, each kept when it lies on the surface and inside the clip.
// Lines of more than 2^24 steps are too long to step in a test; for those
// the pixels come from the stepping's closed form (the shorter axis has
// moved floor((2 k minor + major) / (2 major)) times after k steps), which
// LineClosedFormIsTheStepping pins to the stepping itself.
std::vector<uint8_t> ReferenceLine(Framed f, const LineCase& c, uint8_t pen) {
  const ClipRect clip = ClampToSurface(f.surface(), c.clip);
  auto plot = [&](int64_t x, int64_t y) {
    if (x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom) f.bytes[f.Offset(x, y)] ^= pen;
  };
  const int64_t dx = std::abs(int64_t{c.x2} - c.x1), dy = -std::abs(int64_t{c.y2} - c.y1);
  const int sx = c.x1 < c.x2 ? 1 : -1, sy = c.y1 < c.y2 ? 1 : -1;
  const int64_t steps = std::max(dx, -dy);
  if (steps <= (int64_t{1} << 24)) {
    int64_t x = c.x1, y = c.y1, err = dx + dy;
    while (x != c.x2 || y != c.y2) {
      plot(x, y);
      const int64_t e2 = 2 * err;
      if (e2 >= dy) err += dy, x += sx;
      if (e2 <= dx) err += dx, y += sy;
    }
    return f.bytes;
  }
  const bool xMajor = dx >= -dy;
  const __int128 major = xMajor ? dx : -dy, minor = xMajor ? -dy : dx;
  // Only the steps whose longer-axis coordinate is near the surface.
  const int64_t start = xMajor ? c.x1 : c.y1, dir = xMajor ? sx : sy, near = std::max(f.w, f.h);
  const int64_t first = std::max<int64_t>(0, dir > 0 ? -1 - start : start - near);
  const int64_t last = std::min<int64_t>(steps - 1, dir > 0 ? near - start : start + 1);
  for (int64_t k = first; k <= last; ++k) {
    const int64_t along = start + dir * k;
    const auto across = static_cast<int64_t>((2 * k * minor + major) / (2 * major));
    if (xMajor) plot(along, c.y1 + sy * across);
    else plot(c.x1 + sx * across, along);
  }
  return f.bytes;
}

TEST(SurfaceLine, SetsExactlyThePixelsOfSteppingTheWholeLine) {
  const ClipRect inner{2, 1, 9, 6};
  std::vector<LineCase> cases = {
      // inside, both directions, shallow and steep
      {1, 1, 11, 7, kAll}, {11, 7, 1, 1, kAll}, {2, 0, 5, 8, kAll}, {5, 8, 2, 0, kAll}, {0, 8, 12, 0, kAll},
      // crossing each edge, and corners
      {-5, 4, 20, 4, kAll}, {20, 3, -5, 3, kAll}, {6, -5, 6, 20, kAll}, {7, 20, 7, -5, kAll},
      {-3, -10, 15, 20, kAll}, {20, -2, -8, 12, kAll}, {-40, -17, 30, 30, kAll}, {12, -1, -1, 12, kAll},
      // far outside: nothing drawn, however long
      {-1000, -1000, -900, 50, kAll}, {0, 100, 2000000000, 100, kAll}, {-50, 0, -50, 2000000000, kAll},
      {INT_MIN, INT_MIN, INT_MIN + 20, INT_MIN + 3, kAll}, {INT_MAX, INT_MAX, INT_MAX - 9, INT_MAX - 30, kAll},
      {INT_MIN, INT_MAX, INT_MAX, INT_MIN, kAll},
      // the whole 32-bit range, through the surface
      {0, 0, 2000000000, 0, kAll}, {INT_MIN, 4, INT_MAX, 4, kAll}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX, kAll},
      {INT_MAX, INT_MAX, INT_MIN, INT_MIN, kAll}, {INT_MIN, -(1 << 30), INT_MAX, 1 << 30, kAll},
      {-(1 << 30), INT_MIN, 1 << 30, INT_MAX, kAll}, {INT_MIN, INT_MIN, 12, 8, kAll}, {3, INT_MAX, 5, INT_MIN, kAll},
      // single points and nothing
      {3, 3, 3, 3, kAll}, {3, 3, 4, 3, kAll}, {3, 3, 3, 2, kAll}, {12, 8, 13, 9, kAll}, {13, 9, 12, 8, kAll},
      // a clip rectangle inside the surface, and one that leaves nothing
      {-5, 4, 20, 4, inner}, {-3, -10, 15, 20, inner}, {INT_MIN, -(1 << 30), INT_MAX, 1 << 30, inner},
      {0, 0, 12, 8, ClipRect{5, 5, 4, 4}}, {0, 0, 12, 8, ClipRect{INT_MAX, INT_MAX, INT_MIN, INT_MIN}}};
  // Every octant and slope from the middle, ending inside and far outside.
  for (int ex : {-9, -4, -1, 0, 1, 4, 9})
    for (int ey : {-7, -3, -1, 0, 1, 3, 7}) {
      cases.push_back({6, 4, 6 + ex, 4 + ey, kAll});
      cases.push_back({6, 4, 6 + ex * 300000, 4 + ey * 300001, kAll});
      cases.push_back({6 - ex * 5, 4 - ey * 5, 6 + ex, 4 + ey, inner});
    }
  // Every slope up to 12 entering across the left and top edges (and out
  // again, reversed), so that the first step inside falls on each value of
  // the error term, ties included.
  for (int major = 1; major <= 12; ++major)
    for (int minor = 0; minor <= major; ++minor)
      for (int s = 1; s <= 3; ++s) {
        cases.push_back({-s, 1, -s + major, 1 + minor, kAll});
        cases.push_back({1, -s, 1 + minor, -s + major, kAll});
        cases.push_back({-s + major, 1 + minor, -s, 1, kAll});
        cases.push_back({13 + s - major, 8 - minor, 13 + s, 8, kAll});
      }
  for (const LineCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " to " + std::to_string(c.x2) + "," +
                 std::to_string(c.y2) + " clip " + std::to_string(c.clip.left) + "," + std::to_string(c.clip.top));
    Framed f(13, 9);
    const std::vector<uint8_t> want = ReferenceLine(f, c, 0xFF);
    DrawLine(f.surface(), c.clip, c.x1, c.y1, c.x2, c.y2, kRopXorPen, 0xFF);
    // XOR shows a pixel drawn twice as well as one missed; the margins are
    // part of the comparison.
    EXPECT_EQ(f.bytes, want);
  }
}

TEST(SurfaceLine, LineClosedFormIsTheStepping) {
  // The count of moves along the shorter axis, against stepping, for every
  // slope of lines up to 64 long.
  for (int64_t major = 1; major <= 64; ++major)
    for (int64_t minor = 0; minor <= major; ++minor) {
      int64_t err = major - minor, across = 0;
      for (int64_t k = 0; k < major; ++k) {
        ASSERT_EQ(across, (2 * k * minor + major) / (2 * major)) << major << "/" << minor << " step " << k;
        const int64_t e2 = 2 * err;
        if (e2 >= -minor) err -= minor;
        if (e2 <= major) err += major, ++across;
      }
      ASSERT_EQ(across, minor);
    }
}

TEST(SurfaceDraw, RectanglesAndFillsAreClippedAtFarAndNegativePositions) {
  struct Case {
    const char* name;
    int64_t l, t, r, b;
    ClipRect clip;
    bool filled;
  } cases[] = {
      {"inside", 2, 1, 7, 5, kAll, true},
      {"frame inside", 2, 1, 7, 5, kAll, false},
      {"one row frame", 2, 3, 9, 4, kAll, false},
      {"one column frame", 4, 0, 5, 9, kAll, false},
      {"past every edge", -5, -5, 50, 50, kAll, true},
      {"frame past every edge", -1, -1, 14, 10, kAll, false},
      {"the 32-bit range", INT_MIN, INT_MIN, INT_MAX, INT_MAX, kAll, true},
      {"frame of the 32-bit range", INT_MIN, INT_MIN, INT_MAX, INT_MAX, kAll, false},
      {"far left", INT_MIN, 0, -1, 9, kAll, true},
      {"far right", 13, 0, INT_MAX, 9, kAll, false},
      {"empty", 5, 5, 5, 9, kAll, true},
      {"clipped", 0, 0, 13, 9, ClipRect{3, 2, 8, 6}, false},
      {"clipped fill", -100, -100, 100, 100, ClipRect{3, 2, 8, 6}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int rop : {kRopXorPen, kRopCopyPen}) {
      Framed f(13, 9);
      std::vector<uint8_t> want = f.bytes;
      const ClipRect clip = ClampToSurface(f.surface(), c.clip);
      for (int64_t y = 0; y < f.h; ++y)
        for (int64_t x = 0; x < f.w; ++x) {
          const bool in = x >= c.l && x < c.r && y >= c.t && y < c.b;
          const bool edge = x == c.l || x == c.r - 1 || y == c.t || y == c.b - 1;
          if (in && (c.filled || edge) && x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom)
            want[f.Offset(x, y)] = ApplyRaster(rop, 0x0F, want[f.Offset(x, y)]);
        }
      if (c.filled) FillRect(f.surface(), c.clip, c.l, c.t, c.r, c.b, rop, 0x0F);
      else FrameRect(f.surface(), c.clip, c.l, c.t, c.r, c.b, rop, 0x0F);
      EXPECT_EQ(f.bytes, want) << "rop " << rop;
    }
  }
}

TEST(SurfaceDraw, RasterOperationsOnEachBit) {
  // pen 0b1100, destination 0b1010: each operation's truth table in four bits.
  struct Case {
    int rop;
    uint8_t low;  // the result's four low bits
  } cases[] = {{1, 0x0}, {2, 0x1}, {3, 0x2}, {4, 0x3}, {5, 0x4}, {6, 0x5}, {7, 0x6}, {8, 0x7},
               {9, 0x8}, {10, 0x9}, {11, 0xA}, {12, 0xB}, {13, 0xC}, {14, 0xD}, {15, 0xE}, {16, 0xF}, {0, 0xC}};
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyRaster(c.rop, 0x0C, 0x0A) & 0x0F, c.low) << "rop " << c.rop;
    Framed f(4, 1, 0x0A);
    FillRect(f.surface(), kAll, 0, 0, 4, 1, c.rop, 0x0C);
    Plot(f.surface(), kAll, -1, 0, c.rop, 0x0C);
    Plot(f.surface(), kAll, 4, 0, c.rop, 0x0C);
    EXPECT_EQ(f.bytes[f.Offset(2, 0)], ApplyRaster(c.rop, 0x0C, 0x0A)) << "rop " << c.rop;
    EXPECT_EQ(f.bytes[f.Offset(-1, 0)], 0x0A);
    EXPECT_EQ(f.bytes[f.Offset(4, 0)], 0x0A);
  }
}

// Each pixel says where it is: 16 * row + column + 1.
void Number(Framed& f) {
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < f.w; ++x) f.bytes[f.Offset(x, y)] = static_cast<uint8_t>(16 * y + x + 1);
}

TEST(SurfaceCopy, BlocksAreCutToBothSurfacesAtAnyPosition) {
  struct Case {
    const char* name;
    int64_t x, y, w, h, sx, sy;
  } cases[] = {
      {"inside", 2, 1, 4, 3, 5, 4},
      {"destination left and above", -2, -1, 5, 4, 3, 2},
      {"source left and above", 4, 3, 5, 4, -2, -3},
      {"both negative", -3, -1, 8, 6, -1, -4},
      {"past the right and bottom", 10, 6, 9, 9, 0, 0},
      {"far positions", INT_MAX, 0, INT_MAX, 4, 0, 0},
      {"far negative", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0},
      {"the whole range", INT_MIN, INT_MIN, UINT32_MAX, UINT32_MAX, INT_MIN, INT_MIN},
      {"empty", 1, 1, 0, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Framed src(11, 7), dst(13, 9, 0);
    Number(src);
    std::vector<uint8_t> want = dst.bytes;
    int copied = 0;
    for (int64_t ty = 0; ty < dst.h; ++ty)
      for (int64_t tx = 0; tx < dst.w; ++tx) {
        const int64_t k = tx - c.x, r = ty - c.y, fx = c.sx + k, fy = c.sy + r;
        if (k < 0 || r < 0 || k >= c.w || r >= c.h || fx < 0 || fy < 0 || fx >= src.w || fy >= src.h) continue;
        want[dst.Offset(tx, ty)] = src.bytes[src.Offset(fx, fy)];
        ++copied;
      }
    const ClippedBlock b = CopyRect(dst.surface(), c.x, c.y, c.w, c.h, src.surface(), c.sx, c.sy);
    EXPECT_EQ(dst.bytes, want);
    EXPECT_EQ(b.Empty() ? 0 : b.w * b.h, copied);
  }
}

TEST(SurfaceCopy, OverlappingBlocksOfOneSurfaceReadTheSourceAsItWas) {
  for (int dy : {-2, 0, 2})
    for (int dx : {-3, 0, 3}) {
      SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
      for (bool bottomUp : {false, true}) {
        Framed f(13, 9);
        Number(f);
        const std::vector<uint8_t> before = f.bytes;
        Surface8 s = f.surface();
        if (bottomUp) s = {s.At(0, s.height - 1), -s.pitch, s.width, s.height};
        auto at = [&](int64_t x, int64_t y) { return static_cast<size_t>(s.At(x, y) - f.bytes.data()); };
        std::vector<uint8_t> want = before;
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 6; ++x) want[at(4 + dx + x, 3 + dy + y)] = before[at(4 + x, 3 + y)];
        CopyRect(s, 4 + dx, 3 + dy, 6, 4, s, 4, 3);
        EXPECT_EQ(f.bytes, want) << "plain" << (bottomUp ? " bottom-up" : "");
        // The keyed copy: key 0x30 (row 2, column 15: never a pixel here) keeps nothing back.
        f.bytes = before;
        CopyRectKeyed(s, 4 + dx, 3 + dy, 6, 4, s, 4, 3, 0x30);
        EXPECT_EQ(f.bytes, want) << "keyed" << (bottomUp ? " bottom-up" : "");
      }
    }
}

TEST(SurfaceCopy, KeyedMappedAndExchangedBlocks) {
  Framed a(6, 4), b(5, 3);
  Number(a);
  Number(b);
  const std::vector<uint8_t> a0 = a.bytes, b0 = b.bytes;
  // Keyed: the key (b's pixel at 1,0 = 2) leaves a's pixel.
  CopyRectKeyed(a.surface(), -1, 0, 4, 2, b.surface(), 0, 0, 2);
  EXPECT_EQ(a.bytes[a.Offset(0, 0)], a0[a.Offset(0, 0)]);
  EXPECT_EQ(a.bytes[a.Offset(1, 0)], 3);
  EXPECT_EQ(a.bytes[a.Offset(0, 1)], 18);
  EXPECT_EQ(a.bytes[a.Offset(3, 0)], a0[a.Offset(3, 0)]);
  // Mapped: every pixel through the table, cut at a's right edge.
  uint8_t map[256];
  for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(255 - i);
  a.bytes = a0;
  const ClippedBlock m = CopyRectMapped(a.surface(), 4, 2, 5, 3, b.surface(), 0, 0, map);
  EXPECT_EQ((std::vector<int>{m.x, m.y, m.w, m.h}), (std::vector<int>{4, 2, 2, 2}));
  EXPECT_EQ(a.bytes[a.Offset(5, 3)], 255 - 18);
  EXPECT_EQ(a.bytes[a.Offset(6, 3)], a0[a.Offset(6, 3)]);  // the margin
  // Exchange, then the keyed exchange: where b holds the key both keep
  // their pixels, elsewhere they are swapped (a's key pixels too).
  a.bytes = a0;
  ExchangeRect(a.surface(), 1, 1, 2, 2, b.surface(), 3, 1);
  EXPECT_EQ(a.bytes[a.Offset(1, 1)], 20);
  EXPECT_EQ(b.bytes[b.Offset(3, 1)], 18);
  EXPECT_EQ(b.bytes[b.Offset(4, 2)], 35);
  a.bytes = a0;
  b.bytes = b0;
  ExchangeRectKeyed(a.surface(), 0, 0, 2, 1, b.surface(), 1, 0, 2);
  EXPECT_EQ(a.bytes[a.Offset(0, 0)], 1);  // b's key: neither side changes
  EXPECT_EQ(b.bytes[b.Offset(1, 0)], 2);
  EXPECT_EQ(a.bytes[a.Offset(1, 0)], 3);  // a's key is swapped like any pixel
  EXPECT_EQ(b.bytes[b.Offset(2, 0)], 2);
}

}  // namespace
}  // namespace kavrel::imaging
