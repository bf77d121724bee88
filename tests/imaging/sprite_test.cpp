// Sprite drawing through the C exports: every run class and length form,
// placement with both mirror flags on top-down and bottom-up pictures, the
// clipping cases, "PKXW" offsets, masks and translation, the quarter turn
// and free rotation, size queries, and malformed streams that must be
// refused without writing outside the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "imaging/sprite.h"
#include "kavrel.h"
#include "tests/imaging/picture_fixture.h"

namespace kavrel::imaging {
namespace {

using testing::Bytes;
using testing::NumberedSprite;
using testing::OffsetSprite;
using testing::Picture;
using testing::PlainSprite;
using testing::SpriteSet;

// Equal to the default background of Picture, so a pixel that nothing wrote reads as this value.
// The sprites drawn here must not contain 0xFF themselves, or a written pixel could not be told
// from an untouched one.
constexpr uint8_t kBackground = 0xFF;

// ---------------------------------------------------------------------------
// Run classes
// ---------------------------------------------------------------------------

// One row of instructions drawn at (0, 0) of a 700 by 1 picture; expected
// pixels given as segments (first column, count, value; value -1 means the
// copy data 1, 2, 3, ...).
struct Segment {
  // A negative value restarts the copy data at 1 in its own segment: the pixel at first + k is
  // expected to be k % 200 + 1, the sequence CopyData puts in the stream.
  int first, count, value;
};
struct RunCase {
  const char* name;
  Bytes row;
  std::vector<Segment> expected;
};

// The values run from 1 to 200 and then start again, so byte 200 is 1 once more. They reach
// neither 0 nor the background 0xFF, whatever the length n.
Bytes CopyData(int n) {
  Bytes b;
  for (int k = 0; k < n; ++k) b.push_back(static_cast<uint8_t>(k % 200 + 1));
  return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A row longer than 255 bytes needs the 16-bit row start.
Bytes SpriteWithRow(int width, const Bytes& row) {
  // Unlike PlainSprite, this writes row start 0x04 with a two-byte length, low byte first. The row
  // with the 600-byte copy takes 603 bytes and so gets the length bytes 0x5B 0x02. The header says
  // one row, so width is the only size a caller chooses.
  Bytes s = {'P', 'K', 'S', 'C', 7, 4};
  testing::Put16(s, width);
  testing::Put16(s, 1);
  s.push_back(4);
  testing::Put16(s, static_cast<int>(row.size()));
  s.insert(s.end(), row.begin(), row.end());
  s.push_back(8);
  return s;
}

// The short codes hold their length: copies are code - 0x0F (0x12 gives 3), fills code - 0x5F
// (0x65 gives 6) and skips code - 0xAF (0xB3 gives 4). Longer forms add 80 or 336 to one byte, so
// 0x06 with 255 fills 591 pixels, or carry a 16-bit length, low byte first, so 0x58 0x02 is 600.
TEST(SpriteRuns, EachClassAndLengthFormWritesItsPixels) {
  // A fill of length zero still has its value byte: the 9 after 0x0B 0 0 must be consumed, or the
  // next code would be read from the wrong place. Ignored blocks carry their own byte count, one
  // byte after 0x07 and two after 0x0D, and the bytes they pass over must leave the column
  // unchanged.
  const std::vector<RunCase> cases = {
      {"fill short 0x65", {0x65, 0x2A}, {{0, 6, 0x2A}}},
      {"skip short 0xB3 then fill", {0xB3, 0x60, 9}, {{4, 1, 9}}},
      {"copy short 0x12", Cat({{0x12}, CopyData(3)}), {{0, 3, -1}}},
      {"copy short longest 0x5F", Cat({{0x5F}, CopyData(80)}), {{0, 80, -1}}},
      {"fill short longest 0xAF", {0xAF, 5}, {{0, 80, 5}}},
      {"skip short longest 0xFF", {0xFF, 0x60, 5}, {{80, 1, 5}}},
      {"copy 0x00 n+80", Cat({{0x00, 20}, CopyData(100)}), {{0, 100, -1}}},
      {"fill 0x01 n+80", {0x01, 0, 7}, {{0, 80, 7}}},
      {"skip 0x02 n+80", {0x02, 1, 0x60, 7}, {{81, 1, 7}}},
      {"copy 0x05 n+336", Cat({{0x05, 4}, CopyData(340)}), {{0, 340, -1}}},
      {"fill 0x06 n+336", {0x06, 255, 3}, {{0, 591, 3}}},
      {"skip 0x09 n+336", {0x09, 0, 0x60, 3}, {{336, 1, 3}}},
      {"copy 0x0A 16-bit", Cat({{0x0A, 0x58, 0x02}, CopyData(600)}), {{0, 600, -1}}},
      {"fill 0x0B 16-bit", {0x0B, 0x02, 0x00, 4}, {{0, 2, 4}}},
      {"skip 0x0C 16-bit", {0x0C, 0x90, 0x01, 0x60, 4}, {{400, 1, 4}}},
      {"zero-length forms", {0x0A, 0, 0, 0x0B, 0, 0, 9, 0x0C, 0, 0, 0x60, 4}, {{0, 1, 4}}},
      {"no-ops and ignored blocks", {0x0E, 0x0F, 0x07, 2, 9, 9, 0x0D, 1, 0, 9, 0x61, 6}, {{0, 2, 6}}},
      {"skip between fills", {0x61, 1, 0xB1, 0x61, 2}, {{0, 2, 1}, {4, 2, 2}}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    Picture pic(700, 1);
    const Bytes sprite = SpriteWithRow(700, c.row);
    ASSERT_EQ(DIBDisplaySprite(pic.pixels(), pic.header(), 0, 0, 0, 0, sprite.data(), 0), 1);
    // Starting from all background makes the loop below check the skips too: a column outside the
    // segments must still be untouched.
    std::vector<int> want(700, kBackground);
    for (const Segment& s : c.expected)
      for (int k = 0; k < s.count; ++k) want[s.first + k] = s.value >= 0 ? s.value : k % 200 + 1;
    for (int x = 0; x < 700; ++x) ASSERT_EQ(pic.At(x, 0), want[x]) << "column " << x;
  }
}

// Copies and fills are written in word-sized pieces that overlap at the
// end, and mirrored copies with the bytes of each word reversed: every
// length from 1 to past the longest short form, upright and mirrored, must
// write exactly its pixels in the right order and leave both neighbours.
TEST(SpriteRuns, EveryRunLengthUprightAndMirroredWritesExactlyItsPixels) {
  // Room for the longest case, n = 100: 207 columns, with two left over at the end so that the
  // fill also has an untouched neighbour there.
  constexpr int kWidth = 2 + 100 + 3 + 100 + 2;
  for (bool mirrored : {false, true}) {
    // Going past 80 crosses from the short codes to the n + 80 forms: length 80 is still 0x5F or
    // 0xAF, length 81 is 0x00 or 0x01 followed by 1.
    for (int n = 1; n <= 100; ++n) {
      SCOPED_TRACE(std::to_string(n) + (mirrored ? " mirrored" : " upright"));
      // skip 2, copy n, skip 3, fill n in 0xC5: the copy and the fill have a
      // transparent pixel on each side.
      const Bytes copy = n <= 80 ? Bytes{static_cast<uint8_t>(0x10 + n - 1)} : Bytes{0x00, static_cast<uint8_t>(n - 80)};
      const Bytes fill = n <= 80 ? Bytes{static_cast<uint8_t>(0x60 + n - 1), 0xC5}
                                 : Bytes{0x01, static_cast<uint8_t>(n - 80), 0xC5};
      // 0xB1 skips two columns and 0xB2 three. The 16-bit row start is used for all lengths,
      // though even the longest row here, 107 bytes, would fit the short one.
      const Bytes sprite = SpriteWithRow(kWidth, Cat({{0xB1}, copy, CopyData(n), {0xB2}, fill}));
      Picture pic(kWidth, 1);
      // A mirrored sprite grows leftwards from its drawing position, so it starts at the last
      // column, 206, and stored column i lands on 206 - i.
      const int x = mirrored ? kWidth - 1 : 0;
      ASSERT_EQ(DIBDisplaySprite(pic.pixels(), pic.header(), x, 0, mirrored, 0, sprite.data(), 0), 1);
      std::vector<int> want(kWidth, kBackground);
      // Kept in stored columns, so one array serves both directions. For n = 100 the copy takes 2
      // to 101 and the fill 105 to 204.
      for (int k = 0; k < n; ++k) want[2 + k] = k % 200 + 1, want[2 + n + 3 + k] = 0xC5;
      for (int i = 0; i < kWidth; ++i) ASSERT_EQ(pic.At(mirrored ? x - i : i, 0), want[i]) << "stored column " << i;
      EXPECT_TRUE(pic.GuardsIntact());
    }
  }
}

// ---------------------------------------------------------------------------
// Placement and clipping
// ---------------------------------------------------------------------------

// Draws the numbered w by h sprite and checks every pixel of the picture
// against the mapping: stored (i, j) at place(i, j), only inside clip.
struct PlaceCase {
  const char* name;
  // Where stored pixel (0, 0) lands before clipping. A mirror flag makes the sprite grow left or
  // up from this point instead of right or down; it does not shift the point.
  int x, y;
  bool mirrorX, mirrorY;
  ClipRect clip;  // right < 0: no clip (DIBDisplaySprite)
};

// Builds the whole expected picture and compares every pixel, so a stray write inside the picture
// fails as well as a missing one. The clip must lie inside the picture, because it is the only
// bound on the index into want. w * h must stay at 254 or less, or a pixel number would equal the
// background or no longer fit in a byte.
void CheckPlacement(Picture& pic, int w, int h, const ClipRect& clip,
                    const std::function<std::pair<int, int>(int, int)>& place) {
  std::vector<int> want(static_cast<size_t>(pic.width()) * pic.height(), kBackground);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const auto [px, py] = place(i, j);
      // All four edges are inclusive: a right edge of 63 still shows column 63.
      if (px < clip.left || px > clip.right || py < clip.top || py > clip.bottom) continue;
      want[static_cast<size_t>(py) * pic.width() + px] = j * w + i + 1;
    }
  // A failed ASSERT leaves only this helper, so the calling test goes on with its next case.
  for (int y = 0; y < pic.height(); ++y)
    for (int x = 0; x < pic.width(); ++x)
      ASSERT_EQ(pic.At(x, y), want[static_cast<size_t>(y) * pic.width() + x]) << "at " << x << "," << y;
  EXPECT_TRUE(pic.GuardsIntact());
}

// Three of the clips work out as follows. At (70, 50) mirrored both ways the sprite spans columns
// 61 to 70 and rows 41 to 50, so 61 to 63 and 41 to 47 remain. The inner rectangle with the sprite
// at (5, 5) shows stored columns 2 to 6 of rows 3 and 4. At x = -4 the first visible stored column
// is 4.
TEST(SpritePlacement, MirroredAndClippedOnBothRowOrders) {
  const std::vector<PlaceCase> cases = {
      {"plain", 10, 20, false, false, {0, 0, -1, -1}},
      {"mirrored horizontally", 10, 20, true, false, {0, 0, -1, -1}},
      {"mirrored vertically", 10, 20, false, true, {0, 0, -1, -1}},
      {"mirrored both", 20, 20, true, true, {0, 0, -1, -1}},
      {"clipped at the corner", 60, 40, false, false, {0, 0, 63, 47}},
      {"clipped, mirrored both", 60, 40, true, true, {0, 0, 63, 47}},
      {"clipped at (70, 50), mirrored both", 70, 50, true, true, {0, 0, 63, 47}},
      {"inner rectangle", 5, 5, false, false, {7, 8, 11, 9}},
      {"inner rectangle, mirrored", 14, 14, true, true, {7, 8, 11, 9}},
      {"rectangle missing the sprite", 30, 30, false, false, {0, 0, 10, 10}},
      {"left of the picture", -4, 3, false, false, {0, 0, 63, 47}},
      {"above the picture, mirrored", 3, 4, false, true, {0, 0, 63, 47}},
  };
  const Bytes sprite = NumberedSprite(10, 10);
  for (bool topDown : {false, true}) {
    for (const PlaceCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (topDown ? ", top-down" : ", bottom-up"));
      Picture pic(64, 48, topDown);
      const bool clipped = c.clip.right >= 0;
      const int r = clipped ? DIBDisplaySpriteEx(pic.pixels(), pic.header(), c.x, c.y, c.mirrorX, c.mirrorY,
                                                 c.clip.left, c.clip.top, c.clip.right, c.clip.bottom,
                                                 sprite.data(), 0)
                            : DIBDisplaySprite(pic.pixels(), pic.header(), c.x, c.y, c.mirrorX, c.mirrorY,
                                               sprite.data(), 0);
      // Success does not mean that something was drawn: the rectangle that misses the sprite must
      // return 1 as well and leave the picture blank.
      EXPECT_EQ(r, 1);
      // The call without a clip is checked against the full 64 by 48 picture, whose last column
      // and row are 63 and 47.
      const ClipRect clip = clipped ? c.clip : ClipRect{0, 0, 63, 47};
      CheckPlacement(pic, 10, 10, clip, [&](int i, int j) {
        return std::pair{c.mirrorX ? c.x - i : c.x + i, c.mirrorY ? c.y - j : c.y + j};
      });
    }
  }
}

TEST(SpritePlacement, TheThreeClipCasesWriteTheListedColumnsAndRows) {
  const Bytes sprite = NumberedSprite(10, 10);
  Picture a(64, 48);
  DIBDisplaySpriteEx(a.pixels(), a.header(), 70, 50, 1, 1, 0, 0, 63, 47, sprite.data(), 0);
  // Column 63 holds stored column 7, row 47 stored row 3; column 60 is untouched.
  EXPECT_EQ(a.At(63, 47), 3 * 10 + 7 + 1);
  // The last stored pixel, (9, 9), lands at 70 - 9 = 61 and 50 - 9 = 41 and holds the number 100.
  EXPECT_EQ(a.At(61, 41), 9 * 10 + 9 + 1);
  // Column 60 would need stored column 10 and row 40 stored row 10, one past the end of a 10 by 10
  // sprite.
  EXPECT_EQ(a.At(60, 47), kBackground);
  EXPECT_EQ(a.At(63, 40), kBackground);
}

TEST(SpriteSelection, IndexesOutsideTheSetAreRefused) {
  const Bytes one = PlainSprite(1, 1, {{0x60, 1}});
  const Bytes two = PlainSprite(1, 1, {{0x60, 2}});
  const Bytes three = PlainSprite(1, 1, {{0x60, 3}});
  // Valid indexes are 0 to 2. The table ends at byte 20 and each of these sprites takes 15 bytes,
  // so the third begins at byte 50. Their differing colours show which one was drawn.
  const Bytes set = SpriteSet({one, two, three});
  Picture pic(4, 4);
  // 3 is the first index past the table and -1 the nearest below it. The background check that
  // follows covers all of these calls together.
  for (int index : {3, -1, 1000}) EXPECT_EQ(DIBDisplaySprite(pic.pixels(), pic.header(), 0, 0, 0, 0, set.data(), index), 0);
  EXPECT_EQ(pic.At(0, 0), kBackground);
  ASSERT_EQ(DIBDisplaySprite(pic.pixels(), pic.header(), 0, 0, 0, 0, set.data(), 2), 1);
  EXPECT_EQ(pic.At(0, 0), 3);
  // A lone sprite ignores the index.
  ASSERT_EQ(DIBDisplaySprite(pic.pixels(), pic.header(), 1, 0, 0, 0, one.data(), 7), 1);
  EXPECT_EQ(pic.At(1, 0), 1);
}

TEST(SpriteOffsets, OffsetSpriteMovesByItsOffsetsAndMirrorsAroundThem) {
  // 0x11 copies two pixels, 8 and 9, stored at (5, 3) of the frame. Drawn at (100, 10) they land
  // on columns 105 and 106 of row 13. Mirrored, the offset is subtracted and the pixels run left:
  // 95 and 94, or row 7. The frame size of 20 plays no part in the position.
  const Bytes sprite = OffsetSprite(20, 20, 5, 3, 2, 1, {{0x11, 8, 9}});
  struct Case {
    bool mirrorX, mirrorY;
    int firstX, secondX, y;
  };
  for (const Case c : {Case{false, false, 105, 106, 13}, Case{true, false, 95, 94, 13}, Case{false, true, 105, 106, 7},
                       Case{true, true, 95, 94, 7}}) {
    Picture pic(120, 20, true);
    ASSERT_EQ(DIBDisplaySprite(pic.pixels(), pic.header(), 100, 10, c.mirrorX, c.mirrorY, sprite.data(), 0), 1);
    EXPECT_EQ(pic.At(c.firstX, c.y), 8);
    EXPECT_EQ(pic.At(c.secondX, c.y), 9);
  }
}

TEST(SpriteOffsets, ShortOffsetHeadersAreRefusedByTheUnclippedRoutines) {
  // A header length of 8 keeps the frame size and the offsets but leaves out the stored width and
  // height, so the stream begins at byte 14.
  const Bytes sprite = OffsetSprite(4, 4, 1, 1, 1, 1, {{0x60, 5}}, 8);
  Picture pic(8, 8);
  EXPECT_EQ(DIBDisplaySprite(pic.pixels(), pic.header(), 0, 0, 0, 0, sprite.data(), 0), 0);
  EXPECT_EQ(DIBMaskSprite(pic.pixels(), pic.header(), 0, 0, 0, 0, sprite.data(), 0, 1), 0);
  EXPECT_EQ(DIBRotateSprite90(pic.pixels(), pic.header(), 4, 0, 0, 0, sprite.data(), 0), 0);
  // Display and mask would have put the pixel here, at the offsets (1, 1). The turned sprite would
  // have landed at (3, 1), so only its return value shows that it was refused.
  EXPECT_EQ(pic.At(1, 1), kBackground);
  // The clipped form takes the same short header and applies its offsets.
  EXPECT_EQ(DIBDisplaySpriteEx(pic.pixels(), pic.header(), 0, 0, 0, 0, 0, 0, 7, 7, sprite.data(), 0), 1);
  EXPECT_EQ(pic.At(1, 1), 5);
}

// ---------------------------------------------------------------------------
// Masks and translation
// ---------------------------------------------------------------------------

TEST(SpritePaint, MaskAndTranslationFollowTheShape) {
  // The stored rows are 3, 4, a skip, 9 and two skips, 6, 6. They contain copies, fills and skips,
  // both inside a row and at its start.
  const Bytes sprite = PlainSprite(4, 2, {{0x11, 3, 4, 0xB0, 0x60, 9}, {0xB1, 0x61, 6}});
  uint8_t identity[256], seven[256];
  // A translation table is indexed by the stored value and gives the value to draw. The identity
  // table must therefore match plain drawing, and the table of sevens must match a mask in colour
  // 7.
  for (int k = 0; k < 256; ++k) identity[k] = static_cast<uint8_t>(k), seven[k] = 7;
  Picture shown(6, 4), translated(6, 4), masked(6, 4, false), sevens(6, 4);
  DIBDisplaySprite(shown.pixels(), shown.header(), 1, 1, 0, 0, sprite.data(), 0);
  ASSERT_EQ(DIBTranslateSprite(translated.pixels(), translated.header(), 1, 1, 0, 0, sprite.data(), 0, identity), 1);
  // Only the low byte of the mask colour counts: 0x107 draws 7.
  ASSERT_EQ(DIBMaskSprite(masked.pixels(), masked.header(), 1, 1, 0, 0, sprite.data(), 0, 0x107), 1);
  ASSERT_EQ(DIBTranslateSpriteEx(sevens.pixels(), sevens.header(), 1, 1, 0, 0, 0, 0, 5, 3, sprite.data(), 0, seven), 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(translated.At(x, y), shown.At(x, y));
      EXPECT_EQ(masked.At(x, y), shown.At(x, y) == kBackground ? kBackground : 7) << x << "," << y;
      EXPECT_EQ(sevens.At(x, y), masked.At(x, y));
    }
  EXPECT_EQ(shown.At(3, 1), kBackground);  // the skipped pixel stays
  // Without a table the call is refused. It is made on the finished picture, after the comparisons
  // above.
  EXPECT_EQ(DIBTranslateSprite(shown.pixels(), shown.header(), 1, 1, 0, 0, sprite.data(), 0, nullptr), 0);
}

// Zero is a colour like the others: a mask must write it over the shape. Transparency comes from
// skips in the stream, not from a pixel value.
TEST(SpritePaint, MaskInColourZeroLeavesTransparentPixels) {
  const Bytes sprite = PlainSprite(3, 1, {{0x60, 5, 0xB0, 0x60, 6}});
  Picture pic(3, 1);
  ASSERT_EQ(DIBMaskSprite(pic.pixels(), pic.header(), 0, 0, 0, 0, sprite.data(), 0, 0), 1);
  EXPECT_EQ(pic.At(0, 0), 0);
  EXPECT_EQ(pic.At(1, 0), kBackground);
  EXPECT_EQ(pic.At(2, 0), 0);
}

// ---------------------------------------------------------------------------
// Quarter turn and free rotation
// ---------------------------------------------------------------------------

TEST(SpriteRotation, QuarterTurnPutsRowsIntoColumns) {
  // The stored rows are 1 2 3 and 4 5 6. Stored (i, j) lands at (x - j, y + i), so 6, at (2, 1),
  // goes to (9, 12).
  const Bytes sprite = NumberedSprite(3, 2);
  Picture pic(20, 20);
  ASSERT_EQ(DIBRotateSprite90(pic.pixels(), pic.header(), 10, 10, 0, 0, sprite.data(), 0), 1);
  EXPECT_EQ(pic.At(10, 10), 1);
  EXPECT_EQ(pic.At(10, 11), 2);
  EXPECT_EQ(pic.At(10, 12), 3);
  EXPECT_EQ(pic.At(9, 10), 4);
  EXPECT_EQ(pic.At(9, 12), 6);
}

// With the sprite at (8, 2), stored rows occupy columns 8 down to 4 and stored columns rows 2 to
// 8. The clip from (5, 4) to (7, 6) then keeps stored rows 1 to 3 and stored columns 2 to 4. At x
// = 21 the first two stored rows fall off the right edge.
TEST(SpriteRotation, QuarterTurnMirroredAndClippedOnBothRowOrders) {
  const Bytes sprite = NumberedSprite(7, 5);
  const std::vector<PlaceCase> cases = {
      {"whole", 10, 3, false, false, {0, 0, 19, 15}},
      {"mirrored x", 3, 3, true, false, {0, 0, 19, 15}},
      {"mirrored y", 10, 12, false, true, {0, 0, 19, 15}},
      {"clipped rows and columns", 8, 2, false, false, {5, 4, 7, 6}},
      {"clipped, mirrored both", 5, 9, true, true, {6, 4, 8, 7}},
      {"off the right edge", 21, 2, false, false, {0, 0, 19, 15}},
  };
  for (bool topDown : {false, true})
    for (const PlaceCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (topDown ? ", top-down" : ", bottom-up"));
      Picture pic(20, 16, topDown);
      EXPECT_EQ(DIBRotateSprite90Ex(pic.pixels(), pic.header(), c.x, c.y, c.mirrorX, c.mirrorY, c.clip.left,
                                    c.clip.top, c.clip.right, c.clip.bottom, sprite.data(), 0),
                1);
      // The flags act on picture axes after the turn: mirrorX changes the side to which stored
      // rows spread, mirrorY the direction in which a row runs.
      CheckPlacement(pic, 7, 5, c.clip, [&](int i, int j) {
        return std::pair{c.mirrorX ? c.x + j : c.x - j, c.mirrorY ? c.y - i : c.y + i};
      });
    }
}

TEST(SpriteRotation, OffsetsTurnWithTheSprite) {
  // x -= y offset, y += x offset.
  const Bytes sprite = OffsetSprite(10, 10, 4, 2, 1, 1, {{0x60, 9}});
  Picture pic(20, 20);
  ASSERT_EQ(DIBRotateSprite90(pic.pixels(), pic.header(), 10, 10, 0, 0, sprite.data(), 0), 1);
  // The offsets (4, 2) turn into 10 - 2 = 8 across and 10 + 4 = 14 down.
  EXPECT_EQ(pic.At(8, 14), 9);
}

using Pixels = std::vector<uint8_t>;
// Reads through At, so the result is ordered from the top row whatever the memory order, and the
// padding at the end of the rows is left out.
Pixels Snapshot(Picture& pic) {
  Pixels p;
  for (int y = 0; y < pic.height(); ++y)
    for (int x = 0; x < pic.width(); ++x) p.push_back(pic.At(x, y));
  return p;
}

// Angles are in degrees and wrap: 450.2 counts as 90.2 and -90 as 270. Close to a quarter turn the
// result must equal the straight or the quarter-turn routine pixel for pixel.
TEST(SpriteRotation, AnglesNearQuarterTurnsUseTheStraightRoutines) {
  const Bytes sprite = NumberedSprite(5, 3);
  struct Case {
    double angle;
    bool turned, inverted;
  };
  for (const Case c : {Case{450.2, true, false}, Case{-90, true, true}, Case{180.3, false, true},
                       Case{0.4, false, false}}) {
    SCOPED_TRACE(c.angle);
    Picture rotated(24, 24), reference(24, 24);
    ASSERT_EQ(DIBRotateSprite(rotated.pixels(), rotated.header(), 12, 12, c.angle, 0, 1, sprite.data(), 0), 1);
    // A half turn is the same as flipping both mirror flags, so the flags 0, 1 passed above become
    // 1, 0. 270 degrees is the quarter turn plus that half turn.
    const int mx = c.inverted ? 1 : 0, my = c.inverted ? 0 : 1;
    if (c.turned) DIBRotateSprite90(reference.pixels(), reference.header(), 12, 12, mx, my, sprite.data(), 0);
    else DIBDisplaySprite(reference.pixels(), reference.header(), 12, 12, mx, my, sprite.data(), 0);
    EXPECT_EQ(Snapshot(rotated), Snapshot(reference));
  }
}

// One stored pixel writes its own place, the neighbour beside it and the one above or below, on
// the side where the column step points. 359.8 degrees also goes this way, though 0.4 is drawn
// straight, so its second neighbour is above, at (10, 9).
TEST(SpriteRotation, GeneralAnglesWriteEachPixelThrice) {
  const Bytes dot = PlainSprite(1, 1, {{0x60, 42}});
  struct Case {
    double angle;
    std::vector<std::pair<int, int>> written;
  };
  // 45 degrees: the column step points right and down; 135: left and down.
  for (const Case& c : {Case{45, {{10, 10}, {11, 10}, {10, 11}}}, Case{135, {{10, 10}, {9, 10}, {10, 11}}},
                        Case{359.8, {{10, 10}, {11, 10}, {10, 9}}}}) {
    SCOPED_TRACE(c.angle);
    Picture pic(20, 20);
    ASSERT_EQ(DIBRotateSprite(pic.pixels(), pic.header(), 10, 10, c.angle, 0, 0, dot.data(), 0), 1);
    int count = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) count += pic.At(x, y) == 42;
    // With exactly three pixels set, the three positions checked below are the complete result.
    EXPECT_EQ(count, 3);
    for (auto [x, y] : c.written) EXPECT_EQ(pic.At(x, y), 42) << x << "," << y;
  }
}

