// The blit commands as scripts use them: block and page copies, exchanges,
// transparent copies and exchanges with their result messages, and the
// XSPRITE family drawing from files and memory blocks, with scaling on and
// off.  Pages are small so that every byte is checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/sprite.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/task.h"
#include "present/page.h"
#include "present/window.h"
#include "tests/present/scenario.h"
#include "tools/kvsprite/sprite_encoder.h"

namespace kavrel::testing {
namespace {

using Bytes = std::vector<uint8_t>;

class BlitScenario : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    platform::SetDefaultMessageBoxAnswer(platform::kIdIgnore);
    App("return 0\r\n");
    ASSERT_TRUE(Build(true));
  }
  void TearDown() override {
    present::SetPageMode(0);
    Scenario::TearDown();
  }

  // Pages are made in page pixels whatever an earlier script set.
  void NoScaling() { std::memset(task()->scaling, 0, sizeof task()->scaling); }
  present::Window& Win(int n) { return *present::GetWindow(task(), n); }
  present::Page& PageOf(int n) { return *Win(n).page; }

  // A w by h page whose pixel (x, y) is first + y * w + x.
  void Numbered(int n, int w, int h, uint8_t first, const present::LogicalPalette& palette = {0, 0xFFFFFF}) {
    present::NewPage(Win(n), w, h, palette);
    present::Page& p = PageOf(n);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p.pixels[y * p.pitch + x] = static_cast<uint8_t>(first + y * w + x);
  }
  void Filled(int n, int w, int h, uint8_t value, const present::LogicalPalette& palette = {0, 0xFFFFFF}) {
    present::NewPage(Win(n), w, h, palette);
    present::Page& p = PageOf(n);
    for (int y = 0; y < h; ++y) std::memset(p.pixels + y * p.pitch, value, static_cast<size_t>(w));
  }
  // The page's pixels, rows packed.
  Bytes Pixels(int n) {
    present::Page& p = PageOf(n);
    Bytes b;
    for (int y = 0; y < p.height; ++y) b.insert(b.end(), p.pixels + y * p.pitch, p.pixels + y * p.pitch + p.width);
    return b;
  }

  // Runs the lines as a PAR file; returns the first line of every error
  // box shown (each answered with Ignore).
  std::vector<std::string> Exec(std::initializer_list<const char*> lines) {
    std::string text = Lines(lines);
    platform::ResetMessageBoxes();
    platform::SetDefaultMessageBoxAnswer(platform::kIdIgnore);
    std::unique_ptr<kernel::ParFile> par =
        kernel::ParFile::LoadFromMemory(text.data(), text.size(), "BLIT.PAR", task(), false);
    kernel::RunPar(par.get(), 1);
    std::vector<std::string> out;
    for (const auto& box : platform::MessageBoxesShown()) out.push_back(box.text.substr(0, box.text.find('\n')));
    return out;
  }
  static std::string Err(const std::string& message, int line) {
    return "Error: " + message + " in file BLIT.PAR,line " + std::to_string(line);
  }
};

// ---------------------------------------------------------------------------
// COPY and EXCHANGE
// ---------------------------------------------------------------------------

