// Frame animations: the frame-sequence language, the checks of the ".FRA"
// reader, the player's drawing rules and timing, and kvfra round trips
// (pictures -> ".FRA" -> played frames equal to the pictures).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/interpreter.h"
#include "kernel/task.h"
#include "present/frame_file.h"
#include "present/frame_player.h"
#include "present/events.h"
#include "present/frame_sequence.h"
#include "present/page.h"
#include "platform/audio.h"
#include "tests/present/scenario.h"
#include "tests/support/media_files.h"
#include "tools/kvfra/fra_builder.h"
#include "tools/kvsprite/image_io.h"

namespace kavrel::testing {
namespace {

using present::BuildFrameSequence;
using present::kDissolveFlag;

// ---------------------------------------------------------------------------
// Frame sequences
// ---------------------------------------------------------------------------

struct SequenceCase {
  const char* text;
  // The base is added to letters, @ and #, but not to =. With base 100, "=7#1" gives 7 and then
  // 100 + 1 = 101; with base 5, "a@z" gives 5 + 1, 5 + 0 and 5 + 26.
  int32_t base;
  std::vector<int32_t> expected;
};

TEST(FrameSequence, ItemsEmitAsTheLanguageSays) {
  const int32_t f = kDissolveFlag;
  // A number before an item is its repeat count, and one after + - < > or $ is its argument. In
  // "3A2+1" from base 10, 3A emits 11 three times, then 2+1 steps by one twice to 12 and 13. > and
  // < emit the current value before they move it: "5>2" holds each of the values 0 to 4 for two
  // entries, and "E3<0" repeats the 5 of E before it falls to 4 and 3.
  const SequenceCase cases[] = {
      {"3A2+1", 10, {11, 11, 11, 12, 13}},
      {"5>2", 0, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}},
      {"&A", 0, {1 | f}},
      {"a@z", 5, {6, 5, 31}},
      {"#7..", 2, {9, 9, 9}},
      {"=7#1", 100, {7, 101}},
      {"C3-2", 0, {3, 1, -1, -3}},
      {"E3<0", 0, {5, 5, 4, 3}},
      {"3>0.", 0, {0, 1, 2, 3}},  // hold 0 counts as 1; the value goes on to 3
      {"A4$2B", 0, {1, -2, 2}},   // a cue is emitted once, and leaves the value
      {"$11$0A", 0, {1}},         // cues outside 1..10 emit nothing
      {"A ?!B", 0, {1, 2}},       // other characters are passed over
      {"&2A", 0, {1 | f, 1}},     // the flag marks one entry only
      {"", 3, {}},
      {"7", 0, {}},               // a repeat count without an item
  };
  for (const SequenceCase& c : cases) {
    auto list = BuildFrameSequence(c.text, c.base);
    // The assertion leaves the test when no list came back, so the dereference below is reached
    // only with a list. An empty text still gives a list, one with no entries.
    ASSERT_TRUE(list) << c.text;
    EXPECT_EQ(*list, c.expected) << c.text;
  }
}

TEST(FrameSequence, HugeRepeatCountsAreRefusedNotBuilt) {
  // Each text passes the limit of 65536 entries in its own way: a count too big for 32 bits, a
  // plain count of 70000, one entry too many, a product of 300 * 300 = 90000, and a product that
  // would overflow 32 bits if it were multiplied there before the check.
  for (const char* text : {"99999999999A", "70000.", "65537+1", "300>300", "2147483647<2147483647"})
    EXPECT_FALSE(BuildFrameSequence(text, 0)) << text;
  // The longest list allowed is built.
  auto list = BuildFrameSequence("65536A", 0);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), present::kMaxSequenceLength);
}

TEST(FrameSequence, ValuesWrapInsteadOfOverflowing) {
  // The = item sets 2147483647 without the base, and +1 wraps it to INT32_MIN. The # item adds the
  // base to its number: 2147483647 + 2147483647 is 4294967294, which is -2 in 32 bits.
  auto list = BuildFrameSequence("=2147483647+1#2147483647", 2147483647);
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<int32_t>{2147483647, INT32_MIN, -2}));
}

// ---------------------------------------------------------------------------
// The ".FRA" reader
// ---------------------------------------------------------------------------

using Bytes = std::vector<uint8_t>;

