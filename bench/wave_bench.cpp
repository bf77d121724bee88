// Throughput of WaveLoadFile and WaveSaveFile (and of their AIFF
// counterparts) on a 10 MB sound, next to a plain read and write of a file
// of the same size.  The files live in the temporary folder, so reads come
// from the page cache and writes end there: the figures compare the code
// paths, not the disk.  Times are wall-clock, as the kernel's share of the
// file I/O counts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kavrel.h"

namespace {

// Builds one set of test files on first use, then times loading and saving them against plain
// stdio. TheFiles() hands every benchmark the same Files object, whose constructor makes the
// samples and writes the files before a timed loop starts. The save benchmarks rewrite their files
// with the same samples, so a later load still finds what it expects. The reported rates count
// kSampleBytes an iteration and leave file headers out.
constexpr uint32_t kSampleBytes = 10u << 20;

struct Files {
  std::string wave, aiff, plain;
  std::vector<uint8_t> samples;
  KavrelWaveFormat format{};
  Files() {
    const auto dir = std::filesystem::temp_directory_path() / "kavrel_wave_bench";
    std::filesystem::create_directories(dir);
    wave = (dir / "tone.wav").string();
    aiff = (dir / "tone.aif").string();
    plain = (dir / "plain.bin").string();
    samples.resize(kSampleBytes);
    uint32_t x = 1;
    for (auto& b : samples) {
      // The low bits of such a generator repeat quickly, so each byte comes from bits 16 to 23.
      // The fixed seed makes the samples the same in each run, the first byte being 198.
      x = x * 1103515245u + 12345u;
      b = static_cast<uint8_t>(x >> 16);
    }
    format.formatTag = 1;
    format.channels = 2;
    format.samplesPerSec = 44100;
    format.bitsPerSample = 16;
    // Two channels of 16 bits make 4 bytes a frame, hence 176400 bytes a second and 2621440
    // frames, about 59 seconds of sound.
    format.blockAlign = 4;
    format.avgBytesPerSec = 44100 * 4;
    const uint32_t frames = kSampleBytes / 4;
    if (WaveSaveFile(wave.c_str(), kSampleBytes, frames, &format, samples.data()) != 0 ||
        AiffSaveFile(aiff.c_str(), kSampleBytes, frames, &format, samples.data()) != 0)
      std::abort();
    std::FILE* f = std::fopen(plain.c_str(), "wb");
    if (!f || std::fwrite(samples.data(), 1, samples.size(), f) != samples.size()) std::abort();
    std::fclose(f);
  }
};

Files& TheFiles() {
  // Built once per process, by the first benchmark that asks, although the library may call a
  // benchmark function several times to settle its iteration count.
  static Files files;
  return files;
}

void Load(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    uint32_t size = 0, frames = 0;
    KavrelWaveFormat* format = nullptr;
    uint8_t* data = nullptr;
    if (WaveLoadFile(path.c_str(), &size, &frames, &format, &data) != 0 || size != kSampleBytes) {
      state.SkipWithError("load failed");
      // SkipWithError does not leave the loop body by itself; without the break the frees below
      // would run after a failed load.
      break;
    }
    benchmark::DoNotOptimize(data);
    // The loader hands over two blocks, and both are released in the loop; otherwise each
    // iteration would keep another 10 MB.
    Free(format);
    Free(data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSampleBytes);
}

void BM_WaveLoadFile(benchmark::State& state) { Load(state, TheFiles().wave); }
// The AIFF file goes through WaveLoadFile too, so only the path differs.
void BM_AiffLoadFile(benchmark::State& state) { Load(state, TheFiles().aiff); }

// The same bytes read whole with stdio into a block of the same allocator.
void BM_PlainRead(benchmark::State& state) {
  const std::string& path = TheFiles().plain;
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    auto* data = static_cast<uint8_t*>(Malloc(kSampleBytes));
    if (!f || std::fread(data, 1, kSampleBytes, f) != kSampleBytes) {
      state.SkipWithError("read failed");
      break;
    }
    std::fclose(f);
    benchmark::DoNotOptimize(data);
    Free(data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSampleBytes);
}

void BM_WaveSaveFile(benchmark::State& state) {
  Files& files = TheFiles();
  for (auto _ : state) {
    if (WaveSaveFile(files.wave.c_str(), kSampleBytes, kSampleBytes / 4, &files.format, files.samples.data()) != 0) {
      state.SkipWithError("save failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSampleBytes);
}

void BM_AiffSaveFile(benchmark::State& state) {
  Files& files = TheFiles();
  for (auto _ : state) {
    if (AiffSaveFile(files.aiff.c_str(), kSampleBytes, kSampleBytes / 4, &files.format, files.samples.data()) != 0) {
      state.SkipWithError("save failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSampleBytes);
}

void BM_PlainWrite(benchmark::State& state) {
  Files& files = TheFiles();
  for (auto _ : state) {
    std::FILE* f = std::fopen(files.plain.c_str(), "wb");
    if (!f || std::fwrite(files.samples.data(), 1, kSampleBytes, f) != kSampleBytes) {
      state.SkipWithError("write failed");
      break;
    }
    // Closing inside the loop counts the flush of stdio's buffer in the time.
    std::fclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSampleBytes);
}

BENCHMARK(BM_WaveLoadFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AiffLoadFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WaveSaveFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AiffSaveFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
