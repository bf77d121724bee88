// The page commands run by scripts on the headless window system: the
// pixels they leave in the page records, their errors, scaling, the page
// modes, saved files read back, and the tile dissolve on the virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/hot.h"
#include "kernel/task.h"
#include "platform/file_replacement.h"
#include "platform/platform.h"
#include "present/page.h"
#include "present/page_commands.h"
#include "tests/present/scenario.h"

namespace kavrel::testing {
namespace {

// The colours of the test pictures (0x00BBGGRR): black, red, green, blue,
// white; the other entries stay black.
const std::vector<uint32_t> kColours = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};

// Low byte first, as the bitmap format stores numbers, and bits above the sixteenth are dropped:
// 1078 is 0x0436 and goes out as 0x36, 0x04.
void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// An 8-bit bitmap file of w by h, bottom-up, pixel (x, y) = fill(x, y).
template <typename F>
std::string Bmp(int w, int h, F fill, const std::vector<uint32_t>& colours = kColours) {
  // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 or 6 gives 8, a width of 4 stays
  // 4. Sizes and offsets below must use this value and not w.
  const uint32_t stride = (static_cast<uint32_t>(w) + 3) & ~3u;
  std::string s = "BM";
  // 1078 is where the pixels begin: 14 bytes of file header, 40 of picture header and 256 colour
  // entries of 4 bytes. It appears again as the pixel offset, so the two must change together.
  Put32(s, 1078 + stride * h);
  Put32(s, 0);
  Put32(s, 1078);
  Put32(s, 40);
  Put32(s, w);
  // A positive height tells the reader that the bottom row comes first, which is the order the
  // pixel loop at the end writes.
  Put32(s, h);
  Put16(s, 1);
  Put16(s, 8);
  Put32(s, 0);
  Put32(s, stride * h);
  Put32(s, 0);
  Put32(s, 0);
  Put32(s, 256);
  Put32(s, 0);
  // All 256 entries are written even for a short colour list, because the header promises 256 and
  // the pixel offset counts on them.
  for (int i = 0; i < 256; ++i) {
    uint32_t c = i < static_cast<int>(colours.size()) ? colours[i] : 0;
    // The list holds 0x00BBGGRR but the file wants blue, green, red, so the highest byte goes out
    // first: red, 0x0000FF, becomes 0, 0, 255, 0.
    s += static_cast<char>((c >> 16) & 0xFF);
    s += static_cast<char>((c >> 8) & 0xFF);
    s += static_cast<char>(c & 0xFF);
    s += '\0';
  }
  for (int y = h - 1; y >= 0; --y)
    for (uint32_t x = 0; x < stride; ++x) s += static_cast<char>(x < static_cast<uint32_t>(w) ? fill(x, y) : 0);
  return s;
}

// What a saved bitmap file holds, read independently of the writer.
struct ReadBmp {
  // Stays false until the pixels have been read. The other fields may be partly filled by then, so
  // a test must check this one first.
  bool ok = false;
  int width = 0, height = 0, bits = 0;
  std::vector<uint32_t> colours;  // 0x00RRGGBB
  std::vector<uint8_t> pixels;    // top-down, width per row
};
// A missing file reads as no bytes at all and so comes back with ok false, like a file with a
// damaged header.
ReadBmp ReadBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ReadBmp r;
  // Reads four bytes, low byte first, and gives 0 past the end of the file. The top byte is made
  // unsigned before its shift so that it can't run into a sign bit.
  auto u32 = [&](size_t o) { return o + 4 <= b.size() ? b[o] | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24 : 0u; };
  // 54 bytes are the two headers together; with this check done, the direct read of byte 28 below
  // stays inside the buffer.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return r;
  uint32_t offset = u32(10);
  r.width = static_cast<int32_t>(u32(18));
  r.height = static_cast<int32_t>(u32(22));
  r.bits = b[28];
  // A count of 0 in the header stands for the full 256 colours of an 8-bit bitmap.
  uint32_t used = u32(46) ? u32(46) : 256;
  for (uint32_t i = 0; i < used; ++i) {
    // Entries follow the 54 header bytes and hold blue, green, red. They are turned into
    // 0x00RRGGBB, the reverse order of kColours, so red is 0xFF0000 in the results.
    size_t o = 14 + 40 + 4 * i;
    if (o + 3 > b.size()) return r;
    r.colours.push_back(uint32_t(b[o + 2]) << 16 | b[o + 1] << 8 | b[o]);
  }
  const size_t stride = (static_cast<size_t>(r.width) + 3) & ~size_t{3};
  // Keeps the pixel loop within the buffer. Bitmaps stored top-down have a negative height and are
  // turned away here too.
  if (r.bits != 8 || r.height <= 0 || offset + stride * r.height > b.size()) return r;
  // The file's last row is the picture's top one, so row y is found at height - 1 - y, and the
  // padding after each row is skipped.
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) r.pixels.push_back(b[offset + (r.height - 1 - y) * stride + x]);
  r.ok = true;
  return r;
}

