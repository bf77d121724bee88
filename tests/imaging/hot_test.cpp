// Hot-region sets: look-ups at the map edges with scaling both ways, 255 as
// no region, fills and block copies clipped to the map, renumbering and the
// original map, save and restore, ".HOT" files plain and packed, and the
// malformed files that must be refused with "corrupted file".
#include "imaging/hot.h"

#include <gtest/gtest.h>

#include "tests/support/library_test.h"
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kavrel.h"
#include "tools/kvpack/packed_file.h"

namespace kavrel::imaging {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Stores the low n bytes of v with the lowest byte first, so 0x0438 with n = 2 becomes 38 04. It
// never grows the vector: at + n must lie within b, and n must not exceed 4, because shifting a
// 32-bit value further is undefined.
void Put(Bytes& b, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// An 8-bit bitmap file image of width by height cells given top-down;
// stored bottom-up unless topDown, with a full 256-entry colour table.
Bytes MakeBitmap(int32_t width, int32_t height, const Bytes& cells, bool topDown = false) {
  // Bitmap rows are padded to a multiple of four bytes: width 5 gives 8, width 33 gives 36, and
  // width 8 stays 8.
  size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
  // File header, information header and 256 four-byte colours, so the pixels start at byte 1078.
  // The malformed-file cases patch fields at the same fixed offsets as written below, so the
  // layout must not shift.
  size_t offset = 14 + 40 + 1024;
  Bytes b(offset + stride * static_cast<size_t>(height), 0);
  b[0] = 'B', b[1] = 'M';
  Put(b, 2, static_cast<uint32_t>(b.size()), 4);
  Put(b, 10, static_cast<uint32_t>(offset), 4);
  Put(b, 14, 40, 4);
  Put(b, 18, static_cast<uint32_t>(width), 4);
  // A negative height is how the format marks rows stored from the top; the number of rows stored
  // is the same either way.
  Put(b, 22, static_cast<uint32_t>(topDown ? -height : height), 4);
  Put(b, 26, 1, 2);
  Put(b, 28, 8, 2);
  for (int i = 0; i < 256; ++i) Put(b, 54 + 4 * static_cast<size_t>(i), 0x010101u * static_cast<uint32_t>(i), 4);
  for (int32_t r = 0; r < height; ++r) {
    // With three rows stored bottom-up, top row 0 goes to slot 2 and row 2 to slot 0.
    int32_t stored = topDown ? r : height - 1 - r;
    // Copies only the cells, leaving the padding at the zeros the vector was built with. The
    // caller must supply at least width * height cells.
    std::memcpy(&b[offset + stride * static_cast<size_t>(stored)], &cells[static_cast<size_t>(r * width)],
                static_cast<size_t>(width));
  }
  return b;
}

// Cells numbered by position: (row * width + column) % 251.
Bytes Numbered(int32_t width, int32_t height) {
  // The modulus keeps values at 0 to 250, so a numbered map never holds 255, which a look-up would
  // report as no region.
  Bytes cells(static_cast<size_t>(width * height));
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<uint8_t>(i % 251);
  return cells;
}

// Takes map cells rather than page coordinates and gives the raw byte, so 255 stays 255 instead of
// becoming -1. Nothing is checked: the set needs a map and the cell must lie inside it.
uint8_t Cell(const HotSet* set, int32_t x, int32_t y) { return set->map[static_cast<size_t>(y * set->mapWidth + x)]; }

// Every cell of the map, top-down.
Bytes Cells(const HotSet* set) {
  // The result is a copy, so a snapshot stays valid after the library replaces or frees the map.
  // The map must not be null.
  return Bytes(set->map, set->map + static_cast<size_t>(set->mapWidth * set->mapHeight));
}

// Owns the sets that tests make through NewSet and frees them at the end, so a test may return
// early on a failed assertion without cleaning up.
class HotTest : public kavrel::testing::LibraryTest {
 protected:
  void TearDown() override {
    for (KavrelHotSet* s : sets_) DeleteHot(s);
    LibraryTest::TearDown();
  }

  // The fixture keeps the handle and deletes it in TearDown; a test that deleted it as well would
  // free it twice.
  KavrelHotSet* NewSet(int32_t width, int32_t height) {
    KavrelHotSet* s = CreateHot(width, height);
    sets_.push_back(s);
    return s;
  }
  // A set over width by height coordinates holding a loaded map.
  KavrelHotSet* SetWithMap(int32_t width, int32_t height, int32_t mapWidth, int32_t mapHeight, const Bytes& cells) {
    // A failed load is recorded but does not stop the test, so the set comes back even then,
    // without the expected map.
    KavrelHotSet* s = NewSet(width, height);
    Bytes image = MakeBitmap(mapWidth, mapHeight, cells);
    EXPECT_EQ(LoadHotFromMemory(s, image.data(), 1), 1);
    return s;
  }

  std::vector<KavrelHotSet*> sets_;
};

// --- Look-ups -----------------------------------------------------------

TEST_F(HotTest, GetHotScalesPageCoordinatesDownToTheMapAndRefusesPointsOutsideIt) {
  // Here a cell covers 4 by 4 page pixels, and the points sit on both sides of cell borders: 636 *
  // 160 / 640 is 159, while 635 * 160 / 640 truncates to 158.
  Bytes cells = Numbered(160, 120);
  cells[119 * 160 + 159] = 254;  // bottom-right cell: 254 is a region
  cells[0] = 255;                // top-left cell: no region
  cells[1] = 9;
  KavrelHotSet* set = SetWithMap(640, 480, 160, 120, cells);
  struct Case {
    int32_t x, y, expected;
  } cases[] = {
      {639, 479, 254},  // last pixel -> cell (159, 119)
      {636, 476, 254},  // first pixel of that cell
      {635, 479, cells[119 * 160 + 158]},
      {640, 0, -1},     // one past the right edge
      {0, 480, -1},     // one past the bottom
      {-1, 10, -1},     // left of the page, although -1 * 160 / 640 truncates to 0
      {10, -1, -1},
      {-4, -4, -1},
      {0, 0, -1},       // cell holding 255
      {3, 3, -1},
      {4, 0, 9},
      {7, 3, 9},
      {0, 4, cells[160]},
      {INT32_MAX, 0, -1},
      {INT32_MIN, INT32_MIN, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(GetHot(set, c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST_F(HotTest, GetHotScalesUpToAFinerMapAndTakesCellsAsCoordinatesWithoutDimensions) {
  // With two cells to a coordinate a look-up lands on the first of each pair, so x = 9 gives 9 *
  // 20 / 10 = 18 and column 19 is never reached.
  Bytes cells = Numbered(20, 10);
  KavrelHotSet* finer = SetWithMap(10, 5, 20, 10, cells);
  EXPECT_EQ(GetHot(finer, 0, 0), cells[0]);
  EXPECT_EQ(GetHot(finer, 9, 4), cells[8 * 20 + 18]);  // (9, 4) -> cell (18, 8)
  EXPECT_EQ(GetHot(finer, 3, 2), cells[4 * 20 + 6]);
  EXPECT_EQ(GetHot(finer, 10, 0), -1);
  EXPECT_EQ(GetHot(finer, 0, 5), -1);

  // Dimensions of zero turn scaling off, and the limits then come from the map itself: column 19
  // is valid and 20 is not.
  KavrelHotSet* undimensioned = SetWithMap(0, 0, 20, 10, cells);
  EXPECT_EQ(GetHot(undimensioned, 19, 9), cells[9 * 20 + 19]);
  EXPECT_EQ(GetHot(undimensioned, 5, 3), cells[3 * 20 + 5]);
  EXPECT_EQ(GetHot(undimensioned, 20, 0), -1);
}

TEST_F(HotTest, SetsWithoutAMapAndHandlesThatAreNotSetsGiveNothing) {
  KavrelHotSet* set = NewSet(640, 480);
  EXPECT_EQ(isHot(set), 1);
  EXPECT_EQ(GetHot(set, 0, 0), -1);
  EXPECT_EQ(isHot(nullptr), 0);
  EXPECT_EQ(GetHot(nullptr, 0, 0), -1);
  EXPECT_EQ(CreateHotRegion(nullptr), 0);
  EXPECT_EQ(HotBlock(nullptr, 0, 0, 10, 10, 1), 0);
  EXPECT_EQ(SetHotDimension(nullptr, 5, 5), 0);
  EXPECT_EQ(HotSave(nullptr), 0);
  EXPECT_EQ(HotRestore(nullptr), 0);
  KavrelRect rect{1, 2, 3, 4};
  // The rectangle starts with four non-zero values, so a zero OR of its sides proves that the
  // failing call cleared all of them.
  EXPECT_EQ(HotRect(nullptr, 1, &rect), -1);
  EXPECT_EQ(rect.left | rect.top | rect.right | rect.bottom, 0);
  DeleteHot(nullptr);

  // A record whose magic word is gone is not a set.
  HotSet fake{};
  EXPECT_EQ(isHot(ToHandle(&fake)), 0);
  // The bitmap is well formed, so only the handle can be the reason for refusal. The temporary
  // vector lives until the end of the full expression, which keeps its data valid for the whole
  // call.
  EXPECT_EQ(LoadHotFromMemory(ToHandle(&fake), MakeBitmap(1, 1, {1}).data(), 0), 0);
  EXPECT_EQ(fake.map, nullptr);
}

// --- Building maps ------------------------------------------------------

TEST_F(HotTest, CreateHotRegionMakesAQuarterSizeMapOfZerosOnce) {
  // Neither size divides by four: 643 / 4 gives 160 and 481 / 4 gives 120. The leftover pixels
  // still belong to the map, as 642 * 160 / 643 falls in the last column, 159.
  KavrelHotSet* set = NewSet(643, 481);
  // Zero is the result when a map is made, and also when none can be made, as for the narrow set
  // below. Code that needs to know must look at the map pointer.
  EXPECT_EQ(CreateHotRegion(set), 0);
  // This points at the record behind the handle, not at a copy, so the later checks through s see
  // what each library call changed.
  const HotSet* s = FromHandle(set);
  ASSERT_NE(s->map, nullptr);
  EXPECT_EQ(s->mapWidth, 160);
  EXPECT_EQ(s->mapHeight, 120);
  EXPECT_EQ(Cells(s), Bytes(160 * 120, 0));
  EXPECT_EQ(GetHot(set, 642, 480), 0);  // empty maps report region 0, not none
  EXPECT_EQ(CreateHotRegion(set), 120);  // kept
  EXPECT_EQ(DestroyHotRegion(set), 0);
  EXPECT_EQ(s->map, nullptr);
  EXPECT_EQ(s->mapWidth, 0);
  EXPECT_EQ(GetHot(set, 0, 0), -1);

  KavrelHotSet* tiny = NewSet(3, 100);  // 0 cells across: no map
  EXPECT_EQ(CreateHotRegion(tiny), 0);
  EXPECT_EQ(FromHandle(tiny)->map, nullptr);
  EXPECT_EQ(HotBlock(tiny, 0, 0, 3, 3, 1), 0);
  EXPECT_EQ(GetHot(tiny, 0, 0), -1);
}

TEST_F(HotTest, HotBlockWidensPartlyCoveredCellsOnACoarseMap) {
  KavrelHotSet* set = NewSet(640, 480);
  // No map exists yet, so the fill makes one first. The start scales to 10 / 4 = 2 and the size to
  // 8 / 4 = 2, and one more cell is added on a coarse map, giving cells 2 to 4 each way.
  EXPECT_EQ(HotBlock(set, 10, 10, 8, 8, 7), 0);
  const HotSet* s = FromHandle(set);
  ASSERT_EQ(s->mapWidth, 160);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x)
      EXPECT_EQ(Cell(s, x, y), (x >= 2 && x <= 4 && y >= 2 && y <= 4) ? 7 : 0) << x << ", " << y;
  EXPECT_EQ(GetHot(set, 19, 19), 7);
  EXPECT_EQ(GetHot(set, 20, 20), 0);

  // Only the low byte of the value counts, and later fills replace earlier ones.
  EXPECT_EQ(HotBlock(set, 12, 12, 1, 1, 0x105), 0);
  // A single pixel scales to a size of 0 cells; the extra cell makes it one, so only (3, 3)
  // changes and its neighbour (2, 2) keeps 7.
  EXPECT_EQ(Cell(s, 3, 3), 5);
  EXPECT_EQ(Cell(s, 2, 2), 7);
}

TEST_F(HotTest, HotBlockIsClippedToTheMapAndIgnoresEmptySizes) {
  // The far edge of a block can exceed 32 bits, as with INT32_MAX + INT32_MAX, and must not wrap
  // back into the map. INT32_MIN + INT32_MAX is -1, which ends just left of it. Where nothing
  // should be filled, left equals right and no cell matches.
  struct Case {
    int32_t x, y, w, h;
    int32_t result;
    int32_t left, top, right, bottom;  // cells expected to be filled; right/bottom exclusive
  } cases[] = {
      {0, 0, 16, 16, 0, 0, 0, 16, 16},          // the whole map
      {12, 12, 100, 100, 0, 12, 12, 16, 16},    // past the bottom-right
      {-5, -3, 7, 5, 0, 0, 0, 2, 2},            // past the top-left
      {-100, 4, 50, 1, 0, 0, 0, 0, 0},          // wholly left
      {16, 0, 4, 4, 0, 0, 0, 0, 0},             // wholly right
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0, 0, 0, 0},
      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 0, 0, 0, 0, 0},
      {-1, -1, INT32_MAX, INT32_MAX, 0, 0, 0, 16, 16},
      {3, 3, 0, 5, 0, 0, 0, 0, 0},
      {3, 3, -2, 5, -2, 0, 0, 0, 0},            // the size that is not positive comes back
      {3, 3, 5, -7, -7, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // A new zeroed map for each case keeps fills from adding up, and equal map and page sizes mean
    // that no extra cell is added.
    KavrelHotSet* set = SetWithMap(16, 16, 16, 16, Bytes(256, 0));  // one cell per coordinate
    // The result tells only whether a size was negative: a block clipped away completely returns
    // 0, just like one that filled cells.
    EXPECT_EQ(HotBlock(set, c.x, c.y, c.w, c.h, 9), c.result);
    const HotSet* s = FromHandle(set);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x)
        ASSERT_EQ(Cell(s, x, y), (x >= c.left && x < c.right && y >= c.top && y < c.bottom) ? 9 : 0)
            << "block " << c.x << ", " << c.y << ", " << c.w << ", " << c.h << " at cell " << x << ", " << y;
  }
}

TEST_F(HotTest, HotBlockOnAFinerMapScalesUpWithoutWidening) {
  KavrelHotSet* set = NewSet(8, 8);
  // The dimensions change before the map is made, so the map follows the new ones: 4 / 4 = 1 cell
  // each way, where the first 8 by 8 would have given two.
  ASSERT_EQ(SetHotDimension(set, 4, 4), 4);
  ASSERT_EQ(CreateHotRegion(set), 0);  // 1 by 1 cell map from 4 by 4 dimensions
  ASSERT_EQ(FromHandle(set)->mapWidth, 1);
  Bytes fine = Bytes(8 * 8, 0);
  KavrelHotSet* finer = SetWithMap(4, 4, 8, 8, fine);
  // Start 1 * 8 / 4 = 2 and width 2 * 8 / 4 = 4 give cells 2 to 5. Each coordinate is a whole
  // number of cells here, so an added cell would mark too much.
  EXPECT_EQ(HotBlock(finer, 1, 1, 2, 1, 3), 0);  // cells 2..5 across, 2..3 down
  const HotSet* s = FromHandle(finer);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(Cell(s, x, y), (x >= 2 && x < 6 && y >= 2 && y < 4) ? 3 : 0);
}

TEST_F(HotTest, HotRectGivesTheRegionsBoundsInCoordinates) {
  KavrelHotSet* set = NewSet(640, 480);
  // Two separate blocks share region 5, so the rectangle must enclose both rather than the first
  // one found.
  HotBlock(set, 40, 80, 36, 20, 5);    // cells 10..19 across, 20..25 down (widened)
  HotBlock(set, 600, 8, 40, 4, 5);     // cells 150..159, 2..3
  KavrelRect r{};
  EXPECT_EQ(HotRect(set, 5, &r), 0);
  // Cell bounds are turned back into page units with the right and bottom exclusive: left 10 * 4 =
  // 40, top 2 * 4 = 8, right (159 + 1) * 4 = 640, bottom (25 + 1) * 4 = 104. The bottom is 104
  // rather than the requested 100 because the fill was widened.
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 8);
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 104);

  // Refilled with ones before the call, so that zeros afterwards must have been written by it.
  r = {1, 1, 1, 1};
  EXPECT_EQ(HotRect(set, 6, &r), -1);  // absent
  EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
  r = {1, 1, 1, 1};
  EXPECT_EQ(HotRect(set, 256, &r), -1);  // 256 would match 0 as a byte
  EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
  EXPECT_EQ(HotRect(set, -1, &r), -1);
  EXPECT_EQ(HotRect(set, 5, nullptr), -1);
  EXPECT_EQ(HotRect(NewSet(640, 480), 0, &r), -1);  // no map
}

TEST_F(HotTest, KillHotRenumbersClearsAndRestoresFromTheOriginalMap) {
  Bytes original = Numbered(4, 2);  // 0 1 2 3 / 4 5 6 7
  KavrelHotSet* set = NewSet(4, 2);
  Bytes image = MakeBitmap(4, 2, original);
  ASSERT_EQ(LoadHotFromMemory(set, image.data(), KAVREL_HOT_ORIGINAL), 1);
  EXPECT_EQ(FromHandle(set)->map, nullptr);  // the current map is untouched
  EXPECT_EQ(KillHot(set, 3, 0), 0);          // nothing to renumber yet

  ASSERT_EQ(LoadHotFromMemory(set, MakeBitmap(4, 2, {3, 3, 1, 3, 2, 2, 3, 0}).data(), 0), 1);
  const HotSet* s = FromHandle(set);
  // Renumbering a region to itself must leave every cell as it is.
  EXPECT_EQ(KillHot(set, 3, 3), 3);
  EXPECT_EQ(Cells(s), (Bytes{3, 3, 1, 3, 2, 2, 3, 0}));
  EXPECT_EQ(KillHot(set, 3, 0x109), 3);  // low byte
  EXPECT_EQ(Cells(s), (Bytes{9, 9, 1, 9, 2, 2, 9, 0}));
  // The cells holding 9 in the current map are 0, 1, 3 and 6, and each takes the original's value
  // at the same index: 0, 1, 3 and 6. The other cells keep their current values, even where the
  // original differs.
  EXPECT_EQ(KillHot(set, 9, KAVREL_HOT_FROM_ORIGINAL), 9);
  EXPECT_EQ(Cells(s), (Bytes{0, 1, 1, 3, 2, 2, 6, 0}));
  EXPECT_EQ(KillHot(set, 300, 1), 300);  // no cell can hold 300
  EXPECT_EQ(Cells(s), (Bytes{0, 1, 1, 3, 2, 2, 6, 0}));
  // Region -1 means the whole map: every cell becomes 0, and the result is 0 instead of the region
  // number passed in.
  EXPECT_EQ(KillHot(set, -1, 0), 0);
  EXPECT_EQ(Cells(s), Bytes(8, 0));

  // An original map with another number of cells restores nothing.
  ASSERT_EQ(LoadHotFromMemory(set, MakeBitmap(3, 3, Bytes(9, 4)).data(), KAVREL_HOT_ORIGINAL), 1);
  // The result is again just the region passed in, so it cannot show that nothing was restored;
  // only the cells can.
  EXPECT_EQ(KillHot(set, 0, KAVREL_HOT_FROM_ORIGINAL), 0);
  EXPECT_EQ(Cells(s), Bytes(8, 0));
  // The same number of cells in another shape does.
  ASSERT_EQ(LoadHotFromMemory(set, MakeBitmap(2, 4, Bytes(8, 4)).data(), KAVREL_HOT_ORIGINAL), 1);
  // Restoring goes by cell index, so 2 by 4 fits 4 by 2: both have 8 cells. All of them hold
  // region 0 at this point, so all become 4.
  EXPECT_EQ(KillHot(set, 0, KAVREL_HOT_FROM_ORIGINAL), 0);
  EXPECT_EQ(Cells(s), Bytes(8, 4));
}

TEST_F(HotTest, HotSaveAndHotRestoreBringBackTheMapOnce) {
  KavrelHotSet* set = NewSet(16, 16);
  EXPECT_EQ(HotRestore(set), 0);  // nothing saved: no map appears
  EXPECT_EQ(FromHandle(set)->map, nullptr);
  // Over 16 by 16 coordinates the map has 4 by 4 cells, and this fill covers 4 / 4 + 1 = 2 cells
  // each way.
  HotBlock(set, 0, 0, 4, 4, 2);
  Bytes before = Cells(FromHandle(set));
  // The result is the number of cells saved, 4 * 4.
  EXPECT_EQ(HotSave(set), 16);
  HotBlock(set, 0, 0, 4, 4, 8);
  EXPECT_EQ(GetHot(set, 0, 0), 8);
  // Restoring hands the copy back and leaves none behind, which is why the second restore below
  // returns 0 and the newer fill survives.
  EXPECT_EQ(HotRestore(set), 1);
  EXPECT_EQ(Cells(FromHandle(set)), before);
  EXPECT_EQ(GetHot(set, 0, 0), 2);
  HotBlock(set, 0, 0, 4, 4, 5);
  EXPECT_EQ(HotRestore(set), 0);  // the copy was used up
  EXPECT_EQ(GetHot(set, 0, 0), 5);

  // The saved copy keeps its own size when the map changes shape meanwhile.
  EXPECT_EQ(HotSave(set), 16);
  // The current map becomes 7 by 3 while the saved one is 4 by 4; restoring must bring back the
  // width and height along with the cells, or look-ups would read the wrong rows.
  ASSERT_EQ(LoadHotFromMemory(set, MakeBitmap(7, 3, Bytes(21, 1)).data(), 0), 1);
  EXPECT_EQ(HotRestore(set), 1);
  EXPECT_EQ(FromHandle(set)->mapWidth, 4);
  EXPECT_EQ(FromHandle(set)->mapHeight, 4);
  EXPECT_EQ(GetHot(set, 0, 0), 5);
  EXPECT_EQ(GetHot(set, 15, 15), 0);

  // Saving without a map drops the earlier copy.
  EXPECT_EQ(HotSave(set), 16);
  DestroyHotRegion(set);
  EXPECT_EQ(HotSave(set), 0);
  EXPECT_EQ(HotRestore(set), 0);
}

// --- Block copies -------------------------------------------------------

TEST_F(HotTest, LoadHotBlockCopiesTheTopLeftOfABitmapClippedToTheMap) {
  // 4 by 3 bitmap:  1 2 3 4 / 5 6 7 8 / 9 10 11 12
  Bytes bitmap = MakeBitmap(4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // A width or height of -1 takes the bitmap's own size, and a key of -1 skips no value.
  struct Case {
    int32_t x, y, w, h, key;
    std::vector<std::pair<std::pair<int, int>, int>> expected;  // cells (x, y) -> value; the rest stay 0
  } cases[] = {
      {1, 1, -1, -1, -1, {{{1, 1}, 1}, {{4, 1}, 4}, {{1, 3}, 9}, {{4, 3}, 12}, {{2, 2}, 6}}},
      {6, 6, -1, -1, -1, {{{6, 6}, 1}, {{7, 6}, 2}, {{6, 7}, 5}, {{7, 7}, 6}}},       // cut at the map's edge
      {-2, -1, -1, -1, -1, {{{0, 0}, 7}, {{1, 0}, 8}, {{0, 1}, 11}, {{1, 1}, 12}}},   // cut on the left and top
      {0, 0, 2, 1, -1, {{{0, 0}, 1}, {{1, 0}, 2}}},                                    // only the size asked for
      {0, 0, 99, 99, -1, {{{3, 0}, 4}, {{0, 2}, 9}, {{3, 2}, 12}}},                   // never more than the bitmap
      {0, 0, -1, -1, 6, {{{0, 0}, 1}, {{3, 2}, 12}}},                                  // key 6 is skipped
      {8, 0, -1, -1, -1, {}},
      {INT32_MIN, INT32_MAX, -1, -1, -1, {}},
  };
  for (const Case& c : cases) {
    KavrelHotSet* set = NewSet(8, 8);
    // Without dimensions the positions and sizes in the table are plain cells, so these cases test
    // clipping apart from scaling.
    SetHotDimension(set, 0, 0);
    ASSERT_EQ(LoadHotFromMemory(set, MakeBitmap(8, 8, Bytes(64, 0)).data(), 0), 1);
    // A copy that falls completely outside the map still returns 1; zero is kept for a missing map
    // or an unreadable bitmap.
    EXPECT_EQ(LoadHotBlockFromMemory(set, bitmap.data(), c.x, c.y, c.w, c.h, 0, c.key), 1);
    const HotSet* s = FromHandle(set);
    // Clipping on the left or top must skip as much of the bitmap: placed at (-2, -1), map cell
    // (0, 0) takes bitmap cell (2, 1), which is 7.
    for (const auto& [cell, value] : c.expected)
      EXPECT_EQ(Cell(s, cell.first, cell.second), value) << "block at " << c.x << ", " << c.y;
    if (c.key == 6) {
      EXPECT_EQ(Cell(s, 1, 1), 0);
    }
    // Counting non-zero cells catches stray writes that the listed cells would miss. It works
    // because the map starts at 0 and the bitmap holds only 1 to 12.
    int changed = 0;
    for (uint8_t v : Cells(s)) changed += v != 0;
    size_t want = c.expected.size();
    // Cases that list only sample cells need their full count here: all 4 * 3 = 12 cells, or 11
    // when the key leaves one out.
    if (c.x == 1) want = 12;
    if (c.x == 0 && c.w == 99) want = 12;
    if (c.key == 6) want = 11;
    EXPECT_EQ(changed, static_cast<int>(want)) << "block at " << c.x << ", " << c.y;
  }
}

TEST_F(HotTest, LoadHotBlockScalesPositionAndSizeAndNeedsAMap) {
  Bytes bitmap = MakeBitmap(4, 4, Bytes(16, 3));
  KavrelHotSet* set = NewSet(64, 64);
  // A missing map is not a file error, so no message appears even though flag 1 asks for errors to
  // be reported.
  EXPECT_EQ(LoadHotBlockFromMemory(set, bitmap.data(), 0, 0, -1, -1, 1, -1), 0);  // no map yet
  EXPECT_TRUE(messages().empty());
  CreateHotRegion(set);  // 16 by 16 cells
  // Position (8, 12) scales to cell (2, 3) and size 8 by 4 to 2 by 1. Unlike a fill, a copy adds
  // no extra cell on a coarse map, hence exactly two changed cells.
  EXPECT_EQ(LoadHotBlockFromMemory(set, bitmap.data(), 8, 12, 8, 4, 0, -1), 1);  // cells 2.., 3.., 2 by 1
  const HotSet* s = FromHandle(set);
  int changed = 0;
  for (uint8_t v : Cells(s)) changed += v != 0;
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(Cell(s, 2, 3), 3);
  EXPECT_EQ(Cell(s, 3, 3), 3);
}

// --- Files --------------------------------------------------------------

TEST_F(HotTest, LoadHotReadsRowsTopDownWithPaddedStrides) {
  // Width 5: rows are stored 8 bytes apart, bottom row first.
  Bytes cells = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  // Both row orders must give the same top-down map, so the expectations do not depend on the loop
  // variable.
  for (bool topDown : {false, true}) {
    KavrelHotSet* set = NewSet(0, 0);
    std::string path = Write(topDown ? "down.hot" : "up.hot", MakeBitmap(5, 3, cells, topDown));
    ASSERT_EQ(LoadHot(set, path.c_str(), 1), 1);
    const HotSet* s = FromHandle(set);
    EXPECT_EQ(s->mapWidth, 5);
    EXPECT_EQ(s->mapHeight, 3);
    EXPECT_EQ(Cells(s), cells);
    EXPECT_EQ(GetHot(set, 4, 0), 5);
    EXPECT_EQ(GetHot(set, 0, 2), 11);
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(HotTest, LoadHotReadsPackedFilesOfEveryMethod) {
  Bytes cells = Numbered(33, 17);
  Bytes image = MakeBitmap(33, 17, cells);
  for (char method : {'x', '5', '4'}) {
    // The page is twice the map each way, so its last point (65, 33) falls in the last cell, (32,
    // 16).
    KavrelHotSet* set = NewSet(66, 34);
    std::string path = Write(std::string("packed") + method + ".hot", kvpack::MakePackedFile(image, method));
    ASSERT_EQ(LoadHot(set, path.c_str(), 1), 1) << method;
    EXPECT_EQ(Cells(FromHandle(set)), cells) << method;
    EXPECT_EQ(GetHot(set, 65, 33), cells.back()) << method;
  }
  // A block copy from a packed file too.
  KavrelHotSet* set = NewSet(33, 17);
  // The map has 33 / 4 = 8 by 17 / 4 = 4 cells, smaller than the bitmap. The copy is therefore cut
  // to its top-left part, and the map's last cell (7, 3) takes bitmap cell 3 * 33 + 7.
  CreateHotRegion(set);
  std::string path = Write("block.hot", kvpack::MakePackedFile(image));
  EXPECT_EQ(LoadHotBlock(set, path.c_str(), 0, 0, -1, -1, 1, -1), 1);
  EXPECT_EQ(Cell(FromHandle(set), 7, 3), cells[3 * 33 + 7]);
  EXPECT_TRUE(messages().empty());
}

// The bitmap is taken by value, so each case damages its own copy and the good image stays usable
// for the next.
Bytes Corrupt(Bytes b, size_t at, uint32_t value, int n) {
  Put(b, at, value, n);
  return b;
}

TEST_F(HotTest, MalformedFilesAreRefusedAsCorruptedAndLeaveTheMapsAlone) {
  Bytes good = MakeBitmap(6, 4, Numbered(6, 4));
  // Six cells are stored in 8 bytes, and the top row comes last in the file. Cutting 4 bytes
  // removes the padding and two real cells, whereas cutting 2 removes padding alone.
  Bytes truncated(good.begin(), good.end() - 4);
  Bytes lastRowUnpadded(good.begin(), good.end() - 2);  // padding of the top row may be missing
  // Sixty bytes end inside the colour table, well before the pixel offset of 1078.
  Bytes noPixels(good.begin(), good.begin() + 60);
  // The size cases sit just past what the file holds: height 5 needs 40 bytes of rows and width 9
  // needs 48, but only 32 are there. The enormous one multiplies to 2^32, which would wrap to 0 in
  // 32-bit arithmetic.
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"not a bitmap", Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"only the two letters", Bytes{'B', 'M'}},
      {"24 bits per pixel", Corrupt(good, 28, 24, 2)},
      {"4 bits per pixel", Corrupt(good, 28, 4, 2)},
      {"run-length coded", Corrupt(good, 30, 1, 4)},
      {"core header", Corrupt(good, 14, 12, 4)},
      {"huge header", Corrupt(good, 14, 0x7FFFFFFF, 4)},
      {"zero width", Corrupt(good, 18, 0, 4)},
      {"negative width", Corrupt(good, 18, static_cast<uint32_t>(-6), 4)},
      {"zero height", Corrupt(good, 22, 0, 4)},
      {"most negative height", Corrupt(good, 22, 0x80000000u, 4)},
      {"too many colours", Corrupt(good, 46, 257, 4)},
      {"height past the data", Corrupt(good, 22, 5, 4)},
      {"width past the data", Corrupt(good, 18, 9, 4)},
      {"enormous", Corrupt(Corrupt(good, 18, 0x10000, 4), 22, 0x10000, 4)},
      {"truncated rows", truncated},
      {"no pixels", noPixels},
      {"packed, not a bitmap inside", kvpack::MakePackedFile(Bytes(100, 'A'))},
      {"packed, cut short", [&] {
         Bytes p = kvpack::MakePackedFile(good);
         p.resize(20);
         Put(p, 11, 1u << 20, 4);
         return p;
       }()},
      {"packed 24-bit bitmap", kvpack::MakePackedFile(Corrupt(good, 28, 24, 2))},
  };

  KavrelHotSet* witness = NewSet(6, 4);
  std::string lenient = Write("lenient.hot", lastRowUnpadded);
  ASSERT_EQ(LoadHot(witness, lenient.c_str(), 1), 1);
  EXPECT_EQ(Cells(FromHandle(witness)), Numbered(6, 4));

  for (const Case& c : cases) {
    KavrelHotSet* set = NewSet(6, 4);
    // This leaves a map of a single cell holding 1. A load that went through would make it 6 wide,
    // so the width and value checked after the loop show that it was left alone.
    HotBlock(set, 0, 0, 6, 4, 1);
    std::string path = Write("bad.hot", c.file);
    // The low two bits choose the report: 1 gives an error, 2 a warning, 0 and 3 nothing. The last
    // entry shows that aiming at the original map does not change this.
    for (int32_t flags : {0, 1, 2, 3, 1 | KAVREL_HOT_ORIGINAL}) {
      // Emptied for every flag value, so the count below covers this load alone.
      messages().clear();
      EXPECT_EQ(LoadHot(set, path.c_str(), flags), 0) << c.what << " flags " << flags;
      if ((flags & 3) == 1 || (flags & 3) == 2) {
        ASSERT_EQ(messages().size(), 1u) << c.what << " flags " << flags;
        EXPECT_EQ(messages()[0].text, path + ": corrupted file") << c.what;
        EXPECT_EQ(messages()[0].isError, (flags & 3) == 1) << c.what;
      } else {
        EXPECT_TRUE(messages().empty()) << c.what << " flags " << flags;
      }
      EXPECT_EQ(LoadHotBlock(set, path.c_str(), 0, 0, -1, -1, 0, -1), 0) << c.what;
    }
    const HotSet* s = FromHandle(set);
    EXPECT_EQ(s->originalMap, nullptr) << c.what;
    EXPECT_EQ(s->mapWidth, 1) << c.what;
    EXPECT_EQ(GetHot(set, 0, 0), 1) << c.what;
    // The same images from memory, where they fit in what the headers claim.
    if (c.file.size() >= 54 && c.file[0] == 'B') {
      messages().clear();
      Bytes padded = c.file;
      // The extra 4096 zero bytes give the parser room to read past the end of a shortened image.
      padded.resize(padded.size() + (1 << 12), 0);
      // Loading from memory takes a pointer without a length, so the headers alone decide how far
      // it reads. Images that claim more than the buffer holds, such as the enormous one, must be
      // skipped or the test itself would read out of bounds.
      if (auto extent = HotBitmapExtent(padded.data()); !extent || *extent <= padded.size()) {
        // Padding can make an image valid again: the truncated rows now end in zeros. Only images
        // that are still malformed are expected to fail.
        if (!ParseHotBitmap(padded)) {
          EXPECT_EQ(LoadHotFromMemory(set, padded.data(), 2), 0) << c.what;
          ASSERT_EQ(messages().size(), 1u) << c.what;
          EXPECT_EQ(messages()[0].text, "Memory: corrupted file");
          EXPECT_FALSE(messages()[0].isError);
        }
      }
    }
  }
}

TEST_F(HotTest, MissingFilesAreReportedAsTheFlagsSay) {
  KavrelHotSet* set = NewSet(8, 8);
  std::string path = (dir_ / "absent.hot").string();
  EXPECT_EQ(LoadHot(set, path.c_str(), 0), 0);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(LoadHot(set, path.c_str(), 2), 0);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text, path + ": File not found");
  EXPECT_FALSE(messages()[0].isError);
  // A null path fails like a missing file, and silently with flags 0.
  EXPECT_EQ(LoadHot(set, nullptr, 0), 0);
  EXPECT_EQ(LoadHotFromMemory(set, nullptr, 1), 0);
  // The earlier missing-file message is still in the list, so only the last entry belongs to this
  // call.
  EXPECT_EQ(messages().back().text, "Memory: corrupted file");
  EXPECT_EQ(FromHandle(set)->map, nullptr);
}

TEST_F(HotTest, ALoadReplacesOnlyTheMapItNames) {
  KavrelHotSet* set = NewSet(4, 4);
  // The two maps get different shapes and values, so a load that wrote to the wrong one would show
  // in the cells or in the sizes.
  ASSERT_EQ(LoadHotFromMemory(set, MakeBitmap(2, 2, {1, 2, 3, 4}).data(), 0), 1);
  ASSERT_EQ(LoadHotFromMemory(set, MakeBitmap(3, 1, {7, 8, 9}).data(), KAVREL_HOT_ORIGINAL), 1);
  const HotSet* s = FromHandle(set);
  EXPECT_EQ(Cells(s), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(s->originalWidth, 3);
  EXPECT_EQ(s->originalHeight, 1);
  EXPECT_EQ(Bytes(s->originalMap, s->originalMap + 3), (Bytes{7, 8, 9}));
  // The current map is replaced whole, size included: its four cells give way to one.
  ASSERT_EQ(LoadHotFromMemory(set, MakeBitmap(1, 1, {6}).data(), 0), 1);
  EXPECT_EQ(Cells(s), Bytes{6});
  EXPECT_EQ(GetHot(set, 3, 3), 6);  // one cell over the whole page
}

}  // namespace
}  // namespace kavrel::imaging
