// The kvhot program: a painted picture through build, render and back to
// the same pixels, cells voted from larger pictures, packed output read by
// the runtime, info's region table, and its refusals (malformed pictures
// and legends, colours missing from the legend), each with a non-zero status.
#include <gtest/gtest.h>

#include "tests/support/run_tool.h"
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/hot.h"
#include "kavrel.h"
#include "tools/kvhot/bmp_io.h"
#include "tools/kvhot/hot_map.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using kavrel::kvhot::RgbImage;

using kavrel::testing::Outcome;

// A 12 by 9 picture: red left half, blue right half, a white top row and a
// green 2 by 2 square at (8, 5).
RgbImage Painted() {
  RgbImage p;
  p.width = 12;
  p.height = 9;
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) {
      // Later rules override earlier ones, so the white row covers red and blue, and the square
      // covers blue. That leaves 6 x 8 = 48 red pixels, 48 - 4 = 44 blue, 4 green and 12 white,
      // the counts the info test expects.
      uint32_t c = x < 6 ? 0xFF0000 : 0x0000FF;
      if (y == 0) c = 0xFFFFFF;
      if (x >= 8 && x < 10 && y >= 5 && y < 7) c = 0x00FF00;
      p.pixels.push_back(c);
    }
  return p;
}

// The lines vary on purpose: with and without '#', upper and lower case, a comment on its own line
// and one after an entry, and "none" for a colour that belongs to no region.
const char kLegend[] = "; regions of the test picture\n#FF0000 1\n0000ff 2   ; blue\n00FF00 17\nFFFFFF none\n";

class KvhotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process number and test name together keep tests apart when they run at the same time in
    // separate processes.
    dir_ = fs::temp_directory_path() / ("kavrel-kvhot-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an aborted run could have the same name, and its old output would upset the
    // checks that a file does not exist.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    WriteBytes("picture.bmp", kavrel::kvhot::WriteBmp24(Painted()));
    Write("legend.txt", kLegend);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& text) const { std::ofstream(Path(name)) << text; }
  void WriteBytes(const std::string& name, const Bytes& data) const {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  Bytes Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  RgbImage ReadPicture(const std::string& name) const {
    RgbImage image;
    std::string error;
    // A failed read is recorded but does not stop the test, so callers that index pixels assert
    // the size first.
    EXPECT_TRUE(kavrel::kvhot::ReadBmp(Read(name), &image, &error)) << error;
    return image;
  }

  Outcome Run(const std::string& args) const { return kavrel::testing::RunTool(dir_.string(), KAVREL_KVHOT, args); }

  fs::path dir_;
};

TEST_F(KvhotTest, BuildThenRenderGivesBackThePaintedPicture) {
  for (const char* pack : {"", "--pack "}) {
    Outcome built = Run(std::string("build ") + pack + "picture.bmp legend.txt MAP.HOT");
    ASSERT_EQ(built.status, 0) << built.output;
    Bytes file = Read("MAP.HOT");
    // *pack is 0 for the empty string, so the plain build must start with the BMP signature and
    // the packed one must not.
    EXPECT_EQ(file[0] == 'B' && file[1] == 'M', *pack == 0) << "packed: " << pack;

    // The runtime reads the regions painted.
    KavrelHotSet* set = CreateHot(12, 9);
    ASSERT_EQ(LoadHot(set, Path("MAP.HOT").c_str(), 0), 1);
    EXPECT_EQ(GetHot(set, 0, 0), -1);  // white: no region
    // The cells probed are the first one below the white row, the far corner, and the last cell of
    // the green square, which would expose a flipped or shifted map.
    EXPECT_EQ(GetHot(set, 0, 1), 1);
    EXPECT_EQ(GetHot(set, 11, 8), 2);
    EXPECT_EQ(GetHot(set, 9, 6), 17);
    DeleteHot(set);

    // The same legend works backwards here, turning region numbers into colours and "none" into
    // white, so the pixels can be compared exactly.
    Outcome rendered = Run("render --legend legend.txt MAP.HOT back.bmp");
    ASSERT_EQ(rendered.status, 0) << rendered.output;
    RgbImage back = ReadPicture("back.bmp");
    EXPECT_EQ(back.width, 12);
    EXPECT_EQ(back.height, 9);
    EXPECT_EQ(back.pixels, Painted().pixels);
  }
}

