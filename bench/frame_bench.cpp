// The frame-animation player's drawing work: a 640 by 480 animation in
// which 30% of the 192 tiles change from frame to frame, drawn frame after
// frame into a page (no window, no waiting: what one frame costs the
// player).  Both frame kinds: "FRAM" restores the previous frame's tiles
// as well, "DELT" writes its tiles back into the background.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "present/frame_player.h"
#include "present/page.h"
#include "tools/kvfra/fra_builder.h"

namespace {

using namespace kavrel;

constexpr int kW = 640, kH = 480, kFrames = 32;

std::vector<kvsprite::IndexedImage> Pictures() {
  std::minstd_rand random(7);
  std::vector<kvsprite::IndexedImage> out;
  kvsprite::IndexedImage p;
  p.width = kW;
  p.height = kH;
  p.pixels.resize(kW * kH);
  for (auto& v : p.pixels) v = static_cast<uint8_t>(random() % 8);
  out.push_back(p);
  const int tiles = (kW / 40) * (kH / 40);
  for (int f = 1; f < kFrames; ++f) {
    // 30% of the tiles change; in each, a third of the pixels (in runs).
    for (int t = 0; t < tiles; ++t) {
      if (static_cast<int>(random() % 100) >= 30) continue;
      const int tx = (t % (kW / 40)) * 40, ty = (t / (kW / 40)) * 40;
      for (int y = ty; y < ty + 40; ++y)
        for (int x = tx; x < tx + 40; ++x)
          if ((x / 4 + y + f) % 3 == 0) p.pixels[static_cast<size_t>(y) * kW + x] = static_cast<uint8_t>(random());
    }
    out.push_back(p);
  }
  return out;
}

void PlayFrames(benchmark::State& state, kvfra::FrameStyle style) {
  const auto pictures = Pictures();
  std::string error;
  auto file = kvfra::BuildAnimation(pictures, style, &error);
  if (!file) {
    state.SkipWithError(error.c_str());
    return;
  }
  present::FramePlayer player(nullptr);
  present::NewBlank(*player.background, kW, kH, {});
  player.fileName = "bench.fra";
  player.bytes = *file;
  present::ReadFrameFile(player.bytes, player.file);
  player.cache.assign(player.file.directory.size(), std::nullopt);
  player.mode = present::kFramesAllInMemory;
  player.Load(0, kFrames - 1);
  present::Page* page = present::CreatePage(nullptr);
  present::NewBlank(*page, kW, kH, {});
  int32_t frame = 1;
  for (auto _ : state) {
    present::DrawFrame(player, *page, frame, 0, 0, true, false);
    frame = frame + 1 < kFrames ? frame + 1 : 1;
    page->hasChanged = false;
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  present::DestroyPage(page);
}

void BM_PlayRelativeFrames(benchmark::State& state) { PlayFrames(state, kvfra::FrameStyle::kRelative); }
void BM_PlayDeltaFrames(benchmark::State& state) { PlayFrames(state, kvfra::FrameStyle::kDelta); }

BENCHMARK(BM_PlayRelativeFrames);
BENCHMARK(BM_PlayDeltaFrames);

}  // namespace
BENCHMARK_MAIN();
