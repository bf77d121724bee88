// The screenshot PNG writer, read back by a small independent reader that
// checks the signature, every chunk's CRC, the stored deflate blocks and the
// Adler-32, then compares the pixels.
#include "platform/headless/headless_window_system.h"
#include "platform/headless/png.h"
#include "platform/file_replacement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kavrel::platform::headless {
namespace {

uint32_t Be32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]; }

// Returns the RGB rows or fails the test.
std::vector<uint8_t> ReadPng(const std::vector<uint8_t>& png, int& width, int& height) {
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_GE(png.size(), 8u);
  EXPECT_TRUE(std::equal(kSig, kSig + 8, png.begin()));
  std::vector<uint8_t> z;
  size_t pos = 8;
  bool sawEnd = false;
  std::vector<std::string> order;
  while (pos + 12 <= png.size()) {
    uint32_t len = Be32(&png[pos]);
    EXPECT_LE(pos + 12 + len, png.size());
    std::string type(png.begin() + static_cast<ptrdiff_t>(pos + 4), png.begin() + static_cast<ptrdiff_t>(pos + 8));
    order.push_back(type);
    const uint8_t* data = &png[pos + 8];
    // An independent bitwise CRC-32.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 4; i < 8 + len; ++i) {
      crc ^= png[pos + i];
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    EXPECT_EQ(~crc, Be32(data + len)) << type;
    if (type == "IHDR") {
      width = static_cast<int>(Be32(data));
      height = static_cast<int>(Be32(data + 4));
      EXPECT_EQ(data[8], 8);
      EXPECT_EQ(data[9], 2);
    } else if (type == "IDAT") {
      z.insert(z.end(), data, data + len);
    } else if (type == "IEND") {
      sawEnd = true;
    }
    pos += 12 + len;
  }
  EXPECT_TRUE(sawEnd);
  EXPECT_EQ(pos, png.size());
  EXPECT_EQ(order.front(), "IHDR");
  // zlib: header check, stored blocks only, Adler-32.
  EXPECT_EQ((z[0] * 256 + z[1]) % 31, 0);
  std::vector<uint8_t> raw;
  size_t p = 2;
  for (;;) {
    uint8_t head = z[p];
    EXPECT_EQ(head & 6, 0) << "stored block";
    unsigned n = z[p + 1] | (z[p + 2] << 8), nn = z[p + 3] | (z[p + 4] << 8);
    EXPECT_EQ(n ^ 0xFFFFu, nn);
    raw.insert(raw.end(), z.begin() + static_cast<ptrdiff_t>(p + 5), z.begin() + static_cast<ptrdiff_t>(p + 5 + n));
    p += 5 + n;
    if (head & 1) break;
  }
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ((b << 16) | a, Be32(&z[p]));
  EXPECT_EQ(raw.size(), static_cast<size_t>(height) * (static_cast<size_t>(width) * 3 + 1));
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = raw.data() + static_cast<size_t>(y) * (static_cast<size_t>(width) * 3 + 1);
    EXPECT_EQ(row[0], 0) << "filter none";
    rgb.insert(rgb.end(), row + 1, row + 1 + width * 3);
  }
  return rgb;
}

TEST(Png, KnownChecksums) {
  const uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc32(text, 9), 0xCBF43926u);
  EXPECT_EQ(Adler32(reinterpret_cast<const uint8_t*>("Wikipedia"), 9), 0x11E60398u);
}

TEST(Png, RoundTripsAcrossSeveralStoredBlocks) {
  // 200 x 120 x 3 + 120 filter bytes is more than one 65535-byte block;
  // the source pitch is wider than a row.
  const int w = 200, h = 120;
  const size_t pitch = w * 3 + 7;
  std::vector<uint8_t> src(pitch * h);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 31 + 7);
  int rw = 0, rh = 0;
  std::vector<uint8_t> rgb = ReadPng(EncodePng(src.data(), w, h, pitch), rw, rh);
  ASSERT_EQ(rw, w);
  ASSERT_EQ(rh, h);
  for (int y = 0; y < h; ++y)
    ASSERT_TRUE(std::equal(rgb.begin() + y * w * 3, rgb.begin() + (y + 1) * w * 3, src.begin() + static_cast<ptrdiff_t>(y * pitch)))
        << "row " << y;
  EXPECT_TRUE(EncodePng(src.data(), 0, 1, pitch).empty());
  EXPECT_TRUE(EncodePng(src.data(), w, h, w * 3 - 1).empty());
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