// Fixture that turns a few script lines into a whole application, runs it, and then looks at the
// page records, message boxes and debug output it left behind. The helpers that read pages need a
// built task, so they come after RunInit or Build.
class PageCommands : public Scenario {
 protected:
  // Runs the lines at EV_INIT in window 1's application (window 2 as
  // well), boxes answered with "ignore".
  void RunInit(const std::vector<std::string>& lines, const std::string& input = "10 end\n") {
    // A line may itself contain a line break, which adds a further script line to the same event;
    // some of the error cases rely on that.
    std::string main = "if event=EV_INIT\r\n";
    for (const std::string& l : lines) main += "  " + l + "\r\n";
    main += "end\r\nreturn 0\r\n";
    App(main);
    // A failed ASSERT leaves RunInit alone: the test that called it still goes on with its next
    // line.
    ASSERT_TRUE(Build(true));
    // The run must give 0 even when a command has reported an error, since the error tests come
    // through here as well.
    EXPECT_EQ(Run("0 answer ignore\n" + input), 0);
  }
  // Takes the number a script would use, negative ones included. The task's window list counts
  // from 0 instead, so window 2 is windows[1] there. The window must exist, as the pointer is used
  // unchecked.
  present::Page& PageOf(int n) { return *present::GetWindow(task(), n)->page; }
  // The page's pixels, row by row.
  std::vector<uint8_t> Bytes(int n) {
    present::Page& p = PageOf(n);
    std::vector<uint8_t> out;
    // Rows lie pitch bytes apart, which may be more than the width. Taking width bytes from each
    // leaves the padding out, so the expected lists hold exactly width times height values.
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) out.push_back(p.pixels[y * p.pitch + x]);
    return out;
  }
  // Texts in the order the boxes were shown, so front() is the first complaint.
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : platform::MessageBoxesShown()) out.push_back(b.text);
    return out;
  }
  // A picture of w by h filled with one colour index.
  void Picture(const std::string& name, int w, int h, int index) {
    Write(name, Bmp(w, h, [=](int, int) { return index; }));
  }
};

// ---- drawing ---------------------------------------------------------------

TEST_F(PageCommands, DrawingCommandsLeaveTheseBytes) {
  // The red pen is entry 1 and white entry 4 of the picture's palette, so an expected 1 is
  // something drawn with the pen and a 4 comes from WHITE.
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<uint8_t> bytes;  // 6 by 3, after "pic" of an all-black page and "color 255, 0, 0"
  };
  // FRECT and RECT take a position and a size: "1, 1, 3, 2" fills x 1 to 3 and y 1 to 2. The modes
  // work on the index byte and not on the colour, so inverting 0 gives 255, and mode 3 writes 255
  // where the WHITE command writes 4. In the paste case the cut covers 3 columns, so the three to
  // their right keep the 4 from WHITE.
  const std::vector<Case> cases = {
      {"filled rectangle copies the colour",
       {"frect 1, 1, 3, 2, 0"},
       {0, 0, 0, 0, 0, 0, /**/ 0, 1, 1, 1, 0, 0, /**/ 0, 1, 1, 1, 0, 0}},
      {"outline leaves the right and bottom edges out",
       {"rect 0, 0, 4, 3, 0"},
       {1, 1, 1, 1, 0, 0, /**/ 1, 0, 0, 1, 0, 0, /**/ 1, 1, 1, 1, 0, 0}},
      {"line leaves its end point out",
       {"line 0, 0, 3, 0, 0"},
       {1, 1, 1, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0}},
      {"an exclusive-or line drawn twice leaves the page as before",
       {"line 0, 0, 10, 10, 4", "line 0, 0, 10, 10, 4"},
       std::vector<uint8_t>(18, 0)},
      {"mode 1 inverts",
       {"frect 0, 0, 2, 1, 1"},
       {255, 255, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0}},
      {"mode -1 is the first raster operation: black, mode 3 white",
       {"frect 0, 0, 6, 3, 3", "frect 0, 0, 1, 1, -1"},
       {0, 255, 255, 255, 255, 255, /**/ 255, 255, 255, 255, 255, 255, /**/ 255, 255, 255, 255, 255, 255}},
      {"mode 20 copies",
       {"frect 5, 2, 1, 1, 20"},
       {0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 1}},
      {"plot sets one pixel", {"plot 2, 1"}, {0, 0, 0, 0, 0, 0, /**/ 0, 0, 1, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0}},
      {"white then black fill the page", {"white", "black", "plot 0, 0"}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"white fills with the nearest entry", {"white"}, std::vector<uint8_t>(18, 4)},
      {"clip keeps drawing inside",
       {"clip 1, 1, 2, 1", "frect 0, 0, 6, 3, 0"},
       {0, 0, 0, 0, 0, 0, /**/ 0, 1, 1, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0}},
      {"clip without arguments removes the region",
       {"clip 1, 1, 2, 1", "clip", "frect 0, 0, 6, 3, 0"},
       std::vector<uint8_t>(18, 1)},
      {"paste puts the cut area back",
       {"frect 0, 0, 2, 2, 0", "cut 0, 0, 3, 3", "white", "paste"},
       {1, 1, 0, 4, 4, 4, /**/ 1, 1, 0, 4, 4, 4, /**/ 0, 0, 0, 4, 4, 4}},
      {"paste without a cut does nothing", {"paste", "plot 0, 0"}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework prepares the fixture once per test, so each case tears it down and sets it up
    // again for a fresh application. The pairs stay balanced: the first TearDown answers the
    // framework's SetUp, and the last SetUp is answered by the framework's TearDown.
    TearDown();
    SetUp();
    Picture("p.bmp", 6, 3, 0);
    // PIC has to come first, as it gives page 1 its 6 by 3 size and the palette in which the pen
    // colour is looked up.
    std::vector<std::string> lines = {"pic \"p.bmp\"", "color 255, 0, 0"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    RunInit(lines);
    EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : Boxes().back());
    EXPECT_EQ(Bytes(1), c.bytes);
  }
}

