// Palettes and colour corrections: logical and identity palettes against
// the system palette with and without static colours, taking the static
// colours over, pictures brought onto palettes, the DirectDraw helpers,
// and each correction against values worked out by hand.
#include "imaging/palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/dib.h"
#include "kavrel.h"
#include "platform/headless/headless_window_system.h"
#include "platform/surfaces.h"
#include "platform/system_palette.h"

namespace kavrel::imaging {
namespace {

using platform::PaletteEntry;

// An information header with its colour table (blue, green, red, 0), and
// the pixels in a buffer of their own.
struct Dib {
  // The 40-byte header comes first and the colour table follows it directly, so one pointer to
  // this buffer gives the functions under test both.
  std::vector<uint8_t> header;
  std::vector<uint8_t> pixels;

  // used and tableEntries are independent, so a header can claim 3 colours while 16 are present.
  // The buffer is sized by tableEntries alone. A negative height goes into the header as it is,
  // and the pixel buffer is sized by its absolute value.
  Dib(int width, int height, int bits, uint32_t used, int tableEntries) {
    BitmapInfoHeader h{};
    h.size = 40;
    h.width = width;
    h.height = height;
    h.planes = 1;
    h.bitCount = static_cast<uint16_t>(bits);
    h.clrUsed = used;
    header.resize(40 + 4 * static_cast<size_t>(tableEntries));
    std::memcpy(header.data(), &h, 40);
    // RowStride pads the rows, so a picture 5 pixels wide at 8 bits has rows of 8 bytes and pixels
    // holds the padding too.
    pixels.assign(RowStride(width, bits) * static_cast<uint64_t>(height < 0 ? -height : height), 0);
  }
  // Returns a copy. A changed field reaches the buffer after SetHeader writes the copy back.
  BitmapInfoHeader Header() const {
    BitmapInfoHeader h;
    std::memcpy(&h, header.data(), 40);
    return h;
  }
  void SetHeader(const BitmapInfoHeader& h) { std::memcpy(header.data(), &h, 40); }
  // k must be below the tableEntries given to the constructor, as nothing here checks it. Bytes go
  // in blue first, the order of a DIB colour table.
  void SetEntry(int k, int red, int green, int blue) {
    uint8_t* q = header.data() + 40 + 4 * k;
    q[0] = static_cast<uint8_t>(blue), q[1] = static_cast<uint8_t>(green), q[2] = static_cast<uint8_t>(red), q[3] = 0;
  }
  // Red, green, blue of entry k as 0x00BBGGRR.
  uint32_t Entry(int k) const {
    // Byte 2 is red and byte 0 blue, so the swap here gives the same layout as platform colours
    // and the two can be compared directly. The fourth byte lands in the top bits, so a table
    // entry that is not cleared there shows up in a comparison.
    const uint8_t* q = header.data() + 40 + 4 * k;
    return q[2] | (q[1] << 8) | (uint32_t{q[0]} << 16) | (uint32_t{q[3]} << 24);
  }
};

// Owns a palette block and gives it back with Free when it goes out of scope. It must not be
// copied, because both copies would free the same block. Count and Entry read through p without a
// check, so p must not be null when they are called.
struct LogPalette {
  explicit LogPalette(uint8_t* p) : p(p) {}
  ~LogPalette() { Free(p); }
  // The block starts with two version bytes and a two-byte count, low byte first; entries of 4
  // bytes follow from byte 4. Entry k must lie below Count.
  int Count() const { return p[2] | (p[3] << 8); }
  PaletteEntry Entry(int k) const { return {p[4 + 4 * k], p[5 + 4 * k], p[6 + 4 * k], p[7 + 4 * k]}; }
  uint8_t* p;
};

// The block comes from Malloc and belongs to the caller, who must pass it to Free or hand it to a
// LogPalette.
uint8_t* MakeLogPalette(const std::vector<PaletteEntry>& entries) {
  auto* p = static_cast<uint8_t*>(Malloc(static_cast<uint32_t>(4 + 4 * entries.size())));
  // The first two bytes read as 0x300, low byte first. The count needs both of its bytes: 256
  // entries are stored as 0 and 1.
  p[0] = 0, p[1] = 3, p[2] = static_cast<uint8_t>(entries.size()), p[3] = static_cast<uint8_t>(entries.size() >> 8);
  for (size_t k = 0; k < entries.size(); ++k)
    std::memcpy(p + 4 + 4 * k, &entries[k], 4);
  return p;
}

TEST(Palette, PaletteFromDibTakesTwoToTheBitsEntries) {
  Dib d(4, 4, 4, 3, 16);
  for (int k = 0; k < 16; ++k) d.SetEntry(k, k * 10, k * 5, 255 - k);
  LogPalette p(PaletteFromDib(d.header.data()));
  ASSERT_TRUE(p.p);
  EXPECT_EQ(p.p[0] | (p.p[1] << 8), 0x300);
  // 4 bits give 2^4 = 16 entries. This is an ASSERT because the next line reads entry 15.
  ASSERT_EQ(p.Count(), 16);  // colours used (3) is not consulted
  EXPECT_EQ(p.Entry(15), (PaletteEntry{150, 75, 240, 0}));
  Dib truecolour(2, 2, 24, 0, 0);
  LogPalette none(PaletteFromDib(truecolour.header.data()));
  // A truecolour picture gives a real palette block with no entries, unlike a null header, which
  // gives a null pointer.
  EXPECT_EQ(none.Count(), 0);
  EXPECT_EQ(PaletteFromDib(nullptr), nullptr);
}

// Red equals the index, so an entry found later tells where it came from: entry 150 is (150, 105,
// 7). Up to 256 entries are all different, and blue 7 keeps them from equalling black or white.
std::vector<PaletteEntry> Ramp(int count) {
  std::vector<PaletteEntry> e;
  for (int k = 0; k < count; ++k)
    e.push_back({static_cast<uint8_t>(k), static_cast<uint8_t>(255 - k), 7, 0});
  return e;
}

TEST(Palette, IdentityPaletteKeepsTheStaticColoursAndFillsTheMiddle) {
  // The system palette is shared by the tests in this process, so it is reset before use and again
  // at the end.
  platform::ResetSystemPalette();
  ASSERT_TRUE(platform::PaletteDevice());
  const auto system = platform::SystemPaletteEntries();
  auto given = Ramp(200);
  given[100] = {255, 255, 255, 0};  // white, one of the upper static colours
  uint8_t* raw = MakeLogPalette(given);
  LogPalette id(CreateIdentityPalette(raw));
  // The given block is released at once, so the checks below also rely on the identity palette
  // holding its own copy of the entries.
  Free(raw);
  ASSERT_EQ(id.Count(), 256);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(id.Entry(k), (PaletteEntry{system[k].red, system[k].green, system[k].blue, 0})) << k;
    EXPECT_EQ(id.Entry(255 - k), (PaletteEntry{system[255 - k].red, system[255 - k].green, system[255 - k].blue, 0}));
  }
  // Entries 10 to 189 (200 - 10 - 1) from the given palette.
  EXPECT_EQ(id.Entry(10), (PaletteEntry{10, 245, 7, platform::kPcNoCollapse}));
  EXPECT_EQ(id.Entry(189), (PaletteEntry{189, 66, 7, platform::kPcNoCollapse}));
  // White already sits at index 255, so this duplicate is marked reserved instead of no-collapse.
  // It still has to keep index 100, which the mapping check below covers.
  EXPECT_EQ(id.Entry(100), (PaletteEntry{255, 255, 255, platform::kPcReserved}));
  // 190 to 245 keep the system palette's colours (black after a reset).
  EXPECT_EQ(id.Entry(190), (PaletteEntry{0, 0, 0, platform::kPcNoCollapse}));
  EXPECT_EQ(id.Entry(245), (PaletteEntry{0, 0, 0, platform::kPcNoCollapse}));

