// The descrambler: blocks it must leave alone (including malformed key
// lengths), round trips with kvpack's scrambler over key and data lengths
// around the piece boundaries, and a committed file that pins the format's
// constants.
#include "base/descramble.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/datafile_format.h"
#include "kavrel.h"
#include "tools/kvpack/packed_file.h"

namespace kavrel::base {
namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened yields an empty vector, not an error, so callers have to check for
// emptiness themselves.
Bytes ReadTestFile(const std::string& name) {
  std::ifstream in(std::string(KAVREL_TEST_DATA) + "/imaging/data/" + name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Descramble, LeavesOtherBuffersAlone) {
  // 53 bytes: 4 of signature, 1 for the key length XORed with kLengthMask, 8 of key and 40 of
  // data. Each case below spoils one part; the last keeps 12 bytes where header and key need 13.
  Bytes good = kvpack::MakeScrambledFile(Bytes(40, 'd'), Bytes(8, 'k'));
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
  };
  const Case cases[] = {
      {"three bytes", [](Bytes& b) { b.resize(3); }},
      {"four bytes of signature only", [](Bytes& b) { b.resize(4); }},
      {"other signature", [](Bytes& b) { b[3] ^= 1; }},
      {"key length 0", [](Bytes& b) { b[4] = scramble::kLengthMask; }},
      {"key length 129", [](Bytes& b) { b[4] = 129 ^ scramble::kLengthMask; }},
      {"key length 255", [](Bytes& b) { b[4] = 255 ^ scramble::kLengthMask; }},
      {"shorter than its key", [](Bytes& b) { b.resize(5 + 7); }},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    c.change(b);
    Bytes before = b;
    // A refused buffer reports its whole size as its length, and the comparison after it shows
    // that no byte was touched.
    EXPECT_EQ(decrypt(b.data(), static_cast<uint32_t>(b.size())), b.size()) << c.what;
    EXPECT_EQ(b, before) << c.what;
  }
  // decrypt treats plain and malformed buffers alike; only CheckScrambled tells them apart.
  Bytes plain = {'M', 'Z'};
  EXPECT_EQ(CheckScrambled(plain.data(), plain.size()), ScrambleKind::kPlain);
  Bytes bad = good;
  bad[4] = scramble::kLengthMask;
  EXPECT_EQ(CheckScrambled(bad.data(), bad.size()), ScrambleKind::kMalformed);
}

TEST(Descramble, RoundTripsOverKeyAndDataLengths) {
  // 128 is the longest key accepted, as 129 is refused above.
  for (size_t k : {size_t{1}, size_t{8}, size_t{9}, size_t{17}, size_t{128}}) {
    Bytes key(k);
    for (size_t i = 0; i < k; ++i) key[i] = static_cast<uint8_t>(i * 37 + 11);
    for (size_t n : {size_t{0}, size_t{1}, k - 1, k, k + 1, size_t{72}, size_t{1000}}) {
      Bytes data(n);
      // The factor is odd, so the pattern repeats only after 256 bytes and misplaced data shows
      // up.
      for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 101 + 7);
      Bytes b = kvpack::MakeScrambledFile(data, key);
      ASSERT_EQ(CheckScrambled(b.data(), b.size()), ScrambleKind::kScrambled);
      uint32_t length = decrypt(b.data(), static_cast<uint32_t>(b.size()));
      // With n = 0 the comparison below has nothing to compare, so this length is the real check.
      ASSERT_EQ(length, n) << "key " << k << " data " << n;
      EXPECT_TRUE(std::equal(data.begin(), data.end(), b.begin())) << "key " << k << " data " << n;
    }
  }
}

TEST(Descramble, ReadsFilesMadeWithTheFormatsConstants) {
  // Made once with: kvpack scramble --key "Kavrel key" golden.txt scrambled.bin
  // A change of the constants would make every shipped file unreadable.
  Bytes b = ReadTestFile("scrambled.bin");
  Bytes text = ReadTestFile("golden.txt");
  ASSERT_FALSE(b.empty());
  ASSERT_FALSE(text.empty());
  // 5 bytes of signature and key length, then the 10 characters of the key.
  ASSERT_EQ(b.size(), text.size() + 5 + 10);
  uint32_t n = decrypt(b.data(), static_cast<uint32_t>(b.size()));
  ASSERT_EQ(n, text.size());
  // decrypt works in place and cannot shrink the vector, so the 15 surplus bytes are cut off
  // before comparing.
  b.resize(n);
  EXPECT_EQ(b, text);
}

}  // namespace
}  // namespace kavrel::base
