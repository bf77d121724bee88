// The sprite exports take a bare pointer: a truncated sprite that ends where
// readable memory ends must make them return 0, not end the process.  Each
// malformed sprite (tests/exports/data) is placed so that its last byte is
// the last byte of a page followed by an inaccessible one.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "kavrel.h"
#include "tests/imaging/picture_fixture.h"
#include "tests/imaging/voxel_fixture.h"

namespace {

using kavrel::imaging::testing::Bytes;
using kavrel::imaging::testing::NumberedSprite;
using kavrel::imaging::testing::Picture;

// Two pages, the second inaccessible; Place copies bytes so that they end
// at the boundary and returns their start.
class GuardPage {
 public:
  GuardPage() : pageSize_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    void* m = mmap(nullptr, 2 * pageSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return;
    memory_ = static_cast<uint8_t*>(m);
    if (mprotect(memory_ + pageSize_, pageSize_, PROT_NONE) != 0) {
      munmap(memory_, 2 * pageSize_);
      memory_ = nullptr;
    }
  }
  ~GuardPage() {
    if (memory_) munmap(memory_, 2 * pageSize_);
  }
  GuardPage(const GuardPage&) = delete;
  GuardPage& operator=(const GuardPage&) = delete;

  bool ok() const { return memory_ != nullptr; }
  const uint8_t* Place(const Bytes& bytes) {
    uint8_t* start = memory_ + pageSize_ - bytes.size();
    std::memcpy(start, bytes.data(), bytes.size());
    return start;
  }

