// Pages and the palette manager: shared slots, copies into empty pages, the
// changed-area record.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "present/page.h"

namespace kavrel::present {
namespace {

// Pages come from CreatePage and must go back through DestroyPage, which also gives up their
// palette slot. The slots are shared by the whole program, so a test that stops early at an ASSERT
// still returns its own.
struct PageDeleter {
  void operator()(Page* p) const { DestroyPage(p); }
};
using PagePtr = std::unique_ptr<Page, PageDeleter>;

TEST(Page, IdenticalPalettesShareOneSlotUntilTheLastPageLetsGo) {
  PagePtr a(CreatePage(nullptr)), b(CreatePage(nullptr));
  const LogicalPalette palette = {0x000000, 0x112233, 0x445566};
  ASSERT_EQ(NewBlank(*a, 8, 8, palette), kPageOk);
  ASSERT_EQ(NewBlank(*b, 4, 4, palette), kPageOk);
  ASSERT_GE(a->paletteSlot, 0);
  // The colours are equal, so the second page joins the first one's slot although the pages differ
  // in size.
  EXPECT_EQ(a->paletteSlot, b->paletteSlot);
  int slot = a->paletteSlot;
  EXPECT_EQ(PaletteReferences(slot), 2);
  ReleasePicture(*a);
  EXPECT_EQ(PaletteReferences(slot), 1);
  // The slot keeps its colours for page b after page a has let go; only the last release brings
  // the count to 0.
  EXPECT_EQ(PaletteColours(b->paletteSlot)[1], 0x112233u);
  b.reset();
  EXPECT_EQ(PaletteReferences(slot), 0);
}

TEST(Page, TheThirtyFirstPaletteFallsBackToTheDefault) {
  // Holds the pages until the end of the test, because destroying one would free its slot and
  // leave room for the extra palette.
  std::vector<PagePtr> pages;
  int used = 0;
  // Slots already in use are counted first, so that the loop below fills exactly the ones that are
  // free.
  for (int i = 0; i < kPaletteSlots; ++i) used += PaletteReferences(i) > 0;
  for (int i = 0; i < kPaletteSlots - used; ++i) {
    pages.emplace_back(CreatePage(nullptr));
    // Each palette has a different single colour, so no two pages can share a slot.
    ASSERT_EQ(NewBlank(*pages.back(), 2, 2, {static_cast<uint32_t>(0x100 + i)}), kPageOk);
    EXPECT_GE(pages.back()->paletteSlot, 0);
  }
  PagePtr extra(CreatePage(nullptr));
  ASSERT_EQ(NewBlank(*extra, 2, 2, {0xABCDEF}), kPageOk);
  // Running out of slots is no error for NewBlank: the page is made all the same and carries the
  // marker for no slot. The next check shows that this marker gets the same handle as another
  // number outside the table.
  EXPECT_EQ(extra->paletteSlot, kNoPaletteSlot);
  EXPECT_EQ(PaletteHandle(extra->paletteSlot), PaletteHandle(-5));
}

TEST(Page, CopyIntoAnEmptyPageTakesTheSourceSizeAndSlot) {
  PagePtr src(CreatePage(nullptr)), dst(CreatePage(nullptr));
  ASSERT_EQ(NewBlank(*src, 20, 10, {0, 0xFF}), kPageOk);
  src->pixels[3 * src->pitch + 4] = 1;
  // The block is 5 by 5 at 2, 1 and so covers x 2 to 6 and y 1 to 5, which takes in the marked
  // pixel at 4, 3. The empty destination first gets the full 20 by 10 size of the source and not
  // just the size of the block.
  EXPECT_EQ(CopyBlock(*dst, 2, 1, 5, 5, *src, -1, -1), kPageOk);
  EXPECT_EQ(dst->width, 20);
  EXPECT_EQ(dst->height, 10);
  EXPECT_EQ(dst->paletteSlot, src->paletteSlot);
  // The missing source position took the destination's.
  EXPECT_EQ(dst->pixels[3 * dst->pitch + 4], 1);
  platform::Rect changed;
  bool erase;
  ASSERT_TRUE(TakeChanged(*dst, changed, erase));
  // Right and bottom lie one past the block: 2 + 5 = 7 and 1 + 5 = 6. Taking the record also
  // empties it, so the next call reports nothing.
  EXPECT_EQ(changed, (platform::Rect{2, 1, 7, 6}));
  EXPECT_FALSE(TakeChanged(*dst, changed, erase));
  PagePtr empty(CreatePage(nullptr));
  EXPECT_EQ(CopyBlock(*dst, 0, 0, 1, 1, *empty, 0, 0), kPageNoPicture);
  EXPECT_EQ(CopyPage(*dst, *empty), kPageNoPicture);
}

TEST(Page, APixelMarksTheSquareAroundIt) {
  PagePtr p(CreatePage(nullptr));
  ASSERT_EQ(NewBlank(*p, 30, 30, {0x000000, 0xFFFFFF}), kPageOk);
  platform::Rect r;
  bool erase;
  // Takes away the mark that NewBlank left, which asks for erasing, so that the next record holds
  // the single pixel only.
  TakeChanged(*p, r, erase);
  EXPECT_TRUE(erase);
  Pixel(*p, 10, 20);
  ASSERT_TRUE(TakeChanged(*p, r, erase));
  // One pixel to each side of 10, 20, with the right and bottom edges just outside the rectangle.
  EXPECT_EQ(r, (platform::Rect{9, 19, 11, 21}));
  EXPECT_EQ(p->pixels[20 * p->pitch + 10], 1);  // white, the page colour
}

TEST(Page, TheContextIsCachedAndCounted) {
  PagePtr p(CreatePage(nullptr));
  ASSERT_EQ(NewBlank(*p, 4, 4, {}), kPageOk);
  platform::SurfaceHandle a = GetContext(*p), b = GetContext(*p);
  EXPECT_NE(a, 0u);
  EXPECT_EQ(a, b);
  // A foreign handle must not lower the count, which stands at 2 here. It takes both of the
  // following releases to clear the context.
  ReleaseContext(*p, 12345);  // not the page's: ignored
  ReleaseContext(*p, a);
  EXPECT_EQ(p->context, a);
  ReleaseContext(*p, b);
  EXPECT_EQ(p->context, 0u);
}

}  // namespace
}  // namespace kavrel::present