  // Realised, it lands one to one in the system palette.
  std::vector<PaletteEntry> entries;
  for (int k = 0; k < 256; ++k) entries.push_back(id.Entry(k));
  std::vector<uint8_t> mapping;
  platform::RealizeInSystemPalette(entries, &mapping);
  // The flags matter here. Entries 190 to 245 are all black, and without no-collapse they could be
  // matched to the static black instead of each taking its own slot.
  for (int k = 0; k < 256; ++k) ASSERT_EQ(mapping[k], k) << k;
  // The colour arrives, but the no-collapse flag is not kept in the system palette.
  EXPECT_EQ(platform::SystemPaletteEntries()[150], (PaletteEntry{150, 105, 7, 0}));

  // Without static use only black and white stay.
  ASSERT_EQ(platform::SetSystemPaletteUse(platform::kSysPalNoStatic), platform::kSysPalStatic);
  raw = MakeLogPalette(Ramp(256));
  LogPalette all(CreateIdentityPalette(raw));
  Free(raw);
  // With 256 given entries, the replaced range now runs from 1 to 254. Entries 0 and 255 remain
  // static and carry no flags.
  EXPECT_EQ(all.Entry(1), (PaletteEntry{1, 254, 7, platform::kPcNoCollapse}));
  EXPECT_EQ(all.Entry(254), (PaletteEntry{254, 1, 7, platform::kPcNoCollapse}));
  EXPECT_EQ(all.Entry(255).flags, 0);
  platform::ResetSystemPalette();
}

// The order of the calls is the test: the second palette's mapping depends on what the first left
// behind. The same palette b maps to 11, 10 before clearing and to 10, 11 after it.
TEST(Palette, ClearingTheSystemPaletteMapsTheNextPaletteInOrder) {
  platform::ResetSystemPalette();
  const std::vector<PaletteEntry> a = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  const std::vector<PaletteEntry> b = {{4, 5, 6, 0}, {1, 2, 3, 0}};
  std::vector<uint8_t> mapping;
  platform::RealizeInSystemPalette(a, &mapping);
  // Slots 0 to 9 hold static colours, so the first free slots are 10 and 11.
  EXPECT_EQ(mapping, (std::vector<uint8_t>{10, 11}));
  // Collapsible entries find their colours where the last palette left them.
  platform::RealizeInSystemPalette(b, &mapping);
  EXPECT_EQ(mapping, (std::vector<uint8_t>{11, 10}));
  ClearSystemPalette();
  for (int k = 10; k < 246; ++k) ASSERT_EQ(platform::SystemPaletteEntries()[k], (PaletteEntry{0, 0, 0, 0})) << k;
  platform::RealizeInSystemPalette(b, &mapping);
  EXPECT_EQ(mapping, (std::vector<uint8_t>{10, 11}));
  platform::ResetSystemPalette();
}

TEST(Palette, TakingTheStaticColoursOverAndGivingThemBack) {
  platform::ResetSystemPalette();
  constexpr int kWindow = 5, kWindowText = 8, kHighlight = 13;
  // Two elements get unusual colours before the takeover. They show later whether the saved
  // colours come back, which default colours could not prove.
  const int elements[2] = {kWindow, kHighlight};
  const uint32_t custom[2] = {0x123456, 0x654321};
  platform::SetSystemColours(2, elements, custom);
  // Taking over switches the palette use, leaves 2 static colours and sets the elements to black
  // or white, here a white window with black text and a black highlight.
  SetSystemPaletteUseEx(true);
  EXPECT_EQ(platform::GetSystemPaletteUse(), platform::kSysPalNoStatic);
  EXPECT_EQ(platform::StaticColourCount(), 2);
  EXPECT_EQ(platform::GetSystemColour(kWindow), 0xFFFFFFu);
  EXPECT_EQ(platform::GetSystemColour(kWindowText), 0u);
  EXPECT_EQ(platform::GetSystemColour(kHighlight), 0u);
  // Taking over again changes nothing.
  const uint32_t changed = 0xABCDEF;
  // A second takeover that did its work again would turn this colour white and save the wrong one.
  // The window must therefore still be 0xABCDEF after the call, and giving back must restore
  // 0x123456 from before the first takeover.
  platform::SetSystemColours(1, elements, &changed);
  SetSystemPaletteUseEx(true);
  EXPECT_EQ(platform::GetSystemColour(kWindow), changed);
  SetSystemPaletteUseEx(false);
  EXPECT_EQ(platform::GetSystemPaletteUse(), platform::kSysPalStatic);
  EXPECT_EQ(platform::GetSystemColour(kWindow), 0x123456u);
  EXPECT_EQ(platform::GetSystemColour(kHighlight), 0x654321u);
  EXPECT_EQ(platform::SystemPaletteEntries()[255], (PaletteEntry{255, 255, 255, 0}));
  platform::ResetSystemPalette();
}

TEST(Palette, WithoutAPaletteDeviceNothingSpecialHappens) {
  platform::ResetSystemPalette();
  // The window system stays in scope to the end of the test, and the assertion below confirms the
  // condition that the other expectations rest on.
  platform::headless::HeadlessWindowSystem ws{platform::headless::Options{}};
  ASSERT_FALSE(platform::PaletteDevice());
  uint8_t* raw = MakeLogPalette(Ramp(20));
  LogPalette copy(CreateIdentityPalette(raw));
  Free(raw);
  ASSERT_EQ(copy.Count(), 256);
  // No static colours are put in: entry 0 is the ramp's own first colour, and flags stay 0. The 20
  // given entries are still extended to 256, with zeros from entry 20.
  EXPECT_EQ(copy.Entry(0), (PaletteEntry{0, 255, 7, 0}));
  EXPECT_EQ(copy.Entry(19), (PaletteEntry{19, 236, 7, 0}));
  EXPECT_EQ(copy.Entry(20), (PaletteEntry{0, 0, 0, 0}));
  const uint32_t before = platform::GetSystemColour(5);
  SetSystemPaletteUseEx(true);
  EXPECT_EQ(platform::GetSystemColour(5), before);
  EXPECT_EQ(platform::StaticColourCount(), 20);
}

TEST(Palette, GetLogPaletteKeepsEntryFlags) {
  // Colours are 0x00BBGGRR, so 0x060504 comes back as red 4, green 5, blue 6. The handle stays the
  // test's own and is deleted below, apart from the block that p frees.
  const platform::SurfaceHandle h = platform::CreatePaletteWithFlags({0x030201, 0x060504}, {0, platform::kPcReserved});
  LogPalette p(GetLogPalette(h));
  ASSERT_EQ(p.Count(), 2);
  EXPECT_EQ(p.Entry(1), (PaletteEntry{4, 5, 6, platform::kPcReserved}));
  EXPECT_EQ(GetLogPalette(0), nullptr);
  platform::DeleteSurfaceObject(h);
}

TEST(Palette, DibSetPaletteCopiesAndClearsTheRest) {
  std::vector<uint32_t> colours;
  for (int k = 0; k < 16; ++k) colours.push_back(0x010203u * static_cast<uint32_t>(k));
  const platform::SurfaceHandle pal = platform::CreatePalette(colours);
  Dib d(4, 4, 8, 0, 256);
  // The table is filled with 9s first, so that entries 16 to 255 reading 0 proves they were
  // cleared and not just left alone.
  for (int k = 0; k < 256; ++k) d.SetEntry(k, 9, 9, 9);
  ASSERT_TRUE(DibSetPalette(d.header.data(), pal));
  EXPECT_EQ(d.Header().clrUsed, 256u);
  // 0x010203 * 15 is 0x0F1E2D: red 45, green 30, blue 15.
  EXPECT_EQ(d.Entry(15), 0x010203u * 15);
  for (int k = 16; k < 256; ++k) ASSERT_EQ(d.Entry(k), 0u) << k;
  // Refused: 4 bits, 16 colours used, null arguments.
  Dib four(4, 4, 4, 0, 16);
  EXPECT_FALSE(DibSetPalette(four.header.data(), pal));
  Dib few(4, 4, 8, 16, 16);
  EXPECT_FALSE(DibSetPalette(few.header.data(), pal));
  EXPECT_FALSE(DibSetPalette(nullptr, pal));
  EXPECT_FALSE(DibSetPalette(d.header.data(), 0));
  platform::DeleteSurfaceObject(pal);
}

TEST(Palette, DibMapToPaletteMovesPixelsToTheNearestEntries) {
  std::vector<uint32_t> greys;
  for (uint32_t k = 0; k < 256; ++k) greys.push_back(k * 0x010101u);
  const platform::SurfaceHandle pal = platform::CreatePalette(greys);
  Dib d(5, 2, 8, 0, 256);  // stride 8
  for (int k = 0; k < 256; ++k) d.SetEntry(k, 255 - k, 255 - k, 255 - k);
  d.SetEntry(0, 10, 10, 14);  // nearest grey 11 (distance 1 + 1 + 9)
  // Grey 67 wins by one: 133² + 67² + 67² = 26667, against 134² + 66² + 66² = 26668 for grey 66.
  d.SetEntry(1, 200, 0, 0);   // nearest grey 67
  for (size_t k = 0; k < d.pixels.size(); ++k) d.pixels[k] = static_cast<uint8_t>(k);
  ASSERT_TRUE(DibMapToPalette(d.pixels.data(), MappedPixelBytes(d.header.data()), d.header.data(), pal));
  EXPECT_EQ(d.pixels[0], 11);
  EXPECT_EQ(d.pixels[1], 67);
  EXPECT_EQ(d.pixels[2], 253);
  // Byte 15 is padding of the second row and is mapped like a pixel: entry 15 is grey 240.
  EXPECT_EQ(d.pixels[15], 240);
  // The picture's table now holds the palette's colours. Entry 200 was grey 55 before the call, so
  // pixels and table must change together or the picture would change its look.
  EXPECT_EQ(d.Entry(200), 200 * 0x010101u);

  // The image size limits the bytes rewritten.
  Dib part(5, 2, 8, 0, 256);
  for (int k = 0; k < 256; ++k) part.SetEntry(k, 255 - k, 255 - k, 255 - k);
  BitmapInfoHeader h = part.Header();
  // Bytes 0 to 2 go from 1 to 254, since entry 1 is grey 254, while byte 3 keeps its 1.
  h.sizeImage = 3;
  part.SetHeader(h);
  part.pixels.assign(part.pixels.size(), 1);
  ASSERT_TRUE(DibMapToPalette(part.pixels.data(), MappedPixelBytes(part.header.data()), part.header.data(), pal));
  EXPECT_EQ(part.pixels[2], 254);
  EXPECT_EQ(part.pixels[3], 1);

  // A 4-bit picture is refused untouched; a compressed one after its
  // colours-used field became 256.
  Dib four(4, 4, 4, 0, 16);
  const auto before = four.header;
  EXPECT_FALSE(DibMapToPalette(four.pixels.data(), four.pixels.size(), four.header.data(), pal));
  EXPECT_EQ(four.header, before);
  Dib packed(4, 4, 8, 0, 256);
  h = packed.Header();
  h.compression = 1;
  packed.SetHeader(h);
  packed.pixels.assign(packed.pixels.size(), 5);
  EXPECT_FALSE(DibMapToPalette(packed.pixels.data(), packed.pixels.size(), packed.header.data(), pal));
  EXPECT_EQ(packed.Header().clrUsed, 256u);
  EXPECT_EQ(packed.pixels[0], 5);
  const platform::SurfaceHandle small = platform::CreatePalette({0, 0xFFFFFF});
  // The picture d was accepted above, so the palette of 2 colours is what causes the refusal.
  EXPECT_FALSE(DibMapToPalette(d.pixels.data(), d.pixels.size(), d.header.data(), small));
  platform::DeleteSurfaceObject(pal);
  platform::DeleteSurfaceObject(small);
}

TEST(Palette, DirectDrawSizesAndFlags) {
  struct Caps {
    int entries;
    uint32_t caps;
  };
  // Sizes round up to the next of 2, 4, 16 and 256 entries, so 5 gets the same flags as 16. More
  // than 256 gives 0.
  for (const Caps c : {Caps{1, 0x100}, Caps{2, 0x100}, Caps{3, 0x200}, Caps{4, 0x200}, Caps{5, 0x1}, Caps{16, 0x1},
                       Caps{17, 0x44}, Caps{256, 0x44}, Caps{257, 0}})
    EXPECT_EQ(PalSizeToCaps(c.entries), c.caps) << c.entries;
  struct Flags {
    uint32_t flags;
    int entries;
  };
  // When two size flags are set, as in 0x808, 0x8 decides and the answer is 16 rather than 2. A
  // flag that names no size gives 0.
  for (const Flags f : {Flags{0x10, 256}, Flags{0x20, 256}, Flags{0x8, 16}, Flags{0x1000, 4}, Flags{0x800, 2},
                        Flags{0x808, 16}, Flags{0x40, 0}})
    EXPECT_EQ(DdPalSizeFromFlags(f.flags), f.entries) << f.flags;
  // Caps is reused here with another meaning: the second field is the expected rounded size, not a
  // set of flags.
  for (const Caps c : {Caps{2, 2}, Caps{3, 4}, Caps{16, 16}, Caps{200, 256}}) {
    const platform::SurfaceHandle h = platform::CreatePalette(std::vector<uint32_t>(c.entries, 0));
    EXPECT_EQ(DdPalSize(h), static_cast<int>(c.caps)) << c.entries;
    platform::DeleteSurfaceObject(h);
  }
  EXPECT_EQ(DdPalSize(0), -1);
  Dib d(2, 2, 4, 0, 16);
  for (int k = 0; k < 16; ++k) d.SetEntry(k, k, 2 * k, 3 * k);
  // The 16 colours are extended to a palette of 256, with zeros after them. A truecolour picture
  // has no table to use and gives handle 0.
  const platform::SurfaceHandle h = DdPaletteFromBitmap(d.header.data());
  std::vector<uint32_t> colours;
  ASSERT_TRUE(platform::GetPaletteColours(h, colours));
  ASSERT_EQ(colours.size(), 256u);
  EXPECT_EQ(colours[15], 15u | (30u << 8) | (45u << 16));
  EXPECT_EQ(colours[16], 0u);
  platform::DeleteSurfaceObject(h);
  Dib truecolour(2, 2, 24, 0, 0);
  EXPECT_EQ(DdPaletteFromBitmap(truecolour.header.data()), 0u);
}

TEST(Gamma, EdgesAndRules) {
  struct Case {
    int value;
    double gamma;
    int expected;
  };
  // In range, the result is 255 * (value / 255)^(1 / gamma), rounded: 64 with gamma 2 gives
  // 127.75, so 128, and 64 with gamma 4 gives 180.49, so 180. Gamma 12 gives 255 where the formula
  // would give about 236. For 300 with gamma 0.01, the limit on the value wins over the tiny
  // gamma, which alone would lead to 0.
  const Case cases[] = {{0, 2.0, 0},     {255, 0.5, 255}, {128, 1.0, 128}, {64, 2.0, 128}, {100, 0.05, 0},
                        {100, 12.0, 255}, {300, 0.01, 255}, {-5, 1.0, 0},  {128, 0.5, 64}, {64, 4.0, 180},
                        {100, NAN, 0}};
  for (const Case& c : cases) EXPECT_EQ(GammaValue(c.value, c.gamma), c.expected) << c.value << " " << c.gamma;
  // The global function must agree with GammaValue.
  EXPECT_EQ(::Gamma(64, 2.0), 128);
}

TEST(ColourCorrection, ForwardCorrectionOfEachSetting) {
  ColourCorrection c;
  // A default correction leaves a channel as it is, which lets the cases below change one setting
  // at a time.
  for (int v : {0, 1, 100, 254, 255})
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(CorrectChannel(v, ch, c), v);
  c.tonal[0] = 0.5;
  EXPECT_EQ(CorrectChannel(200, 0, c), 100);
  // The settings build up on c, so tonal is still 0.5. Brightness is added after scaling: 200 *
  // 0.5 + 80 = 180, whereas adding first would give 140.
  c.bright[0] = 80;
  EXPECT_EQ(CorrectChannel(200, 0, c), 180);
  c.bright[0] = -150;
  EXPECT_EQ(CorrectChannel(200, 0, c), 0);
  // The sum of 100 and 2000000000 still fits in 32 bits and is then limited to 255.
  c.bright[0] = 2000000000;
  EXPECT_EQ(CorrectChannel(200, 0, c), 255);
  // Gamma 9 is used as 4; tonal 7 as 4; a tonal factor that is not a number as 0.
  ColourCorrection g;
  g.gamma[1] = 9;
  EXPECT_EQ(CorrectChannel(64, 1, g), 180);
  g.tonal[2] = 7;
  EXPECT_EQ(CorrectChannel(50, 2, g), 200);
  g.tonal[2] = NAN;
  g.bright[2] = 3;
  EXPECT_EQ(CorrectChannel(50, 2, g), 3);
  // t is tonal * 1000 truncated: 0.3337 gives 333.
  ColourCorrection t;
  // The value tells truncation apart: 255 * 0.3337 is 85.09, so using the factor in full would
  // give 85.
  t.tonal[0] = 0.3337;
  EXPECT_EQ(CorrectChannel(255, 0, t), 84);  // 255 * 333 / 1000 = 84.9
}

TEST(ColourCorrection, PicturesAndColours) {
  ColourCorrection c;
  c.tonal[0] = 0.5;
  c.bright[2] = 10;
  Dib table(2, 2, 8, 2, 2);
  table.SetEntry(0, 200, 50, 100);
  table.SetEntry(1, 255, 255, 250);
  CorrectPicture(table.header.data(), table.pixels.data(), c);
  EXPECT_EQ(table.Entry(0), 100u | (50u << 8) | (110u << 16));
  // Red 255 * 0.5 = 127.5 is cut to 127, and blue 250 + 10 is limited to 255. At 8 bits the
  // correction goes into the colour table.
  EXPECT_EQ(table.Entry(1), 127u | (255u << 8) | (255u << 16));

  Dib rgb(2, 2, 24, 0, 0);  // rows of 8 bytes: 6 of pixels, 2 of padding
  for (size_t k = 0; k < rgb.pixels.size(); ++k) rgb.pixels[k] = 100;
  CorrectPicture(rgb.header.data(), rgb.pixels.data(), c);
  // Pixels are stored blue, green, red: blue 100 + 10, green unchanged, red halved. The last two
  // bytes are padding and must keep their 100, or the row stride was not respected.
  const std::vector<uint8_t> row = {110, 100, 50, 110, 100, 50, 100, 100};
  EXPECT_EQ(std::vector<uint8_t>(rgb.pixels.begin(), rgb.pixels.begin() + 8), row);
  EXPECT_EQ(std::vector<uint8_t>(rgb.pixels.begin() + 8, rgb.pixels.end()), row);

  Dib sixteen(2, 2, 16, 0, 0);
  // With the same correction a 24-bit picture would change its first byte to 110; a 16-bit one is
  // left as it was.
  sixteen.pixels.assign(sixteen.pixels.size(), 100);
  CorrectPicture(sixteen.header.data(), sixteen.pixels.data(), c);
  EXPECT_EQ(sixteen.pixels[0], 100);

  EXPECT_EQ(CorrectColour(0x00FF80C8, c), 0x02FF8064u);  // red 200 -> 100, blue 255 stays 255
  EXPECT_EQ(CorrectColour(0x00000000, ColourCorrection{}), 0x02000000u);
}

// The result has red in bits 16 to 23 while the argument has it in the low byte. Hence the shifts
// by 16 for red, and the low byte for blue.
TEST(ColourCorrection, ReverseCorrection) {
  ColourCorrection c;
  EXPECT_EQ(ReverseCorrectColour(0x00332211, c), 0x00112233u);  // to 0x00RRGGBB
  c.tonal[0] = 0.5;
  EXPECT_EQ(ReverseCorrectColour(100, c) >> 16, 200u);
  c.bright[0] = 80;
  // The steps are undone in reverse order: (180 - 80) / 0.5 = 200. For 40 the difference is -40,
  // which is limited to 0.
  EXPECT_EQ(ReverseCorrectColour(180, c) >> 16, 200u);
  EXPECT_EQ(ReverseCorrectColour(40, c) >> 16, 0u);  // below the brightness offset
  ColourCorrection g;
  g.gamma[1] = 2;
  // 255 * (128 / 255)² is 64.25, so 64. The next line goes the other way and gets back to 128.
  EXPECT_EQ((ReverseCorrectColour(128u << 8, g) >> 8) & 0xFF, 64u);
  EXPECT_EQ(CorrectChannel(64, 1, g), 128);
  ColourCorrection zero;
  // A tonal factor of 0 cannot be undone by division, so the channel is expected to come out as 0.
  zero.tonal[2] = 0;
  EXPECT_EQ(ReverseCorrectColour(0x00FF0000, zero) & 0xFF, 0u);
}

}  // namespace
}  // namespace kavrel::imaging
