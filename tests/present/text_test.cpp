// Text on pages run by scripts: PRINT's placement, alignment and kept
// area, SDIM, FONT SET and its refusal, and the smoothing renderer with
// its blend table and shadows, all with the test font whose metrics are
// known (cell 10 = ascent 8 + descent 2; 'A' advances 6 with a 5 by 8
// block of ink above the baseline, 'i' advances 2 with a 1 by 8 bar).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/blend_table.h"
#include "kernel/task.h"
#include "platform/fonts.h"
#include "present/page.h"
#include "present/palette_manager.h"
#include "tests/present/scenario.h"
#include "tools/kvpack/packed_file.h"

namespace kavrel::testing {
namespace {

// Palette (0x00BBGGRR): black, white, grey 128, grey 64, grey 192; the
// other entries black.  The averages of black and white (127), of white
// and grey 128 (191) and of black and grey 128 (64) are nearest entries 2,
// 4 and 3.
const std::vector<uint32_t> kGreys = {0x000000, 0xFFFFFF, 0x808080, 0x404040, 0xC0C0C0};

std::string Le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// An all-black 8-bit bitmap file of w by h with the grey palette.
std::string BlackPicture(int w, int h) {
  const uint32_t stride = (static_cast<uint32_t>(w) + 3) & ~3u;
  std::string s = "BM" + Le(1078 + stride * h, 4) + Le(0, 4) + Le(1078, 4) + Le(40, 4) + Le(w, 4) + Le(h, 4) +
                  Le(1, 2) + Le(8, 2) + Le(0, 4) + Le(stride * h, 4) + Le(0, 4) + Le(0, 4) + Le(256, 4) + Le(0, 4);
  for (int i = 0; i < 256; ++i) {
    uint32_t c = i < static_cast<int>(kGreys.size()) ? kGreys[i] : 0;
    s += static_cast<char>((c >> 16) & 0xFF);
    s += static_cast<char>((c >> 8) & 0xFF);
    s += static_cast<char>(c & 0xFF);
    s += '\0';
  }
  s += std::string(stride * h, '\0');
  return s;
}

class Text : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    platform::ResetFonts();
    std::filesystem::copy_file(std::string(KAVREL_TEST_DATA) + "/present/data/kvtest.bdf", dir_ + "/kvtest.bdf");
    Write("p.bmp", BlackPicture(60, 30));
  }
  void TearDown() override {
    Scenario::TearDown();
    platform::ResetFonts();
  }
  // Runs the lines at EV_INIT on a black 60 by 30 page in the test font,
  // drawing in white; CPRINT output lands in debug_.
  void RunInit(const std::vector<std::string>& lines) {
    std::string main = "if event=EV_INIT\n  pic \"p.bmp\"\n  font set \"KavrelTest\", 0, 10, 0, 0, 0\n"
                       "  color 255, 255, 255\n";
    for (const std::string& l : lines) main += "  " + l + "\n";
    main += "end\nreturn 0\n";
    App(main);
    ASSERT_TRUE(Build());
    EXPECT_EQ(Run("0 answer ignore\n0 answer ignore\n0 answer ignore\n10 end\n"), 0);
  }
  present::Page& Page() { return *present::GetWindow(task(), 1)->page; }
  uint8_t At(int x, int y) { return Page().pixels[y * Page().pitch + x]; }
  // The page as rows of characters: '.' for 0, the digit of the index else.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (int y = 0; y < Page().height; ++y) {
      std::string row;
      for (int x = 0; x < Page().width; ++x) row += At(x, y) ? static_cast<char>('0' + At(x, y) % 10) : '.';
      out.push_back(row);
    }
    return out;
  }
  // Ink of index at [x0, x1) by [y0, y1) on an empty page of 60 by 30.
  static void Ink(std::vector<std::string>& rows, int x0, int x1, int y0, int y1, char index = '1') {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) rows[y][x] = index;
  }
  static std::vector<std::string> Empty() { return std::vector<std::string>(30, std::string(60, '.')); }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : platform::MessageBoxesShown()) out.push_back(b.text);
    return out;
  }
};