namespace kavrel::present {
namespace {

// Each pixel holds y * 16 + x, which tells where it came from: 35 is row 2, column 3. The values
// are unique as long as neither side is larger than 16.
PagePtr Numbered(int w, int h) {
  PagePtr p(CreatePage(nullptr));
  // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a function
  // that gives back a page.
  EXPECT_EQ(NewBlank(*p, w, h, {0x000000, 0xFFFFFF}), kPageOk);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p->pixels[y * p->pitch + x] = static_cast<uint8_t>(y * 16 + x);
  return p;
}

TEST(PageBlocks, ExchangeRefusesOverlapButSwapsTouchingAreas) {
  PagePtr p = Numbered(16, 8);
  // The areas share the pixels from 2, 2 to 3, 3, so the call is refused before anything is moved;
  // pixel 0 still holds 0.
  EXPECT_EQ(ExchangeBlocks(*p, 0, 0, 4, 4, *p, 2, 2), kPageOverlap);
  EXPECT_EQ(p->pixels[0], 0);
  // The first area ends at x 3 and the second starts at x 4, so they touch without sharing a
  // pixel.
  EXPECT_EQ(ExchangeBlocks(*p, 0, 0, 4, 4, *p, 4, 0), kPageOk);
  EXPECT_EQ(p->pixels[0], 4);
  EXPECT_EQ(p->pixels[4], 0);
  // 14 + 4 = 18 goes past the width of 16. An area to be exchanged is refused as a whole and not
  // cut to the page.
  EXPECT_EQ(ExchangeBlocks(*p, 14, 0, 4, 4, *p, 0, 4), kPageOutside);
  PagePtr empty(CreatePage(nullptr));
  EXPECT_EQ(ExchangeBlocks(*p, 0, 0, 1, 1, *empty, 0, 0), kPageNoPicture);
  EXPECT_EQ(TransparentCopy(*empty, 0, 0, 1, 1, *p, 0, 0, 0), kPageNoDestination);
}

TEST(PageBlocks, TransparentCopyKeepsTheKeyPixelsOfTheDestination) {
  PagePtr src = Numbered(4, 1), dst = Numbered(4, 1);
  std::memset(dst->pixels, 9, 4);
  // The destination position is missing and takes the source's 0, 0. Source pixel 2 equals the
  // key, so the 9 below it stays.
  EXPECT_EQ(TransparentCopy(*dst, -1, -1, 4, 1, *src, 0, 0, 2), kPageOk);
  EXPECT_EQ(std::vector<uint8_t>(dst->pixels, dst->pixels + 4), (std::vector<uint8_t>{0, 1, 9, 3}));
  // With x missing on both sides, neither can take its value from the other.
  EXPECT_EQ(TransparentExchange(*dst, -1, 0, 4, 1, *src, -1, 0, 2), kPageOutside);  // both x missing
}

TEST(PageDrawing, DrawingModesAreRasterOperationsOnThePixels) {
  // The signs run opposite to those in scripts: there mode 1 inverts, 3 gives white and 4 is
  // exclusive-or, while here -1, -3 and -4 do the same. Worked on 0x0F with pen 1: inverted it is
  // 0xF0, and exclusive-or gives 0x0E.
  struct Case {
    int32_t mode;
    uint8_t before, after;  // with pen index 1 (white)
  } cases[] = {{-1, 0x0F, 0xF0}, {20, 0x0F, 0x01}, {0, 0x0F, 0x01}, {-2, 0x0F, 0x00},
               {-3, 0x0F, 0xFF}, {-4, 0x0F, 0x0E}, {9, 0x0F, 0x01}, {11, 0x0F, 0x0F}};
  for (const Case& c : cases) {
    PagePtr p(CreatePage(nullptr));
    ASSERT_EQ(NewBlank(*p, 8, 8, {0x000000, 0xFFFFFF}), kPageOk);
    std::memset(p->pixels, c.before, static_cast<size_t>(p->pitch) * 8);
    // The last two positions are the far corner and not a size as in the FRECT command, so x and y
    // run from 2 to 3 and pixel 4, 4 is left alone.
    FilledRectangle(*p, 2, 2, 4, 4, c.mode);
    EXPECT_EQ(p->pixels[2 * p->pitch + 3], c.after) << "mode " << c.mode;
    EXPECT_EQ(p->pixels[4 * p->pitch + 4], c.before) << "right and bottom edges stay";
  }
}

TEST(PageDrawing, LinesLeaveOutTheirEndPointAndMarkTheBoundingBox) {
  PagePtr p(CreatePage(nullptr));
  ASSERT_EQ(NewBlank(*p, 8, 8, {0x000000, 0xFFFFFF}), kPageOk);
  platform::Rect r;
  bool erase;
  TakeChanged(*p, r, erase);
  Line(*p, 1, 1, 5, 1, 0);
  EXPECT_EQ(p->pixels[p->pitch + 1], 1);
  EXPECT_EQ(p->pixels[p->pitch + 4], 1);
  EXPECT_EQ(p->pixels[p->pitch + 5], 0);
  ASSERT_TRUE(TakeChanged(*p, r, erase));
  // The line stops at x 4, but the marked area includes the end point as well, so its right edge
  // is 5 + 1 = 6.
  EXPECT_EQ(r, (platform::Rect{1, 1, 6, 2}));
}

TEST(PageFiles, SaveAsFileWritesAnEightBitBitmapInModeOneOnly) {
  // mkdtemp writes the final name over the X characters, so this has to be an array that can be
  // changed.
  char pattern[] = "/tmp/kavrel_page_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  PagePtr p = Numbered(5, 3);
  EXPECT_EQ(SaveAsFile(*p, -1, 0, 0, 0, (dir + "/mode0.bmp").c_str()), 0);
  EXPECT_FALSE(std::ifstream(dir + "/mode0.bmp").good());
  SetPageMode(1);
  // Four columns from x 3 reach past the width of 5, so only columns 3 and 4 are saved.
  EXPECT_EQ(SaveAsFile(*p, 3, 1, 4, 2, (dir + "/part.bmp").c_str()), 1);
  SetPageMode(0);
  std::ifstream f(dir + "/part.bmp", std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Two rows of 2 pixels, each padded to 4 bytes, follow the 1078 bytes of headers and colours.
  ASSERT_EQ(b.size(), 1078u + 8u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[2] | (b[3] << 8), 1086);
  EXPECT_EQ(b[18], 2);  // width: the area cut to the picture
  EXPECT_EQ(b[22], 2);  // height
  EXPECT_EQ(b[28], 8);  // bits
  EXPECT_EQ(b[54 + 4 + 0], 0xFF);  // entry 1 white: blue first
  // Bottom row first: page row 2 (x 3, 4, then the padding), then row 1.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1078, b.end()), (std::vector<uint8_t>{35, 36, 0, 0, 19, 20, 0, 0}));
  std::filesystem::remove_all(dir);
}

TEST(PageFiles, SaveAsFileCutsFarAndHugeAreasToThePicture) {
  // Areas anywhere in the 32-bit range: the file holds the part on the
  // picture, so a huge area costs no more than the picture.
  struct Case {
    // Adding position and size would overflow 32 bits in several cases. From 4, 2 only the last
    // pixel remains, 2 * 16 + 4 = 36. A y of -5 is merely cut and leaves all three rows, whereas
    // the far negative x in the last case saves the whole picture.
    int32_t x, y, w, h;
    int width, height;
    std::vector<uint8_t> rows;  // bottom row first, padded to 4
  } cases[] = {
      {2147483646, 0, 5, 16, 0, 0, {}},
      {0, 0, INT32_MAX, INT32_MAX, 5, 3, {32, 33, 34, 35, 36, 0, 0, 0, 16, 17, 18, 19, 20, 0, 0, 0,
                                          0, 1, 2, 3, 4, 0, 0, 0}},
      {4, 2, INT32_MAX, INT32_MAX, 1, 1, {36, 0, 0, 0}},
      {1, -5, 2, INT32_MAX, 2, 3, {33, 34, 0, 0, 17, 18, 0, 0, 1, 2, 0, 0}},
      {2, 1, 1, -5, 0, 0, {}},
      {INT32_MIN, 0, 5, 5, 5, 3, {32, 33, 34, 35, 36, 0, 0, 0, 16, 17, 18, 19, 20, 0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0}},
  };
  char pattern[] = "/tmp/kavrel_page_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string file = std::string(pattern) + "/far.bmp";
  PagePtr p = Numbered(5, 3);
  SetPageMode(1);
  for (const Case& c : cases) {
    // An area that misses the picture still counts as saved: the file then has its headers and
    // colours, a size of 0 by 0 and no rows.
    EXPECT_EQ(SaveAsFile(*p, c.x, c.y, c.w, c.h, file.c_str()), 1);
    std::ifstream f(file, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(b.size(), 1078u + c.rows.size()) << c.x << ", " << c.y;
    EXPECT_EQ(b[2] | (b[3] << 8), static_cast<int>(b.size()));
    EXPECT_EQ(b[18] | (b[19] << 8), c.width);
    EXPECT_EQ(b[22] | (b[23] << 8), c.height);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1078, b.end()), c.rows) << c.x << ", " << c.y;
  }
  SetPageMode(0);
  std::filesystem::remove_all(pattern);
}

TEST(Page, FarMarksStayRepresentable) {
  // Whatever the drawing's corners, the changed record keeps sizes that fit
  // in 32 bits and holds the pixels that did change.
  PagePtr p(CreatePage(nullptr));
  ASSERT_EQ(NewBlank(*p, 30, 30, {0x000000, 0xFFFFFF}), kPageOk);
  platform::Rect r;
  bool erase;
  TakeChanged(*p, r, erase);
  // Each call empties the record, so every drawing is judged by itself. The differences are worked
  // out in 64 bits, since right minus left could overflow in the very case being tested.
  const auto check = [&](const char* what) {
    ASSERT_TRUE(TakeChanged(*p, r, erase)) << what;
    EXPECT_GE(int64_t{r.right} - r.left, 0) << what;
    EXPECT_LE(int64_t{r.right} - r.left, INT32_MAX) << what;
    EXPECT_LE(int64_t{r.bottom} - r.top, INT32_MAX) << what;
    EXPECT_EQ(r.Width(), int64_t{r.right} - r.left) << what;
  };
  // The marked square reaches one pixel beyond the point, which at the largest position can't be
  // expressed in 32 bits.
  Pixel(*p, INT32_MAX, INT32_MAX);
  check("pixel at the largest position");
  Pixel(*p, INT32_MIN, INT32_MIN);
  check("pixel at the smallest position");
  FilledRectangle(*p, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0);
  check("rectangle over the whole range");
  // However the huge rectangle is limited, the record still has to cover the 30 pixels of the
  // page's width.
  EXPECT_LE(r.left, 0);
  EXPECT_GE(r.right, 30);
  MarkArea(*p, INT32_MIN, 0, INT32_MAX, 1);
  check("area from the smallest position");
  Line(*p, INT32_MIN, 5, INT32_MAX, 5, 0);
  check("line over the whole range");
  EXPECT_EQ(p->pixels[5 * p->pitch + 29], 1);
}

TEST(PageBlocks, SwapAndSavedAreas) {
  PagePtr a = Numbered(4, 4), b(CreatePage(nullptr));
  // Both pages need a picture for a swap; b has none yet.
  EXPECT_EQ(SwapPictures(*a, *b), kPageNoPicture);
  ASSERT_EQ(NewBlank(*b, 2, 2, {}), kPageOk);
  EXPECT_EQ(SwapPictures(*a, *b), kPageOk);
  EXPECT_EQ(a->width, 2);
  EXPECT_EQ(b->width, 4);
  // After the swap b holds the numbered 4 by 4 picture. The saved area is columns 1 and 2 of rows
  // 1 and 2, so 17 and 34 are its opposite corners.
  SaveArea(*b, 1, 1, 2, 2);
  std::memset(b->pixels, 0, static_cast<size_t>(b->pitch) * 4);
  RestoreArea(*b);
  EXPECT_EQ(b->pixels[b->pitch + 1], 17);
  EXPECT_EQ(b->pixels[2 * b->pitch + 2], 34);
  EXPECT_EQ(b->pixels[0], 0);
  // Restoring uses the saved copy up.
  EXPECT_TRUE(b->savedArea.empty());
}

}  // namespace
}  // namespace kavrel::present