TEST_F(KvhotTest, APngPictureMakesTheSameMapAsItsBmp) {
  const RgbImage painted = Painted();
  std::vector<uint8_t> rgb;
  // Each 0xRRGGBB value is split into red, green and blue bytes, the order PNG_FORMAT_RGB expects.
  for (uint32_t p : painted.pixels) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
  png_image png{};
  // libpng's simplified interface checks this field, and the other fields must start at zero,
  // hence the empty braces above.
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(painted.width);
  png.height = static_cast<png_uint_32>(painted.height);
  png.format = PNG_FORMAT_RGB;
  // The first 0 asks for no conversion to 8 bits, and the second is the row stride, where 0 means
  // rows packed without gaps.
  ASSERT_TRUE(png_image_write_to_file(&png, Path("picture.png").c_str(), 0, rgb.data(), 0, nullptr));
  ASSERT_EQ(Run("build picture.bmp legend.txt FROM_BMP.HOT").status, 0);
  Outcome o = Run("build picture.png legend.txt FROM_PNG.HOT");
  ASSERT_EQ(o.status, 0) << o.output;
  EXPECT_EQ(Read("FROM_PNG.HOT"), Read("FROM_BMP.HOT"));
  // The PNG signature is correct and the rest is not, so the file is taken for a PNG and fails
  // while being decoded.
  Write("broken.png", "\x89PNG\r\n\x1a\nnot really");
  o = Run("build broken.png legend.txt OUT.HOT");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.output.find("broken.png: not a readable PNG file"), std::string::npos) << o.output;
  EXPECT_FALSE(fs::exists(Path("OUT.HOT")));
}

TEST_F(KvhotTest, RenderScalesCellsAndColoursRegionsWithoutALegend) {
  ASSERT_EQ(Run("build picture.bmp legend.txt MAP.HOT").status, 0);
  ASSERT_EQ(Run("render --scale 3 MAP.HOT big.bmp").status, 0);
  RgbImage big = ReadPicture("big.bmp");
  // 12 x 3 = 36 and 9 x 3 = 27; these are assertions because the lookups below would otherwise run
  // past the image.
  ASSERT_EQ(big.width, 36);
  ASSERT_EQ(big.height, 27);
  // Dividing by the scale gives the cell: (35, 2) is cell (11, 0) in the white row, (0, 3) is cell
  // (0, 1) in red, and (29, 20) is cell (9, 6) in green.
  EXPECT_EQ(big.At(35, 2), 0x000000u);  // no region is black
  EXPECT_EQ(big.At(0, 3), kavrel::kvhot::DefaultColour(1));
  EXPECT_EQ(big.At(29, 20), kavrel::kvhot::DefaultColour(17));
  EXPECT_NE(kavrel::kvhot::DefaultColour(1), kavrel::kvhot::DefaultColour(2));
}

TEST_F(KvhotTest, CellsTakeTheRegionCoveringMostOfTheirPixels) {
  ASSERT_EQ(Run("build --cell 4 picture.bmp legend.txt MAP.HOT").status, 0);
  // The set is created with no size, so the 3 by 3 checked below comes from the loaded file.
  KavrelHotSet* set = CreateHot(0, 0);
  ASSERT_EQ(LoadHot(set, Path("MAP.HOT").c_str(), 0), 1);
  const auto* s = kavrel::imaging::FromHandle(set);
  ASSERT_EQ(s->mapWidth, 3);   // 12 / 4
  ASSERT_EQ(s->mapHeight, 3);  // 9 / 4 rounded up
  // The top cells have one white row in four; the middle column is half
  // red, half blue (the tie goes to 1); the green square is a quarter of
  // its cell; the last row of cells covers one picture row.
  EXPECT_EQ(Bytes(s->map, s->map + 9), (Bytes{1, 1, 2, 1, 1, 2, 1, 1, 2}));
  DeleteHot(set);

  // Ties go to the lower number, so "no region" (255) loses them.
  ASSERT_EQ(Run("build --cell 2 picture.bmp legend.txt MAP2.HOT").status, 0);
  set = CreateHot(0, 0);
  ASSERT_EQ(LoadHot(set, Path("MAP2.HOT").c_str(), 0), 1);
  // The pointer must be fetched again, because the set it came from was deleted above.
  s = kavrel::imaging::FromHandle(set);
  EXPECT_EQ(s->map[0], 1);              // two white, two red pixels: 1 beats 255
  // The map is 12 / 2 = 6 cells wide, so the index is row x 6 + column: row 2, column 4 here and
  // row 3, column 4 below.
  EXPECT_EQ(s->map[2 * 6 + 4], 2);      // pixels (8-9, 4-5): two blue, two green
  EXPECT_EQ(s->map[3 * 6 + 4], 2);      // pixels (8-9, 6-7): two green, two blue
  DeleteHot(set);
}