// Writes the low 16 bits of v, low byte first, and drops the rest. Nothing is resized here, so the
// buffer must already reach at + 2.
void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  // The low half goes first, so the whole number is little-endian: 0x20000000 is stored as 00 00
  // 00 20.
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// A header with a 2 by 2 grid, one chunk of one tile at (40, 0) and a
// directory of two frames (the second one empty).
Bytes SmallFile() {
  // The finished file is 76 bytes: the header at 0 to 23, the chunk at 24 to 51 and the directory
  // at 52 to 75. The tests below patch it by these offsets, so a change of layout here must be
  // carried over to them.
  Bytes b(24, 0);
  std::memcpy(b.data(), "ANIF", 4);
  Put16(b, 8, 2);
  Put16(b, 10, 2);
  const size_t chunk = b.size();
  b.resize(chunk + 16 + 12, 0);
  std::memcpy(b.data() + chunk, "FRAM", 4);
  Put32(b, chunk + 4, 1);
  Put16(b, chunk + 8, 40);
  Put16(b, chunk + 10, 0);
  // The sprite offset counts from the start of the chunk, not of the file: 8 bytes of kind and
  // tile count plus 8 bytes for the one tile entry make 16.
  Put32(b, chunk + 12, 16);
  const uint8_t sprite[12] = {'P', 'K', 'S', 'C', 7, 4, 1, 0, 1, 0, 8, 0};
  std::memcpy(b.data() + chunk + 16, sprite, sizeof sprite);
  const size_t dir = b.size();
  b.resize(dir + 8 + 16, 0);
  // The header's directory offset can be filled in only now, when the chunk before the directory
  // has its final size.
  Put32(b, 4, static_cast<uint32_t>(dir));
  std::memcpy(b.data() + dir, "DIR ", 4);
  Put32(b, dir + 4, 2);
  // A directory entry is a file offset and a size, here 24 and 16 + 12 = 28. The second entry
  // keeps its zeros, which makes it the empty frame.
  Put32(b, dir + 8, static_cast<uint32_t>(chunk));
  Put32(b, dir + 12, 28);
  return b;
}

TEST(FrameFile, AWellFormedFileReadsWithItsGridAndFrames) {
  Bytes b = SmallFile();
  present::FrameFile file;
  ASSERT_EQ(present::ReadFrameFile(b, file), present::FrameFileError::kNone);
  EXPECT_EQ(file.columns, 2);
  EXPECT_EQ(file.rows, 2);
  ASSERT_EQ(file.directory.size(), 2u);
  EXPECT_EQ(file.directory[1].size, 0u);
  present::FrameChunk chunk;
  // The directory's offset and size cut the chunk out of the file, and the chunk reader sees
  // nothing beyond it. The tile at pixel (40, 0) then comes out as column 40 / 40 = 1, row 0.
  std::span<const uint8_t> bytes(b.data() + file.directory[0].offset, file.directory[0].size);
  ASSERT_EQ(present::ReadFrameChunk(bytes, 2, 2, chunk), present::ChunkError::kNone);
  ASSERT_EQ(chunk.tiles.size(), 1u);
  EXPECT_EQ(chunk.tiles[0].column, 1);
  EXPECT_EQ(chunk.tiles[0].row, 0);
  EXPECT_EQ(chunk.tiles[0].sprite.size(), 12u);
}

