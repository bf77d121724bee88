// Bitmaps: LoadBitmapFile on plain, packed and malformed files with each
// error mode, LoadBitmapResource and LoadBitmapEx on a resource folder,
// DIBToDDB, the packed-DIB checks, and the kvsprite round trip (image ->
// set -> render -> the same pixels).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "kavrel.h"
#include "platform/platform.h"
#include "platform/surfaces.h"
#include "tools/kvpack/packed_file.h"
#include "tools/kvsprite/image_io.h"
#include "tools/kvsprite/sprite_encoder.h"

#if KVSPRITE_HAVE_PNG
#include <png.h>
#endif

namespace kavrel::imaging {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A 5 by 3 picture whose pixel (x, y) is 10 * y + x, colour k = grey k.
kvsprite::IndexedImage SmallImage() {
  kvsprite::IndexedImage image;
  // A width of 5 is deliberate: BMP rows are padded to a multiple of four bytes, so each row takes
  // 8 and a mix-up of width and row length shows in the pixels.
  image.width = 5;
  image.height = 3;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) image.pixels.push_back(static_cast<uint8_t>(10 * y + x));
  for (int k = 0; k < 256; ++k) image.colourTable.insert(image.colourTable.end(), {uint8_t(k), uint8_t(k), uint8_t(k), 0});
  return image;
}

// Gives each test an empty folder and records what the library reports. The message and error
// handlers are replaced for the length of a test and put back afterwards, because they are set
// globally and would otherwise leak into later tests.
class BitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs that go on at the same time out of each other's
    // files.
    dir_ = fs::temp_directory_path() / ("kavrel-bitmap-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    messages().clear();
    previousMessage_ = SetMessageHandler(&Record);
    // This handler simply returns, so if a call raises an error, control comes back to it and the
    // test can look at its return value.
    previousError_ = SetErrorHandler([] {});
  }
  void TearDown() override {
    SetMessageHandler(previousMessage_);
    SetErrorHandler(previousError_);
    fs::remove_all(dir_);
  }
  // Makes the parent folders too, so a name may hold a path such as APP.res/BITMAP/WHOLE. The
  // stream is a temporary that closes at the end of its statement, so the file is complete before
  // the path is returned.
  std::string Write(const std::string& name, const Bytes& data) {
    const fs::path p = dir_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                             static_cast<std::streamsize>(data.size()));
    return p.string();
  }
  // The list is static because Record is passed as a plain function pointer and has no fixture
  // object to reach. It therefore survives from test to test, and SetUp has to clear it.
  static std::vector<std::pair<std::string, bool>>& messages() {
    static std::vector<std::pair<std::string, bool>> m;
    return m;
  }
  static int32_t KAVREL_CALL Record(const char* text, int32_t isError) {
    messages().emplace_back(text, isError != 0);
    return 1;
  }
  fs::path dir_;
  KavrelMessageProc previousMessage_ = nullptr;
  KavrelErrorProc previousError_ = nullptr;
};

TEST_F(BitmapTest, PlainFileComesBackByteForByte) {
  const Bytes file = kvsprite::WriteBmp(SmallImage());
  const std::string path = Write("PIC.BMP", file);
  // Mode 1 reports failures as messages, so the empty list checked at the end means that nothing
  // was reported, not that reporting was off.
  auto* dib = static_cast<uint8_t*>(LoadBitmapFile(path.c_str(), 1));
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(Bytes(dib, dib + file.size()), file);
  EXPECT_EQ(dib[14], 40);  // the information header follows the file header
  Free(dib);
  EXPECT_TRUE(messages().empty());
}

TEST_F(BitmapTest, PackedFileIsUnpacked) {
  const Bytes file = kvsprite::WriteBmp(SmallImage());
  for (char method : {'x', '5'}) {
    const std::string path = Write(std::string("PACKED") + method + ".BMP", kvpack::MakePackedFile(file, method));
    auto* dib = static_cast<uint8_t*>(LoadBitmapFile(path.c_str(), 0));
    ASSERT_NE(dib, nullptr) << method;
    EXPECT_EQ(Bytes(dib, dib + file.size()), file);
    Free(dib);
  }
}