TEST_F(Text, PrintPlacesEachLineByItsAlignment) {
  // Each case: the PRINT line and the left edges of the ink of "A" blocks
  // on the first line (at y 3) and the second (at y 3 + 11).
  struct Case {
    const char* name;
    const char* line;
    std::vector<int> first, second;
  };
  const Case cases[] = {
      {"left at x", "print 2, 3, \"AA\\nA\"", {2, 8}, {2}},
      {"flags 0 read before the text", "print 2, 3, 0, \"AA\\nA\"", {2, 8}, {2}},
      {"centred on the page at x = -1, each line by itself", "print -1, 3, 1, \"AA\\nA\"", {24, 30}, {27}},
      {"centred on x", "print 30, 3, 1, \"AA\\nA\"", {24, 30}, {27}},
      {"ending at x", "print 30, 3, 2, \"AA\\nA\"", {18, 24}, {24}},
      {"ending 10 pixels before the right edge", "print -10, 3, 2, \"AA\\nA\"", {38, 44}, {44}},
      {"the keep flag does not change the alignment", "print -10, 3, 6, \"AA\\nA\"", {38, 44}, {44}},
      {"another alignment places the text at its width", "print 40, 3, 3, \"AA\\nA\"", {12, 18}, {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    RunInit({c.line});
    std::vector<std::string> want = Empty();
    for (int x : c.first) Ink(want, x, x + 5, 3, 11);
    for (int x : c.second) Ink(want, x, x + 5, 14, 22);
    EXPECT_EQ(Rows(), want);
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(Text, PrintDrawsGlyphsOnTheBaselineAndClipsAtTheEdges) {
  // g reaches 2 rows below the baseline; the last block runs off the page.
  RunInit({"print 0, 0, \"ig\"", "print 57, 20, \"A\"", "print -3, 20, \"A\""});
  std::vector<std::string> want = Empty();
  Ink(want, 0, 1, 0, 8);
  Ink(want, 2, 7, 0, 10);
  Ink(want, 57, 60, 20, 28);
  Ink(want, 0, 2, 20, 28);
  EXPECT_EQ(Rows(), want);
}

TEST_F(Text, PrintWithTheKeepFlagLetsPasteRestoreTheArea) {
  // The area kept is one pixel wider on each side than the text.
  RunInit({"plot 1, 3", "print 2, 3, 4, \"AA\"", "color 0, 0, 0", "plot 1, 3", "paste"});
  std::vector<std::string> want = Empty();
  Ink(want, 1, 2, 3, 4);
  EXPECT_EQ(Rows(), want);
}

TEST_F(Text, SdimMeasuresTheWidestLineAndTheLinesHeights) {
  RunInit({"sdim \"AA\\ni\" -> @1, @2", "cprint \"%i %i\", @1, @2", "sdim \"Wi i\" -> @1",
           "cprint \"%i\", @1", "scaling 1, 2, 1, 2", "sdim \"A\" -> @1, @2", "cprint \"%i %i\", @1, @2"});
  EXPECT_EQ(debug_, "12 22\n16\n12 22\n");
}

TEST_F(Text, GetTextDimensionMeasuresWithThePagesFont) {
  RunInit({});
  present::Page& page = Page();
  KavrelSurface dc = pageGetDC(&page);
  int32_t size[2] = {};
  EXPECT_EQ(GetTextDimension(dc, "AA\ni", size), 22);
  EXPECT_EQ(size[0], 12);
  // A font set while the context is held is the context's too.
  present::SetPageFont(page, platform::CreateFont({"KavrelTest", 0, 20}));
  EXPECT_EQ(GetTextDimension(dc, "AA\ni", size), 42);
  EXPECT_EQ(size[0], 24);
  pageReleaseDC(&page, dc);
}

TEST_F(Text, TheHeadlessFrameShowsTheCaptionInTheSystemFont) {
  // White caption pixels in the band above the client area, more for a
  // longer title, none without one.
  auto captionInk = [&](const char* title) {
    TearDown();
    SetUp();
    RunInit({std::string("title \"") + title + "\""});
    platform::Point o = Origin();
    platform::headless::Image screen = system_->ComposeScreen();
    const int band = platform::Metrics().caption;
    int white = 0;
    for (int y = o.y - band; y < o.y; ++y)
      for (int x = o.x; x < o.x + 60; ++x) white += screen.Pixel(x, y) == 0xFFFFFFu;
    return white;
  };
  const int none = captionInk(""), short_ = captionInk("Ab"), longer = captionInk("Abcd");
  EXPECT_EQ(none, 0);
  EXPECT_GT(short_, 0);
  EXPECT_GT(longer, short_);
}

TEST_F(Text, TheProfilesFontsSectionMapsFaceNames) {
  std::string main = "if event=EV_INIT\r\n  pic \"p.bmp\"\r\n  font set \"Fancy Face\", 0, 10, 0, 0, 0\r\n"
                     "  sdim \"Wi\" -> @1, @2\r\n  cprint \"%i %i\", @1, @2\r\nend\r\nreturn 0\r\n";
  App(main, "return 0\r\n", "[fonts]\r\nFancy Face = KavrelTest\r\n");
  ASSERT_TRUE(Build());
  EXPECT_EQ(Run("10 end\n"), 0);
  EXPECT_EQ(debug_, "10 11\n");
  EXPECT_EQ(Page().font->Family(), "KavrelTest");
}

TEST_F(Text, FontSetRefusesAbsurdSizesAndTheFontStays) {
  Diagnostics(true);  // warnings are shown
  RunInit({"font set \"Arial\", 0, 100000, 0, 0, 0", "sdim \"A\" -> @1, @2", "cprint \"%i %i\", @1, @2",
           "font system", "sdim \"A\" -> @1, @2", "cprint \"%i\", @2"});
  ASSERT_FALSE(Boxes().empty());
  EXPECT_NE(Boxes()[0].find("Unable to create font 'Arial'"), std::string::npos) << Boxes()[0];
  EXPECT_EQ(debug_.substr(0, debug_.find('\n') + 1), "6 11\n");
  EXPECT_NE(debug_.find("17\n"), std::string::npos) << debug_;
}

TEST_F(Text, FontAntialiasSettings) {
  struct Case {
    const char* line;
    bool on;
    double factor;
    size_t shadows;
  };
  const Case cases[] = {
      {"font antialias", true, 2, 0},
      {"font antialias (1.5)", true, 1.5, 0},
      {"font antialias (0.2)", true, 1, 0},
      {"font antialias (7)", true, 2, 0},
      {"font antialias 2, 2, $FFFFFF, -1, 0, 0", true, 2, 2},
      {"font antialias (1.25), 1, 1, 0", true, 1.25, 1},
      {"font antialias 0", false, 2, 0},
      {"font antialias 1", false, 2, 0},
      {"font antialias (1.5), 1", false, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TearDown();
    SetUp();
    RunInit({"font antialias 1, 1, 0", c.line});
    EXPECT_EQ(task()->smoothing, c.on);
    EXPECT_DOUBLE_EQ(task()->fontScale, c.factor);
    EXPECT_EQ(task()->shadows.size(), c.shadows);
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
  }
}

TEST_F(Text, SmoothedTextIsReducedThroughTheBlendTable) {
  // The text at twice its size, a white shadow half a pixel to the right:
  // the column right of each block is half covered, white blended with
  // black through the table: grey 128 (entry 2).
  RunInit({"font create", "font antialias 1, 0, $FFFFFF", "print 2, 3, \"A\""});
  std::vector<std::string> want = Empty();
  Ink(want, 2, 7, 3, 11);
  Ink(want, 7, 8, 3, 11, '2');
  EXPECT_EQ(Rows(), want);
  ASSERT_EQ(present::BlendTable(Page().paletteSlot).size(), imaging::kBlendTableSize);
}

TEST_F(Text, ShadowsAreDrawnInTheReverseOfTheirOrder) {
  // Two shadows one pixel right: the first given lies on top.
  struct Case {
    const char* setup;
    char column;  // what the column right of the block shows
  };
  const Case cases[] = {
      {"font antialias 2, 0, $808080, 2, 0, $FFFFFF", '2'},
      {"font antialias 2, 0, $FFFFFF, 2, 0, $808080", '1'},
  };
  for (bool table : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.setup) + (table ? " with a table" : " without"));
      TearDown();
      SetUp();
      RunInit({table ? "font create" : "font delete", c.setup, "print 2, 3, \"A\""});
      std::vector<std::string> want = Empty();
      Ink(want, 3, 8, 3, 11, c.column);
      Ink(want, 2, 7, 3, 11);
      EXPECT_EQ(Rows(), want);
    }
}

TEST_F(Text, WithoutATableAHalfPixelShadowHidesUnderThePlainText) {
  RunInit({"font antialias 1, 0, $808080", "print 2, 3, \"A\""});
  std::vector<std::string> want = Empty();
  Ink(want, 2, 7, 3, 11);
  EXPECT_EQ(Rows(), want);
}

TEST_F(Text, BlendTablesAreBuiltSavedAndLoaded) {
  RunInit({"font create", "font save \"mix.tab\"", "font delete", "font load \"mix.tab\" -> @1",
           "cprint \"%i\", @1", "font load \"missing.tab\" -> @1", "cprint \"%i\", @1"});
  EXPECT_EQ(debug_, "1\n0\n");
  std::ifstream in(dir_ + "/mix.tab", std::ios::binary);
  std::vector<uint8_t> saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(saved.size(), imaging::kBlendTableSize);
  // Symmetric, each colour with itself, and the averages named above.
  auto at = [&](int i, int j) { return saved[static_cast<size_t>(i) * 256 + j]; };
  EXPECT_EQ(at(0, 1), 2);
  EXPECT_EQ(at(1, 0), 2);
  EXPECT_EQ(at(1, 2), 4);
  EXPECT_EQ(at(0, 2), 3);
  EXPECT_EQ(at(4, 4), 4);
  // A failed load leaves the slot without a table.
  EXPECT_TRUE(present::BlendTable(Page().paletteSlot).empty());
}

TEST_F(Text, AShortBlendTableFileIsRefused) {
  Write("short.tab", std::string(1000, '\1'));
  RunInit({"font load \"short.tab\" -> @1", "cprint \"%i\", @1"});
  EXPECT_EQ(debug_, "0\n");
}

TEST_F(Text, BlendTablesComeFromMmapResources) {
  // A table unlike any built one, stored packed in the logo library, plain
  // in this library's own resources; a short one beside it.
  std::vector<uint8_t> table(imaging::kBlendTableSize);
  for (size_t k = 0; k < table.size(); ++k) table[k] = static_cast<uint8_t>((k >> 8) * 3 + (k & 0xFF));
  const std::vector<uint8_t> packed = kvpack::MakePackedFile(table);
  ASSERT_NE(packed.size(), table.size());
  Write("KVRLLOGO.res/MMAP/MIXMAP", std::string(packed.begin(), packed.end()));
  Write("KVRLLOGO.res/MMAP/SHORT", std::string(1000, '\1'));
  Write("lib/libkvrlkern.res/MMAP/MIXMAP", std::string(table.begin(), table.end()));
  RunInit({"font create"});
  const int slot = Page().paletteSlot;
  void* logo = platform::OpenResourceModule("KVRLLOGO.DLL");
  ASSERT_NE(logo, nullptr);
  auto held = [&] {
    std::span<const uint8_t> t = present::BlendTable(slot);
    return std::vector<uint8_t>(t.begin(), t.end());
  };

  EXPECT_TRUE(present::LoadBlendTableResource(slot, logo, "mixmap"));
  EXPECT_EQ(held(), table);
  // A short or missing resource leaves the slot without a table.
  EXPECT_FALSE(present::LoadBlendTableResource(slot, logo, "SHORT"));
  EXPECT_TRUE(present::BlendTable(slot).empty());
  EXPECT_TRUE(imaging::BlendTableFromResource(logo, "SHORT").empty());
  EXPECT_FALSE(present::LoadBlendTableResource(slot, logo, "NOPE"));
  EXPECT_TRUE(present::BlendTable(slot).empty());
  // Only the "MMAP" type counts, and null is this library's resources.
  Write("KVRLLOGO.res/RCDATA/OTHER", std::string(table.begin(), table.end()));
  EXPECT_TRUE(imaging::BlendTableFromResource(logo, "OTHER").empty());
  EXPECT_TRUE(present::LoadBlendTableResource(slot, nullptr, "MIXMAP"));
  EXPECT_EQ(held(), table);
  // A free slot takes nothing.
  int freeSlot = 0;
  while (freeSlot < present::kPaletteSlots && present::PaletteReferences(freeSlot) > 0) ++freeSlot;
  ASSERT_LT(freeSlot, present::kPaletteSlots);
  EXPECT_FALSE(present::LoadBlendTableResource(freeSlot, logo, "MIXMAP"));
  EXPECT_FALSE(present::LoadBlendTableResource(-1, logo, "MIXMAP"));
}

TEST_F(Text, FontCommandsNeedAValidPage) {
  RunInit({"font create 11", "set page, 12", "font system"});
  ASSERT_EQ(Boxes().size(), 2u) << Boxes()[0];
  EXPECT_NE(Boxes()[0].find("FONT CREATE: Illegal page number 11"), std::string::npos) << Boxes()[0];
  EXPECT_NE(Boxes()[1].find("Illegal active page 12"), std::string::npos) << Boxes()[1];
}

}  // namespace
}  // namespace kavrel::testing