TEST(FrameFile, BadFilesEndWithTheirError) {
  using E = present::FrameFileError;
  struct Case {
    const char* what;
    void (*spoil)(Bytes&);
    E expected;
  };
  const size_t dir = SmallFile().size() - 24;
  // Static, because the lambdas below must convert to plain function pointers and so may not
  // capture a local. It is assigned apart from its declaration so that a repeated run of the test
  // sets it again.
  static size_t dirAt;
  dirAt = dir;
  const Case cases[] = {
      {"no magic", [](Bytes& b) { b[0] = 'X'; }, E::kNotAnimation},
      {"empty", [](Bytes& b) { b.clear(); }, E::kNotAnimation},
      {"header cut short", [](Bytes& b) { b.resize(12); }, E::kCorrupted},
      {"directory past the end", [](Bytes& b) { Put32(b, 4, 0xFFFFFFF0u); }, E::kCorrupted},
      {"directory without its tag", [](Bytes& b) { b[dirAt] = 'X'; }, E::kNoDirectory},
      {"frame count past the end", [](Bytes& b) { Put32(b, dirAt + 4, 0x20000000u); }, E::kCorrupted},
      {"chunk overruns the file", [](Bytes& b) { Put32(b, dirAt + 12, 0xFFFFFF00u); }, E::kCorrupted},
      {"negative tile columns", [](Bytes& b) { Put16(b, 8, 0xFFFF); }, E::kCorrupted},
      {"negative tile rows", [](Bytes& b) { Put16(b, 10, 0x8000); }, E::kCorrupted},
  };
  // Every round spoils a fresh file, so the errors do not mix. Some values aim at careless
  // arithmetic: 0x20000000 directory entries of 8 bytes make 2^32, which is 0 in 32 bits, and
  // 0xFFFF and 0x8000 are -1 and -32768 as signed 16-bit numbers.
  for (const Case& c : cases) {
    Bytes b = SmallFile();
    c.spoil(b);
    present::FrameFile file;
    EXPECT_EQ(present::ReadFrameFile(b, file), c.expected) << c.what;
    // A refused file must leave no entries behind, even when the error is found in the directory
    // itself.
    EXPECT_TRUE(file.directory.empty()) << c.what;
  }
}

TEST(FrameFile, BadChunksAreRefused) {
  using E = present::ChunkError;
  struct Case {
    const char* what;
    void (*spoil)(Bytes&);
    // The grid width handed to the reader. The case "tile off the grid" leaves the chunk as it is
    // and narrows the grid to one column, so the tile at x = 40, column 1, falls outside.
    int32_t columns;
    E expected;
  };
  // Offsets within the chunk of SmallFile.
  const Case cases[] = {
      {"unknown kind", [](Bytes& c) { std::memcpy(c.data(), "JUNK", 4); }, 2, E::kUnknownKind},
      {"delta kind", [](Bytes& c) { std::memcpy(c.data(), "DELT", 4); }, 2, E::kNone},
      {"tile count past the chunk", [](Bytes& c) { Put32(c, 4, 3); }, 2, E::kCorrupted},
      {"tile off the grid", [](Bytes&) {}, 1, E::kCorrupted},
      {"negative tile position", [](Bytes& c) { Put16(c, 8, 0xFFD8); }, 2, E::kCorrupted},
      {"tile not on a 40-pixel corner", [](Bytes& c) { Put16(c, 8, 41); }, 2, E::kCorrupted},
      {"sprite outside the chunk", [](Bytes& c) { Put32(c, 12, 28); }, 2, E::kCorrupted},
      {"chunk cut to its kind", [](Bytes& c) { c.resize(6); }, 2, E::kCorrupted},
  };
  // The spoiled numbers sit close to the limits. Three tiles need 8 + 3 * 8 = 32 bytes where the
  // chunk has 28; 0xFFD8 is -40, a multiple of 40 that only its sign rules out; and a sprite
  // offset of 28 is exactly the chunk's end.
  for (const Case& c : cases) {
    Bytes file = SmallFile();
    Bytes chunk(file.begin() + 24, file.begin() + 24 + 28);
    c.spoil(chunk);
    present::FrameChunk out;
    EXPECT_EQ(present::ReadFrameChunk(chunk, c.columns, 2, out), c.expected) << c.what;
  }
  // Two tiles out of row-major order.
  Bytes chunk(8 + 16 + 12, 0);
  std::memcpy(chunk.data(), "FRAM", 4);
  Put32(chunk, 4, 2);
  Put16(chunk, 8, 0);
  Put16(chunk, 10, 40);
  Put32(chunk, 12, 24);
  Put16(chunk, 16, 40);
  Put16(chunk, 18, 0);
  Put32(chunk, 20, 24);
  present::FrameChunk out;
  // In a grid of two columns the tile at (0, 40) is cell 2 and the one at (40, 0) is cell 1, so
  // the cells fall from 2 to 1. Both sprite offsets are 24, just past the two entries, and are
  // inside the chunk.
  EXPECT_EQ(present::ReadFrameChunk(chunk, 2, 2, out), E::kCorrupted);
}

// ---------------------------------------------------------------------------
// Playing: scenarios over kvfra-built animations
// ---------------------------------------------------------------------------

