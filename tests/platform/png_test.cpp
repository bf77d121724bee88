// The screenshot PNG writer, read back by libpng's reader: the pixels that
// went in come out, whatever the pitch, and flat screens compress.
#include "platform/headless/headless_window_system.h"
#include "platform/headless/png.h"
#include "platform/file_replacement.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kavrel::platform::headless {
namespace {

// Decodes with libpng's reader into 8-bit RGB; checks the header says 8-bit
// truecolour.  Empty on failure.
std::vector<uint8_t> ReadPng(const std::vector<uint8_t>& png, int& width, int& height) {
  EXPECT_GE(png.size(), 33u);
  if (png.size() < 33) return {};
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  EXPECT_EQ(png[24], 8) << "bit depth";
  EXPECT_EQ(png[25], 2) << "truecolour";
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    ADD_FAILURE() << image.message;
    return {};
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << image.message;
    return {};
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return rgb;
}

TEST(Png, RoundTripsAnyPitch) {
  // Noise (hard to compress) from sources whose pitch is a whole number of
  // pixels wider, a few bytes wider, and exact.
  const int w = 200, h = 120;
  for (size_t pitch : {size_t{w * 3}, size_t{w * 3 + 7}, size_t{w * 3 + 12}}) {
    std::vector<uint8_t> src(pitch * h);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    int rw = 0, rh = 0;
    std::vector<uint8_t> rgb = ReadPng(EncodePng(src.data(), w, h, pitch), rw, rh);
    ASSERT_EQ(rw, w) << pitch;
    ASSERT_EQ(rh, h) << pitch;
    for (int y = 0; y < h; ++y)
      ASSERT_TRUE(std::equal(rgb.begin() + y * w * 3, rgb.begin() + (y + 1) * w * 3,
                             src.begin() + static_cast<ptrdiff_t>(y * pitch)))
          << "pitch " << pitch << " row " << y;
  }
  std::vector<uint8_t> src(w * 3 * h);
  EXPECT_TRUE(EncodePng(src.data(), 0, 1, w * 3).empty());
  EXPECT_TRUE(EncodePng(src.data(), w, h, w * 3 - 1).empty());
  EXPECT_TRUE(EncodePng(nullptr, w, h, w * 3).empty());
}

TEST(Png, ScreensCompress) {
  // A 640x480 screen of a few flat areas, as applications draw them, takes
  // a small fraction of its 921,600 pixel bytes.
  const int w = 640, h = 480;
  std::vector<uint8_t> src(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &src[(static_cast<size_t>(y) * w + x) * 3];
      bool sky = y < 300, house = x > 200 && x < 400 && y > 150 && y < 380;
      p[0] = house ? 0xC0 : sky ? 0x60 : 0x20;
      p[1] = house ? 0x40 : sky ? 0xA0 : 0xC0;
      p[2] = house ? 0x30 : sky ? 0xF0 : 0x20;
    }
  std::vector<uint8_t> png = EncodePng(src.data(), w, h, static_cast<size_t>(w) * 3);
  EXPECT_LT(png.size(), 10000u);
  int rw = 0, rh = 0;
  EXPECT_EQ(ReadPng(png, rw, rh), src);
}

TEST(Png, ScreenshotFileShowsTheScreen) {
  HeadlessWindowSystem ws(Options{64, 32, 0x336699, kNoTimeLimit});
  auto path = std::filesystem::temp_directory_path() / "kavrel_png_screenshot.png";
  std::string error;
  ASSERT_TRUE(ws.WriteScreenshot(path.string(), &error)) << error;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(path);
  int w = 0, h = 0;
  std::vector<uint8_t> rgb = ReadPng(png, w, h);
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 32);
  EXPECT_EQ(rgb[0], 0x33);
  EXPECT_EQ(rgb[1], 0x66);
  EXPECT_EQ(rgb[2], 0x99);
  EXPECT_FALSE(ws.WriteScreenshot("/nonexistent-dir/x.png", &error));
  EXPECT_NE(error.find("unable to create file"), std::string::npos);

  // A disk that fills up during the write keeps the screenshot before.
  { std::ofstream(path, std::ios::binary) << "before"; }
  LimitReplacementBytes(100);
  EXPECT_FALSE(ws.WriteScreenshot(path.string(), &error));
  LimitReplacementBytes(-1);
  EXPECT_NE(error.find("unable to write file"), std::string::npos) << error;
  std::ifstream again(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "before");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace kavrel::platform::headless