// Runs every bad file through four modes. Each load gives null; modes 1 and 2 send exactly one
// message, flagged as an error only in mode 1, while modes 0 and 3 stay silent.
TEST_F(BitmapTest, MissingAndCorruptFilesAreReportedAsTheModeSays) {
  const Bytes text = {'h', 'e', 'l', 'l', 'o'};
  struct Case {
    const char* name;
    Bytes contents;  // empty: no file
    const char* message;
  };
  // TEXT.BMP is a proper packed file whose contents are no bitmap, and JUNK.BMP holds the same
  // five bytes unpacked, so the check after unpacking and the check on plain data are both
  // reached.
  std::vector<Case> cases = {
      {"MISSING.BMP", {}, "File not found"},
      {"TEXT.BMP", kvpack::MakePackedFile(text), "corrupted file"},
      {"JUNK.BMP", text, "corrupted file"},
  };
  for (const char* fixture : {"bitmap-truncated-rows.bmp", "bitmap-huge-header.bmp", "bitmap-huge-palette.bmp",
                              "bitmap-header-only.bmp"}) {
    std::ifstream in(std::string(KAVREL_TEST_DATA) + "/imaging/data/" + fixture, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty fixture would be taken for the "no file" case below and be tested under the wrong
    // meaning.
    ASSERT_FALSE(b.empty()) << fixture;
    cases.push_back({fixture, b, "corrupted file"});
  }
  for (const Case& c : cases) {
    const std::string path = c.contents.empty() ? (dir_ / c.name).string() : Write(c.name, c.contents);
    for (int mode : {0, 1, 2, 3}) {
      SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
      // Cleared for each mode, so that the count below belongs to a single call.
      messages().clear();
      EXPECT_EQ(LoadBitmapFile(path.c_str(), mode), nullptr);
      if (mode == 1 || mode == 2) {
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].first, path + ": " + c.message);
        EXPECT_EQ(messages()[0].second, mode == 1);
      } else {
        EXPECT_TRUE(messages().empty());
      }
    }
  }
}

TEST_F(BitmapTest, ResourcesHoldingFilesAreCopiedOrUnpacked) {
  const Bytes file = kvsprite::WriteBmp(SmallImage());
  Write("APP.res/BITMAP/WHOLE", file);
  Write("APP.res/BITMAP/PACKED", kvpack::MakePackedFile(file));
  Write("APP.res/BITMAP/#100", Bytes(file.begin() + 14, file.end()));  // the standard form
  // No app.dll is ever written: the module's resources come from the APP.res folder beside that
  // path, found although the case differs. The name "packed" below likewise finds PACKED.
  void* module = platform::OpenResourceModule((dir_ / "app.dll").string().c_str());
  for (const char* name : {"WHOLE", "packed"}) {
    auto* dib = static_cast<uint8_t*>(LoadBitmapResource(module, name, "BITMAP"));
    ASSERT_NE(dib, nullptr) << name;
    EXPECT_EQ(Bytes(dib, dib + file.size()), file);
    Free(dib);
  }
  // A small number in place of the name pointer asks for resource #100. That entry lacks the
  // 14-byte file header, and LoadBitmapResource answers null for it without a message, as it does
  // for an unknown name.
  EXPECT_EQ(LoadBitmapResource(module, reinterpret_cast<const char*>(uintptr_t{100}), "BITMAP"), nullptr);
  EXPECT_EQ(LoadBitmapResource(module, "NONE", "BITMAP"), nullptr);
  EXPECT_TRUE(messages().empty());

  // The standard form is read by LoadBitmapEx, with its palette.
  KavrelSurface palette = 0xDEAD;
  // A failed load must leave the caller's palette variable as it was, which the marker value
  // shows.
  EXPECT_EQ(LoadBitmapEx(module, "NONE", &palette), 0u);
  EXPECT_EQ(palette, 0xDEADu);
  const KavrelSurface bitmap = LoadBitmapEx(module, "#100", &palette);
  ASSERT_NE(bitmap, 0u);
  std::vector<uint32_t> colours;
  ASSERT_TRUE(platform::GetPaletteColours(palette, colours));
  EXPECT_EQ(colours.size(), 256u);
  const KavrelSurface dc = platform::CreateMemoryContext();
  platform::SelectBitmap(dc, bitmap);
  EXPECT_EQ(platform::GetPixelColour(dc, 4, 2), 0x181818u);  // 10 * 2 + 4 = 24 = grey 0x18
  EXPECT_EQ(platform::GetPixelColour(dc, 0, 0), 0u);
  // DIBToDDB of the same picture gives the same pixels.
  const KavrelSurface copy = DIBToDDB(file.data() + 14, file.data() + 14 + 40 + 1024, palette);
  const KavrelSurface dc2 = platform::CreateMemoryContext();
  platform::SelectBitmap(dc2, copy);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(platform::GetPixelColour(dc2, x, y), platform::GetPixelColour(dc, x, y));
  // Each context lets go of its bitmap and is deleted first, since by the GDI rules a bitmap
  // cannot be deleted while it is selected. The next line expects every deletion to succeed.
  for (KavrelSurface d : {dc, dc2}) platform::SelectBitmap(d, 0), DeleteSurfaceObject(d);
  for (KavrelSurface o : {bitmap, copy, palette}) EXPECT_EQ(DeleteSurfaceObject(o), 1);
}