// Pictures of 100 by 90 (a 3 by 3 grid whose last column and row are cut)
// in which each frame changes a few tiles and a single pixel.
std::vector<kvsprite::IndexedImage> Pictures(int count) {
  // The one picture p is changed from frame to frame and copied into the list each time, so
  // changes add up: picture 3 still holds those of frames 1 and 2. Picture 0 is the untouched
  // pattern.
  std::vector<kvsprite::IndexedImage> pictures;
  kvsprite::IndexedImage p;
  p.width = 100;
  p.height = 90;
  p.pixels.resize(100 * 90);
  for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i % 7);
  p.colourTable.resize(1024);
  for (int i = 0; i < 256; ++i) p.colourTable[4 * i] = p.colourTable[4 * i + 1] = p.colourTable[4 * i + 2] = static_cast<uint8_t>(i);
  pictures.push_back(p);
  for (int f = 1; f < count; ++f) {
    // Steps of four through the nine tiles touch 4, 8, 3, 7 and 2 for frames 1 to 5. Tile 8 starts
    // at (80, 80) and is cut to 20 by 10 pixels by the bounds in the loops below.
    const int tile = (f * 4) % 9, tx = (tile % 3) * 40, ty = (tile / 3) * 40;
    for (int y = ty; y < std::min(ty + 40, 90); ++y)
      for (int x = tx; x < std::min(tx + 40, 100); ++x)
        if ((x + y + f) % 3 == 0) p.pixels[static_cast<size_t>(y) * 100 + x] = static_cast<uint8_t>(100 + f);
    p.pixels[static_cast<size_t>(89) * 100 + 99] = static_cast<uint8_t>(200 + f);  // the cut corner tile
    pictures.push_back(p);
  }
  return pictures;
}

class FrameScenario : public Scenario {
 protected:
  // Writes ANI.BMP and ANI.FRA into the folder.
  void WriteAnimation(const std::vector<kvsprite::IndexedImage>& pictures, kvfra::FrameStyle style) {
    std::string error;
    auto fra = kvfra::BuildAnimation(pictures, style, &error);
    // A failed assertion here returns from this helper only; the calling test goes on without the
    // files.
    ASSERT_TRUE(fra) << error;
    Write("ANI.FRA", std::string(fra->begin(), fra->end()));
    // The first picture doubles as the background bitmap, which is why the tests expect
    // pictures[0] wherever no frame has been drawn.
    Bytes bmp = kvsprite::WriteBmp(pictures[0]);
    Write("ANI.BMP", std::string(bmp.begin(), bmp.end()));
  }

  // The page of window 1 as rows of pixels.
  std::vector<uint8_t> PagePixels(int x, int y, int w, int h) {
    const present::Page& page = *task()->windows[0]->page;
    std::vector<uint8_t> out;
    // Rows are stepped by the page's pitch, which need not equal its width; the result is packed,
    // w pixels to a row, so that it compares directly with a picture's pixels.
    for (int r = y; r < y + h; ++r)
      for (int c = x; c < x + w; ++c) out.push_back(page.pixels[static_cast<ptrdiff_t>(r) * page.pitch + c]);
    return out;
  }
};

TEST_F(FrameScenario, ShownFramesEqualThePicturesInEitherStyle) {
  const auto pictures = Pictures(6);
  for (kvfra::FrameStyle style : {kvfra::FrameStyle::kDelta, kvfra::FrameStyle::kRelative}) {
    WriteAnimation(pictures, style);
    // The script shows whatever frame number arrives as the key code, so the test can ask for
    // frames one by one through key events and look at the page after each.
    App(Lines({"if event=EV_KEYDN", "  frame show key", "  return 0", "end", "page open 1, 100, 90",
               "frame init \"ANI.BMP\", 1", "frame start 1", "return 0"}));
    ASSERT_TRUE(Build());
    ASSERT_EQ(RunMain(), 0) << debug_;
    for (int f = 0; f < 6; ++f) {
      KavrelEventInfo e{};
      e.type = present::kEvKeyDn;
      e.key = f;
      KavrelSendEventEx(task_, &e);
      EXPECT_EQ(PagePixels(0, 0, 100, 90), pictures[static_cast<size_t>(f)].pixels) << "frame " << f;
    }
    EXPECT_EQ(debug_, "");
    // Each style gets a task of its own; the pointer is cleared because the task it named is gone.
    KavrelDeleteTaskEx(task_, 0);
    task_ = nullptr;
  }
}

