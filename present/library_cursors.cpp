// The library cursors, drawn from a few shapes: capsules (segments with a
// radius), polygons and rings are inked into a 32 by 32 grid, and the ring
// of pixels around the ink becomes the black outline.
#include "present/library_cursors.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace kavrel::present {

namespace {

constexpr int kSide = 32;

struct Grid {
  std::array<std::array<bool, kSide>, kSide> ink{};  // [y][x]

  template <typename Inside>
  void Paint(Inside inside) {
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        if (inside(x + 0.5, y + 0.5)) ink[y][x] = true;
  }
  // A segment from (ax, ay) to (bx, by), r wide on either side.
  void Capsule(double ax, double ay, double bx, double by, double r) {
    Paint([=](double x, double y) {
      const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
      double t = len > 0 ? ((x - ax) * dx + (y - ay) * dy) / len : 0;
      t = t < 0 ? 0 : (t > 1 ? 1 : t);
      const double px = ax + t * dx - x, py = ay + t * dy - y;
      return px * px + py * py <= r * r;
    });
  }
  void Polygon(std::initializer_list<std::pair<double, double>> points) {
    std::vector<std::pair<double, double>> p(points);
    Paint([&p](double x, double y) {
      bool in = false;
      for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        const auto [xi, yi] = p[i];
        const auto [xj, yj] = p[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
      }
      return in;
    });
  }
  // The part of a ring around (cx, cy) between radii r0 and r1 whose angle
  // (degrees, 0 to the right, counter-clockwise with y up) lies in [from, to].
  void Arc(double cx, double cy, double r0, double r1, double from, double to) {
    Paint([=](double x, double y) {
      const double dx = x - cx, dy = cy - y, d = std::sqrt(dx * dx + dy * dy);
      double a = std::atan2(dy, dx) * 180 / 3.14159265358979;
      if (a < from) a += 360;
      return d >= r0 && d <= r1 && a >= from && a <= to;
    });
  }

  platform::CursorMasks Masks(int hotX, int hotY) const {
    platform::CursorMasks m{kSide, kSide, hotX, hotY, std::vector<uint8_t>(kSide * 4, 0xFF),
                            std::vector<uint8_t>(kSide * 4, 0)};
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        bool outline = false;
        for (int dy = -1; dy <= 1 && !ink[y][x]; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < kSide && ny < kSide && ink[ny][nx]) outline = true;
          }
        if (!ink[y][x] && !outline) continue;
        const size_t byte = static_cast<size_t>(y) * 4 + static_cast<size_t>(x / 8);
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        m.andMask[byte] &= static_cast<uint8_t>(~bit);        // opaque
        if (ink[y][x]) m.xorMask[byte] |= bit;                // white ink, black outline
      }
    return m;
  }
};

}  // namespace

platform::CursorMasks LibraryCursorImage(int id) {
  Grid g;
  switch (id) {
    case kInvisibleCursor: return g.Masks(0, 0);
    case 11:  // question mark, hot spot at the foot of its dot
      g.Arc(14, 10, 4.2, 7.2, -90, 180);
      g.Capsule(14, 15.5, 14, 20, 1.6);
      g.Capsule(14, 25.5, 14, 26.5, 1.9);
      return g.Masks(14, 28);
    case 12:  // open hand: palm, four fingers and the thumb
      g.Polygon({{9, 14}, {24, 14}, {24, 22}, {21, 28}, {12, 28}, {9, 22}});
      for (double x : {10.5, 14.5, 18.5, 22.5}) g.Capsule(x, x == 10.5 || x == 22.5 ? 7 : 4, x, 16, 1.5);
      g.Capsule(5, 13, 9.5, 21, 1.6);
      return g.Masks(15, 16);
    case 13: {  // a box drawn in perspective: front face, back face, the edges between
      const double f = 4, t = 13, s = 12, d = 8;  // front left, front top, side, depth
      g.Polygon({{f, t}, {f + s, t}, {f + s, t + s}, {f, t + s}});
      g.Polygon({{f, t}, {f + d, t - d}, {f + s + d, t - d}, {f + s, t}});
      g.Polygon({{f + s, t}, {f + s + d, t - d}, {f + s + d, t + s - d}, {f + s, t + s}});
      Grid faces = g;
      // Inner lines in black give the edges of the visible faces.
      platform::CursorMasks m = faces.Masks(6, 23);
      auto black = [&m](int x, int y) {
        const size_t byte = static_cast<size_t>(y) * 4 + static_cast<size_t>(x / 8);
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        m.andMask[byte] &= static_cast<uint8_t>(~bit);
        m.xorMask[byte] &= static_cast<uint8_t>(~bit);
      };
      for (int i = 0; i <= static_cast<int>(s); ++i) black(static_cast<int>(f + s), static_cast<int>(t) + i);
      for (int i = 0; i <= static_cast<int>(s); ++i) black(static_cast<int>(f) + i, static_cast<int>(t));
      return m;
    }
    case 14:  // pencil: tip at the lower left, the shaft rising to the upper right
      g.Polygon({{0.5, 31.5}, {3, 24}, {24, 3}, {29, 8}, {8, 29}});
      g.Capsule(26.5, 5.5, 28.5, 3.5, 2.6);
      return g.Masks(0, 31);
    case 15:  // arrow to the upper right
      g.Polygon({{31.5, 0.5}, {31.5, 15}, {26, 10}, {8, 28}, {4, 24}, {22, 6}, {17, 0.5}});
      return g.Masks(31, 0);
    case 16:  // thin cross with an open centre
      g.Capsule(16.5, 2, 16.5, 11, 0.5);
      g.Capsule(16.5, 20, 16.5, 29, 0.5);
      g.Capsule(3, 15.5, 12, 15.5, 0.5);
      g.Capsule(21, 15.5, 30, 15.5, 0.5);
      return g.Masks(16, 15);
    default: return platform::CursorMasks{};
  }
}

}  // namespace kavrel::present
