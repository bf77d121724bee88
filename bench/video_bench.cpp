// Video: decoding a 640 x 480 Cinepak AVI (3 s at 15 frames a second, made
// with the ffmpeg command when the benchmark starts) and converting each
// picture to 8-bit page pixels through the nearest-colour table, side by
// side with decoding alone and with `ffmpeg -i FILE -f null -` decoding the
// same file (one thread).  Each iteration is the whole file: frames per
// second are in the items-per-second column.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/video_decoder.h"

namespace {

using namespace kavrel::platform;

const std::string& BenchFile() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "kavrel-bench-cinepak-640x480.avi").string();
    if (!std::filesystem::exists(p)) {
      const std::string command =
          "ffmpeg -v error -y -f lavfi -i testsrc=s=640x480:r=15:d=3 -c:v cinepak \"" + p + "\"";
      if (std::system(command.c_str()) != 0) return std::string();
    }
    return p;
  }();
  return path;
}

std::unique_ptr<VideoDecoder> OpenBenchFile(benchmark::State& state) {
  std::string error;
  auto d = BenchFile().empty() ? nullptr : VideoDecoder::Open(BenchFile(), &error);
  if (!d) state.SkipWithError(("cannot make or open the file: " + error).c_str());
  return d;
}

void BM_CinepakDecode(benchmark::State& state) {
  auto d = OpenBenchFile(state);
  if (!d) return;
  for (auto _ : state) {
    for (int32_t n = 0; n < d->FrameCount(); ++n) d->DecodeFrame(n);
  }
  state.SetItemsProcessed(state.iterations() * d->FrameCount());
}
BENCHMARK(BM_CinepakDecode)->Unit(benchmark::kMillisecond);

void BM_CinepakDecodeAndConvertTo8Bit(benchmark::State& state) {
  auto d = OpenBenchFile(state);
  if (!d) return;
  PaletteEntry palette[256];
  for (int i = 0; i < 256; ++i)
    palette[i] = {uint8_t((i & 7) * 36), uint8_t(((i >> 3) & 7) * 36), uint8_t((i >> 6) * 85), 0};
  const NearestColourTable table(palette);
  std::vector<uint8_t> pixels(640 * 480);
  for (auto _ : state) {
    for (int32_t n = 0; n < d->FrameCount(); ++n) {
      d->DecodeFrame(n);
      d->ConvertTo8(pixels.data(), 640, 640, 480, table);
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * d->FrameCount());
}
BENCHMARK(BM_CinepakDecodeAndConvertTo8Bit)->Unit(benchmark::kMillisecond);

// The ffmpeg command on the same file, timed from outside (start-up included).
void BM_FfmpegCommandDecode(benchmark::State& state) {
  if (BenchFile().empty()) {
    state.SkipWithError("no ffmpeg command");
    return;
  }
  const std::string command = "ffmpeg -v error -threads 1 -i \"" + BenchFile() + "\" -f null - >/dev/null 2>&1";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * 45);
}
BENCHMARK(BM_FfmpegCommandDecode)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_NearestColourTableBuild(benchmark::State& state) {
  PaletteEntry palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(i * 3), uint8_t(i * 7), 0};
  for (auto _ : state) {
    NearestColourTable table(palette);
    benchmark::DoNotOptimize(&table);
  }
}
BENCHMARK(BM_NearestColourTableBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