TEST(SurfaceOps, ThreadContextIsMadeOnceAndCopiesSections) {
  const KavrelSurface context = ThreadSurfaceContext();
  ASSERT_NE(context, 0u);
  EXPECT_EQ(ThreadSurfaceContext(), context);
  // A section of two colours copied into a device bitmap through the table.
  uint8_t info[40 + 8] = {};
  // The height of -1 makes the single row top-down. The bytes set next give one plane, 8 bits per
  // pixel and two used colours, so the table ends at byte 48, the size of info.
  const int32_t header[] = {40, 2, -1};
  std::memcpy(info, header, sizeof header);
  info[12] = 1, info[14] = 8, info[32] = 2;
  info[40 + 6] = 0xFF;  // entry 1: red
  uint8_t* pixels = nullptr;
  const KavrelSurface section = CurrentSurfaceOps().createSection(context, info, &pixels);
  ASSERT_NE(section, 0u);
  // Only the second pixel is written; the first is expected to read as entry 0, so the test counts
  // on section memory starting out as zero.
  pixels[1] = 1;
  platform::SelectBitmap(context, section);
  const KavrelSurface target = platform::CreateDeviceBitmap(2, 1, 32);
  const KavrelSurface dc = platform::CreateMemoryContext();
  platform::SelectBitmap(dc, target);
  ASSERT_TRUE(CurrentSurfaceOps().blit(dc, 0, 0, 2, 1, context, 0, 0));
  EXPECT_EQ(platform::GetPixelColour(dc, 0, 0), 0u);
  // The table stores red as the third byte of an entry, while a colour value keeps it in the
  // lowest byte, hence 0x0000FF.
  EXPECT_EQ(platform::GetPixelColour(dc, 1, 0), 0x0000FFu);
  // The thread's context lives on after this test, so it must not keep the section that is about
  // to be deleted. It is also left out of the deletion list.
  platform::SelectBitmap(context, 0);
  platform::SelectBitmap(dc, 0);
  for (KavrelSurface o : {dc, target, section}) EXPECT_EQ(DeleteSurfaceObject(o), 1);
}

// ---------------------------------------------------------------------------
// kvsprite round trip
// ---------------------------------------------------------------------------

