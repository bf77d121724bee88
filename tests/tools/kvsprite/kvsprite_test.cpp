// kvsprite's inputs and outputs: the set is named with -o and written whole,
// the older form never replaces a picture, palette PNGs keep their indices
// with transparency as the key, truecolour PNGs are mapped to a given
// palette, and standard input and output work as files.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/tools/run_program.h"
#include "tools/kvsprite/image_io.h"

namespace {

namespace fs = std::filesystem;
using kavrel::kvsprite::Bytes;
using kavrel::testing::RunProgram;

class KvspriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kavrel-kvsprite-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  Bytes Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  kavrel::testing::ProgramOutcome Kvsprite(const std::string& args) const {
    return RunProgram("cd '" + dir_.string() + "' && '" KAVREL_KVSPRITE "' " + args);
  }
  // Renders sprite 0 of the set and reads the picture's indices back.
  Bytes RenderedPixels(const std::string& set, uint8_t key = 0) const {
    auto o = Kvsprite("render --key " + std::to_string(key) + " " + set + " 0 back.bmp");
    EXPECT_EQ(o.status, 0) << o.err;
    const auto back = kavrel::kvsprite::ReadBmp(Read("back.bmp"), nullptr);
    return back ? back->pixels : Bytes{};
  }
  void WritePng(const std::string& name, uint32_t format, int w, int h, const void* pixels, const void* colours,
                int entries) const {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(w);
    png.height = static_cast<png_uint_32>(h);
    png.format = format;
    png.colormap_entries = static_cast<png_uint_32>(entries);
    ASSERT_TRUE(png_image_write_to_file(&png, Path(name).c_str(), 0, pixels, 0, colours)) << png.message;
  }
  void WritePalettePicture(const std::string& name) const {
    // Key 0 black, 1 red, 2 green, 3 blue.
    kavrel::kvsprite::IndexedImage palette;
    palette.width = palette.height = 1;
    palette.pixels = {0};
    palette.colourTable = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    std::ofstream(Path(name), std::ios::binary) << std::string(
        reinterpret_cast<const char*>(kavrel::kvsprite::WriteBmp(palette).data()),
        kavrel::kvsprite::WriteBmp(palette).size());
  }
  fs::path dir_;
};

TEST_F(KvspriteTest, BuildNamesItsOutputAndNeverReplacesAPicture) {
  const uint8_t pixels[4] = {0, 1, 2, 3};
  const uint8_t colours[12] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  WritePng("a.png", PNG_FORMAT_RGB_COLORMAP, 4, 1, pixels, colours, 4);
  WritePng("b.png", PNG_FORMAT_RGB_COLORMAP, 4, 1, pixels, colours, 4);
  auto o = Kvsprite("build -o out.set a.png");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(RenderedPixels("out.set"), Bytes(pixels, pixels + 4));
  EXPECT_EQ(Kvsprite("build --output=out.set a.png b.png").status, 0);
  // The older form replaces a set, but not a picture named first by mistake.
  EXPECT_EQ(Kvsprite("build out.set a.png").status, 0);
  const Bytes before = Read("a.png");
  o = Kvsprite("build a.png b.png");
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("refusing to replace 'a.png', which is not a sprite set"), std::string::npos) << o.err;
  EXPECT_EQ(Read("a.png"), before);
  o = Kvsprite("build -o a.png a.png");
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("refusing to overwrite the input 'a.png'"), std::string::npos) << o.err;
  EXPECT_EQ(Read("a.png"), before);
  // A failed build leaves the old set and no temporary file.
  const Bytes set = Read("out.set");
  o = Kvsprite("build -o out.set a.png missing.png");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("missing.png"), std::string::npos) << o.err;
  EXPECT_EQ(Read("out.set"), set);
  o = Kvsprite("build -o no/such/folder/out.set a.png");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("cannot write 'no/such/folder/out.set': No such file or directory"), std::string::npos)
      << o.err;
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 4u);  // a.png, b.png, out.set, back.bmp
}

TEST_F(KvspriteTest, PalettePngTransparencyBecomesTheKey) {
  // Entry 2 is clear in tRNS, entry 3 half opaque (kept), entry 1 opaque.
  const uint8_t pixels[6] = {1, 2, 3, 2, 1, 1};
  const uint8_t colours[16] = {0, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128};
  WritePng("clear.png", PNG_FORMAT_RGBA_COLORMAP, 3, 2, pixels, colours, 4);
  for (int key : {0, 5}) {
    SCOPED_TRACE(key);
    auto o = Kvsprite("build --key " + std::to_string(key) + " -o clear.set clear.png");
    ASSERT_EQ(o.status, 0) << o.err;
    const uint8_t k = static_cast<uint8_t>(key);
    EXPECT_EQ(RenderedPixels("clear.set", k), (Bytes{1, k, 3, k, 1, 1}));
  }
}

TEST_F(KvspriteTest, TruecolourPngsAreMappedToTheGivenPalette) {
  WritePalettePicture("palette.bmp");
  // Near red, near blue, clear (any colour), near green; then pure black,
  // which must not take the key's entry.
  const uint8_t rgba[5 * 4] = {250, 10, 5, 255, 0, 0, 200, 255, 255, 255, 255, 0, 20, 240, 20, 200, 0, 0, 0, 255};
  WritePng("true.png", PNG_FORMAT_RGBA, 5, 1, rgba, nullptr, 0);
  auto o = Kvsprite("build --palette palette.bmp -o true.set true.png");
  ASSERT_EQ(o.status, 0) << o.err;
  const Bytes got = RenderedPixels("true.set");
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ((Bytes{got[0], got[1], got[2], got[3]}), (Bytes{1, 3, 0, 2}));
  EXPECT_NE(got[4], 0);
  const uint8_t rgb[3] = {1, 2, 3};
  WritePng("rgb.png", PNG_FORMAT_RGB, 1, 1, rgb, nullptr, 0);
  o = Kvsprite("build -o rgb.set rgb.png");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("rgb.png: an RGB or RGBA PNG needs --palette PICTURE"), std::string::npos) << o.err;
}

TEST_F(KvspriteTest, StandardInputAndOutputAreFiles) {
  const uint8_t pixels[4] = {0, 1, 2, 3};
  const uint8_t colours[12] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  WritePng("a.png", PNG_FORMAT_RGB_COLORMAP, 4, 1, pixels, colours, 4);
  auto o = Kvsprite("build -o - - < a.png > piped.set");
  ASSERT_EQ(o.status, 0) << o.err;
  ASSERT_EQ(Kvsprite("build -o file.set a.png").status, 0);
  EXPECT_EQ(Read("piped.set"), Read("file.set"));
  o = Kvsprite("info - < piped.set");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out.rfind("1 sprite\n0: PKXW frame 4x1", 0), 0u) << o.out;
}

}  // namespace
