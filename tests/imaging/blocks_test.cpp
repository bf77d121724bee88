// Blocks through the C exports: mirrored and flipped copies, fills, saved
// blocks and their clipping, the transparent blits between contexts, the
// cursor from a bitmap, text sizes, bit counts and the string comparisons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavrel.h"
#include "platform/surfaces.h"
#include "tests/imaging/picture_fixture.h"

namespace kavrel::imaging {
namespace {

using testing::Picture;

// Each source pixel says where it is: 16 * row + column + 1.
void Number(Picture& pic) {
  // Counting from 1 keeps source pixels apart from the zero background. Up to 16 columns the
  // values are unique; in the 24 by 10 picture below, column 16 repeats the next row's column 0,
  // so (16, 0) and (0, 1) both hold 17. The largest value there is 168, which still fits a byte.
  for (int y = 0; y < pic.height(); ++y)
    for (int x = 0; x < pic.width(); ++x) pic.At(x, y) = static_cast<uint8_t>(16 * y + x + 1);
}

TEST(Blocks, CopyMirrorsAndFlipsOnEitherRowOrder) {
  struct Case {
    const char* name;
    // A negative w or h runs leftwards or upwards from (x, y), and that pixel itself belongs to
    // the block.
    int x, y, w, h;
  };
  for (const Case& c : {Case{"plain", 2, 1, 4, 3}, Case{"mirrored", 9, 1, -4, 3}, Case{"upside down", 2, 6, 4, -3},
                        Case{"both", 9, 6, -4, -3}, Case{"cut at the edges", 10, 6, 4, 3},
                        Case{"mirrored past the left edge", 1, 0, -4, 2}}) {
    for (bool dstTopDown : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (dstTopDown ? " top-down" : " bottom-up"));
      // Source and destination get opposite row orders, so a copy that ignored either header's
      // order would come out upside down.
      Picture src(12, 8, !dstTopDown), dst(12, 8, dstTopDown, 0);
      Number(src);
      ASSERT_EQ(DIBCopyBlock(dst.pixels(), dst.header(), c.x, c.y, c.w, c.h, src.pixels(), src.header(), 3, 2), 1);
      std::vector<int> want(12 * 8, 0);
      for (int r = 0; r < std::abs(c.h); ++r)
        for (int k = 0; k < std::abs(c.w); ++k) {
          // The wanted picture is built pixel by pixel from the block at source (3, 2). For
          // "mirrored", k = 0 to 3 lands on columns 9, 8, 7, 6, and (9, 1) receives 16 * 2 + 3 + 0
          // + 1 = 36.
          const int tx = c.w < 0 ? c.x - k : c.x + k, ty = c.h < 0 ? c.y - r : c.y + r;
          // Clipping drops target pixels without shifting the source. Mirrored from x = 1 with
          // width -4, column 1 takes source column 3, column 0 takes source column 4, and the
          // other two are lost.
          if (tx >= 0 && tx < 12 && ty >= 0 && ty < 8) want[ty * 12 + tx] = 16 * (2 + r) + 3 + k + 1;
        }
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(dst.At(x, y), want[y * 12 + x]) << x << "," << y;
      EXPECT_TRUE(dst.GuardsIntact());
    }
  }
}

TEST(Blocks, SetBlockSpansLeftwardsAndUpwardsForNegativeSizes) {
  Picture pic(16, 8, false, 0);
  // Width -3 from x = 10 covers columns 8 to 10, and height -2 from y = 5 covers rows 4 and 5. The
  // colour 0x1A7 is cut to its low byte, 0xA7.
  ASSERT_EQ(DIBSetBlock(pic.pixels(), pic.header(), 10, 5, -3, -2, 0x1A7), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool in = x >= 8 && x <= 10 && y >= 4 && y <= 5;
      EXPECT_EQ(pic.At(x, y), in ? 0xA7 : 0) << x << "," << y;
    }
  DIBSetBlock(pic.pixels(), pic.header(), 14, -3, 10, 20, 1);  // cut to the picture
  EXPECT_EQ(pic.At(15, 7), 1);
  EXPECT_TRUE(pic.GuardsIntact());
}

TEST(Blocks, SavedBlockIsClippedAndRestoresThePicture) {
  Picture pic(24, 10, true);
  Number(pic);
  // Room for the 12-byte header and the full unclipped block of 10 rows by 20 bytes; clipping
  // makes the stored block smaller than that.
  std::vector<uint8_t> saved(12 + 10 * 20, 0xCC);
  // Columns -5 to 14 are cut to 0 to 14, and rows 2 to 11 to 2 to 9. The header holds the clipped
  // width, height, x and y as 16-bit words, low byte first.
  ASSERT_EQ(DIBGetBlock(saved.data(), 20, 10, pic.pixels(), pic.header(), -5, 2), 1);
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), "SSAV");
  EXPECT_EQ(saved[4] | saved[5] << 8, 15);  // width shortened by 5
  EXPECT_EQ(saved[6] | saved[7] << 8, 8);   // cut at the bottom
  EXPECT_EQ(saved[8] | saved[9] << 8, 0);
  EXPECT_EQ(saved[10] | saved[11] << 8, 2);
  EXPECT_EQ(saved[12], pic.At(0, 2));
  EXPECT_EQ(saved[12 + 16], pic.At(0, 3));  // rows padded to 16 bytes
  const Picture original = pic;
  DIBSetBlock(pic.pixels(), pic.header(), 0, 0, 24, 10, 0);
  // No position is passed: the block goes back to the x and y in its own header, here (0, 2).
  ASSERT_EQ(DIBPutBlock(pic.pixels(), pic.header(), saved.data()), 1);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 24; ++x) {
      const bool restored = x < 15 && y >= 2;
      EXPECT_EQ(pic.At(x, y), restored ? const_cast<Picture&>(original).At(x, y) : 0) << x << "," << y;
    }
  // Spoiling the first signature byte must make the restore refuse the block and return 0.
  saved[0] = 'X';
  EXPECT_EQ(DIBPutBlock(pic.pixels(), pic.header(), saved.data()), 0);
  std::vector<uint8_t> outside(12 + 4 * 4);
  // Column 30 lies beyond the 24-pixel width. That still counts as success, so callers must look
  // at the stored size to recognise an empty block.
  ASSERT_EQ(DIBGetBlock(outside.data(), 4, 4, pic.pixels(), pic.header(), 30, 3), 1);
  EXPECT_EQ(outside[4] | outside[6], 0);
}

