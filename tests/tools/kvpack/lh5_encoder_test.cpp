// kvpack's lh5 encoder: round trips through the runtime's unpacker and,
// where liblhasa is installed, through an independent lh5 decoder, which
// shows the streams are real lh5; Huffman code lengths; compression sanity.
#include "tools/kvpack/lh5_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/datafile_format.h"
#include "base/unpack.h"
#include "tools/kvpack/packed_file.h"

#ifdef KAVREL_HAVE_LHASA
#include <lhasa.h>
#endif

namespace kavrel::kvpack {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds byte strings of known structure, packs them with MakePackedFile and compares what a
// decoder gives back with the input. The generators step a xorshift state, so a fixed seed repeats
// the same bytes; seeds must not be zero, because a zero state stays zero. Samples() supplies the
// inputs shared by the runtime unpacker test and the liblhasa test, which feeds its decoder the
// bytes after the header through a small read cursor. The remaining tests look at block sizes,
// code lengths and packed size.
uint32_t Next(uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// The seed is a copy, so equal arguments give equal bytes and the caller's value does not move.
Bytes Random(size_t n, uint32_t seed) {
  Bytes b(n);
  for (auto& c : b) c = static_cast<uint8_t>(Next(seed) >> 24);
  return b;
}

// Words of a small vocabulary, the common ones far more often.
Bytes Text(size_t n, uint32_t seed) {
  static const char* const words[] = {"the", "of", "and", "a", "to", "in", "is", "page", "sprite", "window",
                                      "event", "script", "file", "that", "with", "palette", "sound", "for",
                                      "when", "frame", "returns", "null", "buffer", "length", "value"};
  std::string s;
  while (s.size() < n) {
    uint32_t r = Next(seed);
    // One draw in five picks from the whole list; the others take r % 7, which is one of the first
    // seven words.
    size_t w = (r % 5 == 0) ? r / 5 % std::size(words) : r % 7;
    s += words[w];
    // The top three bits are all zero in about one draw of eight, which then ends a line.
    s += (r >> 29) == 0 ? ".\r\n" : " ";
  }
  // The loop stops after a whole word and may overshoot, so the last word is cut to give exactly n
  // bytes.
  s.resize(n);
  return Bytes(s.begin(), s.end());
}

// An 8-bit picture: bands, flat rectangles and a little noise.
Bytes Bitmap(int width, int height, uint32_t seed) {
  Bytes b(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t v = static_cast<uint8_t>(16 + y / 8);
      // Rectangles are 40 by 30 pixels. At x = 120, y = 0 the sum is 3, so the pixel becomes 200 +
      // 3 = 203 instead of the band's 16.
      if ((x / 40 + y / 30) % 3 == 0) v = static_cast<uint8_t>(200 + (x / 40) % 8);
      if (Next(seed) % 16 == 0) v = static_cast<uint8_t>(v + 1);
      b[static_cast<size_t>(y) * width + x] = v;
    }
  return b;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Unpacked(const Bytes& file) {
  base::UnpackResult r = base::UnpackStream(file.data(), file.size());
  EXPECT_EQ(r.status, base::UnpackStatus::kOk);
  // EXPECT_EQ above does not stop the test, so a failed unpack must return here before the pointer
  // is used.
  if (!r.data) return {};
  return Bytes(r.data.get(), r.data.get() + r.unpackedSize);
}

struct Sample {
  const char* name;
  Bytes data;
};

// Built on the first call and kept, so the tests that share the list do not generate megabytes
// twice.
const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = [] {
    // Three copies put each repeat exactly kWindowSize bytes back. The other block is one byte
    // longer, so its repeat lies one byte beyond that distance; random content leaves hardly any
    // nearer matches.
    Bytes window = Random(base::packed::kWindowSize, 7);
    Bytes pastWindow = Random(base::packed::kWindowSize + 1, 8);
    return std::vector<Sample>{
        {"empty", {}},
        {"one byte", {'x'}},
        {"tiny", {'a', 'b', 'a', 'b', 'a', 'b', 'a'}},
        {"one repeated byte", Bytes(1 << 20, 'a')},
        {"short period", [] {
           Bytes b(100000);
           for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>("kavrel!"[i % 7]);
           return b;
         }()},
        {"random", Random(300000, 1)},
        {"text", Text(500000, 2)},
        {"bitmap", Bitmap(640, 480, 3)},
        {"repeat at the window's size", Concat({window, window, window})},
        {"repeat just past the window", Concat({pastWindow, pastWindow})},
        {"large mixed",
         Concat({Text(1500000, 4), Bitmap(1024, 1024, 5), Random(500000, 6), Bytes(1000000, 0), Text(300000, 9)})},
    };
  }();
  return samples;
}

TEST(Lh5Encoder, RoundTripsThroughTheUnpacker) {
  for (const Sample& s : Samples()) {
    Bytes file = MakePackedFile(s.data);
    EXPECT_EQ(Unpacked(file), s.data) << s.name;
  }
}

TEST(Lh5Encoder, ManySmallBlocksRoundTrip) {
  Bytes data = Concat({Text(30000, 11), Bytes(3000, 'z'), Random(2000, 12)});
  // With 1 each symbol gets a block of its own; 65535 is the largest count that 16 bits hold.
  for (uint32_t perBlock : {1u, 2u, 3u, 1000u, 65535u}) {
    EncoderOptions options;
    options.blockSymbols = perBlock;
    EXPECT_EQ(Unpacked(MakePackedFile(data, 'x', options)), data) << perBlock << " symbols per block";
  }
}

// Fibonacci frequencies make a Huffman tree as deep as there are symbols.
Bytes Skewed() {
  Bytes out;
  uint64_t a = 1, b = 1;
  for (int s = 0; s < 24; ++s) {
    // The factor 7 spreads the 24 symbols over the byte values 0 to 161 without a collision. Their
    // counts run 1, 1, 2, 3, 5 and so on up to 46368.
    for (uint64_t k = 0; k < a; ++k) out.push_back(static_cast<uint8_t>(s * 7));
    uint64_t c = a + b;
    a = b;
    b = c;
  }
  // Shuffled so that matches do not swallow the runs.
  uint32_t seed = 99;
  // A Fisher-Yates shuffle from the end; it changes the order but not the counts, so the skew
  // survives.
  for (size_t i = out.size() - 1; i > 0; --i) std::swap(out[i], out[Next(seed) % (i + 1)]);
  return out;
}

TEST(Lh5Encoder, LongCodesAreLimitedAndDecodeThroughTheLinkTrees) {
  Bytes data = Skewed();
  EncoderOptions options;
  options.blockSymbols = 65535;
  Bytes file = MakePackedFile(data, 'x', options);
  EXPECT_EQ(Unpacked(file), data);

  std::vector<uint32_t> freq(24);
  uint64_t a = 1, b = 1;
  for (auto& f : freq) {
    f = static_cast<uint32_t>(a);
    uint64_t c = a + b;
    a = b;
    b = c;
  }
  std::vector<uint8_t> lengths = HuffmanLengths(freq, 16);
  // Without a limit these 24 frequencies need codes of up to 23 bits. Testing for exactly 16 shows
  // that the limit was reached.
  EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), 16);
}