TEST(SpriteRotation, RotationStaysInsideTheClipAndMinusOneMeansThePicture) {
  const Bytes sprite = NumberedSprite(12, 12);
  for (bool topDown : {false, true}) {
    Picture whole(30, 30, topDown), explicitWhole(30, 30, topDown), clipped(30, 30, topDown);
    // A right and bottom edge of -1 stand for the last column and row, here 29 and 29, as the
    // second call spells out.
    ASSERT_EQ(DIBRotateSpriteEx(whole.pixels(), whole.header(), 20, 5, 30, 0, 0, 0, 0, -1, -1, sprite.data(), 0), 1);
    DIBRotateSpriteEx(explicitWhole.pixels(), explicitWhole.header(), 20, 5, 30, 0, 0, 0, 0, 29, 29, sprite.data(), 0);
    EXPECT_EQ(Snapshot(whole), Snapshot(explicitWhole));
    Picture blank(30, 30, topDown);
    // Keeps the comparison above from passing with two empty pictures.
    EXPECT_NE(Snapshot(whole), Snapshot(blank));
    ASSERT_EQ(DIBRotateSpriteEx(clipped.pixels(), clipped.header(), 20, 5, 30, 1, 0, 10, 8, 17, 14, sprite.data(), 0), 1);
    int inside = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) {
        const bool in = x >= 10 && x <= 17 && y >= 8 && y <= 14;
        if (!in) {
          ASSERT_EQ(clipped.At(x, y), kBackground) << x << "," << y;
        }
        inside += in && clipped.At(x, y) != kBackground;
      }
    // Keeps the clip check from passing when nothing was drawn at all.
    EXPECT_GT(inside, 0);
    EXPECT_TRUE(clipped.GuardsIntact());
  }
  Picture pic(8, 8);
  // An angle that is not a number has no direction and must be refused.
  EXPECT_EQ(DIBRotateSprite(pic.pixels(), pic.header(), 4, 4, std::nan(""), 0, 0, sprite.data(), 0), 0);
}

