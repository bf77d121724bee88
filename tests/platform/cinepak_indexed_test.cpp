// Cinepak straight to palette indices, from hand-made packets: codebook
// colours made as the decoder makes them (rounding and clipping included),
// grey codebooks, the layout of both kinds of block, skipped blocks and
// partial codebooks, strips inheriting codebooks or keeping their own, the
// blocks it leaves to the conversion, packets the decoder refuses, bytes
// the decoder skips after a header, and entries lost and written again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cinepak_indexed.h"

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

std::vector<uint8_t> Chunk(int id, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> c = {uint8_t(id)};
  Put24(c, 4 + static_cast<uint32_t>(body.size()));
  c.insert(c.end(), body.begin(), body.end());
  return c;
}

// One strip: its top and bottom fields (a top of 0 makes the bottom a
// height below the strip before), left and right, and its chunks.
std::vector<uint8_t> Strip(uint32_t top, uint32_t bottom, uint32_t left, uint32_t right,
                           const std::vector<std::vector<uint8_t>>& chunks) {
  std::vector<uint8_t> body;
  for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
  std::vector<uint8_t> s = {0x11};
  Put24(s, 12 + static_cast<uint32_t>(body.size()));
  Put16(s, top);
  Put16(s, left);
  Put16(s, bottom);
  Put16(s, right);
  s.insert(s.end(), body.begin(), body.end());
  return s;
}

// A frame; flags bit 0 gives every strip codebooks of its own.
std::vector<uint8_t> Frame(const std::vector<std::vector<uint8_t>>& strips, int flags = 0) {
  std::vector<uint8_t> body;
  for (const auto& s : strips) body.insert(body.end(), s.begin(), s.end());
  std::vector<uint8_t> f = {uint8_t(flags)};
  Put24(f, 10 + static_cast<uint32_t>(body.size()));
  Put16(f, 16);
  Put16(f, 8);
  Put16(f, static_cast<uint32_t>(strips.size()));
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

// A table giving one channel's 5 bits: shift 10 red, 5 green, 0 blue.
std::vector<uint8_t> ChannelTable(int shift) {
  std::vector<uint8_t> t(32768);
  for (int c = 0; c < 32768; ++c) t[c] = uint8_t((c >> shift) & 31);
  return t;
}

struct Indexing {
  int width, height;
  std::vector<uint8_t> pixels;
  CinepakChanges changes;
  CinepakIndexer indexer;
  Indexing(int w, int h, int shift) : width(w), height(h), pixels(size_t(w) * h, 0xEE), changes(w, h), indexer(w, h, 95) {
    const std::vector<uint8_t> table = ChannelTable(shift);
    indexer.UseTable(table.data(), 1);
  }
  bool Apply(const std::vector<uint8_t>& packet) { return indexer.Apply(packet, pixels.data(), changes); }
  std::string Rows() const {
    std::string out;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) out += (x ? " " : "") + std::to_string(pixels[size_t(y) * width + x]);
      out += '\n';
    }
    return out;
  }
  std::string Map() const {
    std::string out;
    for (int by = 0; by < changes.Rows(); ++by) {
      for (int bx = 0; bx < changes.Columns(); ++bx) out += ".#q"[changes.At(bx, by)];
      out += '\n';
    }
    return out;
  }
};

// An 8 x 4 frame: a one-colour-per-quarter block of a colour codebook
// entry, then a four-entry block of one grey entry.
std::vector<uint8_t> ColourFrame() {
  // Brightnesses 104, 250, 5, 200 with u = -3 (u / 2 is -1) and v = 10.
  const std::vector<uint8_t> v1 = {104, 250, 5, 200, 0xFD, 10};
  const std::vector<uint8_t> v4 = {8, 16, 24, 255};
  std::vector<uint8_t> vectors;
  Put32(vectors, 0x40000000u);  // block 0 one colour per quarter, block 1 four entries
  for (uint8_t e : {0, 0, 0, 0, 0}) vectors.push_back(e);
  return Frame({Strip(0, 4, 0, 8, {Chunk(0x22, v1), Chunk(0x24, v4), Chunk(0x30, vectors)})});
}