TEST_F(FrameScenario, RelativeFramesCanBeShownInAnyOrderAndOnlyWhenNew) {
  const auto pictures = Pictures(5);
  WriteAnimation(pictures, kvfra::FrameStyle::kRelative);
  App(Lines({"if event=EV_KEYDN", "  frame show key, @1", "  return 0", "end", "page open 1, 100, 90",
             "frame init \"ANI.BMP\"", "frame start 1", "return 0"}));
  ASSERT_TRUE(Build());
  ASSERT_EQ(RunMain(), 0) << debug_;
  auto show = [this](int frame) {
    KavrelEventInfo e{};
    e.type = present::kEvKeyDn;
    e.key = frame;
    KavrelSendEventEx(task_, &e);
  };
  EXPECT_EQ(PagePixels(0, 0, 100, 90), pictures[0].pixels);  // FRAME START: the background
  // The order jumps forwards and backwards, which works only if a frame does not depend on the one
  // shown before it. Frame -1 brings back the background, and the list ends on 3 for the repeat
  // below.
  for (int f : {4, 2, 3, 1, 4, -1, 3}) {
    show(f);
    EXPECT_EQ(PagePixels(0, 0, 100, 90), pictures[static_cast<size_t>(f < 0 ? 0 : f)].pixels) << f;
  }
  // Frame 3 again is not drawn: a pixel painted over it stays.
  present::Page& page = *task()->windows[0]->page;
  page.pixels[0] = 250;
  show(3);
  EXPECT_EQ(page.pixels[0], 250);
  EXPECT_EQ(debug_, "");
}

TEST_F(FrameScenario, TheClipRectangleLimitsWhatIsDrawn) {
  const auto pictures = Pictures(3);
  WriteAnimation(pictures, kvfra::FrameStyle::kRelative);
  // FRAME RECT comes after FRAME START, so the background is drawn whole and only the frame is
  // clipped.
  App(Lines({"page open 1, 100, 90", "frame init \"ANI.BMP\"", "frame start 1", "frame rect 0, 0, 50, 45",
             "frame show 2", "return 0"}));
  ASSERT_TRUE(Build());
  ASSERT_EQ(RunMain(), 0) << debug_;
  const present::Page& page = *task()->windows[0]->page;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 100; ++x) {
      // The right and bottom edges are exclusive. Picture 2 differs from the background in the
      // tile at (40, 40), of which x 40 to 49 and y 40 to 44 may change, and in the corner tile,
      // which lies wholly outside.
      const uint8_t want = (x < 50 && y < 45 ? pictures[2] : pictures[0]).At(x, y);
      ASSERT_EQ(page.pixels[static_cast<ptrdiff_t>(y) * page.pitch + x], want) << x << "," << y;
    }
}

TEST_F(FrameScenario, FrameCopyWritesTheTilesIntoTheBackground) {
  const auto pictures = Pictures(3);
  WriteAnimation(pictures, kvfra::FrameStyle::kRelative);
  // The copy is made before FRAME START, so the background that START draws already carries frame
  // 2 and no FRAME SHOW is needed.
  App(Lines({"page open 1, 100, 90", "frame init \"ANI.BMP\"", "frame copy 2", "frame start 1", "return 0"}));
  ASSERT_TRUE(Build());
  ASSERT_EQ(RunMain(), 0) << debug_;
  EXPECT_EQ(PagePixels(0, 0, 100, 90), pictures[2].pixels);
}

TEST_F(FrameScenario, PlayingRunsToTheEndAtTheFrameTimes) {
  const auto pictures = Pictures(4);
  WriteAnimation(pictures, kvfra::FrameStyle::kDelta);
  App(Lines({"if event=EV_KEYDN", "  frame ani 0, 3, 100, (EV_LBUTDN, EV_RBUTDN) -> @1",
             "  cprint \"r=%i event=%i start=%i end=%i break=%i\", @1, frameevent, frame_start, frame_end, frame_break",
             "  return 0", "end", "if event=EV_INIT", "  page open 1, 100, 90", "  frame init \"ANI.BMP\"",
             "  frame start 1", "end", "return 0"}));
  ASSERT_TRUE(Build());
  EXPECT_EQ(Run("1000 type \"a\"\n2000 end\n"), 0);
  // No awaited event came, hence -1 for both the result and frameevent. Four frames at 100 ms,
  // from 1000 to 1300, finish well before the script's end at 2000.
  EXPECT_EQ(debug_, "r=-1 event=-1 start=0 end=3 break=3\n");
  EXPECT_EQ(PagePixels(0, 0, 100, 90), pictures[3].pixels);
}

