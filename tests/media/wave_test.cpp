// Wave and AIFF files: round trips through both writers, the AIFF layout and
// its rate rules, non-PCM formats, the step functions, AIFF files of other
// programs, and damaged or hostile files.
#include "media/wave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/alloc.h"
#include "media/aiff.h"
#include "media/sound.h"
#include "platform/platform.h"
#include "sound_files.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

namespace kavrel::media {
namespace {

using namespace kavrel::media::testing;

// Fills the bytes from a linear congruential generator in wrapping 32-bit arithmetic, so the same
// size and seed give the same bytes again and a test can rebuild its samples to compare. Each byte
// comes from bits 16 to 23, because the low bits of such a generator repeat after short periods.
Bytes Pattern(size_t size, uint32_t seed) {
  Bytes b(size);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& byte : b) {
    x = x * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(x >> 16);
  }
  return b;
}

// ---------------------------------------------------------------------------
// Hand-made files
// ---------------------------------------------------------------------------

struct Chunk {
  const char* id;
  Bytes content;
  // Changes the header only; the content is still written whole. {"data", four, 5} announces five
  // bytes and supplies four.
  std::optional<uint32_t> size = {};  // the size written, when it lies
};

// A RIFF (little-endian) or FORM (big-endian) file of the chunks, each
// padded to an even size.
Bytes Container(bool riff, const char* form, const std::vector<Chunk>& chunks, std::optional<uint32_t> size = {}) {
  Bytes body;
  PutId(body, form);
  for (const Chunk& c : chunks) {
    PutId(body, c.id);
    // The announced size leaves out the pad byte, as RIFF and AIFF both require, so a reader has
    // to round odd sizes up to find the next chunk.
    const uint32_t n = c.size.value_or(static_cast<uint32_t>(c.content.size()));
    riff ? Le32(body, n) : Be32(body, n);
    Put(body, c.content);
    // Padding follows the real length of the content, not the announced one, so a false size does
    // not move the chunks behind it.
    if (c.content.size() & 1) body.push_back(0);
  }
  Bytes out;
  Put(out, riff ? "RIFF" : "FORM");
  // By default the size covers the form type and each chunk with its header and padding. A WAVE
  // body with a 16-byte fmt and 4 data bytes gives 4 + 24 + 12 = 40. Another value announces a
  // longer or shorter container without changing the bytes that follow.
  const uint32_t n = size.value_or(static_cast<uint32_t>(body.size()));
  riff ? Le32(out, n) : Be32(out, n);
  Put(out, body);
  return out;
}

// Builds the 16-byte form of the chunk, which ends at the bit depth and has no extra-size field; a
// test that needs one appends it. The divisions drop fractions, so 4-bit mono gets a block size of
// 4 / 8 = 0.
Bytes PcmFmt(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag = 1) {
  Bytes b;
  Le16(b, tag);
  Le16(b, channels);
  Le32(b, rate);
  Le32(b, rate * channels * bits / 8);
  Le16(b, channels * bits / 8);
  Le16(b, bits);
  return b;
}

// An 80-bit extended number holding a positive integer.
Bytes Extended(uint32_t value) {
  // Finds the highest set bit, which gives the exponent. The value must not be zero, or the search
  // would run past bit 0.
  int top = 31;
  while (!(value >> top & 1)) --top;
  Bytes b;
  Be16(b, 16383 + top);
  // The format stores its leading one bit explicitly, so the highest set bit moves to bit 63. For
  // 44100 (0xAC44) top is 15: the exponent is 16383 + 15 = 0x400E and the mantissa starts with AC
  // 44, followed by zeros.
  const uint64_t mantissa = uint64_t{value} << (63 - top);
  for (int i = 7; i >= 0; --i) b.push_back(static_cast<uint8_t>(mantissa >> (8 * i)));
  return b;
}

// Takes the rate as raw bytes so that a test can supply values that Extended cannot build. With a
// ten-byte rate the content is 2 + 4 + 2 + 10 = 18 bytes; with an empty one it stops after the bit
// depth.
Bytes Comm(uint16_t channels, uint32_t frames, uint16_t bits, const Bytes& rate) {
  Bytes b;
  Be16(b, channels);
  Be32(b, frames);
  Be16(b, bits);
  Put(b, rate);
  return b;
}

// Loads through the export and, for the same bytes, through the bounded
// memory reader, and expects the same outcome of both.
int32_t LoadBoth(const std::string& path, const Bytes& image, Loaded& out) {
  // The file goes to disk first because the export takes a path. Its results land in out, where
  // the caller can check them further; those of the memory reader are compared here and then
  // dropped.
  WriteAll(path, image);
  const int32_t fromFile = WaveLoadFile(path.c_str(), &out.size, &out.frames, &out.format, &out.data);
  Sound sound;
  const int32_t fromMemory = ReadSoundFromBytes(image.data(), image.size(), sound);
  // A function that returns a value cannot use the ASSERT macros, so a mismatch is recorded and
  // the run goes on. The samples are therefore compared only when both loads succeeded and both
  // buffers exist.
  EXPECT_EQ(fromFile, fromMemory) << path;
  if (fromFile == kWaveOk && fromMemory == kWaveOk) {
    EXPECT_EQ(sound.sampleBytes, out.size);
    EXPECT_EQ(Bytes(sound.samples.get(), sound.samples.get() + sound.sampleBytes), out.samples());
  }
  return fromFile;
}

// ---------------------------------------------------------------------------
// Round trips
// ---------------------------------------------------------------------------

struct RoundTrip {
  bool aiff;
  uint16_t bits;
  uint16_t channels;
  uint32_t rate;
};

// GoogleTest needs unique names of letters, digits and underscores. Joining all four fields meets
// that, as in Aiff16bitStereo44100.
std::string Name(const ::testing::TestParamInfo<RoundTrip>& info) {
  const RoundTrip& c = info.param;
  return std::string(c.aiff ? "Aiff" : "Wave") + std::to_string(c.bits) + "bit" +
         (c.channels == 1 ? "Mono" : "Stereo") + std::to_string(c.rate);
}

// Gives 2 * 2 * 2 * 3 = 24 cases. The three rates are the ones an AIFF save stores unchanged; with
// another rate, such as 8000, the comparison of samplesPerSec would fail for AIFF.
std::vector<RoundTrip> AllRoundTrips() {
  std::vector<RoundTrip> cases;
  for (bool aiff : {false, true})
    for (uint16_t bits : {8, 16})
      for (uint16_t channels : {1, 2})
        for (uint32_t rate : {11025u, 22050u, 44100u}) cases.push_back({aiff, bits, channels, rate});
  return cases;
}

// The first base supplies the scratch paths, the second GetParam with the current case.
class SoundRoundTrip : public SoundFileTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(SoundRoundTrip, GivesBackTheFormatAndTheSamples) {
  const RoundTrip& c = GetParam();
  const KavrelWaveFormat format = Pcm(c.channels, c.rate, c.bits);
  // An odd number of frames, over more than one I/O buffer.
  const uint32_t frames = 20001;
  // In 8-bit mono this is 20001 bytes, so an odd byte count is covered too; 16-bit stereo gives
  // 80004. The seed mixes the parameters, so each format has samples of its own.
  const Bytes samples = Pattern(size_t{frames} * format.blockAlign, c.rate + c.bits + c.channels);
  const std::string path = Path(c.aiff ? "tone.aif" : "tone.wav");
  const auto size = static_cast<uint32_t>(samples.size());
  ASSERT_EQ(c.aiff ? AiffSaveFile(path.c_str(), size, frames, &format, samples.data())
                   : WaveSaveFile(path.c_str(), size, frames, &format, samples.data()),
            0);