TEST(CinepakIndexer, WritesTheDecodersColoursThroughTheTable) {
  // The quarters' colours: 104 -> (124, 95, 98), 250 -> (255, 241, 244),
  // 5 -> (25, 0, 0), 200 -> (220, 191, 194); the grey entry's pixels are
  // 8, 16, 24, 255 in every channel.  Each table gives one channel's top
  // five bits.
  const struct Case {
    int shift;
    const char* rows;
  } cases[] = {
      {10, "15 15 31 31 1 2 1 2\n15 15 31 31 3 31 3 31\n3 3 27 27 1 2 1 2\n3 3 27 27 3 31 3 31\n"},
      {5, "11 11 30 30 1 2 1 2\n11 11 30 30 3 31 3 31\n0 0 23 23 1 2 1 2\n0 0 23 23 3 31 3 31\n"},
      {0, "12 12 30 30 1 2 1 2\n12 12 30 30 3 31 3 31\n0 0 24 24 1 2 1 2\n0 0 24 24 3 31 3 31\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shift);
    Indexing run(8, 4, c.shift);
    EXPECT_TRUE(run.Apply(ColourFrame()));
    EXPECT_EQ(run.Rows(), c.rows);
    EXPECT_FALSE(run.changes.Any());
  }
  // A table made new looks the kept codebooks up again.
  Indexing run(8, 4, 10);
  ASSERT_TRUE(run.Apply(ColourFrame()));
  const std::vector<uint8_t> green = ChannelTable(5);
  run.indexer.UseTable(green.data(), 2);
  std::vector<uint8_t> again;
  Put32(again, 0);
  for (uint8_t e : {0, 0}) again.push_back(e);
  ASSERT_TRUE(run.Apply(Frame({Strip(0, 4, 0, 8, {Chunk(0x30, again)})})));
  EXPECT_EQ(run.Rows(), "11 11 30 30 11 11 30 30\n11 11 30 30 11 11 30 30\n0 0 23 23 0 0 23 23\n0 0 23 23 0 0 23 23\n");
}

TEST(CinepakIndexer, SkippedBlocksStayAndPartialCodebooksReplaceOnlyTheirEntries) {
  Indexing run(8, 4, 10);
  ASSERT_TRUE(run.Apply(ColourFrame()));
  // Entry 1 only becomes black; block 0 is skipped, block 1 one colour per
  // quarter of entry 1, and a second frame shows entry 0 unchanged.
  std::vector<uint8_t> partial;
  Put32(partial, 0x40000000u);
  for (uint8_t b : {0, 0, 0, 0, 0, 0}) partial.push_back(b);
  std::vector<uint8_t> vectors;
  Put32(vectors, 0x40000000u);  // skip block 0; code block 1, one colour per quarter
  vectors.push_back(1);
  ASSERT_TRUE(run.Apply(Frame({Strip(0, 4, 0, 8, {Chunk(0x23, partial), Chunk(0x31, vectors)})})));
  EXPECT_EQ(run.Rows(), "15 15 31 31 0 0 0 0\n15 15 31 31 0 0 0 0\n3 3 27 27 0 0 0 0\n3 3 27 27 0 0 0 0\n");
  ASSERT_TRUE(run.Apply(Frame({Strip(0, 4, 0, 8, {Chunk(0x32, {1, 0})})})));
  EXPECT_EQ(run.Rows(), "0 0 0 0 15 15 31 31\n0 0 0 0 15 15 31 31\n0 0 0 0 3 3 27 27\n0 0 0 0 3 3 27 27\n");
}

TEST(CinepakIndexer, StripsTakeTheCodebooksAboveUnlessTheFrameGivesThemTheirOwn) {
  const std::vector<uint8_t> grey = {200, 200, 200, 200};
  const auto frame = [&](int flags) {
    return Frame({Strip(0, 4, 0, 8, {Chunk(0x26, grey), Chunk(0x32, {0, 0})}), Strip(0, 4, 0, 8, {Chunk(0x32, {0, 0})})},
                 flags);
  };
  Indexing inherit(8, 8, 10), own(8, 8, 10);
  ASSERT_TRUE(inherit.Apply(frame(0)));
  ASSERT_TRUE(own.Apply(frame(1)));
  EXPECT_EQ(inherit.pixels[size_t(6) * 8], 25);
  EXPECT_EQ(own.pixels[size_t(6) * 8], 0);  // the second strip's own entry, still black
  EXPECT_EQ(own.pixels[0], 25);
}

TEST(CinepakIndexer, MarksTheBlocksItLeavesToTheConversion) {
  const struct Case {
    const char* name;
    int width, height;
    std::vector<uint8_t> packet;
    const char* map;
  } cases[] = {
      {"ragged right and bottom edges", 10, 6, Frame({Strip(0, 8, 0, 12, {Chunk(0x32, {0, 0, 0, 0, 0, 0})})}),
       "..q\nqqq\n"},
      {"a strip off the block grid", 16, 8, Frame({Strip(2, 6, 2, 6, {Chunk(0x32, {0})})}), "##..\n##..\n"},
      {"vectors that end early", 16, 8, Frame({Strip(0, 8, 0, 16, {Chunk(0x32, {0, 0, 0})})}), "....\n....\n"},
      {"a strip larger than the picture", 16, 8, Frame({Strip(0, 12, 0, 16, {Chunk(0x32, {0, 0, 0, 0})})}),
       "....\n....\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Indexing run(c.width, c.height, 10);
    EXPECT_TRUE(run.Apply(c.packet));
    EXPECT_EQ(run.Map(), c.map);
  }
  // What ended early or was refused is not written either.
  Indexing early(16, 8, 10);
  early.Apply(Frame({Strip(0, 8, 0, 16, {Chunk(0x32, {0, 0, 0})})}));
  EXPECT_EQ(early.pixels[0], 0);
  EXPECT_EQ(early.pixels[12], 0xEE);
  EXPECT_EQ(early.pixels[size_t(4) * 16], 0xEE);
}

TEST(CinepakIndexer, PacketsTheDecoderRefusesChangeNothing) {
  const std::vector<uint8_t> good =
      Frame({Strip(0, 4, 0, 8, {Chunk(0x26, {200, 200, 200, 200}), Chunk(0x32, {0, 0})})});
  std::vector<uint8_t> damaged = good, shortStrip = good, fewStrips = good;
  damaged[1] = 0x7F;  // the header says far more bytes than there are
  shortStrip[10 + 3] = 11;  // the first strip shorter than its own header
  fewStrips[9] = 9;  // more strips than the packet has room for
  const struct Case {
    const char* name;
    std::vector<uint8_t> packet;
  } cases[] = {{"shorter than a header", {0, 0, 0, 12, 0}},
               {"mostly missing", damaged},
               {"a strip shorter than its header", shortStrip},
               {"too many strips", fewStrips}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Indexing run(8, 4, 10);
    EXPECT_FALSE(run.Apply(c.packet));
    EXPECT_EQ(run.pixels, std::vector<uint8_t>(32, 0xEE));
    ASSERT_TRUE(run.Apply(Frame({Strip(0, 4, 0, 8, {Chunk(0x32, {0, 0})})})));
    EXPECT_EQ(run.pixels[0], 0) << "the refused codebook was taken";
  }
  // A frame without strips is taken and shows nothing new.
  Indexing empty(8, 4, 10);
  EXPECT_TRUE(empty.Apply(Frame({})));
  EXPECT_EQ(empty.pixels, std::vector<uint8_t>(32, 0xEE));
}

TEST(CinepakIndexer, FollowsTheBytesTheDecoderSkipsAfterTheFirstHeader) {
  // Two bytes after the header, the packet longer than the header says by
  // other than a multiple: they are skipped in this and later frames.
  std::vector<uint8_t> frame = Frame({Strip(0, 4, 0, 8, {Chunk(0x26, {200, 200, 200, 200}), Chunk(0x32, {0, 0})})});
  frame.insert(frame.begin() + 10, {0xAB, 0xCD});
  Indexing run(8, 4, 10);
  ASSERT_TRUE(run.Apply(frame));
  EXPECT_EQ(run.pixels[0], 25);
  std::vector<uint8_t> next = Frame({Strip(0, 4, 0, 8, {Chunk(0x32, {0, 0})})});
  next.insert(next.begin() + 10, {0, 0});
  ASSERT_TRUE(run.Apply(next));
  EXPECT_EQ(run.pixels[4], 25);
}

TEST(CinepakIndexer, LostEntriesAreLeftToTheConversionUntilWrittenAgain) {
  Indexing run(8, 4, 10);
  run.indexer.Lose();
  ASSERT_TRUE(run.Apply(Frame({Strip(0, 4, 0, 8, {Chunk(0x32, {0, 0})})})));
  EXPECT_EQ(run.Map(), "qq\n");
  EXPECT_EQ(run.pixels, std::vector<uint8_t>(32, 0xEE));
  run.changes.Clear();
  ASSERT_TRUE(run.Apply(Frame({Strip(0, 4, 0, 8, {Chunk(0x26, {200, 200, 200, 200}), Chunk(0x32, {0, 1})})})));
  EXPECT_EQ(run.Map(), ".q\n");  // entry 1 is still unknown
  EXPECT_EQ(run.pixels[0], 25);
}

}  // namespace
}  // namespace kavrel::platform