TEST_F(FrameScenario, AnAwaitedEventStopsThePlayAndGivesTheFrameShown) {
  const auto pictures = Pictures(4);
  // A loop goes back to frame 0: relative frames show the pictures again.
  WriteAnimation(pictures, kvfra::FrameStyle::kRelative);
  App(Lines({"if event=EV_KEYDN", "  frame loop 0, 3, 100, (EV_LBUTDN, EV_LBUTUP) -> @1",
             "  cprint \"r=%i event=%i\", @1, frameevent", "  return 0", "end", "if event=EV_LBUTDN",
             "  cprint \"the scripts saw a click\"", "end", "if event=EV_INIT", "  page open 1, 100, 90",
             "  frame init \"ANI.BMP\"", "  frame start 1", "end", "return 0"}));
  ASSERT_TRUE(Build());
  platform::Point o = Origin();
  // Frames at 1000, 1100, ... 1300, then 0 again at 1400 and 1 at 1500:
  // the right button is not awaited and is swallowed; the left one stops
  // the loop with frame 1 shown.
  const std::string at = std::to_string(o.x + 5) + " " + std::to_string(o.y + 5);
  EXPECT_EQ(Run("1000 type \"a\"\n1250 click right " + at + "\n1550 down left " + at + "\n1560 up left " + at +
                "\n2000 end\n"),
            0);
  // The result is the frame on show at 1550. The missing second line matters as much: the click
  // that stops the loop does not reach the script's own EV_LBUTDN branch.
  EXPECT_EQ(debug_, "r=1 event=1\n");
  EXPECT_EQ(PagePixels(0, 0, 100, 90), pictures[1].pixels);
}

TEST_F(FrameScenario, SequencesChooseTheFramesAndTheirOrder) {
  const auto pictures = Pictures(4);
  WriteAnimation(pictures, kvfra::FrameStyle::kRelative);
  // Letters count from 1, so C, A and B are frames 3, 1 and 2, and "2." holds frame 1 for two more
  // entries.
  App(Lines({"if event=EV_KEYDN", "  frame ani 0, \"CA2.B\", 50 -> @1", "  cprint \"r=%i break=%i\", @1, frame_break",
             "  return 0", "end", "if event=EV_INIT", "  page open 1, 100, 90", "  frame init \"ANI.BMP\"",
             "  frame start 1", "end", "return 0"}));
  ASSERT_TRUE(Build());
  EXPECT_EQ(Run("1000 type \"a\"\n2000 end\n"), 0);
  // Frames 3, 1, 1, 1, 2: the position ends at 4 on frame 2.
  EXPECT_EQ(debug_, "r=-1 break=4\n");
  EXPECT_EQ(PagePixels(0, 0, 100, 90), pictures[2].pixels);
}