#ifdef KAVREL_KVSPRITE
TEST_F(BitmapTest, KvspriteRoundTripGivesBackThePixels) {
  // Transparent key 0 around a shape with runs of every length class.
  kvsprite::IndexedImage image;
  image.width = 700;
  image.height = 4;
  image.pixels.assign(700 * 4, 0);
  for (int x = 3; x < 690; ++x) image.pixels[x] = static_cast<uint8_t>(x % 7 + 1);          // copies
  for (int x = 10; x < 610; ++x) image.pixels[700 + x] = 9;                               // a long fill
  for (int x = 0; x < 700; x += 3) image.pixels[1400 + x] = static_cast<uint8_t>(x % 250 + 1);  // skips
  // The last row is 699 transparent pixels and then one opaque pixel at the right edge. Together
  // with the first row it makes the opaque box span the full height.
  image.pixels[2100 + 699] = 5;
  const std::string in = Write("shape.bmp", kvsprite::WriteBmp(image));
  for (const char* kind : {"plain", "trimmed"}) {
    SCOPED_TRACE(kind);
    const std::string set = (dir_ / (std::string(kind) + ".set")).string();
    const std::string out = (dir_ / (std::string(kind) + ".bmp")).string();
    const std::string tool = KAVREL_KVSPRITE;
    // The same picture goes in twice and sprite 1 is rendered, so finding a sprite other than the
    // first is tested as well.
    ASSERT_EQ(std::system((tool + " build --kind " + kind + " " + set + " " + in + " " + in).c_str()), 0);
    ASSERT_EQ(std::system((tool + " render " + set + " 1 " + out).c_str()), 0);
    ASSERT_EQ(std::system((tool + " info " + set + " > " + (dir_ / "info.txt").string()).c_str()), 0);
    Bytes rendered;
    ASSERT_TRUE(kvsprite::ReadWholeFile(out, rendered));
    const auto back = kvsprite::ReadBmp(rendered, nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 700);
    // Transparent pixels are not drawn, so this equality also needs the rendered background to be
    // 0, the key itself.
    EXPECT_EQ(back->pixels, image.pixels);
    std::ifstream info(dir_ / "info.txt");
    const std::string listing((std::istreambuf_iterator<char>(info)), std::istreambuf_iterator<char>());
    EXPECT_NE(listing.find("2 sprites"), std::string::npos);
    // The shape reaches every edge, so trimming keeps the whole frame.
    EXPECT_NE(listing.find("frame 700x4 offset 0,0 stored 700x4"), std::string::npos) << listing;
  }
  // A trimmed sprite stores only the box around the opaque pixels.
  kvsprite::IndexedImage dot;
  dot.width = 9;
  dot.height = 9;
  dot.pixels.assign(81, 0);
  // The only opaque pixel lies at column 6, row 4. The stored box is therefore 1 by 1 at offset
  // (6, 4), while the frame stays 9 by 9.
  dot.pixels[4 * 9 + 6] = 3;
  const auto sprite = kvsprite::EncodeSprite(dot, 0, kvsprite::SpriteStyle::kTrimmed);
  ASSERT_TRUE(sprite);
  int32_t size[2], offset[2], stored[2];
  ASSERT_EQ(GetSpriteSizeEx(sprite->data(), 0, size, offset, stored), 1);
  EXPECT_EQ((std::vector<int>{size[0], size[1], offset[0], offset[1], stored[0], stored[1]}),
            (std::vector<int>{9, 9, 6, 4, 1, 1}));
}

#if KVSPRITE_HAVE_PNG
TEST_F(BitmapTest, KvspriteReadsPalettePngImages) {
  // A 6 by 2 palette PNG written by libpng; index 0 is the key.
  const uint8_t pixels[12] = {0, 1, 1, 1, 0, 2, 3, 0, 0, 4, 4, 4};
  uint8_t colours[3 * 5] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = 6;
  png.height = 2;
  png.format = PNG_FORMAT_RGB_COLORMAP;
  png.colormap_entries = 5;
  const std::string in = (dir_ / "small.png").string();
  // The second 0 is the row stride, which libpng takes to mean rows without padding.
  ASSERT_TRUE(png_image_write_to_file(&png, in.c_str(), 0, pixels, 0, colours));
  const std::string set = (dir_ / "png.set").string(), out = (dir_ / "png.bmp").string();
  const std::string tool = KAVREL_KVSPRITE;
  ASSERT_EQ(std::system((tool + " build " + set + " " + in).c_str()), 0);
  // The colours come from the PNG through --palette, so the last check covers reading its palette
  // as well as its pixels. Red is the first byte of an entry there and the third in the BMP table.
  ASSERT_EQ(std::system((tool + " render --palette " + in + " " + set + " 0 " + out).c_str()), 0);
  Bytes rendered;
  ASSERT_TRUE(kvsprite::ReadWholeFile(out, rendered));
  const auto back = kvsprite::ReadBmp(rendered, nullptr);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixels, Bytes(pixels, pixels + 12));
  ASSERT_GE(back->colourTable.size(), 8u);
  EXPECT_EQ(back->colourTable[4 + 2], 255);  // entry 1 is red (blue, green, red, 0)
}
#endif
#endif

}  // namespace
}  // namespace kavrel::imaging
