// GetHot look-ups per second: a 160 by 120 map under a 640 by 480 page (the
// usual quarter-size map, so every look-up scales both coordinates), and a
// full-size map, with points walked across the page as a mouse would move.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "imaging/hot.h"
#include "kavrel.h"

namespace {

void Lookups(benchmark::State& state, int32_t mapWidth, int32_t mapHeight) {
  KavrelHotSet* set = CreateHot(mapWidth * 4, mapHeight * 4);
  CreateHotRegion(set);                    // mapWidth by mapHeight cells of 0
  SetHotDimension(set, mapWidth, mapHeight);
  for (int32_t r = 0; r < 16; ++r) HotBlock(set, r * mapWidth / 16, 0, mapWidth / 16, mapHeight, r + 1);
  SetHotDimension(set, 640, 480);          // the page the map lies under
  int64_t sum = 0;
  int32_t x = 0, y = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1024; ++i) {
      sum += GetHot(set, x, y);
      x += 7;
      if (x >= 640) x -= 640, y = (y + 3) % 480;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * 1024);
  DeleteHot(set);
}

void BM_GetHotQuarterMap(benchmark::State& state) { Lookups(state, 160, 120); }
void BM_GetHotFullSizeMap(benchmark::State& state) { Lookups(state, 640, 480); }
BENCHMARK(BM_GetHotQuarterMap);
BENCHMARK(BM_GetHotFullSizeMap);

}  // namespace
BENCHMARK_MAIN();