 private:
  size_t pageSize_;
  uint8_t* memory_ = nullptr;
};

Bytes ReadData(const char* name) {
  std::ifstream in(std::string(KAVREL_TEST_DATA) + "/exports/data/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Every drawing export, drawing sprite `index` at (10, 10) of a 32 by 32
// picture, clipped routines to the whole picture.
struct DrawExport {
  const char* name;
  std::function<int32_t(Picture&, const void*, int32_t)> draw;
};

const uint8_t* IdentityTable() {
  static uint8_t table[256];
  for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v);
  return table;
}

const std::vector<DrawExport>& DrawExports() {
  static const std::vector<DrawExport> exports = {
      {"DIBDisplaySprite", [](Picture& p, const void* s, int32_t i) {
         return DIBDisplaySprite(p.pixels(), p.header(), 10, 10, 0, 0, s, i);
       }},
      {"DIBDisplaySpriteEx", [](Picture& p, const void* s, int32_t i) {
         return DIBDisplaySpriteEx(p.pixels(), p.header(), 10, 10, 1, 0, 0, 0, 31, 31, s, i);
       }},
      {"DIBMaskSprite", [](Picture& p, const void* s, int32_t i) {
         return DIBMaskSprite(p.pixels(), p.header(), 10, 10, 0, 1, s, i, 7);
       }},
      {"DIBTranslateSprite", [](Picture& p, const void* s, int32_t i) {
         return DIBTranslateSprite(p.pixels(), p.header(), 10, 10, 0, 0, s, i, IdentityTable());
       }},
      {"DIBTranslateSpriteEx", [](Picture& p, const void* s, int32_t i) {
         return DIBTranslateSpriteEx(p.pixels(), p.header(), 10, 10, 0, 0, 0, 0, 31, 31, s, i, IdentityTable());
       }},
      {"DIBRotateSprite90", [](Picture& p, const void* s, int32_t i) {
         return DIBRotateSprite90(p.pixels(), p.header(), 10, 10, 0, 0, s, i);
       }},
      {"DIBRotateSprite90Ex", [](Picture& p, const void* s, int32_t i) {
         return DIBRotateSprite90Ex(p.pixels(), p.header(), 10, 10, 0, 0, 0, 0, 31, 31, s, i);
       }},
      {"DIBRotateSprite 45", [](Picture& p, const void* s, int32_t i) {
         return DIBRotateSprite(p.pixels(), p.header(), 10, 10, 45.0, 0, 0, s, i);
       }},
      {"DIBRotateSprite 180", [](Picture& p, const void* s, int32_t i) {
         return DIBRotateSprite(p.pixels(), p.header(), 10, 10, 180.0, 0, 0, s, i);
       }},
      {"DIBRotateSpriteEx 45", [](Picture& p, const void* s, int32_t i) {
         return DIBRotateSpriteEx(p.pixels(), p.header(), 10, 10, 45.0, 0, 0, 0, 0, -1, -1, s, i);
       }},
  };
  return exports;
}

TEST(SpriteGuard, TruncatedSpritesEndEveryExportWithZero) {
  struct Case {
    const char* file;
    int32_t index;
    // The size queries read only the header: what they can answer from
    // the bytes that are there, they answer.
    int32_t size, sizeEx;
  };
  const Case cases[] = {
      {"sprite-cut-in-row.spr", 0, 1, 1},
      {"sprite-cut-in-header.spr", 0, 1, 0},
      {"sprite-set-cut-in-table.spr", 1, 0, 0},
  };
  GuardPage page;
  ASSERT_TRUE(page.ok());
  for (const Case& c : cases) {
    const uint8_t* sprite = page.Place(ReadData(c.file));
    for (const DrawExport& e : DrawExports()) {
      Picture pic(32, 32);
      EXPECT_EQ(e.draw(pic, sprite, c.index), 0) << c.file << " " << e.name;
      EXPECT_TRUE(pic.GuardsIntact()) << c.file << " " << e.name;
    }
    int32_t size[2] = {-1, -1}, offset[2], stored[2];
    EXPECT_EQ(GetSpriteSize(sprite, c.index, size), c.size) << c.file;
    EXPECT_EQ(GetSpriteSizeEx(sprite, c.index, size, offset, stored), c.sizeEx) << c.file;
    if (c.size) {
      EXPECT_EQ(size[0], 4) << c.file;
      EXPECT_EQ(size[1], 3) << c.file;
    }
  }
}

TEST(SpriteGuard, RowsDrawnBeforeTheFaultStay) {
  GuardPage page;
  ASSERT_TRUE(page.ok());
  const uint8_t* sprite = page.Place(ReadData("sprite-cut-in-row.spr"));
  Picture pic(32, 32);
  ASSERT_EQ(DIBDisplaySprite(pic.pixels(), pic.header(), 10, 10, 0, 0, sprite, 0), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pic.At(10 + i, 10), i + 1);
}

// The guard must not change what a whole sprite does, even one whose end
// is the end of readable memory.
TEST(SpriteGuard, IntactSpriteAtTheEndOfReadableMemoryDraws) {
  GuardPage page;
  ASSERT_TRUE(page.ok());
  const uint8_t* sprite = page.Place(NumberedSprite(4, 3));
  for (const DrawExport& e : DrawExports()) {
    Picture pic(32, 32);
    EXPECT_EQ(e.draw(pic, sprite, 0), 1) << e.name;
  }
  Picture pic(32, 32);
  ASSERT_EQ(DIBDisplaySprite(pic.pixels(), pic.header(), 10, 10, 0, 0, sprite, 0), 1);
  EXPECT_EQ(pic.At(13, 12), 12);
}

TEST(SpriteGuard, Truncated3dSpriteEndsTheDrawingWithZero) {
  GuardPage page;
  ASSERT_TRUE(page.ok());
  KavrelMatrix3 m;
  ASSERT_EQ(CreateRotationMatrix(&m, 30, 20, 10, 1, 0), 1);
  KavrelProjection p;
  ASSERT_EQ(SetProjection(&p, 0.4f, 0.4f, 0), 1);

  const Bytes bytes = ReadData("sprite3d-cut-in-table.spr");
  const uint8_t* cut = page.Place(bytes);
  Picture pic(32, 32);
  EXPECT_EQ(DIBDisplay3dSprite(pic.pixels(), pic.header(), 16, 16, 0, cut, &m, &p), 0);
  EXPECT_TRUE(pic.GuardsIntact());
  // Its header is whole: the queries that read only the header answer.
  int32_t info[7];
  ASSERT_EQ(Get3dSpriteInfo(cut, info), 1);
  EXPECT_EQ(info[0], 2);
  KavrelRect r;
  EXPECT_EQ(Get3dSpriteRect(16, 16, 0, cut, &m, &p, &r), 1);

  // Cut inside the header, the queries fault too.
  const uint8_t* headless = page.Place(Bytes(bytes.begin(), bytes.begin() + 12));
  EXPECT_EQ(Get3dSpriteInfo(headless, info), 0);
  EXPECT_EQ(Get3dSpriteRect(16, 16, 0, headless, &m, &p, &r), 0);
  EXPECT_EQ(DIBDisplay3dSprite(pic.pixels(), pic.header(), 16, 16, 0, headless, &m, &p), 0);

  // A whole one ending at the same place still draws.
  kavrel::imaging::testing::VoxelBox box(2, 2, 2);
  box.At(0, 0, 0) = 5;
  const uint8_t* whole = page.Place(box.Encode());
  EXPECT_EQ(DIBDisplay3dSprite(pic.pixels(), pic.header(), 16, 16, 0, whole, &m, &p), 1);
}

}  // namespace
