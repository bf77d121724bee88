// Wave and AIFF files made by another program: sox writes them (several
// rates, 8/16/24 bits, mono and stereo) together with the raw samples they
// hold, and the loader must give exactly those samples.  The other way
// round, sox must read the files written here.  Skipped when sox is not
// installed (scripts/setup.sh installs it).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound_files.h"

namespace kavrel::media {
namespace {

using namespace kavrel::media::testing;

bool HaveSox() {
  static const bool found = std::system("command -v sox >/dev/null 2>&1") == 0;
  return found;
}

std::string Quote(const std::string& path) { return "'" + path + "'"; }

void RunSox(const std::string& command) {
  const std::string quiet = command + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(quiet.c_str()), 0) << command;
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The sox options for samples as the loader hands them out: little-endian,
// 8-bit unsigned, wider signed.
std::string RawEncoding(int bits) {
  return bits == 8 ? "-e unsigned-integer -b 8" : "-e signed-integer -L -b " + std::to_string(bits);
}

struct SoxCase {
  bool aiff;
  uint32_t rate;
  int bits;
  int channels;
  uint32_t frames;
};

std::string Name(const ::testing::TestParamInfo<SoxCase>& info) {
  const SoxCase& c = info.param;
  return std::string(c.aiff ? "Aiff" : "Wave") + std::to_string(c.rate) + "Hz" + std::to_string(c.bits) + "bit" +
         (c.channels == 1 ? "Mono" : "Stereo");
}

class SoxFiles : public SoundFileTest, public ::testing::WithParamInterface<SoxCase> {
 protected:
  // Makes a test file and the raw samples sox says it holds.
  void Make(const SoxCase& c, const std::string& file, const std::string& raw) {
    std::string tones = c.channels == 1 ? "sine 300-3000" : "sine 300-3000 square 440";
    std::string encoding = c.bits == 8 && !c.aiff ? "-e unsigned-integer" : "-e signed-integer";
    // Rate and channels go with the null input, so that no resampling or
    // remixing comes between the synthesised samples and the file.
    RunSox("sox -D -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -n -b " +
           std::to_string(c.bits) + " " + encoding + " " + Quote(file) + " synth " + std::to_string(c.frames) + "s " +
           tones + " vol 0.9");
    RunSox("sox -D " + Quote(file) + " -t raw " + RawEncoding(c.bits) + " " + Quote(raw));
  }
};

TEST_P(SoxFiles, LoadExactlyTheSamplesSoxWrote) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  const SoxCase& c = GetParam();
  const std::string file = Path(c.aiff ? "sox.aiff" : "sox.wav"), raw = Path("sox.raw");
  Make(c, file, raw);
  const Bytes expected = ReadAll(raw);
  ASSERT_EQ(expected.size(), size_t{c.frames} * c.channels * (c.bits / 8));

  Loaded loaded;
  ASSERT_EQ(WaveLoadFile(file.c_str(), &loaded.size, &loaded.frames, &loaded.format, &loaded.data), 0);
  EXPECT_EQ(loaded.format->formatTag, 1);
  EXPECT_EQ(loaded.format->samplesPerSec, c.rate);
  EXPECT_EQ(loaded.format->channels, c.channels);
  EXPECT_EQ(loaded.format->bitsPerSample, c.bits);
  EXPECT_EQ(loaded.format->blockAlign, c.channels * c.bits / 8);
  if (c.aiff) {
    EXPECT_EQ(loaded.frames, c.frames);
  }
  EXPECT_EQ(loaded.samples(), expected);
}

INSTANTIATE_TEST_SUITE_P(Sox, SoxFiles,
                         ::testing::Values(SoxCase{false, 8000, 8, 1, 401}, SoxCase{false, 11025, 16, 2, 1000},
                                           SoxCase{false, 22050, 8, 2, 777}, SoxCase{false, 44100, 16, 1, 3001},
                                           SoxCase{false, 48000, 16, 2, 2000}, SoxCase{true, 8000, 8, 1, 401},
                                           SoxCase{true, 11025, 16, 2, 1000}, SoxCase{true, 22050, 8, 2, 777},
                                           SoxCase{true, 44100, 16, 1, 3001}, SoxCase{true, 48000, 16, 2, 2000},
                                           SoxCase{true, 32000, 8, 2, 301}, SoxCase{true, 96000, 24, 2, 500}),
                         Name);

class SoxAiff : public SoxFiles {};
using SoxWave = SoxAiff;

// sox writes SSND with offset 0; the file is rebuilt with an offset of 6
// alignment bytes in front of the samples.
TEST_F(SoxAiff, SamplesAfterANonZeroSsndOffset) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  const SoxCase c{true, 22050, 16, 2, 999};
  const std::string file = Path("sox.aiff"), raw = Path("sox.raw");
  Make(c, file, raw);
  const Bytes original = ReadAll(file);
  ASSERT_GE(original.size(), 12u);

