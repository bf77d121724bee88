// Unpack throughput (bytes of output per second) on text, a bitmap-like
// picture and random data, packed by kvpack's encoder; beside each, the lh5
// decoder of liblhasa on the same coded streams, when it is installed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/datafile_format.h"
#include "base/unpack.h"
#include "tools/kvpack/packed_file.h"

#ifdef KAVREL_HAVE_LHASA
#include <lhasa.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Next(uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// Sentences from a vocabulary of a few hundred made-up words of English
// shape, the common ones far more often (about 35 % after packing).
Bytes Text(size_t n) {
  static const char* const common[] = {"the", "of", "and", "a", "to", "in", "is", "it", "that", "for",
                                       "on", "with", "as", "was", "be", "by", "this", "are", "or", "from"};
  static const char* const stems[] = {"pag", "sprit", "wind", "even", "scrip", "fil", "palet", "soun",
                                      "fram", "buff", "lengt", "valu", "draw", "mov", "click", "show",
                                      "load", "read", "writ", "call", "timer", "menu", "curs", "text"};
  static const char* const endings[] = {"e", "es", "ed", "ing", "s", "er", "ion", "ly", "", "ment"};
  uint32_t seed = 2024;
  std::string s;
  bool start = true;
  while (s.size() < n) {
    uint32_t r = Next(seed);
    std::string word;
    if (r % 3 != 0) {
      word = common[(r >> 8) % 20 * ((r >> 16) % 20) / 20];
    } else {
      word = std::string(stems[(r >> 8) % std::size(stems)]) + endings[(r >> 16) % std::size(endings)];
    }
    if (start && !word.empty()) word[0] = static_cast<char>(word[0] - 32);
    s += word;
    start = (r >> 27) == 0;
    s += start ? ((r >> 24) % 4 == 0 ? ".\r\n" : ". ") : ((r >> 24) % 13 == 0 ? ", " : " ");
  }
  s.resize(n);
  return Bytes(s.begin(), s.end());
}

// An 8-bit picture: gradients, flat shapes, dithered and noisy areas.
Bytes Bitmap(int width, int height) {
  uint32_t seed = 77;
  Bytes b(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int v = (x + y) / 16 % 64;  // diagonal gradient
      if ((x / 96 + y / 64) % 4 == 0) v = 100 + (x / 96) % 16;  // flat tiles
      if (x > width / 2 && y > height / 2) v = 180 + static_cast<int>(Next(seed) % 24);  // photo-like noise
      if ((x ^ y) % 5 == 0 && y < height / 3) v += 1;  // dither
      b[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v);
    }
  }
  return b;
}

Bytes Random(size_t n) {
  uint32_t seed = 5;
  Bytes b(n);
  for (auto& c : b) c = static_cast<uint8_t>(Next(seed) >> 24);
  return b;
}

struct Input {
  Bytes data;
  Bytes packed;
};

const Input& Get(int kind) {
  static const std::vector<Input> inputs = [] {
    std::vector<Input> v;
    for (Bytes data : {Text(4 << 20), Bitmap(1600, 1200), Random(2 << 20)}) {
      Bytes packed = kavrel::kvpack::MakePackedFile(data);
      v.push_back({std::move(data), std::move(packed)});
    }
    return v;
  }();
  return inputs[static_cast<size_t>(kind)];
}

const char* const kKindNames[] = {"text", "bitmap", "random"};

void SetCounters(benchmark::State& state, const Input& in) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.data.size()));
  state.counters["packed%"] = 100.0 * static_cast<double>(in.packed.size()) / static_cast<double>(in.data.size());
}

void BM_Unpack(benchmark::State& state) {
  const Input& in = Get(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto r = kavrel::base::UnpackStream(in.packed.data(), in.packed.size());
    if (r.unpackedSize != in.data.size()) state.SkipWithError("wrong size");
    benchmark::DoNotOptimize(r.data.get());
  }
  SetCounters(state, in);
  state.SetLabel(kKindNames[state.range(0)]);
}

#ifdef KAVREL_HAVE_LHASA
struct Source {
  const uint8_t* data;
  size_t size, offset;
};

size_t ReadSource(void* buf, size_t len, void* user) {
  auto* s = static_cast<Source*>(user);
  size_t n = std::min(len, s->size - s->offset);
  std::memcpy(buf, s->data + s->offset, n);
  s->offset += n;
  return n;
}

// liblhasa on the same coded data, into a buffer of the same size (its
// time includes neither allocation of the output nor the header).
void BM_Lhasa(benchmark::State& state) {
  const Input& in = Get(static_cast<int>(state.range(0)));
  size_t header = kavrel::base::packed::kMinHeaderSize;
  Bytes out(in.data.size());
  char method[] = "-lh5-";
  for (auto _ : state) {
    Source src{in.packed.data() + header, in.packed.size() - header, 0};
    LHADecoder* d = lha_decoder_new(lha_decoder_for_name(method), ReadSource, &src, out.size());
    size_t got = 0, r;
    while (got < out.size() && (r = lha_decoder_read(d, out.data() + got, out.size() - got)) > 0) got += r;
    lha_decoder_free(d);
    if (got != out.size()) state.SkipWithError("lhasa stopped early");
    benchmark::DoNotOptimize(out.data());
  }
  SetCounters(state, in);
  state.SetLabel(kKindNames[state.range(0)]);
}
#endif

// Side by side per kind of data.
void Register() {
  for (int kind = 0; kind < 3; ++kind) {
    benchmark::RegisterBenchmark((std::string("Unpack/") + kKindNames[kind]).c_str(), BM_Unpack)
        ->Arg(kind)->Unit(benchmark::kMillisecond);
#ifdef KAVREL_HAVE_LHASA
    benchmark::RegisterBenchmark((std::string("Lhasa/") + kKindNames[kind]).c_str(), BM_Lhasa)
        ->Arg(kind)->Unit(benchmark::kMillisecond);
#endif
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
