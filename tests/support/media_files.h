// Small media files written by the tests: standard MIDI files built from
// tracks of events, and 16-bit PCM tone waves.
#pragma once

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kavrel::testing {

// Bytes of one track: append events with Delta (a variable-length
// quantity) and raw bytes.
struct MidiTrack {
  std::string bytes;
  MidiTrack& Delta(uint32_t ticks) {
    char v[5];
    int n = 0;
    v[n++] = static_cast<char>(ticks & 0x7F);
    while (ticks >>= 7) v[n++] = static_cast<char>(0x80 | (ticks & 0x7F));
    while (n) bytes.push_back(v[--n]);
    return *this;
  }
  MidiTrack& Raw(std::initializer_list<int> b) {
    for (int x : b) bytes.push_back(static_cast<char>(x));
    return *this;
  }
  MidiTrack& Event(uint32_t delta, std::initializer_list<int> b) { return Delta(delta).Raw(b); }
  MidiTrack& Tempo(uint32_t delta, uint32_t usPerQuarter) {
    return Event(delta, {0xFF, 0x51, 3, int(usPerQuarter >> 16 & 0xFF), int(usPerQuarter >> 8 & 0xFF),
                         int(usPerQuarter & 0xFF)});
  }
  MidiTrack& End(uint32_t delta = 0) { return Event(delta, {0xFF, 0x2F, 0}); }
};

inline void PutBe(std::string& s, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
}

inline std::string MidiFile(uint16_t format, uint16_t division, const std::vector<MidiTrack>& tracks) {
  std::string s = "MThd";
  PutBe(s, 6, 4);
  PutBe(s, format, 2);
  PutBe(s, static_cast<uint32_t>(tracks.size()), 2);
  PutBe(s, division, 2);
  for (const MidiTrack& t : tracks) {
    s += "MTrk";
    PutBe(s, static_cast<uint32_t>(t.bytes.size()), 4);
    s += t.bytes;
  }
  return s;
}

// A 16-bit PCM wave of a sine (hz, amplitude of 32767) of `frames` frames.
inline std::string ToneWave(uint32_t rate, uint16_t channels, double hz, double amplitude, uint32_t frames) {
  const uint32_t bytes = frames * 2 * channels;
  std::string w;
  auto le = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) w.push_back(static_cast<char>(v >> (8 * i)));
  };
  w += "RIFF";
  le(36 + bytes, 4);
  w += "WAVEfmt ";
  le(16, 4);
  le(1, 2);
  le(channels, 2);
  le(rate, 4);
  le(rate * 2 * channels, 4);
  le(2 * channels, 2);
  le(16, 2);
  w += "data";
  le(bytes, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    auto v = static_cast<uint16_t>(static_cast<int16_t>(std::lrint(amplitude * 32767 * std::sin(2 * M_PI * hz * i / rate))));
    for (int c = 0; c < channels; ++c) le(v, 2);
  }
  return w;
}

// The fundamental of a stretch of one channel by autocorrelation: the
// first lag (from minPeriod to maxPeriod frames) whose correlation comes
// within 10% of the strongest, as multiples of the period correlate as well.
inline double DominantFrequency(const std::vector<int16_t>& stereo, size_t from, size_t frames, double rate,
                                int minPeriod = 20, int maxPeriod = 1000) {
  std::vector<double> sums(maxPeriod + 1, 0.0);
  double best = 0;
  for (int lag = minPeriod; lag <= maxPeriod; ++lag) {
    double sum = 0;
    for (size_t i = from; i < from + frames && 2 * (i + lag) < stereo.size(); ++i)
      sum += double(stereo[2 * i]) * stereo[2 * (i + lag)];
    sums[lag] = sum;
    best = std::max(best, sum);
  }
  if (best <= 0) return 0;
  for (int lag = minPeriod + 1; lag < maxPeriod; ++lag)
    if (sums[lag] >= 0.9 * best && sums[lag] >= sums[lag - 1] && sums[lag] >= sums[lag + 1]) return rate / lag;
  return 0;
}

}  // namespace kavrel::testing