  auto be32 = [](const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; };
  Bytes rebuilt(original.begin(), original.begin() + 12);
  bool sawSsnd = false;
  for (size_t at = 12; at + 8 <= original.size();) {
    const uint32_t size = be32(&original[at + 4]);
    const size_t padded = size + (size & 1);
    ASSERT_LE(at + 8 + padded, original.size());
    if (std::equal(original.begin() + at, original.begin() + at + 4, "SSND")) {
      ASSERT_EQ(be32(&original[at + 8]), 0u);  // sox's offset
      Put(rebuilt, "SSND");
      Be32(rebuilt, size + 6);
      Be32(rebuilt, 6);
      Be32(rebuilt, 0);
      Put(rebuilt, Bytes{0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5});
      rebuilt.insert(rebuilt.end(), original.begin() + at + 16, original.begin() + at + 8 + size);
      if (size & 1) rebuilt.push_back(0);
      sawSsnd = true;
    } else {
      rebuilt.insert(rebuilt.end(), original.begin() + at, original.begin() + at + 8 + padded);
    }
    at += 8 + padded;
  }
  ASSERT_TRUE(sawSsnd);
  const uint32_t formSize = static_cast<uint32_t>(rebuilt.size() - 8);
  for (int i = 0; i < 4; ++i) rebuilt[4 + i] = static_cast<uint8_t>(formSize >> (24 - 8 * i));
  const std::string shifted = Path("offset.aiff");
  WriteAll(shifted, rebuilt);

  // sox agrees that the rebuilt file holds the same samples.
  RunSox("sox -D " + Quote(shifted) + " -t raw " + RawEncoding(c.bits) + " " + Quote(Path("check.raw")));
  ASSERT_EQ(ReadAll(Path("check.raw")), ReadAll(raw));

  Loaded loaded;
  ASSERT_EQ(WaveLoadFile(shifted.c_str(), &loaded.size, &loaded.frames, &loaded.format, &loaded.data), 0);
  EXPECT_EQ(loaded.frames, c.frames);
  EXPECT_EQ(loaded.samples(), ReadAll(raw));
}

// sox reads the wave files written here.  (AIFF files written here keep the
// system's own layout, samples straight after the SSND header; standard
// readers take their first eight bytes for the offset and block-size words
// and fail.)
TEST_F(SoxWave, SoxReadsTheFilesWrittenHere) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  struct Case {
    uint32_t rate;
    uint16_t bits;
    uint16_t channels;
  };
  const Case cases[] = {{11025, 8, 1}, {22050, 16, 2}, {44100, 16, 1}, {48000, 8, 2}};
  for (const Case& c : cases) {
    const KavrelWaveFormat format = Pcm(c.channels, c.rate, c.bits);
    const uint32_t frames = 1001;
    Bytes samples(size_t{frames} * format.blockAlign);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 31 + i / 7);
    const std::string file = Path("ours.wav");
    ASSERT_EQ(WaveSaveFile(file.c_str(), static_cast<uint32_t>(samples.size()), frames, &format, samples.data()), 0);
    EXPECT_EQ(Output("sox --i -r " + Quote(file)), std::to_string(c.rate)) << c.rate;
    EXPECT_EQ(Output("sox --i -c " + Quote(file)), std::to_string(c.channels)) << c.rate;
    EXPECT_EQ(Output("sox --i -s " + Quote(file)), std::to_string(frames)) << c.rate;
    RunSox("sox -D " + Quote(file) + " -t raw " + RawEncoding(c.bits) + " " + Quote(Path("ours.raw")));
    EXPECT_EQ(ReadAll(Path("ours.raw")), samples) << c.rate;
  }
}

}  // namespace
}  // namespace kavrel::media