// The script has no command that refreshes the window: the plotted pixel must have been painted by
// the time the run is over. The black neighbour shows that the position is right to the pixel.
TEST_F(PageCommands, DrawingReachesTheScreenAfterTheEvent) {
  Picture("p.bmp", 6, 3, 0);
  RunInit({"pic \"p.bmp\"", "color 0, 255, 0", "plot 4, 2"});
  platform::Point o = Origin();
  platform::headless::Image screen = system_->ComposeScreen();
  EXPECT_EQ(screen.Pixel(o.x + 4, o.y + 2), 0x00FF00u);
  EXPECT_EQ(screen.Pixel(o.x + 3, o.y + 2), 0x000000u);
}

TEST_F(PageCommands, ScalingConvertsPositionsAndSizes) {
  Picture("p.bmp", 6, 3, 0);
  // Script coordinates are twice the page's in x, three times in y.
  RunInit({"scaling 1, 2, 1, 3", "pic \"p.bmp\"", "color 255, 0, 0", "frect 2, 3, 4, 3, 0", "plot 10, 6",
           "page size -> @1, @2", "cprint \"%i %i\", @1, @2", "page open 2, 8, 6", "page size 2 -> @1, @2",
           "cprint \"%i %i\", @1, @2", "page show 2", "page pos 2 -> @1, @2, @3, @4",
           "cprint \"%i %i\", @3 - @1, @4 - @2"});
  // Script values are divided by 2 in x and by 3 in y. FRECT 2, 3, 4, 3 becomes position 1, 1 and
  // size 2 by 1, and PLOT 10, 6 becomes pixel 5, 2. PAGE SIZE multiplies back, so the 6 by 3 page
  // is reported as 12 9.
  EXPECT_EQ(Bytes(1), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, /**/ 0, 1, 1, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 1}));
  // PAGE OPEN sizes are script coordinates as well: 8 / 2 = 4 and 6 / 3 = 2.
  EXPECT_EQ(PageOf(2).width, 4);
  EXPECT_EQ(PageOf(2).height, 2);
  platform::Rect r;
  // PAGE POS gives window pixels without scaling, so the printed differences must equal the
  // window's own width and height.
  platform::GetWindowRect(task()->windows[1]->handle, r);
  // PAGE SHOW 2 alone only shows the window: the size PAGE OPEN fitted stays.
  EXPECT_EQ(debug_, "12 9\n8 6\n" + std::to_string(r.Width()) + " " + std::to_string(r.Height()) + "\n");
  EXPECT_TRUE(platform::IsWindowVisible(task()->windows[1]->handle));
}

TEST_F(PageCommands, PageShowPlacesAndSizesInScriptCoordinates) {
  // With both factors 2, position 100, 60 and size 200, 120 become 50, 30 and 100 by 60. PAGE POS
  // prints left, top, right and bottom in pixels, hence 50 30 150 90. The second PAGE SHOW gives
  // no size, so the window moves to 10, 10 and keeps 100 by 60.
  RunInit({"scaling 1, 2, 1, 2", "page open 2, 40, 40", "page show 2, 100, 60, 200, 120",
           "page pos 2 -> @1, @2, @3, @4", "cprint \"%i %i %i %i\", @1, @2, @3, @4", "page show 2, 20, 20",
           "page pos 2 -> @1, @2, @3, @4", "cprint \"%i %i %i %i\", @1, @2, @3, @4"});
  EXPECT_EQ(debug_, "50 30 150 90\n10 10 110 70\n");
}

TEST_F(PageCommands, ColourGoesThroughTheCorrections) {
  Picture("p.bmp", 2, 1, 0);
  // CURCOLOR reads as red, green, blue from the top: 200 is c8, 300 - 256 = 44 is 2c, and 7 is 07.
  // The corrections set before the last COLOR change the value stored in the page but not the one
  // CURCOLOR reports.
  RunInit({"pic \"p.bmp\"", "color 200, 300, 7", "cprint \"%x %x\", curcolor, 0", "color 0x123456",
           "cprint \"%x\", curcolor", "set tonal_red@, 0.5", "set bright_blue, 10", "color 200, 0, 0",
           "cprint \"%x\", curcolor"});
  // 300 is taken modulo 256; CURCOLOR reports what the script asked for.
  EXPECT_EQ(debug_, "c82c07 0\n123456\nc80000\n");
  // Red halved, blue raised by 10, flagged palette-relative.
  EXPECT_EQ(PageOf(1).colour, 0x020A0064u);
}

