// The font interface: the test font's metrics and glyphs as its file
// defines them, Windows-1252 look-up and the default glyph, the face table
// and the fallback for unknown faces, shipped font folders with a corrupt
// file, the size rules of scalable faces, and refused sizes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "platform/platform.h"

namespace kavrel::testing {
namespace {

const std::string kFontFolder = std::string(KAVREL_TEST_DATA) + "/present/data";

class Fonts : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetFonts();
    platform::SetDebugOutputSink([](const char* text, void* self) { static_cast<Fonts*>(self)->debug_ += text; },
                                 this);
    platform::AddFontFolder(kFontFolder);
  }
  void TearDown() override {
    platform::SetDebugOutputSink(nullptr, nullptr);
    platform::ResetFonts();
  }
  platform::FontRef Test(int32_t height = 10) { return platform::CreateFont({"KavrelTest", 0, height}); }
  std::string debug_;
};

TEST_F(Fonts, TheTestFontHasTheMetricsOfItsFile) {
  platform::FontRef f = Test();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Family(), "KavrelTest");
  const platform::FontMetrics& m = f->Metrics();
  EXPECT_EQ(m.height, 10);
  EXPECT_EQ(m.ascent, 8);
  EXPECT_EQ(m.descent, 2);
  EXPECT_EQ(m.internalLeading, 2);
  EXPECT_EQ(m.averageWidth, 6);
  EXPECT_EQ(m.maxWidth, 8);
  // The character height asks for the cell without its leading.
  EXPECT_EQ(Test(-8)->Metrics().height, 10);
  // Twice the cell or more draws the strike at a whole multiple.
  platform::FontRef twice = Test(20);
  EXPECT_EQ(twice->Metrics().height, 20);
  EXPECT_EQ(twice->Metrics().ascent, 16);
  EXPECT_EQ(twice->Advance('A'), 12);
  EXPECT_EQ(twice->GlyphOf('A').width, 10);
  EXPECT_EQ(twice->GlyphOf('A').rows, 16);
  EXPECT_EQ(Test(29)->Metrics().height, 20);
  // The face name is matched without regard to case; equal requests share.
  EXPECT_EQ(platform::CreateFont({"kavreltest", 0, 10}), f);
}

TEST_F(Fonts, CharactersAreWindows1252AndMissingOnesDrawTheDefaultGlyph) {
  platform::FontRef f = Test();
  struct Case {
    uint8_t character;
    int32_t advance, width, rows, top;
  };
  const Case cases[] = {
      {'A', 6, 5, 8, 8},  {'i', 2, 1, 8, 8},  {'W', 8, 7, 8, 8}, {' ', 4, 1, 1, 1},
      {'g', 6, 5, 10, 8}, {'-', 4, 3, 1, 4},  // the bar stands 3 rows above the baseline
      {0x80, 7, 6, 8, 8},                     // the euro sign, U+20AC
      {0xE9, 6, 5, 8, 8},                     // e acute is not in the font: the default box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.character));
    const platform::Glyph& g = f->GlyphOf(c.character);
    EXPECT_EQ(g.advance, c.advance);
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.rows, c.rows);
    EXPECT_EQ(g.top, c.top);
  }
  // The default glyph is the hollow box: ink on its edge, none inside.
  const platform::Glyph& box = f->GlyphOf(0xE9);
  ASSERT_NE(box.mask, nullptr);
  EXPECT_EQ(box.mask[0], 0xFF);
  EXPECT_EQ(box.mask[1 * box.pitch + 2], 0);
  EXPECT_EQ(box.mask[7 * box.pitch + 4], 0xFF);
  EXPECT_EQ(f->Measure("Wi i", 4), 8 + 2 + 4 + 2);
}