// ---------------------------------------------------------------------------
// Contexts
// ---------------------------------------------------------------------------

struct Canvas {
  // The canvas owns both handles and deletes them in its destructor, so a copied Canvas would
  // delete them twice.
  KavrelSurface bitmap, dc;
  Canvas(int w, int h, uint32_t colour) {
    bitmap = platform::CreateDeviceBitmap(w, h, 32);
    dc = platform::CreateMemoryContext();
    platform::SelectBitmap(dc, bitmap);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) platform::SetPixelColour(dc, x, y, colour);
  }
  ~Canvas() {
    // The bitmap is taken out of the context first, so that neither is deleted while still joined
    // to the other.
    platform::SelectBitmap(dc, 0);
    platform::DeleteSurfaceObject(dc);
    platform::DeleteSurfaceObject(bitmap);
  }
  uint32_t At(int x, int y) const { return platform::GetPixelColour(dc, x, y); }
};

// Red sits in the lowest byte and blue in the third, the Windows COLORREF order.
constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0;

TEST(TransparentBlits, KeyColouredSourcePixelsLeaveTheDestination) {
  for (bool whiteKey : {false, true}) {
    SCOPED_TRACE(whiteKey);
    const uint32_t key = whiteKey ? kWhite : kBlack;
    // The destination is two pixels wider than the source, so columns 0 and 5 show whether the
    // blit stays within its four columns.
    Canvas src(4, 1, kRed), dst(6, 1, kBlue);
    platform::SetPixelColour(src.dc, 1, 0, key);
    const uint32_t oldBackground = platform::SetBackgroundColour(dst.dc, 0x123456);
    ASSERT_EQ(TransBlt(dst.dc, 1, 0, 4, 1, src.dc, 0, 0, whiteKey), 1);
    EXPECT_EQ(dst.At(0, 0), kBlue);
    EXPECT_EQ(dst.At(1, 0), kRed);
    EXPECT_EQ(dst.At(2, 0), kBlue);  // the key pixel
    EXPECT_EQ(dst.At(3, 0), kRed);
    EXPECT_EQ(dst.At(5, 0), kBlue);
    // Setting a background colour returns the previous one, so this call reads what TransBlt left
    // behind.
    EXPECT_EQ(platform::SetBackgroundColour(dst.dc, oldBackground), 0x123456u);  // restored
  }
}

TEST(TransparentBlits, ExchangeSwapsAllButTheKeyPixels) {
  Canvas src(3, 1, kRed), dst(3, 1, kBlue);
  platform::SetPixelColour(src.dc, 2, 0, kBlack);
  // Green marks one destination pixel, to prove that the old destination colours really reach the
  // source.
  platform::SetPixelColour(dst.dc, 0, 0, 0x00FF00);
  ASSERT_EQ(TransXchgBlt(dst.dc, 0, 0, 3, 1, src.dc, 0, 0, 0), 1);
  EXPECT_EQ(dst.At(0, 0), kRed);
  EXPECT_EQ(dst.At(1, 0), kRed);
  EXPECT_EQ(dst.At(2, 0), kBlue);
  EXPECT_EQ(src.At(0, 0), 0x00FF00u);
  EXPECT_EQ(src.At(1, 0), kBlue);
  EXPECT_EQ(src.At(2, 0), kBlack);
  EXPECT_EQ(TransBlt(dst.dc, 0, 0, 3, 1, 0, 0, 0, 0), 0);  // a context without a bitmap
}

