// The unpacker: header recognition, hand-built streams that pin down the
// coding (one-symbol codes, block counts, distances, the zero window),
// input that ends early, and corrupt code tables, which must be rejected
// without writing outside the tables or the output.
#include "base/unpack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/datafile_format.h"
#include "tools/kvpack/lh5_encoder.h"
#include "tools/kvpack/packed_file.h"

namespace kavrel::base {
namespace {

using Bytes = std::vector<uint8_t>;
using kvpack::BitWriter;

// A packed stream around hand-written coded data.
Bytes Stream(const Bytes& coded, uint32_t unpackedSize, char method = 'x') {
  Bytes s(packed::kMinHeaderSize);
  s[0] = packed::kMinHeaderLength;
  std::memcpy(&s[2], "xxxxx", 5);
  s[packed::kMethodOffset] = static_cast<uint8_t>(method);
  for (int i = 0; i < 4; ++i) {
    s[7 + i] = static_cast<uint8_t>(coded.size() >> (8 * i));
    s[11 + i] = static_cast<uint8_t>(unpackedSize >> (8 * i));
  }
  s.insert(s.end(), coded.begin(), coded.end());
  return s;
}

// A block whose literal/length code and distance code each have one symbol.
void SingleSymbolBlock(BitWriter& w, uint32_t count, unsigned symbol, unsigned distanceSymbol = 0) {
  w.Put(16, count);
  w.Put(5, 0);  // code-length code: one symbol (unused)
  w.Put(5, 0);
  w.Put(9, 0);  // literal/length code: one symbol
  w.Put(9, symbol);
  w.Put(4, 0);  // distance code: one symbol
  w.Put(4, distanceSymbol);
}

std::string AsText(const UnpackResult& r) {
  return std::string(reinterpret_cast<const char*>(r.data.get()), r.unpackedSize);
}

TEST(Unpack, RecognisesOnlyPackedHeaders) {
  Bytes good = kvpack::MakePackedFile(Bytes{'h', 'i'});
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    bool packed;
  };
  const Case cases[] = {
      {"unchanged", [](Bytes&) {}, true},
      {"method 5", [](Bytes& s) { s[5] = '5'; }, true},
      {"method 4", [](Bytes& s) { s[5] = '4'; }, true},
      {"method 6", [](Bytes& s) { s[5] = '6'; }, false},
      {"lha tag", [](Bytes& s) { std::memcpy(&s[2], "-lh5-", 5); }, false},
      {"tag letter", [](Bytes& s) { s[3] = 'y'; }, false},
      {"header length 0", [](Bytes& s) { s[0] = 0; }, false},
      {"header length 12", [](Bytes& s) { s[0] = 12; }, false},
      {"header longer than the stream", [](Bytes& s) { s[0] = 200; }, false},
      {"stream shorter than the fields", [](Bytes& s) { s.resize(14); }, false},
      {"empty", [](Bytes& s) { s.clear(); }, false},
  };
  for (const Case& c : cases) {
    Bytes s = good;
    c.change(s);
    uint32_t n = 77;
    void* out = Unpack(s.data(), static_cast<uint32_t>(s.size()), &n);
    EXPECT_EQ(out != nullptr, c.packed) << c.what;
    if (out) {
      EXPECT_EQ(n, 2u) << c.what;
      EXPECT_EQ(std::memcmp(out, "hi\0", 3), 0) << c.what;  // N bytes and a zero
    } else {
      EXPECT_EQ(n, 0u) << c.what;
    }
    Free(out);
  }
  EXPECT_EQ(Unpack(nullptr, 100, nullptr), nullptr);
  // LoadFile's test takes the method character literally.
  Bytes five = good;
  five[5] = '5';
  EXPECT_TRUE(ReadPackedHeader(five.data(), five.size()));
  EXPECT_FALSE(ReadPackedHeader(five.data(), five.size(), true));
}

TEST(Unpack, HeaderRestIsSkipped) {
  // A longer header: the coded data starts at 2 + H.
  Bytes coded;
  {
    BitWriter w;
    SingleSymbolBlock(w, 3, 'z');
    coded = w.Finish();
  }
  Bytes s = Stream(coded, 3);
  s[0] = packed::kMinHeaderLength + 4;
  s.insert(s.begin() + packed::kMinHeaderSize, {0xFF, 0xFF, 0xFF, 0xFF});
  UnpackResult r = UnpackStream(s.data(), s.size());
  ASSERT_EQ(r.status, UnpackStatus::kOk);
  EXPECT_EQ(AsText(r), "zzz");
}

TEST(Unpack, BlockCountsAndOneSymbolCodes) {
  BitWriter w;
  SingleSymbolBlock(w, 2, 'A');
  SingleSymbolBlock(w, 3, 'B');
  Bytes s = Stream(w.Finish(), 5);
  UnpackResult r = UnpackStream(s.data(), s.size());
  ASSERT_EQ(r.status, UnpackStatus::kOk);
  EXPECT_EQ(AsText(r), "AABBB");
}

TEST(Unpack, MatchesBeforeTheStartReadTheZeroWindow) {
  BitWriter w;
  SingleSymbolBlock(w, 2, 'Q');
  // A match of 4 (symbol 257) at distance symbol 2 with extra bit 1:
  // distance 3, so it copies from 4 bytes back, two of them before the start.
  SingleSymbolBlock(w, 1, 257, 2);
  w.Put(1, 1);
  Bytes s = Stream(w.Finish(), 6);
  UnpackResult r = UnpackStream(s.data(), s.size());
  ASSERT_EQ(r.status, UnpackStatus::kOk);
  EXPECT_EQ(AsText(r), std::string("QQ\0\0QQ", 6));
}

TEST(Unpack, MissingBitsReadAsZeros) {
  // Five 'A's, then the input ends: the next block is read from zero bits
  // (count 0 = 65536 symbols, one-symbol codes of symbol 0), giving zeros.
  BitWriter w;
  SingleSymbolBlock(w, 5, 'A');
  Bytes s = Stream(w.Finish(), 200000);
  UnpackResult r = UnpackStream(s.data(), s.size());
  ASSERT_EQ(r.status, UnpackStatus::kOk);
  ASSERT_EQ(r.unpackedSize, 200000u);
  EXPECT_EQ(AsText(r).substr(0, 5), "AAAAA");
  for (uint32_t i = 5; i < 200000; ++i) ASSERT_EQ(r.data[i], 0) << i;
  EXPECT_EQ(r.data[200000], 0);
}

TEST(Unpack, CodedDataCutShortStillGivesTheFullSize) {
  // One block of text: its tables come first, so cutting the data (or
  // lowering the coded size P) in its second half leaves them intact.
  std::string text;
  for (int i = 0; text.size() < 20000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of the story\r\n";
  Bytes data(text.begin(), text.end());
  Bytes full = kvpack::MakePackedFile(data);
  size_t coded = full.size() - packed::kMinHeaderSize;

  Bytes cut(full.begin(), full.begin() + static_cast<long>(packed::kMinHeaderSize + coded / 2));
  Bytes lowered = full;
  uint32_t p = static_cast<uint32_t>(coded / 2);
  for (int i = 0; i < 4; ++i) lowered[7 + i] = static_cast<uint8_t>(p >> (8 * i));
  for (const Bytes* s : {&cut, &lowered}) {
    UnpackResult r = UnpackStream(s->data(), s->size());
    ASSERT_EQ(r.status, UnpackStatus::kOk);
    ASSERT_EQ(r.unpackedSize, data.size());
    EXPECT_EQ(std::memcmp(r.data.get(), data.data(), data.size() / 4), 0);
    EXPECT_NE(std::memcmp(r.data.get(), data.data(), data.size()), 0);
  }
}

TEST(Unpack, CorruptTablesAreRejected) {
  struct Case {
    const char* what;
    std::function<void(BitWriter&)> write;
  };
  // Helpers for the parts of a block before the case's fault.
  auto lengthCodeSingle = [](BitWriter& w, unsigned symbol) {
    w.Put(5, 0);
    w.Put(5, symbol);
  };
  auto codeSingle = [](BitWriter& w, unsigned symbol) {
    w.Put(9, 0);
    w.Put(9, symbol);
  };
  const Case cases[] = {
      {"code-length count above 19", [](BitWriter& w) { w.Put(16, 1); w.Put(5, 20); }},
      {"code-length single symbol outside", [&](BitWriter& w) { w.Put(16, 1); lengthCodeSingle(w, 19); }},
      {"code length above 16",
       [](BitWriter& w) {
         w.Put(16, 1);
         w.Put(5, 1);
         w.Put(3, 7);
         w.Put(10, 0x3FF);  // ten more units: 17
       }},
      {"short zero run past the count",
       [&](BitWriter& w) {
         w.Put(16, 1);
         lengthCodeSingle(w, 1);  // every code-length symbol is a run of 3..18
         w.Put(9, 5);
         w.Put(4, 15);  // 18 zeros of 5
       }},
      {"over-subscribed code-length code",
       [](BitWriter& w) {
         w.Put(16, 1);
         w.Put(5, 3);
         w.Put(3, 1);
         w.Put(3, 1);
         w.Put(3, 1);
         w.Put(2, 0);
       }},
      {"literal count above 510", [&](BitWriter& w) { w.Put(16, 1); lengthCodeSingle(w, 3); w.Put(9, 511); }},
      {"literal single symbol outside", [&](BitWriter& w) { w.Put(16, 1); lengthCodeSingle(w, 3); codeSingle(w, 510); }},
      {"long zero run past the count",
       [&](BitWriter& w) {
         w.Put(16, 1);
         lengthCodeSingle(w, 2);  // every code-length symbol is a run of 20..531
         w.Put(9, 300);
         w.Put(9, 300);  // 320 zeros of 300
       }},
      {"over-subscribed literal lengths",
       [&](BitWriter& w) {
         w.Put(16, 1);
         lengthCodeSingle(w, 3);  // every length is 1
         w.Put(9, 3);             // three codes of one bit
       }},
      {"distance count above 14", [&](BitWriter& w) { w.Put(16, 1); lengthCodeSingle(w, 0); codeSingle(w, 'a'); w.Put(4, 15); }},
      {"distance single symbol outside",
       [&](BitWriter& w) {
         w.Put(16, 1);
         lengthCodeSingle(w, 0);
         codeSingle(w, 'a');
         w.Put(4, 0);
         w.Put(4, 14);
       }},
      {"over-subscribed distance lengths",
       [&](BitWriter& w) {
         w.Put(16, 1);
         lengthCodeSingle(w, 0);
         codeSingle(w, 'a');
         w.Put(4, 3);
         w.Put(3, 1);
         w.Put(3, 1);
         w.Put(3, 1);
       }},
      {"unassigned pattern of an incomplete code",
       [&](BitWriter& w) {
         w.Put(16, 4);
         lengthCodeSingle(w, 3);  // every length is 1
         w.Put(9, 1);             // only symbol 0, code '0'
         w.Put(4, 0);
         w.Put(4, 0);
         w.Put(4, 0x1);  // symbols: 0, 0, 0, then the pattern '1'
       }},
  };
  for (const Case& c : cases) {
    BitWriter w;
    c.write(w);
    Bytes s = Stream(w.Finish(), 1000);
    UnpackResult r = UnpackStream(s.data(), s.size());
    EXPECT_EQ(r.status, UnpackStatus::kCorrupt) << c.what;
    EXPECT_EQ(r.data, nullptr) << c.what;
    EXPECT_EQ(Unpack(s.data(), static_cast<uint32_t>(s.size()), nullptr), nullptr) << c.what;
  }
}

TEST(Unpack, IncompleteCodesDecodeWhatTheyAssign) {
  // The same incomplete code as above, used only through its one code.
  BitWriter w;
  w.Put(16, 4);
  w.Put(5, 0);
  w.Put(5, 3);
  w.Put(9, 1);
  w.Put(4, 0);
  w.Put(4, 0);
  w.Put(4, 0x0);
  Bytes s = Stream(w.Finish(), 4);
  UnpackResult r = UnpackStream(s.data(), s.size());
  ASSERT_EQ(r.status, UnpackStatus::kOk);
  EXPECT_EQ(AsText(r), std::string(4, '\0'));
}

Bytes ReadTestFile(const std::string& name) {
  std::ifstream in(std::string(KAVREL_TEST_DATA) + "/imaging/data/" + name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The picture behind foreign_lh5_picture.pk: 512 x 512 bytes of tiles,
// bands and xorshift noise.
Bytes ForeignPicture() {
  Bytes out;
  uint32_t x = 2463534242u;
  for (int y = 0; y < 512; ++y)
    for (int col = 0; col < 512; ++col) {
      auto v = static_cast<uint8_t>(((col >> 5) + (y >> 5)) * 9);
      if ((col >> 6) % 3 == 1 && (y >> 6) % 2 == 0) v = 200;
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      if ((x & 15) == 0) v = static_cast<uint8_t>(v + (x >> 28));
      out.push_back(v);
    }
  return out;
}

TEST(Unpack, ReadsTheStreamsOfAnotherLh5Encoder) {
  // Level-0 archives of the LHA archiver jlha ("jlha a0o5q"), whose header
  // has the packed-stream layout, with the tag "-lh5-" patched to "xxxxx".
  struct Case {
    const char* file;
    Bytes expected;
  };
  const Case cases[] = {
      {"foreign_lh5_text.pk", ReadTestFile("foreign_lh5_text.txt")},
      {"foreign_lh5_picture.pk", ForeignPicture()},
  };
  for (const Case& c : cases) {
    Bytes s = ReadTestFile(c.file);
    ASSERT_FALSE(s.empty()) << c.file;
    ASSERT_FALSE(c.expected.empty()) << c.file;
    UnpackResult r = UnpackStream(s.data(), s.size());
    ASSERT_EQ(r.status, UnpackStatus::kOk) << c.file;
    ASSERT_EQ(r.unpackedSize, c.expected.size()) << c.file;
    EXPECT_EQ(std::memcmp(r.data.get(), c.expected.data(), c.expected.size()), 0) << c.file;
  }
}

TEST(Unpack, FuzzFindingsStayFixed) {
  // A truncated stream whose matches reach before the start of the data;
  // the copy once computed its source with a wrapped offset.
  Bytes s = ReadTestFile("match-before-start.pk");
  ASSERT_EQ(s.size(), 135u);
  UnpackResult r = UnpackStream(s.data(), s.size());
  EXPECT_EQ(r.status, UnpackStatus::kOk);
  EXPECT_EQ(r.unpackedSize, 3072u);
}

TEST(Unpack, HugeSizeIsReportedAsMemoryShortage) {
  static std::string seen;
  seen.clear();
  auto previousMessage = SetMessageHandler([](const char* text, int32_t) -> int32_t {
    seen = text;
    return 5;
  });
  auto previousError = SetErrorHandler([] {});
  BitWriter w;
  SingleSymbolBlock(w, 1, 'a');
  Bytes s = Stream(w.Finish(), 0xFFFFFFFFu);
  UnpackResult r = UnpackStream(s.data(), s.size());
  SetMessageHandler(previousMessage);
  SetErrorHandler(previousError);
  EXPECT_EQ(r.status, UnpackStatus::kNoMemory);
  EXPECT_EQ(r.data, nullptr);
  EXPECT_EQ(seen.rfind("Out of memory.", 0), 0u) << seen;
}

TEST(Unpack, ConcurrentCallersGetTheirOwnData) {
  std::vector<Bytes> inputs, streams;
  for (int t = 0; t < 4; ++t) {
    Bytes data(300000);
    uint32_t x = 12345u + static_cast<uint32_t>(t);
    for (size_t i = 0; i < data.size(); ++i) {
      x = x * 1103515245u + 12345u;
      data[i] = static_cast<uint8_t>('a' + (x >> 28));  // 16 letters: compressible, not trivial
    }
    streams.push_back(kvpack::MakePackedFile(data));
    inputs.push_back(std::move(data));
  }
  std::vector<int> good(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        UnpackResult r = UnpackStream(streams[t].data(), streams[t].size());
        good[t] += r.status == UnpackStatus::kOk && r.unpackedSize == inputs[t].size() &&
                   std::memcmp(r.data.get(), inputs[t].data(), inputs[t].size()) == 0;
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(good[t], 3) << t;
}

}  // namespace
}  // namespace kavrel::base
