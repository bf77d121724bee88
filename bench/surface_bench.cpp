// Lines and fills on a 640 by 480 surface: ordinary lines across it beside
// the plain stepping with a bounds check per pixel that drawing used before,
// lines whose endpoints are far off the surface (their cost must not grow
// with their length), and filled rectangles copying and inverting.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "imaging/surface_draw.h"

namespace {

using namespace kavrel::imaging;

struct Screen {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(644 * 480, 0);
  Surface8 surface{bytes.data(), 644, 640, 480};
};

// Stepping the whole line, each pixel checked against the surface.
void SteppedLine(const Surface8& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t pen) {
  int64_t x = x1, y = y1;
  const int64_t dx = std::abs(int64_t{x2} - x1), dy = -std::abs(int64_t{y2} - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int64_t err = dx + dy;
  while (x != x2 || y != y2) {
    if (x >= 0 && y >= 0 && x < s.width && y < s.height) *s.At(x, y) ^= pen;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

void BM_LineAcross(benchmark::State& state) {
  Screen screen;
  int32_t y = 0;
  for (auto _ : state) {
    DrawLine(screen.surface, WholeSurface(screen.surface), 0, y, 639, 479 - y, kRopXorPen, 0xFF);
    y = (y + 7) % 480;
  }
  benchmark::DoNotOptimize(screen.bytes.data());
  state.SetItemsProcessed(state.iterations() * 640);
}
BENCHMARK(BM_LineAcross);

void BM_LineAcrossStepped(benchmark::State& state) {
  Screen screen;
  int32_t y = 0;
  for (auto _ : state) {
    SteppedLine(screen.surface, 0, y, 639, 479 - y, 0xFF);
    y = (y + 7) % 480;
  }
  benchmark::DoNotOptimize(screen.bytes.data());
  state.SetItemsProcessed(state.iterations() * 640);
}
BENCHMARK(BM_LineAcrossStepped);

// Both lines used to take seconds: two billion steps along the top row, and
// four billion across the whole 32-bit range past the surface.
void BM_LineFarEndpoints(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) {
    DrawLine(screen.surface, WholeSurface(screen.surface), 0, 0, 2000000000, 0, kRopXorPen, 0xFF);
    DrawLine(screen.surface, WholeSurface(screen.surface), INT_MIN, INT_MIN, INT_MAX, INT_MAX - 1000, kRopXorPen,
             0xFF);
  }
  benchmark::DoNotOptimize(screen.bytes.data());
}
BENCHMARK(BM_LineFarEndpoints);

void BM_LineFarOffSurface(benchmark::State& state) {
  Screen screen;
  for (auto _ : state)
    DrawLine(screen.surface, WholeSurface(screen.surface), INT_MIN, INT_MAX, INT_MAX, INT_MIN, kRopXorPen, 0xFF);
  benchmark::DoNotOptimize(screen.bytes.data());
}
BENCHMARK(BM_LineFarOffSurface);

void BM_FillRect(benchmark::State& state) {
  Screen screen;
  const int rop = static_cast<int>(state.range(0));
  for (auto _ : state) FillRect(screen.surface, WholeSurface(screen.surface), 20, 10, 620, 470, rop, 0x2A);
  benchmark::DoNotOptimize(screen.bytes.data());
  state.SetBytesProcessed(state.iterations() * 600 * 460);
}
BENCHMARK(BM_FillRect)->Arg(kRopCopyPen)->Arg(kRopXorPen);

}  // namespace
BENCHMARK_MAIN();