// A mask as rows of '#' (ink) and '.'.
std::vector<std::string> Picture(const platform::Glyph& g) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < g.rows; ++y) {
    std::string row;
    for (int32_t x = 0; x < g.width; ++x) row += g.mask[y * g.pitch + x] ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST_F(Fonts, ABitmapFaceWithoutItalicIsSlantedByShearingItsMasks) {
  // About 12 degrees: a row moves right by a fifth of its height above the
  // baseline, rounded down; the advance stays the upright one.
  platform::FontRef upright = Test();
  platform::FontRef italic = platform::CreateFont({"KavrelTest", 0, 10, 400, true});
  ASSERT_TRUE(italic);
  ASSERT_NE(italic, upright);
  EXPECT_EQ(italic->Family(), "KavrelTest");
  const std::string top = ".#####", low = "#####.";
  EXPECT_EQ(Picture(italic->GlyphOf('A')),
            (std::vector<std::string>{top, top, top, low, low, low, low, low}));
  EXPECT_EQ(italic->GlyphOf('A').left, 0);
  EXPECT_EQ(italic->GlyphOf('A').top, 8);
  // The descender of 'g' leans left of the pen.
  const std::string g1 = "..#####", g2 = ".#####.", g3 = "#####..";
  EXPECT_EQ(Picture(italic->GlyphOf('g')),
            (std::vector<std::string>{g1, g1, g1, g2, g2, g2, g2, g2, g3, g3}));
  EXPECT_EQ(italic->GlyphOf('g').left, -1);
  for (uint8_t c : {uint8_t{'A'}, uint8_t{'g'}, uint8_t{'i'}, uint8_t{' '}, uint8_t{0xE9}}) EXPECT_EQ(italic->Advance(c), upright->Advance(c)) << int{c};
  EXPECT_EQ(italic->Metrics().height, upright->Metrics().height);
  EXPECT_EQ(Picture(upright->GlyphOf('A')), std::vector<std::string>(8, "#####"));
  // Enlarged strikes are sheared after enlarging: 16 rows, three steps.
  platform::FontRef twice = platform::CreateFont({"KavrelTest", 0, 20, 400, true});
  const std::vector<std::string> big = Picture(twice->GlyphOf('A'));
  ASSERT_EQ(big.size(), 16u);
  EXPECT_EQ(big[0], "...##########");   // 15 above the baseline: 3
  EXPECT_EQ(big[1], "..##########.");   // 14: 2
  EXPECT_EQ(big[11], "##########...");  // 4: 0
}

TEST_F(Fonts, Windows1252MapsItsHighControlsToUnicode) {
  EXPECT_EQ(platform::Windows1252ToUnicode(0x41), 0x41u);
  EXPECT_EQ(platform::Windows1252ToUnicode(0x80), 0x20ACu);
  EXPECT_EQ(platform::Windows1252ToUnicode(0x93), 0x201Cu);
  EXPECT_EQ(platform::Windows1252ToUnicode(0x9F), 0x178u);
  EXPECT_EQ(platform::Windows1252ToUnicode(0x81), 0x81u);  // undefined: itself
  EXPECT_EQ(platform::Windows1252ToUnicode(0xE9), 0xE9u);
}

TEST_F(Fonts, AbsurdSizesAreRefusedAndZeroIsTheDefault) {
  for (int32_t h : {100000, -100000, platform::kLargestFontSize + 1})
    EXPECT_FALSE(platform::CreateFont({"Arial", 0, h})) << h;
  EXPECT_FALSE(platform::CreateFont({"Arial", 100000, 16}));
  platform::FontRef d = platform::CreateFont({"Arial", 0, 0});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Metrics().height, 16);
}

TEST_F(Fonts, ScalableFacesFollowTheCellRules) {
  // A cell height is ascent + descent; a character height the cell less
  // its internal leading; a width the average character width.
  for (int32_t h : {12, 16, 33}) {
    platform::FontRef cell = platform::CreateFont({"Arial", 0, h});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->Metrics().height, h);
    EXPECT_EQ(cell->Metrics().ascent + cell->Metrics().descent, h);
    platform::FontRef character = platform::CreateFont({"Arial", 0, -h});
    EXPECT_EQ(character->Metrics().height - character->Metrics().internalLeading, h);
  }
  platform::FontRef wide = platform::CreateFont({"Arial", 12, 16});
  EXPECT_NEAR(wide->Metrics().averageWidth, 12, 1);
  platform::FontRef narrow = platform::CreateFont({"Arial", 0, 16});
  EXPECT_LT(narrow->Metrics().averageWidth, wide->Metrics().averageWidth);
  // Bold is wider than regular text of the same size.
  platform::FontRef bold = platform::CreateFont({"Arial", 0, 16, 700});
  EXPECT_GT(bold->Measure("Kavrel", 6), narrow->Measure("Kavrel", 6));
}

TEST_F(Fonts, TheFaceTableMapsClassicNamesAndUnknownNamesFallBackOnce) {
  struct Case {
    const char* face;
    const char* family;
  };
  const Case cases[] = {{"Arial", "Liberation Sans"},          {"Times New Roman", "Liberation Serif"},
                        {"COURIER NEW", "Liberation Mono"},    {"MS Sans Serif", "Liberation Sans"},
                        {"Verdana", "DejaVu Sans"},            {"Fixedsys", "Liberation Mono"}};
  for (const Case& c : cases) EXPECT_EQ(platform::CreateFont({c.face, 0, 16})->Family(), c.family) << c.face;
  platform::FontRef unknown = platform::CreateFont({"No Such Face", 0, 16});
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->Family(), "Liberation Sans");
  platform::CreateFont({"No Such Face", 0, 20});
  EXPECT_EQ(debug_, "Font 'No Such Face' not found: using Liberation Sans\n");
  // A table entry added by the application wins.
  platform::MapFontFace("Arial", "KavrelTest");
  EXPECT_EQ(platform::CreateFont({"Arial", 0, 10})->Family(), "KavrelTest");
  EXPECT_EQ(platform::SystemFont()->Metrics().height, 16);
  EXPECT_EQ(platform::FixedFont()->Metrics().height, 15);
}

TEST_F(Fonts, ACorruptShippedFontIsSkippedWithAWarning) {
  char pattern[] = "/tmp/kavrel_fonts_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  std::ofstream(dir + "/broken.ttf") << "not a font at all";
  std::filesystem::copy_file(kFontFolder + "/kvtest.bdf", dir + "/shipped.bdf");
  platform::ResetFonts();
  platform::AddFontFolder(dir);
  EXPECT_NE(debug_.find("broken.ttf' cannot be read: skipped"), std::string::npos) << debug_;
  EXPECT_EQ(platform::CreateFont({"KavrelTest", 0, 10})->Family(), "KavrelTest");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kavrel::testing