namespace kavrel::present {
namespace {

TEST(PageFiles, APictureSavedLoadsBackAndDrawsThroughThePalette) {
  char pattern[] = "/tmp/kavrel_page_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern, file = dir + "/pic.bmp";
  PagePtr a(CreatePage(nullptr));
  ASSERT_EQ(NewBlank(*a, 3, 2, {0x000000, 0x0000FF, 0x00FF00}), kPageOk);
  a->pixels[0] = 1;
  a->pixels[a->pitch + 2] = 2;
  SetPageMode(1);
  // A negative x saves the whole picture, whatever the size arguments say.
  ASSERT_EQ(SaveAsFile(*a, -1, 0, 0, 0, file.c_str()), 1);
  SetPageMode(0);
  // Loading gives the same pixels.
  PagePtr b(CreatePage(nullptr));
  EXPECT_EQ(LoadPicture(*b, file.c_str(), 0, nullptr), 1);
  EXPECT_EQ(b->width, 3);
  EXPECT_EQ(b->pixels[0], 1);
  EXPECT_EQ(b->pixels[b->pitch + 2], 2);
  // Drawing into a page whose palette orders the colours otherwise maps
  // them; the page keeps its palette.
  PagePtr c(CreatePage(nullptr));
  ASSERT_EQ(NewBlank(*c, 8, 8, {0x00FF00, 0x0000FF, 0x000000}), kPageOk);
  int slot = c->paletteSlot;
  // At 6, 7 only the first two pixels of the picture's top row fall on the 8 by 8 page. Red is
  // entry 1 in both palettes, but black is 0 in the file and 2 here, so the second pixel shows
  // that indices are matched by colour and not copied.
  EXPECT_EQ(DrawPictureAt(*c, 6, 7, file.c_str()), 1);
  EXPECT_EQ(c->paletteSlot, slot);
  EXPECT_EQ(c->pixels[7 * c->pitch + 6], 1);  // red
  EXPECT_EQ(c->pixels[7 * c->pitch + 7], 2);  // black
  // The two calls report a missing file differently: DrawPictureAt gives 0 and LoadPicture gives
  // -1, while both give 1 on success.
  EXPECT_EQ(DrawPictureAt(*c, 0, 0, (dir + "/missing.bmp").c_str()), 0);
  EXPECT_EQ(LoadPicture(*c, (dir + "/missing.bmp").c_str(), 0, nullptr), -1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kavrel::present
