// The Cinepak change map: which 4 x 4 blocks a frame's packet writes, from
// hand-made packets: coded and skipped blocks, one colour per quarter or
// four entries, strips placed below each other, packets the decoder stops
// reading part way, and frames laid out in a way the map does not follow.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cinepak_changes.h"

namespace kavrel::platform {
namespace {

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x >> 8));
  v.push_back(uint8_t(x));
}
void Put24(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x >> 16));
  Put16(v, x);
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x >> 16);
  Put16(v, x);
}

// One strip: its top and bottom fields (a top of 0 makes the bottom a
// height below the strip before), left and right, and one vector chunk.
std::vector<uint8_t> Strip(uint32_t top, uint32_t bottom, uint32_t left, uint32_t right, int chunkId,
                           const std::vector<uint8_t>& vectors) {
  std::vector<uint8_t> s = {0x11};
  Put24(s, 12 + 4 + static_cast<uint32_t>(vectors.size()));
  Put16(s, top);
  Put16(s, left);
  Put16(s, bottom);
  Put16(s, right);
  s.push_back(uint8_t(chunkId));
  Put24(s, 4 + static_cast<uint32_t>(vectors.size()));
  s.insert(s.end(), vectors.begin(), vectors.end());
  return s;
}

std::vector<uint8_t> Frame(const std::vector<std::vector<uint8_t>>& strips, int extra = 0) {
  std::vector<uint8_t> body;
  for (const auto& s : strips) body.insert(body.end(), s.begin(), s.end());
  std::vector<uint8_t> f = {0};
  Put24(f, 10 + static_cast<uint32_t>(body.size()));
  Put16(f, 16);
  Put16(f, 8);
  Put16(f, static_cast<uint32_t>(strips.size()));
  f.insert(f.end(), body.begin(), body.end());
  f.resize(f.size() + extra, 0);
  return f;
}

// The map as text, one row of blocks a line: . unchanged, # changed,
// q one colour per quarter.
std::string Picture(const CinepakChanges& m) {
  std::string out;
  for (int by = 0; by < m.Rows(); ++by) {
    for (int bx = 0; bx < m.Columns(); ++bx) out += ".#q"[m.At(bx, by)];
    out += '\n';
  }
  return out;
}

TEST(CinepakChanges, MarksTheBlocksEachPacketWrites) {
  // A 16 x 8 picture: 4 x 2 blocks.
  std::vector<uint8_t> skips;  // 0x31: coded?, then quarters or four entries
  // Blocks: 0 coded as four entries, 1 skipped, 2 coded as quarters,
  // 3 skipped; row 1: 0 skipped, 1 four entries, 2 and 3 skipped.
  // Bits: 1 1 | 0 | 1 0 | 0 | 0 | 1 1 | 0 | 0
  Put32(skips, 0b1101000110u << 22);
  const std::vector<uint8_t> entries4 = {1, 2, 3, 4}, entry1 = {5};
  skips.insert(skips.end(), entries4.begin(), entries4.end());
  skips.insert(skips.end(), entry1.begin(), entry1.end());
  skips.insert(skips.end(), entries4.begin(), entries4.end());

  std::vector<uint8_t> intra;  // 0x30: every block, quarters or entries
  Put32(intra, 0x80000000u);    // first block four entries, the rest quarters
  intra.insert(intra.end(), entries4.begin(), entries4.end());
  for (int i = 0; i < 3; ++i) intra.push_back(7);

  const struct Case {
    const char* name;
    std::vector<uint8_t> packet;
    const char* map;
  } cases[] = {
      {"skipped and coded blocks", Frame({Strip(0, 8, 0, 16, 0x31, skips)}), "#.q.\n.#..\n"},
      {"a strip below the one before", Frame({Strip(0, 4, 0, 16, 0x32, {1, 1, 1, 1}), Strip(0, 4, 0, 16, 0x30, intra)}),
       "qqqq\n#qqq\n"},
      {"a strip at its own place", Frame({Strip(4, 8, 8, 16, 0x32, {1, 1})}), "....\n..qq\n"},
      {"a strip off the block grid", Frame({Strip(2, 6, 2, 6, 0x32, {1})}), "##..\n##..\n"},
      {"vectors that end early", Frame({Strip(0, 8, 0, 16, 0x32, {1, 1, 1})}), "qqq.\n....\n"},
      {"a strip larger than the picture", Frame({Strip(0, 12, 0, 16, 0x32, {1, 1, 1, 1})}), "....\n....\n"},
      {"a packet too short for its header", {0, 0, 0}, "....\n....\n"},
      {"a frame with bytes past its header's length",
       Frame({Strip(0, 4, 0, 16, 0x32, {1, 1, 1, 1})}, 3), "####\n####\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CinepakChanges m(16, 8);
    m.Apply(c.packet);
    EXPECT_EQ(Picture(m), c.map);
  }
}

TEST(CinepakChanges, LaterPacketsAndMergesReplaceEarlierMarks) {
  CinepakChanges m(16, 8), later(16, 8);
  m.Apply(Frame({Strip(0, 8, 0, 16, 0x32, {1, 1, 1, 1, 1, 1, 1, 1})}));
  std::vector<uint8_t> first4;
  Put32(first4, 0x80000000u);
  for (int i = 0; i < 4 + 7; ++i) first4.push_back(1);
  later.Apply(Frame({Strip(0, 8, 0, 16, 0x30, first4)}));
  m.Merge(later);
  EXPECT_EQ(Picture(m), "#qqq\nqqqq\n");
  // A file once seen with bytes past its header is never followed again.
  CinepakChanges unsure(16, 8);
  unsure.Apply(Frame({Strip(0, 4, 0, 16, 0x32, {1, 1, 1, 1})}, 3));
  unsure.Clear();
  EXPECT_FALSE(unsure.Any());
  unsure.Apply(Frame({Strip(0, 4, 0, 16, 0x32, {1, 1, 1, 1})}));
  EXPECT_EQ(Picture(unsure), "####\n####\n");
}

}  // namespace
}  // namespace kavrel::platform