TEST_F(PageCommands, PlainColourIsStoredCorrected) {
  Picture("p.bmp", 2, 1, 0);
  // A single number is read as 0xRRGGBB, so 0x0000FF is blue. The page stores blue in the high
  // colour byte, and PLOT then finds entry 3, the blue one of kColours.
  RunInit({"pic \"p.bmp\"", "color 0x0000FF", "plot 0, 0"});
  EXPECT_EQ(PageOf(1).colour, 0x02FF0000u);
  EXPECT_EQ(Bytes(1), (std::vector<uint8_t>{3, 0}));
}

// ---- pages and windows ---------------------------------------------------

TEST_F(PageCommands, PageErrorsNameTheCommand) {
  struct Case {
    const char* line;
    const char* message;
  };
  // A number can be refused without being far out: PAGE MAX rejects 3 here, while PAGE OPEN takes
  // 10 and -10 in another test and stops at 11. The cases that set the PAGE variable add a command
  // that uses the active page, and their message names the number but no command. The last case
  // hands PIC a memory block holding plain text.
  const std::vector<Case> cases = {
      {"page open 11, 10, 10", "PAGE OPEN: Illegal page number 11"},
      {"page close 12", "PAGE CLOSE: Illegal page number 12"},
      {"page hide -3", "PAGE HIDE: Illegal page number -3"},
      {"page max 3", "PAGE MAX: Illegal page number 3"},
      {"page norm -4", "PAGE NORM: Illegal page number -4"},
      {"page pos -1 -> @1, @2, @3, @4", "PAGE POS: Illegal page number -1"},
      {"page set 2", "2: page does not exist"},
      {"page show 21", "PAGE SHOW: Illegal page number 21"},
      {"page size 15 -> @1", "PAGE SIZE: Illegal page number 15"},
      {"center -2", "CENTER: Illegal page number -2"},
      {"pic 13, \"p.bmp\"", "PIC: Illegal page number 13"},
      {"psave 14, \"out.bmp\"", "PSAVE: Illegal page number 14"},
      {"set page, 12\r\n  plot 1, 1", "Illegal active page 12"},
      {"set page, 0\r\n  color 1, 2, 3", "Illegal active page 0"},
      {"set page, 3\r\n  fade", "Illegal active page 3"},
      {"set page, -11\r\n  line 0, 0, 1, 1, 0", "Illegal active page -11"},
      {"var h\r\n  fload \"t.txt\" -> h\r\n  pic *h", ": memory block does not contain bitmap data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TearDown();
    SetUp();
    Picture("p.bmp", 4, 4, 0);
    Write("t.txt", "no picture here");
    RunInit({"pic \"p.bmp\"", c.line, "cprint \"went on\""});
    ASSERT_FALSE(Boxes().empty());
    // The text is searched for and not compared whole, because a box may hold more than the
    // message. The first box is taken, since the lines after the faulty one still run and may add
    // others.
    EXPECT_NE(Boxes().front().find(c.message), std::string::npos) << Boxes().front();
  }
}

TEST_F(PageCommands, MissingCommaAndArrowAreReported) {
  // The comma after the page number is left out. RunInit insists that the build succeeds even so,
  // and the complaint is looked for among the message boxes.
  RunInit({"page open 2 4, 4"});
  ASSERT_FALSE(Boxes().empty());
  EXPECT_NE(Boxes().front().find("',' expected"), std::string::npos) << Boxes().front();
  TearDown();
  SetUp();
  RunInit({"page size 1 @1"});
  ASSERT_FALSE(Boxes().empty());
  EXPECT_NE(Boxes().front().find("'->' expected"), std::string::npos) << Boxes().front();
}

TEST_F(PageCommands, OpenSetAndCloseMoveTheCurrentPage) {
  Picture("p.bmp", 4, 4, 1);
  // Opening page -2 makes it current, and PAGE SET 1 goes back to window 1 with its own colour.
  // Closing the current page -2 makes page 1 current again, which the third printed line shows,
  // and the closed page reports a size of 0 by 0.
  RunInit({"pic \"p.bmp\"", "color 0, 0, 255", "page open -2, 3, 2", "cprint \"%i %x\", page, curcolor",
           "page set 1", "cprint \"%i %x\", page, curcolor", "page set -2", "page close -2",
           "cprint \"%i %x\", page, curcolor", "page size -2 -> @1, @2", "cprint \"%i %i\", @1, @2"});
  // A new page draws in white; window 1 kept its blue.
  EXPECT_EQ(debug_, "-2 ffffff\n1 ff\n1 ff\n0 0\n");
  // The page record outlives its picture, so it can still be asked after PAGE CLOSE.
  EXPECT_FALSE(PageOf(-2).HasPicture());
  EXPECT_TRUE(PageOf(1).HasPicture());
}

TEST_F(PageCommands, PageOpenCopiesThePaletteOfTheGivenPage) {
  Picture("p.bmp", 4, 4, 1);
  // The fourth number of PAGE OPEN names the page whose palette is used. Both pages then hold the
  // same slot, counted twice, and blue is entry 3 on page 2 although no picture was loaded there.
  RunInit({"pic \"p.bmp\"", "page open 2, 4, 4, 1", "color 0, 0, 255", "frect 0, 0, 4, 4, 0"});
  EXPECT_EQ(PageOf(2).paletteSlot, PageOf(1).paletteSlot);
  EXPECT_EQ(present::PaletteReferences(PageOf(1).paletteSlot), 2);
  EXPECT_EQ(Bytes(2), std::vector<uint8_t>(16, 3));
}

TEST_F(PageCommands, PageModeReleasesEveryPicture) {
  Picture("p.bmp", 4, 4, 1);
  RunInit({"pic \"p.bmp\"", "page open 10, 4, 4", "page open -10, 4, 4", "page mode 1"});
  EXPECT_EQ(present::PageMode(), 1);
  for (int n : {1, 10, -10}) EXPECT_FALSE(PageOf(n).HasPicture()) << n;
  // The mode belongs to no single page or task, so it is set back for the tests that follow.
  present::SetPageMode(0);
}

// Both commands take the window off the screen; what tells them apart is whether the page still
// has its picture. PIC with a page number loads into page 2 while page 1 stays current.
TEST_F(PageCommands, HideKeepsThePictureCloseReleasesIt) {
  Picture("p.bmp", 4, 4, 1);
  RunInit({"pic 2, \"p.bmp\"", "page show 2", "page hide 2", "cprint \"%i\", 0"});
  EXPECT_FALSE(platform::IsWindowVisible(task()->windows[1]->handle));
  EXPECT_TRUE(PageOf(2).HasPicture());
  TearDown();
  SetUp();
  Picture("p.bmp", 4, 4, 1);
  RunInit({"pic 2, \"p.bmp\"", "page show 2", "page close 2"});
  EXPECT_FALSE(platform::IsWindowVisible(task()->windows[1]->handle));
  EXPECT_FALSE(PageOf(2).HasPicture());
}

TEST_F(PageCommands, CenterPlacesTheWindowInTheMiddle) {
  RunInit({"page open 2, 40, 30", "center 2", "page pos 2 -> @1, @2, @3, @4",
           "cprint \"%i %i %i %i\", @1, @2, @3, @4"});
  platform::Rect r;
  platform::GetWindowRect(task()->windows[1]->handle, r);
  // The space left over is halved by a shift, which rounds down: a window 101 wide on a screen 640
  // wide would start at 539 >> 1 = 269.
  EXPECT_EQ(r.left, (platform::ScreenWidth() - r.Width()) >> 1);
  EXPECT_EQ(r.top, (platform::ScreenHeight() - r.Height()) >> 1);
  EXPECT_EQ(debug_, std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
                        std::to_string(r.bottom) + "\n");
}

// ---- pictures --------------------------------------------------------------

TEST_F(PageCommands, PicFromAMemoryBlockAndHotRegions) {
  // Six different values in rows of 3, stored with one byte of padding each, so rows in the wrong
  // order or a wrong row length would show in the result.
  Write("p.bmp", Bmp(3, 2, [](int x, int y) { return x + 3 * y; }));
  RunInit({"var h", "fload \"p.bmp\" -> h", "pic 2, *h"});
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Bytes(2), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(PageCommands, PicWithZeroClearsTheHotRegions) {
  Picture("p.bmp", 8, 8, 0);
  // Written out without RunInit because the hot region has to be set between the build and the
  // run.
  App("if event=EV_INIT\r\n  pic 2, \"p.bmp\", 0\r\nend\r\nreturn 0\r\n");
  ASSERT_TRUE(Build(true));
  present::Window* w = task()->windows[1];
  present::NewPage(*w, 8, 8, {});
  HotBlock(reinterpret_cast<KavrelHotSet*>(w->hots), 0, 0, 8, 8, 7);
  // Makes sure that the region is there before the run; without this, the last check would also
  // pass if it had not been set at all.
  ASSERT_EQ(present::HotAt(*w, {2, 2}), 7);
  EXPECT_EQ(Run("10 end\n"), 0);
  EXPECT_NE(present::HotAt(*w, {2, 2}), 7);
}

TEST_F(PageCommands, PicturesTakeTheColourCorrections) {
  // Entry 1 is red 200, green 64, blue 30 (0x00BBGGRR); entry 2 white.
  const std::vector<uint32_t> colours = {0x000000, 0x001E40C8, 0xFFFFFF};
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    uint32_t entry1, entry2;
  };
  // Worked through: red 200 * 0.5 = 100 (0x64), plus 80 is 180 (0xB4), and minus 150 is cut to 0.
  // White's 255 halves to 127 (0x7F) and gives 207 (0xCF) with 80 added. Gamma g raises value /
  // 255 to the power 1 / g, so 64 becomes 128 with 2 and 180 (0xB4) with 4. Blue 30 * 4 = 120
  // (0x78), while white's blue stays at the limit of 255.
  const std::vector<Case> cases = {
      {"defaults leave the colours", {}, 0x001E40C8, 0xFFFFFF},
      {"tonal factor halves red", {"set tonal_red@, 0.5"}, 0x001E4064, 0xFFFF7F},
      {"brightness is added after the factor", {"set tonal_red@, 0.5", "set bright_red, 80"}, 0x001E40B4, 0xFFFFCF},
      {"the sum is cut at 0", {"set tonal_red@, 0.5", "set bright_red, -150"}, 0x001E4000, 0xFFFF00},
      {"gamma 2 raises green 64 to 128", {"set gamma_green@, 2.0"}, 0x001E80C8, 0xFFFFFF},
      {"gamma 9 is taken as 4", {"set gamma_green@, 9.0"}, 0x001EB4C8, 0xFFFFFF},
      {"tonal factor 4.5 is taken as 4", {"set tonal_blue@, 4.5"}, 0x007840C8, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    // Each case runs once from the file and once from the memory block, as both ways of loading
    // must give the same colours.
    for (const char* pic : {"pic \"p.bmp\"", "pic *h"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + pic);
      TearDown();
      SetUp();
      Write("p.bmp", Bmp(2, 1, [](int x, int) { return x + 1; }, colours));
      std::vector<std::string> lines = {"var h", "fload \"p.bmp\" -> h"};
      lines.insert(lines.end(), c.settings.begin(), c.settings.end());
      // Loaded twice: a memory block's picture is corrected from its own
      // colours each time, never from an earlier result.
      lines.insert(lines.end(), {pic, pic});
      RunInit(lines);
      EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : Boxes().front());
      const present::LogicalPalette& palette = present::PaletteColours(PageOf(1).paletteSlot);
      ASSERT_GE(palette.size(), 3u);
      EXPECT_EQ(palette[1], c.entry1);
      EXPECT_EQ(palette[2], c.entry2);
      // The corrections change the palette alone; the pixel bytes remain the indices from the
      // file.
      EXPECT_EQ(Bytes(1), (std::vector<uint8_t>{1, 2}));
    }
  }
}

TEST_F(PageCommands, PicOfAnUnreadableFileIsAWarningTheScriptGoesOnAfter) {
  struct Case {
    const char* file;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"missing.bmp", "Error: missing.bmp: File not found"},
      {"bad.bmp", "Error: bad.bmp: corrupted file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TearDown();
    SetUp();
    // The output is compared whole below, so it must hold this case's line and nothing from the
    // case before.
    debug_.clear();
    Picture("p.bmp", 4, 4, 1);
    Write("bad.bmp", "neither a bitmap nor packed");
    // Ignore on the warning goes on with the next line; the old picture stays.
    RunInit({"pic \"p.bmp\"", std::string("pic \"") + c.file + "\"", "cprint \"went on\""});
    // Exactly one box: loading p.bmp raises none, and the failed PIC warns once.
    ASSERT_EQ(Boxes().size(), 1u);
    // Found at position 0 means that the box begins with the message; more text may follow it.
    EXPECT_EQ(Boxes().front().rfind(c.message, 0), 0u) << Boxes().front();
    EXPECT_EQ(debug_, "went on\n");
    EXPECT_EQ(Bytes(1), std::vector<uint8_t>(16, 1));
    EXPECT_FALSE(KavrelTaskEnded(task_, nullptr));
  }
}

TEST_F(PageCommands, PSaveWritesThePageInModeOneOnly) {
  Write("p.bmp", Bmp(5, 3, [](int x, int y) { return (x + y) % 5; }));
  // Changing the page mode releases the pictures, so PIC comes after each PAGE MODE. The last
  // PSAVE runs in mode 0 and must leave no file.
  RunInit({"page mode 1", "pic \"p.bmp\"", "psave \"whole.bmp\"", "psave 1, \"part.bmp\", 1, 1, 3, 2",
           "page mode 0", "pic \"p.bmp\"", "psave \"none.bmp\""});
  present::SetPageMode(0);
  ReadBmp whole = ReadBack(dir_ + "/whole.bmp");
  ASSERT_TRUE(whole.ok);
  EXPECT_EQ(whole.width, 5);
  EXPECT_EQ(whole.height, 3);
  EXPECT_EQ(whole.pixels, (std::vector<uint8_t>{0, 1, 2, 3, 4, /**/ 1, 2, 3, 4, 0, /**/ 2, 3, 4, 0, 1}));
  ASSERT_GE(whole.colours.size(), 5u);
  EXPECT_EQ(whole.colours[1], 0xFF0000u);  // red, as 0xRRGGBB
  EXPECT_EQ(whole.colours[3], 0x0000FFu);
  ReadBmp part = ReadBack(dir_ + "/part.bmp");
  ASSERT_TRUE(part.ok);
  EXPECT_EQ(part.width, 3);
  EXPECT_EQ(part.height, 2);
  // Pixels are (x + y) % 5. The area starts at 1, 1 and is 3 by 2, so its first row is 2, 3, 4 and
  // its second 3, 4, 0.
  EXPECT_EQ(part.pixels, (std::vector<uint8_t>{2, 3, 4, /**/ 3, 4, 0}));
  EXPECT_FALSE(std::ifstream(dir_ + "/none.bmp").good());
}

// A disk that fills up during PSAVE: the old file stays as it was and the
// save error is given.
TEST_F(PageCommands, PSaveOnAFullDiskKeepsTheOldFile) {
  Write("p.bmp", Bmp(5, 3, [](int x, int y) { return (x + y) % 5; }));
  Write("old.bmp", "the old picture");
  // The bitmap would need 1078 bytes plus 3 rows of 8, which is 1102, so writing it runs into the
  // limit of 1000.
  platform::LimitReplacementBytes(1000);
  RunInit({"page mode 1", "pic \"p.bmp\"", "psave \"old.bmp\""});
  // The limit and the page mode outlast the script, so both are put back before the first ASSERT,
  // which could end the test early.
  platform::LimitReplacementBytes(-1);
  present::SetPageMode(0);
  std::ifstream in(dir_ + "/old.bmp", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old picture");
  ASSERT_FALSE(Boxes().empty());
  EXPECT_NE(Boxes().front().find("old.bmp: unable to create file"), std::string::npos) << Boxes().front();
}

// ---- the tile dissolve -----------------------------------------------------

TEST_F(PageCommands, FadeStepsOnTheVirtualClock) {
  Picture("p.bmp", 64, 48, 2);
  // The third and fourth numbers of FADE multiply to the count of steps and the fifth is the time
  // per step: 5 * 5 * 40 = 1000 ms, then 2 * 2 * 100 = 400 ms. TICKER counts in units of 10 ms,
  // hence the factor 10. The third timing has no new picture before it and still takes its 400 ms.
  RunInit({"pic \"p.bmp\"", "ticker -> @6", "fade", "ticker -> @7", "cprint \"%i\", (@7 - @6) * 10",
           "fade -> @1, @2, @3, @4, @5", "cprint \"%i %i %i %i %i\", @1, @2, @3, @4, @5", "fade 8, 8, 2, 2, 100",
           "pic \"p.bmp\"", "ticker -> @6", "fade", "ticker -> @7", "cprint \"%i\", (@7 - @6) * 10",
           "ticker -> @6", "fade", "ticker -> @7", "cprint \"%i\", (@7 - @6) * 10"});
  for (const std::string& b : Boxes()) ADD_FAILURE() << b;
  // 25 steps of 40 ms, then 4 of 100; nothing invalid takes the same time.
  EXPECT_EQ(debug_, "1000\n4 4 5 5 40\n400\n400\n");
  platform::Point o = Origin();
  platform::headless::Image screen = system_->ComposeScreen();
  // The 64 by 48 picture isn't a whole number of 20 by 20 blocks, so its last pixel also shows
  // that the cut-off blocks at the edges get drawn.
  for (auto [x, y] : {std::pair{0, 0}, {63, 47}, {31, 17}}) EXPECT_EQ(screen.Pixel(o.x + x, o.y + y), 0x00FF00u);
}

TEST_F(PageCommands, FadeDrawsOnlyWhatIsInvalid) {
  Picture("p.bmp", 16, 16, 2);
  App("return 0\r\n");
  ASSERT_TRUE(Build());
  present::Window* w = task()->windows[0];
  ASSERT_GE(present::LoadWindowPicture(*w, "p.bmp", false, {}), 0);
  platform::ShowWindow(w->handle, platform::kSwShow);
  // Paints the whole green picture first, so that the screen has known contents and the only
  // invalid part later is the one marked below.
  platform::UpdateWindow(w->handle);
  // The page changes behind the window's back; only a part is invalid.
  std::memset(w->page->pixels, 1, static_cast<size_t>(w->page->pitch) * 16);
  platform::Rect part{0, 0, 8, 16};
  platform::InvalidateRect(w->handle, &part, false);
  // The number of steps follows from the 5 by 5 block and not from the size of the invalid part.
  EXPECT_EQ(present::Dissolve(*w, {4, 4, 5, 5, 40}), 25);
  platform::Point o = Origin();
  platform::headless::Image screen = system_->ComposeScreen();
  // Screen pixels read as 0xRRGGBB, so this is red, the new page contents. The page is red at x 12
  // as well, but the screen still shows the earlier green there.
  EXPECT_EQ(screen.Pixel(o.x + 3, o.y + 3), 0xFF0000u);   // revealed
  EXPECT_EQ(screen.Pixel(o.x + 12, o.y + 3), 0x00FF00u);  // not invalid: left alone
  platform::Rect update;
  // The dissolve has to leave nothing invalid behind, or the next paint would draw the same part
  // again.
  EXPECT_FALSE(platform::GetUpdateRect(w->handle, update) && !update.Empty());
}

// A clock on which every reading takes 100 ms: each step overruns by 60.
class SlowClock : public platform::ClockSource {
 public:
  // The reading itself moves the clock on, so time passes for the dissolve even when it doesn't
  // sleep.
  uint64_t Milliseconds() override { return now += 100; }
  void Sleep(uint32_t ms) override { now += ms; }
  uint64_t now = 0;
};

TEST_F(PageCommands, FadeStopsWhenTheTimeAccountRunsOver) {
  Picture("p.bmp", 16, 16, 2);
  App("return 0\r\n");
  ASSERT_TRUE(Build());
  present::Window* w = task()->windows[0];
  ASSERT_GE(present::LoadWindowPicture(*w, "p.bmp", false, {}), 0);
  SlowClock slow;
  platform::SetClockSource(&slow);
  // The account starts at 1000 and may reach 1500: nine overruns of 60 pass it.
  int32_t steps = present::Dissolve(*w, {4, 4, 5, 5, 40});
  // Put back before the check and before slow goes out of scope, since the platform was given a
  // pointer to it.
  platform::SetClockSource(system_.get());
  // After eight steps the account stands at 1000 + 8 * 60 = 1480, still within 1500; the ninth
  // brings it to 1540 and ends the dissolve well short of its 25 steps.
  EXPECT_EQ(steps, 9);
}

TEST(DissolveTile, FallbackSearchOrder) {
  // A block of 3 across by 3 down; "x" is done.
  struct Case {
    const char* done;  // rows top to bottom
    int column, row, expected;
  };
  // The result is row * 3 + column, counted from 0: the middle tile is 4, with 1 above, 7 below, 3
  // to the left and 5 to the right. In the sixth case tiles 2 and 6 are open, and 6 wins because
  // column 0 is searched first. With none left the result is 0, which is also the number of the
  // first tile, so a caller can't tell the two apart from the result alone.
  const Case cases[] = {
      {"... ... ...", 1, 1, 4},  // not done: itself
      {"... .x. ...", 1, 1, 1},  // above first
      {".x. .x. ...", 1, 1, 7},  // then below
      {".x. .x. .x.", 1, 1, 3},  // then left
      {".x. xx. .x.", 1, 1, 5},  // then right
      {"xx. xxx .xx", 1, 1, 6},  // then the first by columns: (0, 2)
      {"xxx xxx xxx", 2, 2, 0},  // none left
      {"xx. xx. xx.", 0, 0, 2},  // columns left to right, top to bottom
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> done;
    // The spaces only part the rows for the reader; the search gets one flat list of 9 tiles.
    for (const char* p = c.done; *p; ++p)
      if (*p != ' ') done.push_back(*p == 'x');
    EXPECT_EQ(present::ChooseDissolveTile(done, 3, 3, c.column, c.row), c.expected) << c.done;
  }
}

// ---- fullscreen ---------------------------------------------------------------

TEST_F(PageCommands, FullscreenBackdropIsTiledAroundWindowOne) {
  Write("p.bmp", Bmp(4, 4, [](int, int) { return 0; }));
  // The tile is red in its top left pixel and blue elsewhere, so a shift by one pixel in either
  // direction changes the colours checked below.
  Write("back.bmp", Bmp(2, 2, [](int x, int y) { return x == 0 && y == 0 ? 1 : 3; }));
  App("if event=EV_INIT\r\n  pic \"p.bmp\"\r\n  fullscreen \"back.bmp\", 1, 1, 0\r\n  center 1\r\nend\r\nreturn 0\r\n",
      "return 0\r\n", "fullscreen=1\r\n");
  ASSERT_TRUE(Build());
  ASSERT_TRUE(task()->fullscreen);
  // Taken after the build and before the run, so that any move made by CENTER would show as a
  // difference.
  platform::Rect before;
  platform::GetWindowRect(task()->windows[0]->handle, before);
  EXPECT_EQ(Run("10 end\n"), 0);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(task()->backdropTile, 1);
  platform::Rect after;
  platform::GetWindowRect(task()->windows[0]->handle, after);
  EXPECT_EQ(before.left, after.left);  // CENTER 1 in fullscreen mode does nothing
  platform::Point o = Origin();
  platform::headless::Image screen = system_->ComposeScreen();
  // Tiles start at x = 1: the red corner pixel at client (1, 0), (3, 0), (1, 2).
  EXPECT_EQ(screen.Pixel(o.x + 1, o.y + 0), 0xFF0000u);
  // x 2 is the second column of the tile that starts at x 1, so it is blue; the next tile begins
  // at x 3.
  EXPECT_EQ(screen.Pixel(o.x + 2, o.y + 0), 0x0000FFu);
  EXPECT_EQ(screen.Pixel(o.x + 3, o.y + 2), 0xFF0000u);
}

}  // namespace
}  // namespace kavrel::testing