TEST(DeviceBitmaps, EmptyBitmapsAreBlackOrWhite) {
  for (int white : {0, 1}) {
    const KavrelSurface b = CreateEmptyBitmap(5, 3, white);
    ASSERT_NE(b, 0u);
    const KavrelSurface dc = platform::CreateMemoryContext();
    platform::SelectBitmap(dc, b);
    EXPECT_EQ(platform::GetPixelColour(dc, 4, 2), white ? kWhite : kBlack);
    EXPECT_EQ(platform::GetPixelColour(dc, 0, 0), white ? kWhite : kBlack);
    // The bitmap must leave the context before it is deleted; the second delete of the same handle
    // below then has to return 0.
    platform::SelectBitmap(dc, 0);
    EXPECT_EQ(DeleteSurfaceObject(dc), 1);
    EXPECT_EQ(DeleteSurfaceObject(b), 1);
    EXPECT_EQ(DeleteSurfaceObject(b), 0);
  }
}

TEST(DeviceBitmaps, CursorMasksFollowTheColours) {
  struct Case {
    uint32_t colour;
    // With the usual cursor rule (screen AND first mask, XOR second), white gives 0 and 1, black 0
    // and 0, an untouched screen 1 and 0, and an inverted screen 1 and 1.
    bool andBit, xorBit;
  };
  for (const Case c : {Case{kWhite, false, true}, Case{kRed, true, true}, Case{0x808080, true, false},
                       Case{0x101010, false, false}, Case{0x000040, true, false}}) {
    SCOPED_TRACE(c.colour);
    Canvas area(40, 40, c.colour);
    const KavrelSurface cursor = CreateCursorFromBitmap(nullptr, 4, 4, 3, 5, area.bitmap, 0);
    // The bitmap is selected in the canvas; the cursor reads it anyway.
    ASSERT_NE(cursor, 0u);
    platform::CursorImage image;
    ASSERT_TRUE(platform::GetCursorImage(cursor, image));
    EXPECT_EQ(image.hotX, 3);
    EXPECT_EQ(image.hotY, 5);
    // 128 bytes are 32 by 32 pixels at one bit each. The canvas has a single colour, so whole mask
    // bytes are either 0xFF or 0.
    ASSERT_EQ(image.andMask.size(), 128u);
    for (size_t k = 0; k < 128; ++k) {
      ASSERT_EQ(image.andMask[k], c.andBit ? 0xFF : 0);
      ASSERT_EQ(image.xorMask[k], c.xorBit ? 0xFF : 0);
    }
    DeleteSurfaceObject(cursor);
  }
}

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

TEST(BlockHelpers, TextDimensionAddsOneToEachLine) {
  // Without a font in the context: the system font, a 16-pixel cell.
  int32_t size[2];
  // Two lines of 16 + 1 pixels make 34, which is both returned and stored as the height.
  EXPECT_EQ(GetTextDimension(0, "ab\nlonger", size), 34);
  EXPECT_GT(size[0], 0);
  EXPECT_EQ(size[1], 34);
  int32_t wider[2];
  GetTextDimension(0, "ab\nlonger and longer", wider);
  EXPECT_GT(wider[0], size[0]);
  // Empty text still counts as one line, and the size array may be null; null text gives 0.
  EXPECT_EQ(GetTextDimension(0, "", nullptr), 17);
  EXPECT_EQ(GetTextDimension(0, nullptr, size), 0);
}

TEST(BlockHelpers, BitCount) {
  // The middle value combines two masks with no bit in common, four bits each, spread over all
  // four bytes.
  for (uint32_t v : {0xFFu, 0x80402010u | 0x08040201u, 0xF000000Fu}) EXPECT_EQ(GetBitCount(v), 8);
  EXPECT_EQ(GetBitCount(0), 0);
  EXPECT_EQ(GetBitCount(0xFFFFFFFFu), 32);
}

std::vector<uint8_t> P(const std::string& s) {
  // The length takes one byte, so s may have at most 255 characters. No terminator is added.
  std::vector<uint8_t> b = {static_cast<uint8_t>(s.size())};
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

TEST(BlockHelpers, LengthPrefixedComparisonsTakeTheShorterOnesView) {
  struct Case {
    std::string a, b;
    // Results for (a, b) and for (b, a). The pairs of unequal length here give 1 both ways, so 1
    // does not prove that the first string sorts later.
    int ab, ba;
  };
  for (const Case& c : {Case{"abc", "abd", -1, 1}, Case{"ab", "abc", 1, 1}, Case{"b", "ab", 1, 1},
                        Case{"abc", "abc", 0, 0}, Case{"", "x", 1, 1}, Case{"\xF0", "\x10", 1, -1}}) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(pstrcmp(P(c.a).data(), P(c.b).data()), c.ab);
    EXPECT_EQ(pstrcmp(P(c.b).data(), P(c.a).data()), c.ba);
  }
  EXPECT_EQ(cpstrcmp("abc", P("abc").data()), 0);
  // Here the shorter C string gives -1, while pstrcmp answers 1 for the same two texts.
  EXPECT_EQ(cpstrcmp("ab", P("abc").data()), -1);
  EXPECT_EQ(cpstrcmp("\xE9", P("z").data()), 1);  // unsigned bytes
}

}  // namespace
}  // namespace kavrel::imaging