TEST(Lh5Encoder, HuffmanLengthsFormCompleteLimitedCodes) {
  std::vector<std::vector<uint32_t>> tables;
  uint32_t seed = 5;
  for (int t = 0; t < 20; ++t) {
    std::vector<uint32_t> f(510);
    for (auto& v : f) v = (Next(seed) % 4 == 0) ? 0 : Next(seed) % (1u << (Next(seed) % 20));
    tables.push_back(f);
  }
  std::vector<uint32_t> fib(40);
  fib[0] = fib[1] = 1;
  // The 40th value is 102334155 and the sum of them is 267914295, so 32 bits suffice even for the
  // total.
  for (size_t i = 2; i < fib.size(); ++i) fib[i] = fib[i - 1] + fib[i - 2];
  tables.push_back(fib);
  tables.push_back(std::vector<uint32_t>(510, 3));
  tables.push_back({0, 5, 0, 0, 1});
  for (const auto& f : tables) {
    std::vector<uint8_t> lengths = HuffmanLengths(f, 16);
    uint64_t kraft = 0;
    int used = 0;
    for (size_t s = 0; s < f.size(); ++s) {
      EXPECT_EQ(lengths[s] == 0, f[s] == 0);
      EXPECT_LE(lengths[s], 16);
      if (lengths[s]) {
        // A code of length n fills 2^(16 - n) of the 65536 slots. Two codes of length 1 give 32768
        // + 32768, a complete code; a smaller sum leaves bit patterns unused, a larger one cannot
        // be decoded.
        kraft += uint64_t{1} << (16 - lengths[s]);
        ++used;
      }
    }
    if (used >= 2) {
      EXPECT_EQ(kraft, uint64_t{1} << 16);
    }
  }
  // A lone symbol gets length 0 although its frequency is not zero, which would fail the loop's
  // first check, so it is tested apart.
  EXPECT_EQ(HuffmanLengths(std::vector<uint32_t>{0, 9, 0}, 16), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(Lh5Encoder, Compresses) {
  auto ratio = [](const Bytes& data) {
    // The size includes the header, so data must not be empty and the limits below cover the whole
    // file.
    return static_cast<double>(MakePackedFile(data).size()) / static_cast<double>(data.size());
  };
  EXPECT_LT(ratio(Bytes(1 << 20, 'a')), 0.005);
  EXPECT_LT(ratio(Text(500000, 2)), 0.40);
  EXPECT_LT(ratio(Bitmap(640, 480, 3)), 0.25);
  EXPECT_LT(ratio(Random(300000, 1)), 1.01);
}

#ifdef KAVREL_HAVE_LHASA
// A read position in borrowed bytes; offset never passes size, and the bytes must outlive the
// decoder.
struct Source {
  const uint8_t* data;
  size_t size;
  size_t offset;
};

size_t ReadSource(void* buf, size_t len, void* user) {
  auto* s = static_cast<Source*>(user);
  // At the end this gives 0, which tells the decoder that the input is used up.
  size_t n = std::min(len, s->size - s->offset);
  std::memcpy(buf, s->data + s->offset, n);
  s->offset += n;
  return n;
}

// Decodes the coded part of a packed file with liblhasa's lh5 decoder.
Bytes LhasaUnpacked(const Bytes& file, size_t n) {
  char method[] = "-lh5-";
  // The coded part is taken to start right after kMinHeaderSize bytes; a shorter file would make
  // the subtraction wrap.
  Source source{file.data() + base::packed::kMinHeaderSize, file.size() - base::packed::kMinHeaderSize, 0};
  LHADecoder* decoder = lha_decoder_new(lha_decoder_for_name(method), ReadSource, &source, n);
  EXPECT_NE(decoder, nullptr);
  if (!decoder) return {};
  Bytes out(n);
  size_t got = 0;
  // One read may deliver less than asked for. Zero means no more output, and the shortened result
  // then fails the caller's comparison.
  while (got < n) {
    size_t r = lha_decoder_read(decoder, out.data() + got, n - got);
    if (r == 0) break;
    got += r;
  }
  lha_decoder_free(decoder);
  out.resize(got);
  return out;
}
#endif

TEST(Lh5Encoder, AnIndependentLh5DecoderReadsOurStreams) {
#ifndef KAVREL_HAVE_LHASA
  GTEST_SKIP() << "liblhasa not found";
#else
  for (const Sample& s : Samples()) {
    Bytes file = MakePackedFile(s.data);
    EXPECT_EQ(LhasaUnpacked(file, s.data.size()), s.data) << s.name;
  }
  Bytes skewed = Skewed();
  EncoderOptions big;
  big.blockSymbols = 65535;
  EXPECT_EQ(LhasaUnpacked(MakePackedFile(skewed, 'x', big), skewed.size()), skewed) << "long codes";
  Bytes data = Concat({Text(30000, 11), Bytes(3000, 'z'), Random(2000, 12)});
  for (uint32_t perBlock : {1u, 2u, 3u, 1000u}) {
    EncoderOptions options;
    options.blockSymbols = perBlock;
    EXPECT_EQ(LhasaUnpacked(MakePackedFile(data, 'x', options), data.size()), data) << perBlock;
  }
#endif
}

}  // namespace
}  // namespace kavrel::kvpack
