// Video: decoding 640 x 480 Cinepak AVIs (3 s at 15 frames a second, made
// with the ffmpeg command when the benchmark starts; one partly moving, one
// moving everywhere) and converting each picture to 8-bit page pixels
// through the nearest-colour table, whole or where it changed, side by side
// with decoding alone and with `ffmpeg -i FILE -f null -` decoding the same
// file (one thread).  Each iteration is the whole file: frames per second
// are in the items-per-second column.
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

// The two files: 0 is ffmpeg's test pattern (colour bars, a scrolling
// gradient and a counter: part of each picture moves), 1 a Mandelbrot zoom
// (every block of every picture moves).
const char* const kSources[] = {"testsrc=s=640x480:r=15:d=3", "mandelbrot=s=640x480:r=15,trim=duration=3"};
const char* const kNames[] = {"kavrel-bench-cinepak-640x480.avi", "kavrel-bench-cinepak-640x480-moving.avi"};

const std::string& BenchFile(int which) {
  static std::string paths[2];
  static bool made[2] = {};
  if (!made[which]) {
    made[which] = true;
    const std::string p = (std::filesystem::temp_directory_path() / kNames[which]).string();
    const std::string command =
        std::string("ffmpeg -v error -y -f lavfi -i \"") + kSources[which] + "\" -c:v cinepak \"" + p + "\"";
    if (std::filesystem::exists(p) || std::system(command.c_str()) == 0) paths[which] = p;
  }
  return paths[which];
}

std::unique_ptr<VideoDecoder> OpenBenchFile(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  state.SetLabel(which == 0 ? "testsrc" : "moving");
  std::string error;
  auto d = BenchFile(which).empty() ? nullptr : VideoDecoder::Open(BenchFile(which), &error);
  if (!d) state.SkipWithError(("cannot make or open the file: " + error).c_str());
  return d;
}

const NearestColourTable& BenchTable() {
  static const NearestColourTable table = [] {
    PaletteEntry palette[256];
    for (int i = 0; i < 256; ++i)
      palette[i] = {uint8_t((i & 7) * 36), uint8_t(((i >> 3) & 7) * 36), uint8_t((i >> 6) * 85), 0};
    return NearestColourTable(palette);
  }();
  return table;
}

void BM_CinepakDecode(benchmark::State& state) {
  auto d = OpenBenchFile(state);
  if (!d) return;
  for (auto _ : state) {
    for (int32_t n = 0; n < d->FrameCount(); ++n) d->DecodeFrame(n);
  }
  state.SetItemsProcessed(state.iterations() * d->FrameCount());
}
BENCHMARK(BM_CinepakDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every picture converted whole.
void BM_CinepakDecodeAndConvertTo8Bit(benchmark::State& state) {
  auto d = OpenBenchFile(state);
  if (!d) return;
  std::vector<uint8_t> pixels(640 * 480);
  for (auto _ : state) {
    for (int32_t n = 0; n < d->FrameCount(); ++n) {
      d->DecodeFrame(n);
      d->ConvertTo8(pixels.data(), 640, 640, 480, BenchTable());
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * d->FrameCount());
}
BENCHMARK(BM_CinepakDecodeAndConvertTo8Bit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The video device's path: the decoder's 8-bit picture, brought up to date
// where the frames wrote.  Each pass starts with a seek to frame 0, which
// converts that picture whole.
void BM_CinepakDecodeAndPicture8(benchmark::State& state) {
  auto d = OpenBenchFile(state);
  if (!d) return;
  for (auto _ : state) {
    for (int32_t n = 0; n < d->FrameCount(); ++n) {
      d->DecodeFrame(n);
      benchmark::DoNotOptimize(d->Picture8(640, 480, BenchTable()));
    }
  }
  state.SetItemsProcessed(state.iterations() * d->FrameCount());
}
BENCHMARK(BM_CinepakDecodeAndPicture8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The ffmpeg command on the same file, timed from outside (start-up included).
void BM_FfmpegCommandDecode(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  state.SetLabel(which == 0 ? "testsrc" : "moving");
  if (BenchFile(which).empty()) {
    state.SkipWithError("no ffmpeg command");
    return;
  }
  const std::string command = "ffmpeg -v error -threads 1 -i \"" + BenchFile(which) + "\" -f null - >/dev/null 2>&1";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * 45);
}
BENCHMARK(BM_FfmpegCommandDecode)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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