TEST_F(FrameScenario, SoundCuesStopTheSoundThatPlaysAndStartTheirOwn) {
  platform::CloseAudioOutput();  // the recording starts with this run's clock
  const auto pictures = Pictures(4);
  WriteAnimation(pictures, kvfra::FrameStyle::kRelative);
  // 441 Hz (100 frames a period) and 882 Hz tones of a second, at 0.3 of full scale.
  Write("ONE.WAV", ToneWave(44100, 1, 441, 0.3, 44100));
  Write("TWO.WAV", ToneWave(44100, 1, 882, 0.3, 44100));
  App(Lines({"if event=EV_KEYDN", "  frame ani 0, \"$1AB$2C$3\", \"ONE.WAV,TWO.WAV|\", 100 -> @1",
             "  cprint \"r=%i break=%i\", @1, frame_break", "  return 0", "end", "if event=EV_INIT",
             "  page open 1, 100, 90", "  frame init \"ANI.BMP\"", "  frame start 1", "end", "return 0"}));
  ASSERT_TRUE(Build());
  EXPECT_EQ(Run("1000 type \"a\"\n2500 end\n"), 0);
  // Cue 1 at 1000 with frame A, B at 1100, cue 2 at 1200 with C; cue 3
  // names no sound and the play ends on C.
  EXPECT_EQ(debug_, "r=-1 break=4\n");
  EXPECT_EQ(PagePixels(0, 0, 100, 90), pictures[3].pixels);
  std::vector<int16_t> rec;
  ASSERT_TRUE(platform::AudioRecording(rec));
  platform::CloseAudioOutput();
  // The recording is 16-bit stereo at 44100 frames a second, two samples to a frame. At least two
  // seconds are needed for the checks below.
  ASSERT_GE(rec.size(), 2u * 44100 * 2);
  size_t first = 0;
  while (first < rec.size() / 2 && rec[2 * first] == 0) ++first;
  // The first sound must start with the key at 1000 ms, which is frame 44100, give or take two
  // frames.
  EXPECT_GE(first, 44100u);
  EXPECT_LE(first, 44102u);
  auto peak = [&](size_t from, size_t to) {
    int p = 0;
    for (size_t i = from; i < to; ++i) p = std::max(p, std::abs(int{rec[2 * i]}));
    return p;
  };
  EXPECT_NEAR(DominantFrequency(rec, 44100 + 2205, 4410, 44100), 441, 2);
  // Cue 2 falls at 1200 ms, which is frame 44100 * 1.2 = 52920. Both measurements begin 2205
  // frames, or 50 ms, after their tone starts, to stay clear of the change.
  EXPECT_NEAR(DominantFrequency(rec, 52920 + 2205, 4410, 44100), 882, 4);
  // One sound at a time: the first stopped when the second started, which
  // plays its second to the end.
  EXPECT_NEAR(peak(52920 + 100, 52920 + 44100 - 100), 0.3 * 32767, 60);
  EXPECT_EQ(peak(52920 + 44100 + 10, rec.size() / 2), 0);
}

struct OpenCase {
  const char* file;
  std::string content;
  const char* message;
};

TEST_F(FrameScenario, FilesThatAreNoAnimationsAreScriptErrors) {
  Bytes good;
  {
    std::string error;
    good = *kvfra::BuildAnimation(Pictures(2), kvfra::FrameStyle::kDelta, &error);
  }
  Bytes noDir = good;
  // With two frames the directory is 8 + 2 * 8 = 24 bytes at the end of the file, so this
  // overwrites its tag.
  std::memcpy(noDir.data() + noDir.size() - 24, "DIRX", 4);
  Bytes overrun = good;
  // The last four bytes are the size of the last frame, which now runs far past the end of the
  // file.
  Put32(overrun, overrun.size() - 4, 0x7FFFFFFF);
  const OpenCase cases[] = {
      {"A.FRA", "not an animation at all", "Interpreter: A.FRA: Not a frame-ani file"},
      {"B.FRA", std::string(noDir.begin(), noDir.end()), "Interpreter: B.FRA: Missing directory"},
      {"C.FRA", std::string(overrun.begin(), overrun.end()), "Error: C.FRA: corrupted file"},
  };
  for (const OpenCase& c : cases) {
    Write(c.file, c.content);
    debug_.clear();
    App("frame init \"\", \"" + std::string(c.file) + "\"\r\nreturn 0\r\n");
    ASSERT_TRUE(Build());
    RunMain();
    ASSERT_FALSE(platform::MessageBoxesShown().empty()) << c.file;
    // The text is searched for the message rather than compared, so whatever else the box says
    // does not matter.
    EXPECT_NE(platform::MessageBoxesShown().back().text.find(c.message), std::string::npos)
        << c.file << ": " << platform::MessageBoxesShown().back().text;
    KavrelDeleteTaskEx(task_, 0);
    task_ = nullptr;
  }
}

TEST_F(FrameScenario, PlayingNeedsAScreenWindow) {
  const auto pictures = Pictures(2);
  WriteAnimation(pictures, kvfra::FrameStyle::kDelta);
  // Opening the page and loading the animation are allowed for window -1; it is FRAME ANI that
  // refuses it and names the window in its message.
  App(Lines({"page open -1, 100, 90", "frame init \"ANI.BMP\"", "frame ani 0, 1, 10, 0, 0, -1", "return 0"}));
  ASSERT_TRUE(Build());
  RunMain();
  ASSERT_FALSE(platform::MessageBoxesShown().empty());
  EXPECT_NE(platform::MessageBoxesShown().back().text.find("FRAME ANI: Illegal page number -1"), std::string::npos)
      << platform::MessageBoxesShown().back().text;
}

}  // namespace
}  // namespace kavrel::testing
