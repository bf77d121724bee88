// The mixer: 32 voices of 22050 Hz mono 8-bit mixed into one second of
// 44100 Hz 16-bit stereo, in 10 ms periods as a device asks for them, side
// by side with SDL2's own path for the same voices (an SDL_AudioStream per
// voice for the conversion, SDL_MixAudioFormat to sum).  Each iteration is
// one second of audio, so the time per iteration is the CPU share of one
// core (10 ms = 1%).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_backend.h"
#include "platform/platform.h"

#if __has_include(<SDL.h>)
#include <SDL.h>
#define KAVREL_BENCH_SDL 1
#endif

namespace {

using namespace kavrel::platform;

constexpr int kVoices = 32;
constexpr uint32_t kRate = 22050;
constexpr uint32_t kPeriod = 441;

class BenchClock : public ClockSource {
 public:
  uint64_t Milliseconds() override { return 0; }
  void Sleep(uint32_t) override {}
};

// One second of a different tone per voice, as 8-bit unsigned samples.
std::vector<uint8_t> Tone(int voice) {
  std::vector<uint8_t> s(kRate);
  for (uint32_t i = 0; i < kRate; ++i)
    s[i] = static_cast<uint8_t>(128 + std::lrint(60 * std::sin(2 * M_PI * (200 + 37 * voice) * i / kRate)));
  return s;
}

void BM_KavrelMixer32Voices(benchmark::State& state) {
  static BenchClock clock;
  SetClockSource(&clock);
  SoundSystem system;
  std::vector<std::unique_ptr<SoundBuffer>> voices;
  for (int v = 0; v < kVoices; ++v) {
    auto b = system.CreateBuffer({1, kRate, 8}, kRate, nullptr);
    uint8_t *p, *q;
    uint32_t n, m;
    b->Lock(0, 0, &p, &n, &q, &m);
    std::vector<uint8_t> tone = Tone(v);
    std::copy(tone.begin(), tone.end(), p);
    b->Unlock();
    b->SetVolume(-1200);
    b->Play(true);
    voices.push_back(std::move(b));
  }
  std::vector<int16_t> out(kPeriod * 2);
  Mixer& mixer = TheMixer();
  for (auto _ : state) {
    std::lock_guard<std::recursive_mutex> lock(mixer.mutex);
    for (uint32_t done = 0; done < kOutputRate; done += kPeriod) mixer.Render(out.data(), kPeriod);
    benchmark::DoNotOptimize(out.data());
  }
  voices.clear();
  CloseAudioOutput();
  SetClockSource(nullptr);
}
BENCHMARK(BM_KavrelMixer32Voices)->Unit(benchmark::kMillisecond);

#ifdef KAVREL_BENCH_SDL
void BM_SdlStreamAndMix32Voices(benchmark::State& state) {
  std::vector<SDL_AudioStream*> streams;
  std::vector<std::vector<uint8_t>> tones;
  for (int v = 0; v < kVoices; ++v) {
    streams.push_back(SDL_NewAudioStream(AUDIO_U8, 1, kRate, AUDIO_S16SYS, 2, kOutputRate));
    tones.push_back(Tone(v));
  }
  std::vector<int16_t> out(kPeriod * 2), voice(kPeriod * 2);
  const int periodBytes = static_cast<int>(kPeriod * 4);
  std::vector<size_t> at(kVoices, 0);
  for (auto _ : state) {
    for (uint32_t done = 0; done < kOutputRate; done += kPeriod) {
      std::fill(out.begin(), out.end(), 0);
      for (int v = 0; v < kVoices; ++v) {
        // Keep half a period of input ahead of what the period needs.
        while (SDL_AudioStreamAvailable(streams[v]) < periodBytes) {
          SDL_AudioStreamPut(streams[v], tones[v].data() + at[v], kPeriod / 2);
          at[v] = (at[v] + kPeriod / 2) % (kRate - kPeriod);
        }
        SDL_AudioStreamGet(streams[v], voice.data(), periodBytes);
        SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(voice.data()),
                           AUDIO_S16SYS, periodBytes, SDL_MIX_MAXVOLUME / 4);
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  for (SDL_AudioStream* s : streams) SDL_FreeAudioStream(s);
}
BENCHMARK(BM_SdlStreamAndMix32Voices)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
