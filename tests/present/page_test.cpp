// Pages and the palette manager: shared slots, copies into empty pages, the
// changed-area record.
#include <gtest/gtest.h>

#include "present/page.h"

namespace kavrel::present {
namespace {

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
  EXPECT_EQ(a->paletteSlot, b->paletteSlot);
  int slot = a->paletteSlot;
  EXPECT_EQ(PaletteReferences(slot), 2);
  ReleasePicture(*a);
  EXPECT_EQ(PaletteReferences(slot), 1);
  EXPECT_EQ(PaletteColours(b->paletteSlot)[1], 0x112233u);
  b.reset();
  EXPECT_EQ(PaletteReferences(slot), 0);
}

TEST(Page, TheThirtyFirstPaletteFallsBackToTheDefault) {
  std::vector<PagePtr> pages;
  int used = 0;
  for (int i = 0; i < kPaletteSlots; ++i) used += PaletteReferences(i) > 0;
  for (int i = 0; i < kPaletteSlots - used; ++i) {
    pages.emplace_back(CreatePage(nullptr));
    ASSERT_EQ(NewBlank(*pages.back(), 2, 2, {static_cast<uint32_t>(0x100 + i)}), kPageOk);
    EXPECT_GE(pages.back()->paletteSlot, 0);
  }
  PagePtr extra(CreatePage(nullptr));
  ASSERT_EQ(NewBlank(*extra, 2, 2, {0xABCDEF}), kPageOk);
  EXPECT_EQ(extra->paletteSlot, kNoPaletteSlot);
  EXPECT_EQ(PaletteHandle(extra->paletteSlot), PaletteHandle(-5));
}

TEST(Page, CopyIntoAnEmptyPageTakesTheSourceSizeAndSlot) {
  PagePtr src(CreatePage(nullptr)), dst(CreatePage(nullptr));
  ASSERT_EQ(NewBlank(*src, 20, 10, {0, 0xFF}), kPageOk);
  src->pixels[3 * src->pitch + 4] = 1;
  EXPECT_EQ(CopyBlock(*dst, 2, 1, 5, 5, *src, -1, -1), kPageOk);
  EXPECT_EQ(dst->width, 20);
  EXPECT_EQ(dst->height, 10);
  EXPECT_EQ(dst->paletteSlot, src->paletteSlot);
  // The missing source position took the destination's.
  EXPECT_EQ(dst->pixels[3 * dst->pitch + 4], 1);
  platform::Rect changed;
  bool erase;
  ASSERT_TRUE(TakeChanged(*dst, changed, erase));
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
  TakeChanged(*p, r, erase);
  EXPECT_TRUE(erase);
  Pixel(*p, 10, 20);
  ASSERT_TRUE(TakeChanged(*p, r, erase));
  EXPECT_EQ(r, (platform::Rect{9, 19, 11, 21}));
  EXPECT_EQ(p->pixels[20 * p->pitch + 10], 1);  // white, the page colour
}

TEST(Page, TheContextIsCachedAndCounted) {
  PagePtr p(CreatePage(nullptr));
  ASSERT_EQ(NewBlank(*p, 4, 4, {}), kPageOk);
  platform::SurfaceHandle a = GetContext(*p), b = GetContext(*p);
  EXPECT_NE(a, 0u);
  EXPECT_EQ(a, b);
  ReleaseContext(*p, 12345);  // not the page's: ignored
  ReleaseContext(*p, a);
  EXPECT_EQ(p->context, a);
  ReleaseContext(*p, b);
  EXPECT_EQ(p->context, 0u);
}

}  // namespace
}  // namespace kavrel::present