TEST_F(BlitScenario, BlockCopiesWithAndWithoutSourcePositionAndScaling) {
  struct Case {
    const char* scaling;
    const char* line;
    Bytes expected;  // page 2, 4 by 3, was all 0xAA; page 1 holds 0..19 (5 by 4)
  } cases[] = {
      {"scaling 0, 1, 0, 1", "copy 2, 1, 1, 1, 2, 2",
       {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 6, 7, 0xAA, 0xAA, 11, 12, 0xAA}},
      {"scaling 0, 1, 0, 1", "copy 2, 1, 0, 0, 2, 1, 3, 2", {13, 14, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      // Clipped at the destination's right and bottom edges.
      {"scaling 0, 1, 0, 1", "copy 2, 1, 3, 2, 5, 5, 0, 0", {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0}},
      // Script coordinates twice the page's: every pair is halved.
      {"scaling 1, 2, 1, 2", "copy 2, 1, 0, 2, 4, 2, 6, 6", {0xAA, 0xAA, 0xAA, 0xAA, 18, 19, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"scaling 1, 2, 1, 2", "copy 2, 1, 2, 2, 2, 4", {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 6, 0xAA, 0xAA, 0xAA, 11, 0xAA, 0xAA}},
  };
  for (const Case& c : cases) {
    NoScaling();
    Numbered(1, 5, 4, 0);
    Filled(2, 4, 3, 0xAA);
    EXPECT_TRUE(Exec({c.scaling, c.line}).empty()) << c.line;
    EXPECT_EQ(Pixels(2), c.expected) << c.scaling << " / " << c.line;
  }
}

TEST_F(BlitScenario, BlockCopyIntoAnEmptyPageGivesItTheSourceSize) {
  Numbered(1, 5, 4, 1);
  EXPECT_TRUE(Exec({"copy -4, 1, 0, 0, 2, 1"}).empty());
  EXPECT_EQ(PageOf(-4).width, 5);
  EXPECT_EQ(PageOf(-4).height, 4);
  EXPECT_EQ(PageOf(-4).paletteSlot, PageOf(1).paletteSlot);
  Bytes expected(20, 0);
  expected[0] = 1;
  expected[1] = 2;
  EXPECT_EQ(Pixels(-4), expected);
}

TEST_F(BlitScenario, WholePageCopyTakesPictureAndSlotAndFitsTheWindow) {
  Numbered(1, 6, 3, 10, {0, 0x123456});
  Filled(2, 2, 2, 0xAA);
  EXPECT_TRUE(Exec({"copy 2, 1"}).empty());
  EXPECT_EQ(Pixels(2), Pixels(1));
  EXPECT_EQ(PageOf(2).paletteSlot, PageOf(1).paletteSlot);
  platform::Rect client;
  ASSERT_TRUE(platform::GetClientRect(Win(2).handle, client));
  EXPECT_EQ(client.Width(), 6);
  EXPECT_EQ(client.Height(), 3);
}

TEST_F(BlitScenario, CopyErrors) {
  Numbered(1, 4, 4, 0);
  // Page 3 has no picture; a bad page number stops reading at once (the
  // unknown name after it is never looked at).
  EXPECT_EQ(Exec({"copy 2, 3", "copy 2, 3, 0, 0, 1, 1", "copy 11, nosuchvar", "copy 1, -11", "copy 1, 1"}),
            (std::vector<std::string>{Err("Source page does not exist", 1), Err("Source page does not exist", 2),
                                      Err("COPY: Illegal page number 11", 3), Err("COPY: Illegal page number -11", 4)}));
}

TEST_F(BlitScenario, ExchangeSwapsPicturesOrAreas) {
  Numbered(1, 4, 2, 0);
  Filled(2, 3, 3, 0xAA, {0, 0x00FF00});
  const int slot1 = PageOf(1).paletteSlot, slot2 = PageOf(2).paletteSlot;
  EXPECT_TRUE(Exec({"exchange 1, 2"}).empty());
  EXPECT_EQ(Pixels(1), Bytes(9, 0xAA));
  EXPECT_EQ(Pixels(2), (Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(PageOf(1).paletteSlot, slot2);
  EXPECT_EQ(PageOf(2).paletteSlot, slot1);
  platform::Rect client;
  ASSERT_TRUE(platform::GetClientRect(Win(1).handle, client));
  EXPECT_EQ(client.Width(), 3);
  ASSERT_TRUE(platform::GetClientRect(Win(2).handle, client));
  EXPECT_EQ(client.Width(), 4);

  // Touching areas of one page, then areas of two pages with scaling on.
  Numbered(1, 4, 2, 0);
  Filled(2, 3, 3, 0xAA);
  EXPECT_TRUE(Exec({"exchange 1, 1, 0, 0, 2, 1, 2, 0"}).empty());
  EXPECT_EQ(Pixels(1), (Bytes{2, 3, 0, 1, 4, 5, 6, 7}));
  EXPECT_TRUE(Exec({"scaling 1, 2, 1, 2", "exchange 1, 2, 2, 2, 4, 2, 0, 0", "scaling 0, 1, 0, 1"}).empty());
  EXPECT_EQ(Pixels(1), (Bytes{2, 3, 0, 1, 4, 0xAA, 0xAA, 7}));
  EXPECT_EQ(Pixels(2), (Bytes{5, 6, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
}

TEST_F(BlitScenario, ExchangeErrorsChangeNothing) {
  Numbered(1, 20, 16, 0);
  Bytes before = Pixels(1);
  EXPECT_EQ(Exec({"exchange 1, 1, 0, 0, 10, 10, 5, 5", "exchange 1, 1, 15, 0, 10, 2, 0, 0", "exchange 1, 3",
                  "exchange 3, 1, 0, 0, 1, 1", "exchange 1, 12"}),
            (std::vector<std::string>{Err("Overlapping exchange-areas", 1), Err("Exchange-area out of bounds", 2),
                                      Err("Two existing pages expected", 3), Err("Two existing pages expected", 4),
                                      Err("EXCHANGE: Illegal page number 12", 5)}));
  EXPECT_EQ(Pixels(1), before);
  EXPECT_TRUE(Exec({"exchange 1, 1, 0, 0, 10, 10, 10, 0"}).empty());
  EXPECT_EQ(PageOf(1).pixels[0], 10);
  EXPECT_EQ(PageOf(1).pixels[10], 0);
}

// ---------------------------------------------------------------------------
// SPRITE and XCSPRITE
// ---------------------------------------------------------------------------

TEST_F(BlitScenario, TransparentCopyLeavesTheKeyColourOut) {
  struct Case {
    present::LogicalPalette palette;
    const char* line;
    Bytes expected;  // page 1 (4 by 2, all 9) after copying page 2: 0 1 2 3 / 1 0 3 2
  } cases[] = {
      {{0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00}, "sprite 1, 2, 0, 0, 0, 4, 2", {9, 1, 2, 3, 1, 9, 3, 2}},
      {{0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00}, "sprite 1, 2, 1, 0, 0, 4, 2", {0, 9, 2, 3, 9, 0, 3, 2}},
      {{0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00}, "sprite 1, 2, 7, 0, 0, 4, 2", {0, 9, 2, 3, 9, 0, 3, 2}},
      // The key is looked up in the source's palette: here white is 0 and black 1.
      {{0xFFFFFF, 0x000000, 0x0000FF, 0x00FF00}, "sprite 1, 2, 0, 0, 0, 4, 2", {0, 9, 2, 3, 9, 0, 3, 2}},
      // Source position given, and the destination clipped.
      {{0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00}, "sprite 1, 2, 0, 1, 0, 3, 2, 2, 0", {9, 2, 3, 9, 9, 3, 2, 9}},
      // Script coordinates twice the page's.
      {{0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00}, "sprite 1, 2, 1, 4, 2, 4, 2", {9, 9, 9, 9, 9, 9, 3, 2}},
  };
  for (const Case& c : cases) {
    Filled(1, 4, 2, 9, c.palette);
    present::NewPage(Win(2), 4, 2, c.palette);
    const uint8_t source[] = {0, 1, 2, 3, 1, 0, 3, 2};
    for (int y = 0; y < 2; ++y) std::memcpy(PageOf(2).pixels + y * PageOf(2).pitch, source + 4 * y, 4);
    const bool scaled = std::string(c.line) == "sprite 1, 2, 1, 4, 2, 4, 2";
    EXPECT_TRUE(Exec({scaled ? "scaling 1, 2, 1, 2" : "scaling 0, 1, 0, 1", c.line}).empty()) << c.line;
    EXPECT_EQ(Pixels(1), c.expected) << c.line;
  }
}

TEST_F(BlitScenario, TransparentCopyErrors) {
  Numbered(1, 4, 4, 0);
  EXPECT_EQ(Exec({"sprite 1, 3, 0, 0, 0, 2, 2", "sprite -3, 1, 0, 0, 0, 2, 2", "sprite 0, 99, 0", "sprite 1, 1, 0, 0, 0, 2, 2"}),
            (std::vector<std::string>{Err("Source page does not exist", 1), Err("Destination page does not exist", 2),
                                      Err("SPRITE: Illegal page number 99", 3)}));
}

TEST_F(BlitScenario, TransparentExchange) {
  const present::LogicalPalette palette = {0x000000, 0xFFFFFF};
  present::NewPage(Win(1), 4, 1, palette);
  present::NewPage(Win(2), 4, 1, palette);
  // Key 0 (black) in the source page 2, the destination's key as well, the
  // other pixel, both keys.
  const uint8_t a[] = {5, 0, 6, 0}, b[] = {0, 7, 8, 0};
  std::memcpy(PageOf(1).pixels, a, 4);
  std::memcpy(PageOf(2).pixels, b, 4);
  EXPECT_TRUE(Exec({"xcsprite 1, 2, 0, 0, 0, 4, 1"}).empty());
  // Where the source holds the key both areas keep their pixels; elsewhere
  // they are swapped, a key pixel of the destination included.
  EXPECT_EQ(Pixels(1), (Bytes{5, 7, 8, 0}));
  EXPECT_EQ(Pixels(2), (Bytes{0, 0, 6, 0}));
  EXPECT_EQ(Exec({"xcsprite 1, 3, 0, 0, 0, 1, 1", "xcsprite 1, 2, 0, 2, 0, 3, 1", "xcsprite 1, 1, 0, 0, 0, 2, 1, 1, 0",
                  "xcsprite 1, 15, 0"}),
            (std::vector<std::string>{Err("Two existing pages expected", 1), Err("Exchange-area out of bounds", 2),
                                      Err("Overlapping exchange-areas", 3), Err("XSPRITE: Illegal page number 15", 4)}));
  EXPECT_EQ(Pixels(1), (Bytes{5, 7, 8, 0}));
}

// ---------------------------------------------------------------------------
// XSPRITE
// ---------------------------------------------------------------------------

constexpr uint8_t kBack = 0xEE;

kvsprite::Bytes Encode(int w, int h, Bytes pixels, kvsprite::SpriteStyle style = kvsprite::SpriteStyle::kPlain) {
  kvsprite::IndexedImage image;
  image.width = w;
  image.height = h;
  image.pixels = std::move(pixels);
  auto s = kvsprite::EncodeSprite(image, 0, style);
  EXPECT_TRUE(s.has_value());
  return s ? *s : kvsprite::Bytes{};
}

class XSpriteScenario : public BlitScenario {
 protected:
  void SetUp() override {
    BlitScenario::SetUp();
    present::SetPageMode(1);
    // 0 and 2: 3 by 2 with a hole; 1: 2 by 2; 3: a 4 by 3 frame trimmed to
    // its 2 by 2 opaque box at (1, 1).
    kvsprite::Bytes bytes = kvsprite::BuildSpriteSet(
        {Encode(3, 2, {1, 2, 3, 4, 0, 5}), Encode(2, 2, {6, 7, 8, 9}), Encode(3, 2, {31, 32, 33, 34, 0, 35}),
         Encode(4, 3, {0, 0, 0, 0, 0, 10, 11, 0, 0, 12, 13, 0}, kvsprite::SpriteStyle::kTrimmed)});
    Write("SPR.SET", std::string(bytes.begin(), bytes.end()));
    Filled(1, 12, 8, kBack);
  }
  struct Dot {
    int x, y;
    uint8_t v;
  };
  static Bytes With(std::initializer_list<Dot> dots) {
    Bytes b(12 * 8, kBack);
    for (const Dot& d : dots) b[static_cast<size_t>(d.y * 12 + d.x)] = d.v;
    return b;
  }
};

TEST_F(XSpriteScenario, DisplayFormsFromFileAndMemoryBlock) {
  struct Case {
    const char* line;
    Bytes expected;
  } cases[] = {
      {"xsprite display %s, 2, 3", With({{2, 3, 1}, {3, 3, 2}, {4, 3, 3}, {2, 4, 4}, {4, 4, 5}})},
      {"xsprite display %s, 1, 5, 3", With({{5, 3, 6}, {6, 3, 7}, {5, 4, 8}, {6, 4, 9}})},
      // Mirrored both ways: the first stored pixel at (6, 4), the rest
      // leftwards and upwards.
      {"xsprite display %s, 2, 6, 4, 3", With({{6, 4, 31}, {5, 4, 32}, {4, 4, 33}, {6, 3, 34}, {4, 3, 35}})},
      {"xsprite display %s, 0, 6, 4, 1", With({{6, 4, 1}, {5, 4, 2}, {4, 4, 3}, {6, 5, 4}, {4, 5, 5}})},
      // Clipped at the right edge.
      {"xsprite disp %s, 1, 11, 7", With({{11, 7, 6}})},
      // An index outside the set draws nothing.
      {"xsprite display %s, 10, 5, 3", With({})},
      // A quarter turn: stored (i, j) lands at (x - j, y + i).
      {"xsprite r90 %s, 6, 2", With({{6, 2, 1}, {6, 3, 2}, {6, 4, 3}, {5, 2, 4}, {5, 4, 5}})},
      {"xsprite r90 %s, 0, 6, 2, 1", With({{6, 2, 1}, {6, 3, 2}, {6, 4, 3}, {7, 2, 4}, {7, 4, 5}})},
      // Rotation by exact quarter turns goes through the straight routines.
      {"xsprite rotate %s, 0, 6, 2, 90", With({{6, 2, 1}, {6, 3, 2}, {6, 4, 3}, {5, 2, 4}, {5, 4, 5}})},
      {"xsprite rotate %s, 0, 6, 4, 180.2", With({{6, 4, 1}, {5, 4, 2}, {4, 4, 3}, {6, 3, 4}, {4, 3, 5}})},
      {"xsprite rotate %s, 0, 6, 4, 0, 3", With({{6, 4, 1}, {5, 4, 2}, {4, 4, 3}, {6, 3, 4}, {4, 3, 5}})},
      // "PKXW": its offset moves the stored image into the frame.
      {"xsprite display %s, 3, 2, 2", With({{3, 3, 10}, {4, 3, 11}, {3, 4, 12}, {4, 4, 13}})},
  };
  for (const char* source : {"\"SPR.SET\"", "*@5"}) {
    for (const Case& c : cases) {
      Filled(1, 12, 8, kBack);
      char line[128];
      std::snprintf(line, sizeof line, c.line, source);
      EXPECT_TRUE(Exec({"fload \"SPR.SET\" -> @5", line}).empty()) << line;
      EXPECT_EQ(Pixels(1), c.expected) << line;
    }
  }
}

TEST_F(XSpriteScenario, OnlyThePositionIsScaled) {
  EXPECT_TRUE(Exec({"scaling 1, 2, 1, 2", "xsprite display \"SPR.SET\", 2, 12, 8, 3"}).empty());
  EXPECT_EQ(Pixels(1), With({{6, 4, 31}, {5, 4, 32}, {4, 4, 33}, {6, 3, 34}, {4, 3, 35}}));
  NoScaling();
  Filled(1, 12, 8, kBack);
  Exec({"scaling 1, 2, 1, 2"});
  EXPECT_TRUE(Exec({"xsprite rotate \"SPR.SET\", 0, 12, 4, 90"}).empty());
  EXPECT_EQ(Pixels(1), With({{6, 2, 1}, {6, 3, 2}, {6, 4, 3}, {5, 2, 4}, {5, 4, 5}}));
}

TEST_F(XSpriteScenario, FreeRotationTakesIndexPositionAngleAndMirrorAsWritten) {
  // The same drawing as the free rotation routine makes on its own.
  std::ifstream in("SPR.SET", std::ios::binary);
  const Bytes set((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (int mirror = 0; mirror < 4; ++mirror) {
    Filled(1, 12, 8, kBack);
    std::string line = "xsprite rotate \"SPR.SET\", 2, 5, 3, 37.5, " + std::to_string(mirror);
    EXPECT_TRUE(Exec({line.c_str()}).empty());
    Bytes expected(12 * 8, kBack);
    imaging::SpriteDraw d;
    d.x = 5;
    d.y = 3;
    d.mirrorX = (mirror & 1) != 0;
    d.mirrorY = (mirror & 2) != 0;
    ASSERT_TRUE(imaging::DrawSpriteRotated({expected.data(), 12, 12, 8}, {0, 0, 11, 7}, set, 2, 37.5, d));
    EXPECT_EQ(Pixels(1), expected) << line;
    EXPECT_NE(Pixels(1), With({})) << line;
  }
}

TEST_F(XSpriteScenario, NothingIsDrawnInModeZeroOrWithoutACurrentPage) {
  EXPECT_TRUE(Exec({"set page, 33", "xsprite display \"SPR.SET\", 2, 3", "xsprite display \"MISSING.SET\", 2, 3",
                    "xsprite rotate \"SPR.SET\", 0, 2, 3, 45", "set page, 1"})
                  .empty());
  EXPECT_EQ(Pixels(1), With({}));
  present::SetPageMode(0);
  Filled(1, 12, 8, kBack);
  EXPECT_TRUE(Exec({"xsprite display \"SPR.SET\", 2, 3", "xsprite r90 \"SPR.SET\", 2, 3"}).empty());
  EXPECT_EQ(Pixels(1), With({}));
}

TEST_F(XSpriteScenario, AMissingFileIsAWarningAndDrawsNothing) {
  EXPECT_EQ(Exec({"xsprite display \"MISSING.SET\", 2, 3"}),
            (std::vector<std::string>{Err("MISSING.SET: File not found", 1)}));
  EXPECT_EQ(Pixels(1), With({}));
}

TEST_F(XSpriteScenario, InfoAndSize) {
  Write("BAD.SET", "PKXW\x07\x04");  // a header cut short
  struct Case {
    const char* lines[2];
    const char* output;
  } cases[] = {
      {{"xsprite size \"SPR.SET\" -> @1, @2", "cprint \"%i %i\", @1, @2"}, "3 2\n"},
      {{"xsprite size *@5, 3 -> @1, @2", "cprint \"%i %i\", @1, @2"}, "4 3\n"},
      {{"xsprite info \"SPR.SET\", 3 -> @1, @2, @3, @4", "cprint \"%i %i %i %i\", @1, @2, @3, @4"}, "1 1 2 2\n"},
      {{"xsprite info *@5, 1 -> @1, @2, @3, @4", "cprint \"%i %i %i %i\", @1, @2, @3, @4"}, "0 0 2 2\n"},
      // Out of the set and malformed: zeros, no message.
      {{"xsprite size *@5, 4 -> @1, @2", "cprint \"%i %i\", @1, @2"}, "0 0\n"},
      {{"xsprite info \"BAD.SET\" -> @1, @2, @3, @4", "cprint \"%i %i %i %i\", @1, @2, @3, @4"}, "0 0 0 0\n"},
  };
  for (const Case& c : cases) {
    debug_.clear();
    EXPECT_TRUE(Exec({"fload \"SPR.SET\" -> @5", "set @1, 7", "set @2, 7", "set @3, 7", "set @4, 7",
                      c.lines[0], c.lines[1]})
                    .empty())
        << c.lines[0];
    EXPECT_EQ(debug_, c.output) << c.lines[0];
  }
  // Page to script: doubled.
  debug_.clear();
  Exec({"scaling 1, 2, 1, 2", "fload \"SPR.SET\" -> @5", "xsprite info *@5, 3 -> @1, @2, @3, @4",
        "cprint \"%i %i %i %i\", @1, @2, @3, @4", "scaling 0, 1, 0, 1"});
  EXPECT_EQ(debug_, "2 2 4 4\n");
  debug_.clear();
  // INFO and SIZE need no page.
  Exec({"set page, 40", "xsprite size \"SPR.SET\", 1 -> @1, @2", "cprint \"%i %i\", @1, @2", "set page, 1"});
  EXPECT_EQ(debug_, "2 2\n");
}

TEST_F(XSpriteScenario, SizeOfAMissingFileStoresZerosAfterTheWarning) {
  debug_.clear();
  EXPECT_EQ(Exec({"set @1, 5", "set @2, 5", "xsprite size \"NONE.SET\" -> @1, @2", "cprint \"%i %i\", @1, @2"}),
            (std::vector<std::string>{Err("NONE.SET: File not found", 3)}));
  EXPECT_EQ(debug_, "0 0\n");
}

TEST_F(XSpriteScenario, UnknownSecondWordAndBadHandle) {
  EXPECT_EQ(Exec({"xsprite move 1", "set @1, 12345", "xsprite display *@1, 0, 0"}),
            (std::vector<std::string>{"Interpreter: Unknown command 'XSPRITE MOVE' in file BLIT.PAR,line 1",
                                      Err("00003039: invalid memory block handle", 3)}));
}

}  // namespace
}  // namespace kavrel::testing