  // Counted just before the load, so that a descriptor the loader left open shows up as a
  // difference right after it.
  const size_t descriptors = OpenDescriptors();
  Loaded loaded;
  ASSERT_EQ(WaveLoadFile(path.c_str(), &loaded.size, &loaded.frames, &loaded.format, &loaded.data), 0);
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(loaded.format->formatTag, 1);
  EXPECT_EQ(loaded.format->channels, c.channels);
  EXPECT_EQ(loaded.format->samplesPerSec, c.rate);
  EXPECT_EQ(loaded.format->bitsPerSample, c.bits);
  EXPECT_EQ(loaded.format->blockAlign, format.blockAlign);
  EXPECT_EQ(loaded.format->avgBytesPerSec, format.avgBytesPerSec);
  EXPECT_EQ(loaded.format->extraSize, 0);
  EXPECT_EQ(loaded.frames, c.aiff ? frames : 0xDEADBEEF);  // wave files leave the count alone
  EXPECT_EQ(loaded.samples(), samples);

  const Bytes image = ReadAll(path);
  Loaded fromMemory;
  // This call gets no length for the image, unlike ReadSoundFromBytes in LoadBoth, so it is used
  // here on a complete image that the writer made. The null argument shows that the frame count is
  // optional.
  ASSERT_EQ(WaveLoadFromMemory(image.data(), &fromMemory.size, nullptr, &fromMemory.format, &fromMemory.data), 0);
  EXPECT_EQ(std::memcmp(fromMemory.format, loaded.format, sizeof(KavrelWaveFormat)), 0);
  EXPECT_EQ(fromMemory.samples(), samples);
}

// Runs the test once for each case, under names such as
// AllFormats/SoundRoundTrip.GivesBackTheFormatAndTheSamples/Wave8bitMono11025.
INSTANTIATE_TEST_SUITE_P(AllFormats, SoundRoundTrip, ::testing::ValuesIn(AllRoundTrips()), Name);

// A save that runs out of room (the file-size limit stands in for a full
// disk) fails and leaves the old file as it was, with nothing beside it.
TEST_F(SoundFileTest, AFailedSaveLeavesTheOldFile) {
  const KavrelWaveFormat format = Pcm(1, 22050, 8);
  const Bytes small = Pattern(100, 1), large = Pattern(100000, 2);
  for (bool aiff : {false, true}) {
    const std::string path = Path(aiff ? "keep.aif" : "keep.wav");
    auto save = [&](const Bytes& b) {
      // In 8-bit mono a frame is one byte, so the same number serves as byte size and frame count.
      auto n = static_cast<uint32_t>(b.size());
      return aiff ? AiffSaveFile(path.c_str(), n, n, &format, b.data())
                  : WaveSaveFile(path.c_str(), n, n, &format, b.data());
    };
    ASSERT_EQ(save(small), 0);
    auto read = [](const std::string& p) {
      std::ifstream in(p, std::ios::binary);
      return Bytes(std::istreambuf_iterator<char>(in), {});
    };
    // The bytes on disk are kept rather than the samples, so the later comparison covers the
    // headers as well.
    const Bytes before = read(path);
    ASSERT_FALSE(before.empty());
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, which is what the save has to handle.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // Only the soft limit drops, because a process without privileges could not raise a lowered
    // hard limit again. 4096 lies between the small file of 100 sample bytes and the large one of
    // 100000.
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int32_t result = save(large);
    // Limit and signal handler are restored before the checks, since both apply to the whole
    // process and would affect whatever it writes next, including test output sent to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(result, 0) << (aiff ? "aiff" : "wave");
    EXPECT_EQ(read(path), before) << (aiff ? "aiff" : "wave");
    // The wave pass comes first and leaves keep.wav, so the AIFF pass finds two files. A temporary
    // file left by the failed save would raise the count.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++files;
    EXPECT_EQ(files, aiff ? 2u : 1u) << "nothing left beside the old files";
  }
  messages().clear();  // a report of the failed save is fine
}

// ---------------------------------------------------------------------------
// The AIFF layout
// ---------------------------------------------------------------------------

class AiffLayout : public SoundFileTest {};

TEST_F(AiffLayout, IsWrittenByteForByte) {
  const KavrelWaveFormat format = Pcm(2, 44100, 16);
  // The bytes count upwards, so the swap within each 16-bit sample is visible: 01 02 becomes 02
  // 01, while the order of channels and frames stays.
  const Bytes samples{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  const std::string path = Path("two.aif");
  ASSERT_EQ(AiffSaveFile(path.c_str(), 8, 2, &format, samples.data()), 0);
  // clang-format off
  const Bytes expected{
      'F', 'O', 'R', 'M', 0, 0, 0, 46, 'A', 'I', 'F', 'F',       // FORM size: 8 + 38
      'C', 'O', 'M', 'M', 0, 0, 0, 18,
      0, 2, 0, 0, 0, 2, 0, 16,                                   // channels, frames, bits
      0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0,                  // 44100
      'S', 'S', 'N', 'D', 0, 0, 0, 8,                            // the samples alone
      0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07};
  // clang-format on
  EXPECT_EQ(ReadAll(path), expected);

  const KavrelWaveFormat eight = Pcm(1, 11025, 8);
  // AIFF holds 8-bit samples as signed values and WAVE as unsigned ones, so the top bit flips:
  // 0x00 becomes 0x80, the midpoint 0x80 becomes 0x00 and 0xFF becomes 0x7F.
  const Bytes unsignedSamples{0x00, 0x80, 0xFF};
  ASSERT_EQ(AiffSaveFile(path.c_str(), 3, 3, &eight, unsignedSamples.data()), 0);
  const Bytes written = ReadAll(path);
  // The headers take 12 + 26 + 8 = 46 bytes. The three samples end the file without a pad byte,
  // and the FORM size counts them as three.
  ASSERT_EQ(written.size(), 46u + 3);
  EXPECT_EQ(Bytes(written.begin() + 46, written.end()), (Bytes{0x80, 0x00, 0x7F}));
  // Offset 7 is the low byte of the big-endian FORM size: 4 for the form type, 26 for COMM, 8 for
  // the SSND header and 3 samples make 41.
  EXPECT_EQ(written[7], 38 + 3);
}

// The writer rounds down to 11025, 22050 or 44100, and anything below 11025 becomes 11025. The
// pairs 22049/22050 and 44099/44100 pin the two borders. All three rates share the mantissa AC 44,
// and each exponent step doubles the rate, so one byte tells them apart.
TEST_F(AiffLayout, StoresOneOfThreeRates) {
  struct Case {
    uint32_t written;
    uint8_t exponentLow;
    uint32_t read;
  };
  const Case cases[] = {
      {8000, 0x0C, 11025},  {11025, 0x0C, 11025}, {22049, 0x0C, 11025}, {22050, 0x0D, 22050},
      {44099, 0x0D, 22050}, {44100, 0x0E, 44100}, {48000, 0x0E, 44100},
  };
  const Bytes samples = Pattern(64, 1);
  for (const Case& c : cases) {
    const KavrelWaveFormat format = Pcm(1, c.written, 16);
    const std::string path = Path("rate.aif");
    ASSERT_EQ(AiffSaveFile(path.c_str(), 64, 32, &format, samples.data()), 0) << c.written;
    const Bytes file = ReadAll(path);
    // The rate starts at offset 28: 12 bytes of FORM header, 8 of COMM header and 8 for channels,
    // frames and bits.
    EXPECT_EQ(file[28], 0x40) << c.written;
    EXPECT_EQ(file[29], c.exponentLow) << c.written;
    EXPECT_EQ(Bytes(file.begin() + 30, file.begin() + 38), (Bytes{0xAC, 0x44, 0, 0, 0, 0, 0, 0})) << c.written;
    Loaded loaded;
    ASSERT_EQ(WaveLoadFile(path.c_str(), &loaded.size, &loaded.frames, &loaded.format, &loaded.data), 0);
    EXPECT_EQ(loaded.format->samplesPerSec, c.read) << c.written;
    // The byte rate must follow the rate that was read, not the one passed to the save. Mono
    // 16-bit has two bytes per frame, so 8000 comes back as 11025 and 22050 bytes per second.
    EXPECT_EQ(loaded.format->avgBytesPerSec, c.read * 2) << c.written;
  }
}

// Zero is the answer for a rate that cannot be used: negative, infinite, not a number, or too
// large for 32 bits. Other values go to the nearest integer with halves going up, so 0.5 gives 1
// and 0.25 gives 0. 0xFFFFFFFF is the largest rate that still decodes.
TEST(ExtendedRate, DecodesIntegerRatesAndRejectsTheRest) {
  struct Case {
    Bytes bytes;
    uint32_t rate;
  };
  const Case cases[] = {
      {{0x40, 0x0C, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 11025},
      {{0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 22050},
      {{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 44100},
      {{0x40, 0x0F, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 88200},
      {Extended(8000), 8000},
      {Extended(48000), 48000},
      {Extended(96000), 96000},
      {Extended(1), 1},
      {Extended(0xFFFFFFFFu), 0xFFFFFFFFu},
      {{0x40, 0x0C, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0}, 11025},  // 11025.0078: rounds down
      {{0x40, 0x0B, 0xAC, 0x45, 0, 0, 0, 0, 0, 0}, 5513},      // 5512.5: rounds up
      {{0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1},            // 0.5
      {{0x3F, 0xFD, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},            // 0.25
      {{0x40, 0x1F, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},            // 2^32
      {{0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 0},         // negative
      {{0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},            // infinite
      {{0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 1}, 0},            // not a number
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    // The decoder gets a bare pointer and cannot check the length itself, so a mistyped table
    // entry has to stop the test here.
    ASSERT_EQ(c.bytes.size(), 10u);
    EXPECT_EQ(DecodeExtendedRate(c.bytes.data()), c.rate) << c.rate;
  }
}

// ---------------------------------------------------------------------------
// AIFF files of other programs
// ---------------------------------------------------------------------------

class ForeignAiff : public SoundFileTest {};

TEST_F(ForeignAiff, SkipsTheSsndOffsetAndDecodesAnyRate) {
  // 24-bit stereo at 8000 Hz, three frames; an odd-sized chunk before COMM;
  // SSND with offset 4, a block size, four bytes of alignment, the samples
  // and a chunk after it.
  const Bytes big{0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF, 0x00, 0x00, 0x01,
                  0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFF};
  Bytes ssnd;
  // The first two words are the offset and the block size. The sample data proper starts after
  // these 8 bytes and the 4 bytes of offset; 8 + 4 + 18 makes an SSND of 30 bytes.
  Be32(ssnd, 4);
  Be32(ssnd, 0x1000);
  // A filler that does not occur in the samples, so an offset that was not applied would be plain
  // in the result.
  Put(ssnd, Bytes{0xEE, 0xEE, 0xEE, 0xEE});
  Put(ssnd, big);
  // The three-byte NAME chunk gets a pad byte. A reader that skipped just three bytes would look
  // for COMM one byte too early.
  const Bytes image = Container(
      false, "AIFF",
      {{"NAME", {'t', 'o', 'n'}}, {"COMM", Comm(2, 3, 24, Extended(8000))}, {"SSND", ssnd}, {"ANNO", {'x', 'y'}}});
  Loaded loaded;
  ASSERT_EQ(LoadBoth(Path("foreign.aiff"), image, loaded), 0);
  EXPECT_EQ(loaded.format->samplesPerSec, 8000u);
  EXPECT_EQ(loaded.format->channels, 2);
  EXPECT_EQ(loaded.format->bitsPerSample, 24);
  EXPECT_EQ(loaded.format->blockAlign, 6);
  EXPECT_EQ(loaded.format->avgBytesPerSec, 48000u);
  EXPECT_EQ(loaded.frames, 3u);
  // Each three-byte sample is reversed by itself: 12 34 56 becomes 56 34 12. Reversing whole
  // six-byte frames would swap the channels.
  const Bytes little{0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x01, 0x00, 0x00,
                     0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(loaded.samples(), little);
}

TEST_F(ForeignAiff, OwnLayoutIsTakenAsItStands) {
  // SSND holds only samples, even though they could be read as an offset
  // and block-size pair: 8 sample bytes for one announced 16-bit frame
  // would need an SSND of 10 bytes to be the other layout.
  const Bytes samples{0, 0, 0, 0, 0, 0, 0, 1};
  // COMM announces four mono 16-bit frames, which is 4 * 2 = 8 bytes and exactly the size of SSND.
  // Read the other way, the same bytes would be offset 0 and block size 1 with no samples behind
  // them.
  const Bytes image = Container(
      false, "AIFF", {{"COMM", Comm(1, 4, 16, {0x40, 0x0C, 0xAC, 0x44, 0, 0, 0, 0, 0, 0})}, {"SSND", samples}});
  Loaded loaded;
  ASSERT_EQ(LoadBoth(Path("own.aif"), image, loaded), 0);
  EXPECT_EQ(loaded.samples(), (Bytes{0, 0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(loaded.format->samplesPerSec, 11025u);
}

// ---------------------------------------------------------------------------
// Non-PCM formats
// ---------------------------------------------------------------------------

class NonPcmWave : public SoundFileTest {};

TEST_F(NonPcmWave, KeepsTheExtraBytesAndWritesTheSampleCount) {
  for (uint16_t extra : {2, 32}) {
    // The extra bytes sit directly behind the fixed fields in the same block, so the allocation
    // has to cover both parts.
    Block<KavrelWaveFormat> format(static_cast<KavrelWaveFormat*>(Malloc(kWaveFormatSize + extra)));
    *format = Pcm(1, 22050, 4);
    // Tag, block size and extra size are set after the assignment from Pcm, which would overwrite
    // them.
    format->formatTag = 2;
    format->blockAlign = 256;
    format->extraSize = extra;
    const Bytes extraBytes = Pattern(extra, extra);
    std::memcpy(reinterpret_cast<uint8_t*>(format.get()) + kWaveFormatSize, extraBytes.data(), extra);
    const Bytes samples = Pattern(512, 3);
    const std::string path = Path("adpcm.wav");
    // The sample count is passed apart from the byte size, because in a compressed format the one
    // does not follow from the other: here 512 bytes stand for 1000 samples.
    ASSERT_EQ(WaveSaveFile(path.c_str(), 512, 1000, format.get(), samples.data()), 0);

    // RIFF, fmt (18 + extra), fact (the sample count), data.
    const Bytes file = ReadAll(path);
    // With 2 extra bytes the sum is 12 + 26 + 2 + 12 + 8 + 512 = 572. Both extra sizes are even,
    // so fmt needs no padding.
    ASSERT_EQ(file.size(), 12 + 8 + 18u + extra + 12 + 8 + 512);
    EXPECT_EQ(Bytes(file.begin() + 12, file.begin() + 16), (Bytes{'f', 'm', 't', ' '}));
    EXPECT_EQ(file[16], 18 + extra);
    // 12 bytes of RIFF header and 8 of fmt header come before the fmt content, so with 2 extra
    // bytes fact starts at offset 40. Its value 1000 is stored low byte first, as E8 03.
    const size_t fact = 20 + 18 + extra;
    EXPECT_EQ(Bytes(file.begin() + fact, file.begin() + fact + 12),
              (Bytes{'f', 'a', 'c', 't', 4, 0, 0, 0, 1000 & 0xFF, 1000 >> 8, 0, 0}));

    Loaded loaded;
    ASSERT_EQ(WaveLoadFile(path.c_str(), &loaded.size, &loaded.frames, &loaded.format, &loaded.data), 0);
    // The loaded block has to be large enough for the extra bytes as well, since the comparison
    // that follows reads past the fixed fields.
    EXPECT_GE(base::BlockCapacity(loaded.format), kWaveFormatSize + extra);
    EXPECT_EQ(std::memcmp(loaded.format, format.get(), kWaveFormatSize + extra), 0) << extra;
    EXPECT_EQ(loaded.samples(), samples);
  }
}

TEST_F(NonPcmWave, FmtOfSixteenBytesHasNoExtraBytes) {
  // The chunk ends before the extra-size field, so the loader has to supply zero for it instead of
  // taking the next bytes, which belong to the data chunk header.
  const Bytes image = Container(true, "WAVE", {{"fmt ", PcmFmt(1, 8000, 4, 0x11)}, {"data", {1, 2, 3, 4}}});
  Loaded loaded;
  ASSERT_EQ(LoadBoth(Path("short.wav"), image, loaded), 0);
  EXPECT_EQ(loaded.format->formatTag, 0x11);
  EXPECT_EQ(loaded.format->extraSize, 0);
  EXPECT_EQ(loaded.samples(), (Bytes{1, 2, 3, 4}));
}

// ---------------------------------------------------------------------------
// The step functions
// ---------------------------------------------------------------------------

class WaveSteps : public SoundFileTest {};

TEST_F(WaveSteps, WriteInPiecesAndReadBackWithACountingChunk) {
  const KavrelWaveFormat format = Pcm(2, 22050, 16);
  // The length is no multiple of the four-byte frame or of the 1999-byte piece. It takes 100 full
  // pieces and a last one of 99 bytes, so pieces start and end in the middle of frames.
  const Bytes samples = Pattern(199999, 9);
  const std::string path = Path("pieces.wav");
  KavrelRiffFile* file = nullptr;
  KavrelChunkInfo chunk{}, riff{};
  KavrelRiffBufferInfo info{};
  ASSERT_EQ(WaveCreateFile(path.c_str(), &file, &format, &chunk, &riff), 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(WaveStartDataWrite(&file, &chunk, &info), 0);
  for (size_t at = 0; at < samples.size(); at += 1999) {
    const auto n = static_cast<uint32_t>(std::min<size_t>(1999, samples.size() - at));
    uint32_t written = 0;
    ASSERT_EQ(WaveWriteFile(file, n, samples.data() + at, &chunk, &written, &info), 0);
    ASSERT_EQ(written, n);
  }
  // 199999 bytes hold 49999 whole frames of four bytes. The close clears the file pointer, which
  // is what lets the second close below succeed without doing anything.
  ASSERT_EQ(WaveCloseWriteFile(&file, &chunk, &riff, &info, 49999), 0);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(chunk.size, samples.size());
  EXPECT_EQ(WaveCloseWriteFile(&file, &chunk, &riff, &info, 0), 0);  // already closed

  KavrelWaveFormat* read = nullptr;
  ASSERT_EQ(WaveOpenFile(path.c_str(), &file, &read, &riff), 0);
  // The first character is in the lowest byte: 0x57 is W and 0x45 is E.
  EXPECT_EQ(riff.formType, 0x45564157u);  // "WAVE"
  EXPECT_EQ(std::memcmp(read, &format, sizeof format), 0);
  KavrelChunkInfo data{};
  ASSERT_EQ(WaveStartDataRead(&file, &data, &riff), 0);
  ASSERT_EQ(data.size, samples.size());
  Bytes back(samples.size() + 100);
  uint32_t got = 0;
  // The chunk info doubles as the read position: its size drops by the bytes delivered, and later
  // reads are limited to what remains.
  ASSERT_EQ(WaveReadFile(file, 1000, back.data(), &data, &got), 0);
  EXPECT_EQ(got, 1000u);
  EXPECT_EQ(data.size, samples.size() - 1000);
  // Asking for more than is left gives what is left.
  ASSERT_EQ(WaveReadFile(file, 300000, back.data() + 1000, &data, &got), 0);
  EXPECT_EQ(got, samples.size() - 1000);
  EXPECT_EQ(data.size, 0u);
  // At the end of the chunk a read succeeds with zero bytes. It aims at the start of the buffer,
  // so anything written by mistake would spoil the comparison below.
  ASSERT_EQ(WaveReadFile(file, 10, back.data(), &data, &got), 0);
  EXPECT_EQ(got, 0u);
  back.resize(samples.size());
  EXPECT_EQ(back, samples);
  ASSERT_EQ(WaveCloseReadFile(&file, &read), 0);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(read, nullptr);
}

TEST_F(WaveSteps, ReadingPastTheEndOfAShortFileIsTruncation) {
  // The chunk announces 5000 bytes and holds 100. Opening and starting the read still succeed; the
  // gap shows only when the data is read.
  Bytes image = Container(true, "WAVE", {{"fmt ", PcmFmt(1, 11025, 8)}, {"data", Pattern(100, 1), 5000}});
  const std::string path = Path("cut.wav");
  WriteAll(path, image);
  KavrelRiffFile* file = nullptr;
  KavrelWaveFormat* format = nullptr;
  KavrelChunkInfo riff{}, data{};
  ASSERT_EQ(WaveOpenFile(path.c_str(), &file, &format, &riff), 0);
  ASSERT_EQ(WaveStartDataRead(&file, &data, &riff), 0);
  Bytes buffer(5000);
  uint32_t got = 0;
  // Unlike a request beyond the chunk, which is cut short without an error, running out of file
  // inside the chunk is one. The bytes that were there are still delivered and counted: 5000 - 100
  // leaves 4900.
  EXPECT_EQ(WaveReadFile(file, 5000, buffer.data(), &data, &got), KAVREL_WAVE_TRUNCATED);
  EXPECT_EQ(got, 100u);
  EXPECT_EQ(data.size, 4900u);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 100), Pattern(100, 1));
  WaveCloseReadFile(&file, &format);
}

TEST_F(WaveSteps, FailuresCloseTheFile) {
  const size_t descriptors = OpenDescriptors();
  // No data chunk: the file is closed, the format stays with the caller.
  const std::string path = Path("nodata.wav");
  WriteAll(path, Container(true, "WAVE", {{"fmt ", PcmFmt(1, 11025, 8)}}));
  KavrelRiffFile* file = nullptr;
  KavrelWaveFormat* format = nullptr;
  KavrelChunkInfo riff{}, data{};
  ASSERT_EQ(WaveOpenFile(path.c_str(), &file, &format, &riff), 0);
  EXPECT_EQ(WaveStartDataRead(&file, &data, &riff), 265);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(OpenDescriptors(), descriptors);
  // The file pointer is already null here, so this call must accept that and still release the
  // format.
  WaveCloseReadFile(&file, &format);
  EXPECT_EQ(format, nullptr);

  // Not a wave file.
  WriteAll(path, Container(true, "AVI ", {{"fmt ", PcmFmt(1, 11025, 8)}}));
  // When the open itself fails nothing stays with the caller, unlike the missing data chunk above,
  // where the format has to be released separately.
  EXPECT_EQ(WaveOpenFile(path.c_str(), &file, &format, &riff), KAVREL_WAVE_NOT_WAVE);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(format, nullptr);
  EXPECT_EQ(WaveOpenFile(Path("missing.wav").c_str(), &file, &format, &riff), KAVREL_WAVE_CANNOT_OPEN);
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// ---------------------------------------------------------------------------
// Errors and hostile files
// ---------------------------------------------------------------------------

class WaveErrors : public SoundFileTest {};

// Backslashes separate folders and case does not matter for what exists already: SOUNDS finds the
// folder Sounds. The new file keeps the spelling it was given, and the load then finds it as
// BEEP.WAV.
TEST_F(WaveErrors, NamesAreResolvedLikeApplicationNames) {
  std::filesystem::create_directories(dir_ / "Sounds");
  const KavrelWaveFormat format = Pcm(1, 11025, 8);
  const Bytes samples = Pattern(10, 4);
  ASSERT_EQ(WaveSaveFile((dir_.string() + "\\SOUNDS\\Beep.wav").c_str(), 10, 10, &format, samples.data()), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "Sounds" / "Beep.wav"));
  Loaded loaded;
  ASSERT_EQ(
      WaveLoadFile((dir_.string() + "\\sounds\\BEEP.WAV").c_str(), &loaded.size, nullptr, &loaded.format, &loaded.data),
      0);
  EXPECT_EQ(loaded.samples(), samples);
}

TEST_F(WaveErrors, WrongKindsOfFiles) {
  struct Case {
    const char* what;
    Bytes image;
    int32_t result;
  };
  const Bytes fmt = PcmFmt(1, 11025, 8);
  const Case cases[] = {
      {"RIFF of another form", Container(true, "AVI ", {{"fmt ", fmt}, {"data", {1}}}), KAVREL_WAVE_NOT_WAVE},
      {"AIFF-C", Container(false, "AIFC", {{"COMM", Comm(1, 1, 8, Extended(8000))}, {"SSND", {1}}}),
       KAVREL_WAVE_NOT_WAVE},
      {"other tag", {'J', 'U', 'N', 'K', 0, 0, 0, 0}, KAVREL_WAVE_NOT_WAVE},
      {"three bytes", {'R', 'I', 'F'}, KAVREL_WAVE_NOT_WAVE},
      {"empty", {}, KAVREL_WAVE_NOT_WAVE},
  };
  for (const Case& c : cases) {
    Loaded loaded;
    EXPECT_EQ(LoadBoth(Path("wrong"), c.image, loaded), c.result) << c.what;
    EXPECT_EQ(loaded.format, nullptr) << c.what;
    EXPECT_EQ(loaded.data, nullptr) << c.what;
  }
  Loaded loaded;
  loaded.format = reinterpret_cast<KavrelWaveFormat*>(1);  // cleared before anything else
  EXPECT_EQ(WaveLoadFile(Path("missing.wav").c_str(), &loaded.size, nullptr, &loaded.format, &loaded.data),
            KAVREL_WAVE_CANNOT_OPEN);
  EXPECT_EQ(loaded.format, nullptr);
  // POSIX allows a folder to be opened for reading, so a successful open alone does not prove that
  // there is a file to load.
  EXPECT_EQ(WaveLoadFile(dir_.string().c_str(), &loaded.size, nullptr, &loaded.format, &loaded.data),
            KAVREL_WAVE_CANNOT_OPEN);
  EXPECT_EQ(WaveLoadFromMemory(nullptr, &loaded.size, nullptr, &loaded.format, &loaded.data), KAVREL_WAVE_CANNOT_OPEN);
  EXPECT_EQ(WaveLoadResource(nullptr, "BEEP", "WAVE", &loaded.size, nullptr, &loaded.format, &loaded.data),
            KAVREL_WAVE_CANNOT_OPEN);
}

TEST_F(WaveErrors, DamagedFilesGiveAResultCodeAndLeaveNothingBehind) {
  struct Case {
    const char* what;
    Bytes image;
    int32_t result;
    uint32_t size = 0;  // sample bytes of the files that load
  };
  const Bytes fmt = PcmFmt(1, 11025, 8);
  const Bytes four{1, 2, 3, 4};
  const Bytes rate = Extended(22050);
  // Sixteen bytes plus the two words below make a 20-byte chunk, which has room for 2 extra bytes
  // after the extra-size field.
  Bytes badExtra = PcmFmt(1, 11025, 4, 2);
  Le16(badExtra, 30);  // 30 extra bytes announced, 2 there
  Le16(badExtra, 0);
  // The empty rate leaves the first 8 bytes of COMM, and the next line adds the ten bytes of a
  // value that is not a number.
  Bytes nan = Comm(1, 4, 8, {});
  Put(nan, Bytes{0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0});
  // A container size that is too large is tolerated, while one that is too small is obeyed: 28
  // ends a RIFF after its fmt (4 + 24), and 30 ends a FORM after COMM (4 + 26). A missing data
  // chunk gives 265, a missing SSND counts as not a wave. In the SSND case with offset words the
  // sizes agree: 0x7FFFFFF7 frames of two bytes plus 8 make 0xFFFFFFF6, so only the real length of
  // the file shows the truncation.
  const Case cases[] = {
      // RIFF WAVE
      {"fmt size past the end", Container(true, "WAVE", {{"fmt ", fmt, 0xFFFFFF00u}}), KAVREL_WAVE_NOT_WAVE},
      {"fmt of 14 bytes", Container(true, "WAVE", {{"fmt ", Bytes(fmt.begin(), fmt.end() - 2)}, {"data", four}}),
       KAVREL_WAVE_NOT_WAVE},
      {"fmt of no bytes", Container(true, "WAVE", {{"fmt ", {}}, {"data", four}}), KAVREL_WAVE_NOT_WAVE},
      {"fmt cut by the end of the file",
       Bytes{'R', 'I', 'F', 'F', 100, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0},
       KAVREL_WAVE_NOT_WAVE},
      {"extra size past the fmt chunk", Container(true, "WAVE", {{"fmt ", badExtra}, {"data", four}}),
       KAVREL_WAVE_NOT_WAVE},
      {"no fmt", Container(true, "WAVE", {{"data", four}}), KAVREL_WAVE_NOT_WAVE},
      {"no data", Container(true, "WAVE", {{"fmt ", fmt}}), 265},
      {"huge data size", Container(true, "WAVE", {{"fmt ", fmt}, {"data", four, 0xFFFFFFF0u}}), KAVREL_WAVE_TRUNCATED},
      {"data one byte short", Container(true, "WAVE", {{"fmt ", fmt}, {"data", four, 5}}), KAVREL_WAVE_TRUNCATED},
      {"zero-length chunks around fmt",
       Container(true, "WAVE", {{"JUNK", {}}, {"fmt ", fmt}, {"LIST", {}}, {"data", four}}), 0, 4},
      {"zero-length data", Container(true, "WAVE", {{"fmt ", fmt}, {"data", {}}}), 0, 0},
      {"huge RIFF size", Container(true, "WAVE", {{"fmt ", fmt}, {"data", four}}, 0xFFFFFFF0u), 0, 4},
      {"RIFF size hides data", Container(true, "WAVE", {{"fmt ", fmt}, {"data", four}}, 28), 265},
      // AIFF
      {"SSND past the end", Container(false, "AIFF", {{"COMM", Comm(1, 4, 8, rate)}, {"SSND", four, 400}}),
       KAVREL_WAVE_TRUNCATED},
      {"huge SSND", Container(false, "AIFF", {{"COMM", Comm(1, 4, 8, rate)}, {"SSND", four, 0xFFFFFFF0u}}),
       KAVREL_WAVE_TRUNCATED},
      {"huge SSND after its offset words",
       Container(false, "AIFF", {{"COMM", Comm(1, 0x7FFFFFF7, 16, rate)}, {"SSND", Bytes(8), 0xFFFFFFF6u}}),
       KAVREL_WAVE_TRUNCATED},
      {"COMM of 10 bytes", Container(false, "AIFF", {{"COMM", Bytes(10)}, {"SSND", four}}), KAVREL_WAVE_NOT_WAVE},
      {"COMM past the end", Container(false, "AIFF", {{"COMM", Bytes(4), 18}}), KAVREL_WAVE_NOT_WAVE},
      {"no SSND", Container(false, "AIFF", {{"COMM", Comm(1, 4, 8, rate)}}), KAVREL_WAVE_NOT_WAVE},
      {"no COMM", Container(false, "AIFF", {{"SSND", four}}), KAVREL_WAVE_NOT_WAVE},
      {"no channels", Container(false, "AIFF", {{"COMM", Comm(0, 4, 8, rate)}, {"SSND", four}}), KAVREL_WAVE_NOT_WAVE},
      {"no bits", Container(false, "AIFF", {{"COMM", Comm(1, 4, 0, rate)}, {"SSND", four}}), KAVREL_WAVE_NOT_WAVE},
      {"rate not a number", Container(false, "AIFF", {{"COMM", nan}, {"SSND", four}}), KAVREL_WAVE_NOT_WAVE},
      {"FORM size hides SSND", Container(false, "AIFF", {{"COMM", Comm(1, 4, 8, rate)}, {"SSND", four}}, 30),
       KAVREL_WAVE_NOT_WAVE},
      {"zero-length chunks around COMM",
       Container(false, "AIFF", {{"ANNO", {}}, {"COMM", Comm(1, 4, 8, rate)}, {"ANNO", {}}, {"SSND", four}}), 0, 4},
      {"huge FORM size", Container(false, "AIFF", {{"COMM", Comm(1, 4, 8, rate)}, {"SSND", four}}, 0xFFFFFFF0u), 0, 4},
  };
  for (const Case& c : cases) {
    // Counted anew for each case, so a leak is reported under the file that caused it and not
    // under those after it.
    const size_t descriptors = OpenDescriptors();
    Loaded loaded;
    EXPECT_EQ(LoadBoth(Path("damaged"), c.image, loaded), c.result) << c.what;
    EXPECT_EQ(OpenDescriptors(), descriptors) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(loaded.size, c.size) << c.what;
      // This holds for the zero-length data chunk too: a successful load gives a buffer even when
      // its size is 0.
      EXPECT_NE(loaded.data, nullptr) << c.what;
    } else {
      EXPECT_EQ(loaded.format, nullptr) << c.what;
      EXPECT_EQ(loaded.data, nullptr) << c.what;
    }
  }
}

TEST_F(WaveErrors, UnwritablePathsAreReported) {
  const KavrelWaveFormat format = Pcm(1, 11025, 8);
  const Bytes samples = Pattern(16, 2);
  // The first path lies in folders that do not exist, the second is itself a folder.
  const std::string paths[] = {Path("no/such/folder/out.wav"), dir_.string()};
  for (const std::string& path : paths) {
    EXPECT_EQ(WaveSaveFile(path.c_str(), 16, 16, &format, samples.data()), KAVREL_WAVE_CANNOT_WRITE) << path;
    EXPECT_EQ(AiffSaveFile(path.c_str(), 16, 16, &format, samples.data()), KAVREL_WAVE_CANNOT_WRITE) << path;
    // Starts as a non-null value, so the check below proves that a failed create clears the
    // pointer rather than leaving it as it was.
    KavrelRiffFile* file = reinterpret_cast<KavrelRiffFile*>(1);
    KavrelChunkInfo chunk{}, riff{};
    EXPECT_EQ(WaveCreateFile(path.c_str(), &file, &format, &chunk, &riff), KAVREL_WAVE_CANNOT_WRITE) << path;
    EXPECT_EQ(file, nullptr);
  }
  // A failed save must not create the missing folders on its way.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "no"));
}

}  // namespace
}  // namespace kavrel::media

namespace kavrel::media {
namespace {

// A sound stored as a resource of a module (the folder beside it) loads as
// the same file would.
TEST(WaveResource, LoadsFromTheModulesResourceFolder) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's folders.
  fs::path dir = fs::temp_directory_path() / ("kvwave_res_" + std::to_string(::getpid()));
  // A resource is found by module, type and name: SOUNDS.DLL leads to SOUNDS.res beside it, then
  // the folder WAVE, then the file CLICK without an extension.
  fs::create_directories(dir / "SOUNDS.res" / "WAVE");
  KavrelWaveFormat f{1, 1, 11025, 11025, 1, 8, 0};
  const uint8_t samples[] = {0x80, 0x90, 0xA0, 0x70};
  ASSERT_EQ(WaveSaveFile((dir / "SOUNDS.res" / "WAVE" / "CLICK").c_str(), 4, 4, &f, samples), 0);
  // The test creates no SOUNDS.DLL; the resource folder beside that path is enough for the lookup.
  void* module = platform::OpenResourceModule((dir / "SOUNDS.DLL").c_str());
  uint32_t size = 0;
  KavrelWaveFormat* format = nullptr;
  uint8_t* data = nullptr;
  // The name is given in lower case while the file is CLICK, so the lookup has to ignore case.
  ASSERT_EQ(WaveLoadResource(module, "click", "WAVE", &size, nullptr, &format, &data), 0);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(format->samplesPerSec, 11025u);
  EXPECT_EQ(std::memcmp(data, samples, 4), 0);
  // The format and the samples are two separate blocks owned by the caller, each released with
  // Free.
  Free(format);
  Free(data);
  // Both pointers still hold the addresses just freed, so the failing call must clear format for
  // the caller not to use or free it again.
  EXPECT_EQ(WaveLoadResource(module, "MISSING", "WAVE", &size, nullptr, &format, &data), 57600);
  EXPECT_EQ(format, nullptr);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kavrel::media