// ---------------------------------------------------------------------------
// Size queries
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Drawing the same sprite again
// ---------------------------------------------------------------------------

// A sprite drawn whole is drawn afterwards from what that walk found, as
// long as its bytes stay the same: changed in memory, or replaced by another
// sprite at the same address, it must be drawn as it is now, exactly as a
// fresh copy of the new bytes is.
TEST(SpriteRedraw, ASpriteChangedInMemoryIsDrawnAsItIsNow) {
  struct Change {
    const char* name;
    std::function<void(Bytes&)> apply;
  };
  // Each row takes 7 bytes after the 10-byte header: row start, length, copy code and four pixels.
  // Row 1 thus begins at byte 17, byte 37 is the last pixel of row 3, and the end code is byte 38.
  const Bytes original = NumberedSprite(4, 4);  // pixel (1, 1) is byte 21, row 1's copy code byte 19
  const std::vector<Change> changes = {
      {"unchanged", [](Bytes&) {}},
      {"a pixel's value", [](Bytes& b) { b[21] = 99; }},
      {"a row made malformed", [](Bytes& b) { b[19] = 0x14; }},  // five pixels in a row of four
      {"the end code moved into the last row", [](Bytes& b) { b[37] = 8; }},
      {"another sprite of another size", [&](Bytes& b) {
         Bytes other = NumberedSprite(3, 3);
         // The 3 by 3 sprite has 29 bytes and is padded to the 39 of the original, so the
         // assignment fits in the storage b already has. The zeros lie behind its end code.
         other.resize(b.size(), 0);
         b = other;
       }},
  };
  struct Draw {
    const char* name;
    int x, y;
    bool mirrorX, mirrorY;
    ClipRect clip;
  };
  const std::vector<Draw> draws = {
      {"whole", 1, 1, false, false, {0, 0, 7, 7}},
      {"clipped", 1, 1, false, false, {2, 2, 3, 4}},
      {"mirrored", 5, 5, true, true, {0, 0, 7, 7}},
      {"mirrored and clipped", 5, 5, true, false, {3, 0, 4, 7}},
  };
  for (const Change& change : changes) {
    for (const Draw& d : draws) {
      SCOPED_TRACE(std::string(change.name) + ", " + d.name);
      // Each draw starts from the unchanged bytes, so changes do not add up from one draw to the
      // next.
      Bytes sprite = original;
      Picture scratch(8, 8);
      // This whole, unclipped draw has to come before the change: without it there would be no
      // earlier walk whose result could be wrongly used again.
      ASSERT_EQ(DIBDisplaySpriteEx(scratch.pixels(), scratch.header(), 1, 1, 0, 0, 0, 0, 7, 7, sprite.data(), 0), 1);
      change.apply(sprite);  // same size: the same address
      // The reference: the new bytes at an address never drawn before,
      // drawn once.
      const Bytes fresh = sprite;
      Picture want(8, 8), got(8, 8);
      const int wanted = DIBDisplaySpriteEx(want.pixels(), want.header(), d.x, d.y, d.mirrorX, d.mirrorY,
                                            d.clip.left, d.clip.top, d.clip.right, d.clip.bottom, fresh.data(), 0);
      const int drawn = DIBDisplaySpriteEx(got.pixels(), got.header(), d.x, d.y, d.mirrorX, d.mirrorY, d.clip.left,
                                           d.clip.top, d.clip.right, d.clip.bottom, sprite.data(), 0);
      // The expected result is whatever the fresh copy returns, not a fixed 1, because one of the
      // changes makes a row malformed.
      EXPECT_EQ(drawn, wanted);
      EXPECT_EQ(Snapshot(got), Snapshot(want));
      EXPECT_TRUE(got.GuardsIntact());
    }
  }
}

