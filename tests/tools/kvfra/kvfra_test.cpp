// kvfra, the program: building from picture files, the background it
// writes, what info prints, and the refusals of bad input and usage.
#include <gtest/gtest.h>

#include "tests/support/run_tool.h"
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "present/frame_file.h"
#include "tools/kvsprite/image_io.h"

#ifdef KAVREL_KVFRA

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using kavrel::testing::Outcome;

// Three small pictures are made in SetUp, kept in pictures_ and written as BMP files, and the
// tests then run the built program on them by name inside dir_. Picture 0 is one flat colour,
// picture 1 changes its first pixel, and picture 2 keeps that change and recolours row 45 as well,
// so the tiles that differ are known beforehand. The size, 85 by 50, leaves partial tiles at the
// right and bottom edges. Results are judged by exit status, by printed text and by reading the
// written files back.
class KvfraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name depends on the process alone, so tests in one process reuse the folder, and
    // TearDown has to empty it between them.
    dir_ = fs::temp_directory_path() / ("kvfra_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    for (int f = 0; f < 3; ++f) {
      kavrel::kvsprite::IndexedImage p;
      p.width = 85;
      p.height = 50;
      p.pixels.assign(85 * 50, 3);
      // Pictures 0 and 1 write the fill value 3 here, which changes nothing; in picture 2 the row
      // becomes 7 across the full width and so touches three tiles.
      for (int x = 0; x < 85; ++x) p.pixels[static_cast<size_t>(45) * 85 + x] = static_cast<uint8_t>(f == 2 ? 7 : 3);
      if (f >= 1) p.pixels[0] = 9;
      pictures_.push_back(p);
      WriteBytes("p" + std::to_string(f) + ".bmp", kavrel::kvsprite::WriteBmp(p));
    }
  }
  void TearDown() override { fs::remove_all(dir_); }

  void WriteBytes(const std::string& name, const Bytes& data) const {
    std::ofstream((dir_ / name).string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  Bytes Read(const std::string& name) const {
    std::ifstream in((dir_ / name).string(), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  Outcome Run(const std::string& args) const { return kavrel::testing::RunTool(dir_.string(), KAVREL_KVFRA, args); }

  fs::path dir_;
  std::vector<kavrel::kvsprite::IndexedImage> pictures_;
};

TEST_F(KvfraTest, BuildStoresOnlyTheTilesThatChangeAndInfoListsThem) {
  // Both passes write the same file names, so the checks must follow their own build before the
  // next one replaces the files.
  for (const char* kind : {"delta", "frame"}) {
    Outcome built = Run(std::string("build --kind ") + kind + " --background BG.BMP ANI.FRA p0.bmp p1.bmp p2.bmp");
    ASSERT_EQ(built.status, 0) << built.output;
    std::string error;
    auto background = kavrel::kvsprite::ReadBmp(Read("BG.BMP"), &error);
    ASSERT_TRUE(background) << error;
    EXPECT_EQ(background->pixels, pictures_[0].pixels);
    Outcome info = Run("info ANI.FRA");
    ASSERT_EQ(info.status, 0) << info.output;
    // Picture 1 changes the top-left tile; picture 2 the bottom row of
    // tiles (rows 40 to 49, three tiles, the last cut to 5 columns), and
    // relative to the background the top-left tile too.
    const std::string tag = std::string(kind) == "delta" ? "DELT" : "FRAM";
    // The background equals picture 0, which leaves frame 0 with nothing to store.
    EXPECT_NE(info.output.find("grid 3 x 2 tiles, 3 frames\nframe 0: empty\nframe 1: " + tag + ", 1 tiles"),
              std::string::npos)
        << info.output;
    // A delta is measured against the picture before it, which already has the changed corner: 3
    // tiles. A frame is measured against the background: 3 + 1 = 4.
    EXPECT_NE(info.output.find("frame 2: " + tag + (tag == "DELT" ? ", 3 tiles" : ", 4 tiles")), std::string::npos)
        << info.output;
  }
}

TEST_F(KvfraTest, BadInputAndUsageAreRefused) {
  kavrel::kvsprite::IndexedImage other = pictures_[0];
  other.width = 84;
  // The pixel count has to match the new width, or the BMP would be malformed instead of merely a
  // different size.
  other.pixels.resize(84 * 50);
  WriteBytes("small.bmp", kavrel::kvsprite::WriteBmp(other));
  ASSERT_EQ(Run("build ANI.FRA p0.bmp p1.bmp").status, 0);
  Bytes cut = Read("ANI.FRA");
  // Cutting the end leaves the start intact, so the file is still recognised and reported as
  // corrupted, unlike p0.bmp below.
  cut.resize(cut.size() - 6);
  WriteBytes("CUT.FRA", cut);
  const struct {
    const char* args;
    int status;
    const char* says;
  } cases[] = {
      {"build OUT.FRA p0.bmp small.bmp", 1, "differ in size"},
      {"build OUT.FRA missing.bmp", 1, "missing.bmp"},
      {"info CUT.FRA", 1, "corrupted file"},
      {"info p0.bmp", 1, "not a frame animation"},
      {"build --kind other OUT.FRA p0.bmp", 2, "usage"},
      {"build OUT.FRA", 2, "usage"},
      {"build p0.bmp p0.bmp", 2, ""},
  };
  for (const auto& c : cases) {
    Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << c.args << ": " << o.output;
    // An empty expected text is found in whatever was printed, so the last case checks the status
    // alone.
    EXPECT_NE(o.output.find(c.says), std::string::npos) << c.args << ": " << o.output;
  }
  EXPECT_FALSE(fs::exists(dir_ / "OUT.FRA"));
}

}  // namespace

#endif  // KAVREL_KVFRA
