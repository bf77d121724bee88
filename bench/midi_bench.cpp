// Rendering a type-1 MIDI file of 16 channels with the GM soundfont through
// the sequencer device and the mixer on a virtual clock: seconds of audio
// per second of CPU, beside FluidSynth's own command-line renderer on the
// same file and soundfont (the command it runs is printed; run it with
// `time` to compare).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/audio.h"
#include "platform/media_device.h"
#include "platform/platform.h"
#include "tests/support/media_files.h"

namespace {

using namespace kavrel;

class BenchClock : public platform::ClockSource {
 public:
  uint64_t Milliseconds() override { return now; }
  void Sleep(uint32_t ms) override { now += ms; }
  uint64_t now = 0;
};

constexpr uint32_t kSongSeconds = 20;

// Sixteen tracks, one a channel with its own program, each playing a
// three-note chord every eighth note at 120 beats a minute.
std::string SixteenChannelSong() {
  std::vector<testing::MidiTrack> tracks;
  testing::MidiTrack tempo;
  tempo.Tempo(0, 500000).End();
  tracks.push_back(tempo);
  for (int ch = 0; ch < 16; ++ch) {
    testing::MidiTrack t;
    t.Event(0, {0xC0 | ch, ch == 9 ? 0 : ch * 7});
    const int eighths = kSongSeconds * 4;
    for (int i = 0; i < eighths; ++i) {
      int root = 48 + (ch * 3 + i) % 24;
      t.Event(0, {0x90 | ch, root, 80}).Event(0, {0x90 | ch, root + 4, 80}).Event(0, {0x90 | ch, root + 7, 80});
      t.Event(240, {0x80 | ch, root, 0}).Event(0, {0x80 | ch, root + 4, 0}).Event(0, {0x80 | ch, root + 7, 0});
    }
    t.End();
    tracks.push_back(t);
  }
  return testing::MidiFile(1, 480, tracks);
}

void BM_SequencerRender(benchmark::State& state) {
  const std::string path = "/tmp/kavrel_bench_16ch.mid";
  std::ofstream(path, std::ios::binary) << SixteenChannelSong();
  if (platform::SoundFontPath().empty()) {
    state.SkipWithError("no soundfont");
    return;
  }
  std::printf("compare: fluidsynth -ni -q -R 0 -C 0 -r 44100 -F /tmp/kavrel_bench_16ch.wav %s %s\n",
              platform::SoundFontPath().c_str(), path.c_str());
  BenchClock clock;
  platform::SetClockSource(&clock);
  for (auto _ : state) {
    state.PauseTiming();
    clock.now = 0;
    platform::CloseAudioOutput();
    platform::MediaParams p;
    p.deviceType = platform::kMciDevTypeSequencer;
    p.element = path;
    platform::SendMediaCommand(0, platform::kMciOpen, platform::kMciOpenType | platform::kMciOpenTypeId | platform::kMciOpenElement, p);
    const uint32_t dev = p.device;
    platform::SendMediaCommand(dev, platform::kMciPlay, 0, p);  // the synthesiser is made here, untimed
    state.ResumeTiming();
    for (uint32_t ms = 0; ms < kSongSeconds * 1000; ms += 100) {
      clock.now += 100;
      platform::AudioClockMoved();
    }
    state.PauseTiming();
    platform::SendMediaCommand(dev, platform::kMciClose, 0, p);
    state.ResumeTiming();
  }
  platform::SetClockSource(nullptr);
  state.counters["audio_s_per_cpu_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kSongSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SequencerRender)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