// More sprites than a thread keeps, drawn in turn again and again: each
// draw shows its own sprite.
TEST(SpriteRedraw, ManySpritesInTurnEachShowTheirOwnPixels) {
  std::vector<Bytes> sprites;
  // Widths go from 1 to 7 and heights from 1 to 5, a pattern that repeats after 35 sprites. The
  // last five therefore hold the same bytes as the first five at other addresses.
  for (int k = 1; k <= 40; ++k) sprites.push_back(NumberedSprite(k % 7 + 1, k % 5 + 1));
  for (int round = 0; round < 3; ++round) {
    for (size_t k = 0; k < sprites.size(); ++k) {
      SCOPED_TRACE("sprite " + std::to_string(k) + ", round " + std::to_string(round));
      // k counts from 0 here but from 1 where the sprites were built, hence k + 1.
      const int w = static_cast<int>(k + 1) % 7 + 1, h = static_cast<int>(k + 1) % 5 + 1;
      Picture pic(16, 16);
      ASSERT_EQ(DIBDisplaySpriteEx(pic.pixels(), pic.header(), 2, 3, 0, 0, 0, 0, 15, 15, sprites[k].data(), 0), 1);
      CheckPlacement(pic, w, h, {0, 0, 15, 15}, [](int i, int j) { return std::pair{2 + i, 3 + j}; });
    }
  }
}