TEST_F(KvhotTest, InfoListsEachRegionWithItsCellsAndBounds) {
  ASSERT_EQ(Run("build --pack picture.bmp legend.txt MAP.HOT").status, 0);
  Outcome info = Run("info MAP.HOT");
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("MAP.HOT: 12 by 9 cells, packed"), std::string::npos) << info.output;
  // The columns are region, cells, left, top, right and bottom, with right and bottom one past the
  // last cell: red spans columns 0 to 5 and rows 1 to 8.
  EXPECT_NE(info.output.find("       1      48     0    1      6       9\n"), std::string::npos) << info.output;
  // The green square takes 4 cells from the count but does not shrink the bounds, which enclose
  // the region's outermost cells.
  EXPECT_NE(info.output.find("       2      44     6    1     12       9\n"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("      17       4     8    5     10       7\n"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("    none      12     0    0     12       1\n"), std::string::npos) << info.output;
}

TEST_F(KvhotTest, RefusesBadPicturesLegendsAndMaps) {
  // Both green and white are absent; white is the one reported because it is met first, at (0, 0).
  Write("short.txt", "#FF0000 1\n0000FF 2\n");
  Write("badcolour.txt", "#FF00 1\n");
  // Cells are single bytes, which 256 does not fit.
  Write("badregion.txt", "FF0000 256\n");
  // The two spellings differ only in case, so colours have to be compared by value and not as
  // text.
  Write("twice.txt", "FF0000 1\nff0000 2\n");
  Write("empty.txt", "; nothing\n");
  Bytes bmp = Read("picture.bmp");
  // The headers stay whole and still promise the full picture, so the loss shows up only in the
  // pixel data.
  Bytes cut(bmp.begin(), bmp.end() - 5);
  WriteBytes("cut.bmp", cut);
  Bytes rle = bmp;
  // Byte 30 begins the compression field of a BMP header, and 1 there means run-length encoding.
  rle[30] = 1;
  WriteBytes("rle.bmp", rle);
  Write("text.bmp", "hello");
  Write("NOTHOT.HOT", "BM but not really a bitmap at all, far too short");
  struct Case {
    const char* args;
    int status;
    const char* message;
  } cases[] = {
      {"build picture.bmp short.txt OUT.HOT", 1, "colour FFFFFF at (0, 0) is not in the legend"},
      {"build picture.bmp badcolour.txt OUT.HOT", 1, "line 1: bad colour 'FF00'"},
      {"build picture.bmp badregion.txt OUT.HOT", 1, "line 1: bad region '256'"},
      {"build picture.bmp twice.txt OUT.HOT", 1, "line 2: colour FF0000 is listed twice"},
      {"build picture.bmp empty.txt OUT.HOT", 1, "lists no colours"},
      {"build cut.bmp legend.txt OUT.HOT", 1, "truncated pixel data"},
      {"build rle.bmp legend.txt OUT.HOT", 1, "compressed BMP files"},
      {"build text.bmp legend.txt OUT.HOT", 1, "not a BMP file"},
      {"build absent.bmp legend.txt OUT.HOT", 1, "cannot read 'absent.bmp'"},
      {"build --cell 0 picture.bmp legend.txt OUT.HOT", 2, "--cell wants a number from 1 to 256"},
      {"build picture.bmp legend.txt picture.bmp", 2, "refusing to overwrite the input"},
      {"info NOTHOT.HOT", 1, "NOTHOT.HOT: corrupted file"},
      {"render picture.bmp OUT.bmp", 1, "picture.bmp: corrupted file"},  // 24-bit: not a map
      {"frobnicate", 2, "unknown command 'frobnicate'"},
  };
  for (const Case& c : cases) {
    Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << c.args << "\n" << o.output;
    // The message is searched for as a part of the output, so the wording around it may change
    // freely.
    EXPECT_NE(o.output.find(c.message), std::string::npos) << c.args << "\n" << o.output;
  }
  // The refused commands share these output names, so one check after the loop covers them.
  EXPECT_FALSE(fs::exists(Path("OUT.HOT")));
  EXPECT_FALSE(fs::exists(Path("OUT.bmp")));
  // The legend refused in the first case is accepted once unlisted colours count as no region.
  // This run writes OUT.HOT, so it has to come after the checks that the file is absent.
  EXPECT_EQ(Run("build --unlisted none picture.bmp short.txt OUT.HOT").status, 0);
}

}  // namespace