TEST(SpriteSize, PlainAndOffsetSpritesReportTheirHeaders) {
  const Bytes plain = PlainSprite(7, 3, {{0x60, 1}});
  // The offset -2 is stored as the 16-bit value 0xFFFE and must come back negative.
  const Bytes offset = OffsetSprite(30, 20, -2, 5, 9, 4, {{0x60, 1}});
  const Bytes shortHeader = OffsetSprite(30, 20, 1, 1, 1, 1, {{0x60, 1}}, 8);
  // The offsets start as 9, so the zeros expected for the plain sprite must really be written. The
  // streams hold a single one-pixel row that does not fill the sizes in their headers, and the
  // queries still succeed: they answer from the header.
  int32_t size[2], off[2] = {9, 9}, stored[2];
  ASSERT_EQ(GetSpriteSizeEx(plain.data(), 0, size, off, stored), 1);
  EXPECT_EQ((std::vector<int>{size[0], size[1], off[0], off[1], stored[0], stored[1]}),
            (std::vector<int>{7, 3, 0, 0, 7, 3}));
  ASSERT_EQ(GetSpriteSizeEx(offset.data(), 0, size, off, stored), 1);
  EXPECT_EQ((std::vector<int>{size[0], size[1], off[0], off[1], stored[0], stored[1]}),
            (std::vector<int>{30, 20, -2, 5, 9, 4}));
  // The full query needs the stored size that a header of length 8 leaves out. GetSpriteSize below
  // asks only for the frame size and accepts the same sprite.
  EXPECT_EQ(GetSpriteSizeEx(shortHeader.data(), 0, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(GetSpriteSize(shortHeader.data(), 0, size), 1);
  EXPECT_EQ(size[0], 30);
  Bytes broken = plain;
  // Byte 4 must be 7 in both sprite kinds; any sprite query on another value fails.
  broken[4] = 8;
  EXPECT_EQ(GetSpriteSize(broken.data(), 0, size), 0);
  const Bytes set = SpriteSet({plain, offset});
  ASSERT_EQ(GetSpriteSize(set.data(), 1, size), 1);
  EXPECT_EQ(size[1], 20);
  EXPECT_EQ(GetSpriteSize(set.data(), 2, nullptr), 0);
}

// ---------------------------------------------------------------------------
// Malformed sprites
// ---------------------------------------------------------------------------

TEST(SpriteMalformed, BadStreamsAreRefusedWithoutWritingOutside) {
  struct Case {
    const char* name;
    Bytes sprite;
  };
  Bytes truncated = NumberedSprite(4, 4);
  // The 39 bytes become 30, which ends the data in row 2: its copy code asks for four pixels and
  // only three are left.
  truncated.erase(truncated.end() - 9, truncated.end());
  Bytes lengthTooLong = PlainSprite(4, 1, {{0x60, 1}});
  lengthTooLong[11] = 200;  // the row start's length passes the end
  Bytes lengthTooShort = PlainSprite(4, 1, {{0x60, 1, 0x60, 2}});
  lengthTooShort[11] = 3;   // the second run straddles the row's end
  Bytes rowLongerThanItsRuns = PlainSprite(4, 2, {{0x60, 1, 0x0E}, {0x60, 2}});
  rowLongerThanItsRuns[11] = 4;  // claims a byte more than it has: swallows the next row start
  // The wide rows overshoot by one column: a fill of 4 plus a fill of 1, or a skip of 5, in a
  // width of 4. The last set claims 5 sprites, whose table would end at byte 28, but has only 10
  // bytes.
  const std::vector<Case> cases = {
      {"run before the first row start", Bytes{'P', 'K', 'S', 'C', 7, 4, 4, 0, 1, 0, 0x60, 1, 8}},
      {"row wider than the sprite", PlainSprite(4, 1, {{0x63, 1, 0x60, 2}})},
      {"skip past the sprite's width", PlainSprite(4, 1, {{0xB4, 0x60, 2}})},
      {"more rows than the sprite has", PlainSprite(2, 1, {{0x60, 1}, {0x60, 1}})},
      {"16-bit copy far wider than the sprite", PlainSprite(4, 1, {{0x0A, 0xFF, 0xFF}})},
      {"data cut short", truncated},
      {"row length past the end", lengthTooLong},
      {"run straddling its row's end", lengthTooShort},
      {"row length disagreeing with its runs", rowLongerThanItsRuns},
      {"no end code", Bytes{'P', 'K', 'S', 'C', 7, 4, 4, 0, 1, 0, 3, 2, 0x60, 1}},
      {"ignored block past the end", Bytes{'P', 'K', 'S', 'C', 7, 200, 4, 0, 1, 0}},
      {"unknown kind", Bytes{'P', 'K', 'S', 'Q', 7, 4, 4, 0, 1, 0, 8}},
      {"byte 4 not 7", Bytes{'P', 'K', 'S', 'C', 8, 4, 4, 0, 1, 0, 8}},
      {"offset sprite rows beyond its stored height", OffsetSprite(9, 9, 0, 0, 2, 1, {{0x60, 1}, {0x60, 1}})},
      {"set offset outside the data", Bytes{'I', 'D', 'S', 'P', 1, 0, 0, 0, 0xFF, 0, 0, 0}},
      {"set shorter than its table", Bytes{'I', 'D', 'S', 'P', 5, 0, 0, 0, 12, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Bit 0 of the variant chooses the row order and bit 1 horizontal mirroring, so each stream is
    // tried in all four combinations.
    for (int variant = 0; variant < 4; ++variant) {
      Picture pic(6, 6, variant & 1);
      // The functions called here take the data with its length, so the exact end of each stream
      // is known to them. The exports used in the other tests receive only a pointer.
      const std::span<const uint8_t> data(c.sprite);
      Surface8 s = pic.surface();
      SpriteDraw draw;
      // Placed so that every column of these sprites is visible: runs past
      // the visible columns are passed over by the row length, unread.
      draw.mirrorX = variant & 2;
      draw.x = draw.mirrorX ? 5 : 1;
      draw.y = 1;
      EXPECT_FALSE(DrawSprite(s, WholeSurface(s), data, 0, draw, 12));
      // Turned, every row lands in a visible column, so every row is read.
      SpriteDraw turned = draw;
      turned.x = 5;
      turned.mirrorX = false;
      EXPECT_FALSE(DrawSpriteRotated90(s, {0, 0, 5, 5}, data, 0, turned, 8));
      EXPECT_FALSE(DrawSpriteRotated(s, WholeSurface(s), data, 0, 33, draw));
      EXPECT_TRUE(pic.GuardsIntact());
    }
  }
}

// Each call must still return 1: the parts that do not fit are dropped and are no reason to refuse
// the sprite. The positions overshoot different sides; mirrored from (2, 2), for example, the 10
// by 10 sprite reaches back to column and row -7.
TEST(SpriteMalformed, UnclippedRoutinesNeverWriteOutsideThePicture) {
  // The unclipped forms are told the sprite fits; it does not.
  const Bytes sprite = NumberedSprite(10, 10);
  for (bool topDown : {false, true}) {
    Picture pic(8, 8, topDown);
    EXPECT_EQ(DIBDisplaySprite(pic.pixels(), pic.header(), 5, 5, 0, 0, sprite.data(), 0), 1);
    EXPECT_EQ(DIBDisplaySprite(pic.pixels(), pic.header(), 2, 2, 1, 1, sprite.data(), 0), 1);
    EXPECT_EQ(DIBMaskSprite(pic.pixels(), pic.header(), -3, 6, 0, 0, sprite.data(), 0, 1), 1);
    EXPECT_EQ(DIBRotateSprite90(pic.pixels(), pic.header(), 1, 6, 0, 0, sprite.data(), 0), 1);
    EXPECT_EQ(DIBRotateSprite(pic.pixels(), pic.header(), 7, 7, 33, 0, 0, sprite.data(), 0), 1);
    EXPECT_TRUE(pic.GuardsIntact());
  }
}

}  // namespace
}  // namespace kavrel::imaging
