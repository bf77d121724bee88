// Cursors: the map characters, DEFCURSOR and GE, the cursor chosen on mouse
// moves, user cursors from files and pages, soft cursors drawn over the page
// in the screen, and the cursor-file reader's checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/task.h"
#include "present/cursor_file.h"
#include "present/cursors.h"
#include "present/library_cursors.h"
#include "present/page.h"
#include "tests/present/scenario.h"

namespace kavrel::testing {
namespace {

namespace ws = platform;

// Cursors are checked here from their character codes up to the pixels on the screen. The first
// tests call the code map, the built-in images and the file reader directly, with one good file in
// memory from which the bad ones are made. The fixtures then build a script around a page with two
// hot regions, run it with scripted mouse moves or extra lines, and compare the system cursor, the
// task's cursor table or the composed screen with what the map asks for. Start comes before any
// use of the task's windows or cursors, because it builds the program and its page.
TEST(CursorMap, CharactersAndCodesGoBothWays) {
  const struct {
    char c;
    uint8_t code;
  } cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'h', 17}, {'Z', 35}, {'#', 36}, {'%', 38}, {',', 45},
               {':', 128}, {'>', 132}};
  for (const auto& c : cases) {
    EXPECT_EQ(present::CursorCodeOfChar(c.c), c.code) << c.c;
    // Lower case is folded on the way in, so h gives 10 + 7 = 17, and 17 comes back as H.
    EXPECT_EQ(present::CharOfCursorCode(c.code), c.c == 'h' ? 'H' : c.c) << c.c;
  }
  // Characters outside the map fall back to 10, the code of A, which is the arrow.
  for (char other : {' ', '!', '-', '?', '@', '~'}) EXPECT_EQ(present::CursorCodeOfChar(other), 10) << other;
}

TEST(LibraryCursors, EachIsVisibleAroundItsHotSpotAndTheInvisibleOneIsNot) {
  auto opaque = [](const ws::CursorMasks& m, int x, int y) {
    // A clear AND bit means opaque. A row is 4 bytes with the leftmost pixel in the high bit, so
    // pixel (10, 2) is bit 0x20 of byte 2 * 4 + 1 = 9.
    return !(m.andMask[static_cast<size_t>(y) * 4 + x / 8] & (0x80 >> (x & 7)));
  };
  const struct {
    int id, hotX, hotY;
  } cases[] = {{11, 14, 28}, {12, 15, 16}, {13, 6, 23}, {14, 0, 31}, {15, 31, 0}, {16, 16, 15}};
  for (const auto& c : cases) {
    ws::CursorMasks m = present::LibraryCursorImage(c.id);
    // The lambda's 4 bytes a row hold only for this width, so a different one must stop the test
    // before any pixel is read.
    ASSERT_EQ(m.width, 32);
    EXPECT_EQ(m.hotX, c.hotX);
    EXPECT_EQ(m.hotY, c.hotY);
    int shown = 0, near = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if (opaque(m, x, y)) {
          ++shown;
          // Near means the 7 by 7 square around the hot spot. For a hot spot in a corner, such as
          // (31, 0), only 4 by 4 pixels of it lie inside the image.
          if (std::abs(x - c.hotX) <= 3 && std::abs(y - c.hotY) <= 3) ++near;
        }
    EXPECT_GT(shown, 40) << c.id;
    EXPECT_GT(near, 0) << c.id << ": nothing drawn at the hot spot";
  }
  ws::CursorMasks none = present::LibraryCursorImage(present::kInvisibleCursor);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) EXPECT_FALSE(opaque(none, x, y));
}

// A 32 by 32 monochrome cursor file: the top half white, the left half
// opaque, hot spot (5, 7).
std::string CursorFile() {
  std::string f;
  // Fields are stored low byte first, whatever the byte order of the machine that runs the test.
  auto u16 = [&f](uint32_t v) { f += static_cast<char>(v & 0xFF), f += static_cast<char>(v >> 8 & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  // Bitmap header, two palette entries, then two masks of 32 rows by 4 bytes: 304 bytes. They
  // start at offset 22, after the 6-byte directory and its 16-byte entry, so the whole file has
  // 326 bytes.
  const uint32_t size = 40 + 8 + 128 + 128;
  u16(0), u16(2), u16(1);
  // The explicit length keeps the closing zero byte, which a plain literal would lose and so shift
  // each later field by one.
  f += std::string("\x20\x20\x02\x00", 4), u16(5), u16(7), u32(size), u32(22);
  // The height is 64 for a 32-row cursor because the bitmap counts the XOR and AND masks together.
  u32(40), u32(32), u32(64), u16(1), u16(1), u32(0), u32(0), u32(0), u32(0), u32(2), u32(0);
  u32(0), u32(0xFFFFFF);
  for (int row = 0; row < 32; ++row) f += row >= 16 ? std::string(4, '\xFF') : std::string(4, '\0');  // bottom-up
  for (int row = 0; row < 32; ++row) f += std::string("\x00\x00\xFF\xFF", 4);
  return f;
}

TEST(CursorFile, ReadsTheMasksTheRightWayUp) {
  const std::string f = CursorFile();
  auto m = present::ReadCursorFile({reinterpret_cast<const uint8_t*>(f.data()), f.size()});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->width, 32);
  EXPECT_EQ(m->height, 32);
  EXPECT_EQ(m->hotX, 5);
  EXPECT_EQ(m->hotY, 7);
  // The masks come out top row first, so byte 0 belongs to the top row and byte 31 * 4 = 124 to
  // the bottom one, the reverse of the file's order.
  EXPECT_EQ(m->xorMask[0], 0xFF);       // the top row is white
  EXPECT_EQ(m->xorMask[31 * 4], 0x00);  // the bottom one is not
  EXPECT_EQ(m->andMask[0], 0x00);
  EXPECT_EQ(m->andMask[3], 0xFF);
}

TEST(CursorFile, BadFilesGiveNothing) {
  const std::string good = CursorFile();
  // Overwrites bytes in place, so the file keeps its length and a case differs from the good file
  // in one field only.
  auto with = [&good](size_t at, std::string bytes) {
    std::string f = good;
    f.replace(at, bytes.size(), bytes);
    return f;
  };
  // Offsets count from the start of the file: 14 is the data size, 18 the data offset, and the
  // bitmap header begins at 22, which puts width at 26, height at 30, bits a pixel at 36 and
  // compression at 38. An offset of 240 fails because 240 + 304 runs past 326, and a height of 65
  // cannot be split into two equal masks.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() - 1)},
      {"an icon", with(2, std::string("\x01\x00", 2))},
      {"data past the end", with(18, std::string("\xF0\x00\x00\x00", 4))},
      {"a size that overruns", with(14, std::string("\xFF\xFF\xFF\x7F", 4))},
      {"too wide", with(26, std::string("\x41\x00\x00\x00", 4))},
      {"negative width", with(26, std::string("\xFF\xFF\xFF\xFF", 4))},
      {"odd height", with(30, std::string("\x41\x00\x00\x00", 4))},
      {"compressed", with(38, std::string("\x01\x00\x00\x00", 4))},
      {"two bits a pixel", with(36, std::string("\x02\x00", 2))},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(present::ReadCursorFile({reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()}))
        << c.what;
}

// Common ground for the tests that run a script: Start builds the program with the given init
// lines, and the helpers give access to the cursor table, input coordinates and palette colours.
class CursorScenario : public Scenario {
 protected:
  // Window 1: a black 100 by 100 page, hot region 1 on its left half and 2
  // on its right half.
  void Start(const std::string& init) {
    App("if event=EV_INIT\r\n" + init + "end\r\nreturn 0\r\n");
    // A failed assertion leaves only Start, not the test that called it.
    ASSERT_TRUE(Build());
    PageWithHots(100, 100, {{{0, 0, 50, 100, 1}}, {{50, 0, 50, 100, 2}}});
  }
  std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y) + " in active"; }
  present::CursorState& Cursors() { return present::CursorsOf(task()); }
  // The palette index of window n's page nearest to a colour.
  uint8_t Index(int n, uint32_t rgb) {
    ws::PaletteEntry p[256];
    present::PaintPalette(*present::GetWindow(task(), n)->page, p);
    // The distance is the sum of the three channel differences. The strict comparison below keeps
    // the lowest index when two entries are equally near.
    int best = 0, distance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
      int d = std::abs(p[i].red - int(rgb >> 16)) + std::abs(p[i].green - int(rgb >> 8 & 0xFF)) +
              std::abs(p[i].blue - int(rgb & 0xFF));
      if (d < distance) best = i, distance = d;
    }
    return static_cast<uint8_t>(best);
  }
};

TEST_F(CursorScenario, DefcursorSetsTheMapAndGeReadsItBack) {
  Start("");
  ASSERT_EQ(RunMain(), 0);
  // The second DEFCURSOR rewrites regions 0 to 2, so five characters from 0 read H:7 and then AA
  // from untouched regions. The CURSOR line naming a file that was not written does not stop the
  // lines after it.
  RunLines(Lines({"var a$", "var b$", "var c$", "defcursor 1, 0, \"HH:\"", "ge 1, 0, 3, a$", "defcursor 1, 0, \"H:7\", 0",
                  "ge 1, 0, 5, b$", "defcursor 1, -1, \"W\", 0", "cursor 12, \"NONE.CUR\"", "defcursor 3, \"%\", 0",
                  "ge 1, 2, c$", "cprint \"%s|%s|%s\", a$, b$, c$", "return 0"}));
  // Regions from 3 on keep the arrow; GE with first 2 runs to 254.
  EXPECT_EQ(debug_.substr(0, 14), "HH:|H:7AA|7%AA");
  // The map starts at region -1, so region r sits at index r + 1. W is 10 + 22 = 32.
  EXPECT_EQ(task()->windows[0]->cursorMap[0], 32);  // hot region -1 waits
}

TEST_F(CursorScenario, MovesChooseTheCursorOfTheRegion) {
  Start("defcursor 1, 1, \"HW\"\r\n");
  EXPECT_EQ(Run("10 move " + At(20, 20) + "\n20 end\n"), 0);
  EXPECT_EQ(ws::GetCursor(), Cursors().table[17]);
  // Without this check the comparison above would also pass if entry 17 held nothing but the
  // arrow.
  EXPECT_NE(Cursors().table[17], ws::StandardCursor(ws::CursorShape::kArrow));
  ws::CursorMasks hand;
  ASSERT_TRUE(ws::GetCursorMasks(ws::GetCursor(), hand));
  EXPECT_EQ(hand.hotX, 15);
  EXPECT_EQ(hand.hotY, 16);
}

TEST_F(CursorScenario, UserCursorsComeFromFilesAndPages) {
  Write("X.CUR", CursorFile());
  // 100 bytes keep the headers and palette, which end at 70, but cut the masks short.
  Write("BAD.CUR", CursorFile().substr(0, 100));
  Start("");
  present::Page& page = *task()->windows[0]->page;
  const uint8_t white = Index(1, 0xFFFFFF), red = Index(1, 0xFF0000);
  // Bands 8 pixels wide make each colour fill one whole mask byte: white byte 0, red byte 1, black
  // byte 2. Rows are stepped by the pitch, which need not equal the width.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) page.pixels[y * page.pitch + x] = x < 8 ? white : (x < 16 ? red : 0);
  ASSERT_EQ(RunMain(), 0);
  // CURSOR 12 lands in entry 38, the code of %, while CURSOR 3 lands in entry 3. The last two
  // numbers of the page form are the hot spot.
  RunLines(Lines({"cursor 12, \"X.CUR\"", "cursor 3, 1, 0, 0, 4, 6", "cursor 20, \"X.CUR\"", "return 0"}));
  ws::CursorMasks m;
  ASSERT_TRUE(ws::GetCursorMasks(Cursors().table[38], m));
  EXPECT_EQ(m.hotX, 5);
  EXPECT_EQ(m.xorMask[0], 0xFF);
  ASSERT_TRUE(ws::GetCursorMasks(Cursors().table[3], m));
  EXPECT_EQ(m.hotX, 4);
  EXPECT_EQ(m.hotY, 6);
  EXPECT_EQ(m.xorMask[0], 0xFF);  // white
  EXPECT_EQ(m.andMask[0], 0x00);
  EXPECT_EQ(m.xorMask[1], 0xFF);  // red inverts
  EXPECT_EQ(m.andMask[1], 0xFF);
  EXPECT_EQ(m.xorMask[2], 0x00);  // black
  EXPECT_EQ(m.andMask[2], 0x00);

  // Failures are warnings, shown in strict mode; the entry keeps its cursor.
  KavrelDeleteTaskEx(task_, 0);
  task_ = nullptr;
  Diagnostics(true);
  SetArguments({"/STRICT"});
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"cursor 1, \"BAD.CUR\"", "BAD.CUR: Unable to create cursor from file"},
      {"cursor 1, \"NONE.CUR\"", "NONE.CUR: Unable to create cursor from file"},
      {"cursor 1, 5, 0, 0, 0, 0", "CURSOR: Illegal page number 5"},
      {"xcursor 5, 1, 0, 0, 0, 4, 4", "Illegal XCURSOR 5"},
      {"xcursor 0, 7, 0, 0, 0, 4, 4", "XCURSOR: Illegal page number 7"},
      {"defcursor 11, 0, \"A\"", "Illegal active page 11"},
      {"ge 11, s$", "Illegal active page 11"},
      {"menu 11", "Popup-menu position must be in range [1..10]"},
      {"menu 1, 1, \"x\"", "Missing menu bar"},
  };
  for (const auto& c : cases) {
    Start(std::string("var s$\r\n") + c.line + "\r\n");
    // Cleared after Start, so that a box found below comes from running the script and not from
    // building it.
    platform::ResetMessageBoxes();
    RunMain();
    // The list must not be empty, since back() is called on it next.
    ASSERT_FALSE(platform::MessageBoxesShown().empty()) << c.line;
    EXPECT_NE(platform::MessageBoxesShown().back().text.find(c.message), std::string::npos)
        << c.line << ": " << platform::MessageBoxesShown().back().text;
    EXPECT_EQ(Cursors().table[1], ws::StandardCursor(ws::CursorShape::kArrow));
    KavrelDeleteTaskEx(task_, 0);
    task_ = nullptr;
  }
  Diagnostics(false);
}

// Soft cursor 0: a 20 by 20 image of page -1, white with a border of the
// key colour, hot spot in its middle; hot region 1 shows it, 2 the arrow.
class SoftCursorScenario : public CursorScenario {
 protected:
  void SetUp() override {
    CursorScenario::SetUp();
    // The script only draws on page -1 when a test runs it, so the image can still be put there
    // below, once the program is built. The map gives region 1 the soft cursor and region 2 the
    // arrow.
    Start("xcursor 0, -1, 0, 0, 0, 20, 20, 10, 10\r\ndefcursor 1, 1, \":A\"\r\n");
    present::Window& strip = *task()->windows[10];
    present::NewPage(strip, 20, 20, {});
    const uint8_t white = Index(-1, 0xFFFFFF);
    // Leaves a border two pixels wide untouched, which stays in the key colour.
    for (int y = 2; y < 18; ++y)
      for (int x = 2; x < 18; ++x) strip.page->pixels[y * strip.page->pitch + x] = white;
  }
  uint32_t Screen(int x, int y) {
    const ws::Point o = Origin();
    return system_->ComposeScreen().Pixel(o.x + x, o.y + y);
  }
};

TEST_F(SoftCursorScenario, IsDrawnOverThePageWhereTheMouseIs) {
  // With the hot spot at (10, 10), the image ends up covering x 20 to 39 and y 40 to 59. Screen
  // pixel (23, 43) is then image pixel (3, 3), which is white, and (21, 41) is (1, 1), in the
  // border. At the first position the corner was (15, 30), so (17, 32) was white until the move.
  EXPECT_EQ(Run("10 move " + At(25, 40) + "\n20 move " + At(30, 50) + "\n30 end\n"), 0);
  EXPECT_EQ(Screen(30, 50), 0xFFFFFFu);
  EXPECT_EQ(Screen(23, 43), 0xFFFFFFu);
  EXPECT_EQ(Screen(21, 41), 0x000000u);  // the key colour lets the page through
  EXPECT_EQ(Screen(17, 32), 0x000000u);  // where it was before is page again
  EXPECT_TRUE(Cursors().shown);
  // The system cursor is the invisible one meanwhile, so that only the drawn image is seen.
  EXPECT_EQ(ws::GetCursor(), Cursors().invisible);
}

TEST_F(SoftCursorScenario, GoesWhenTheMouseMovesToAnotherCode) {
  // The second move crosses x = 50 into region 2, whose code is A. The drawn image has to vanish
  // from the old place without appearing at the new one.
  EXPECT_EQ(Run("10 move " + At(30, 50) + "\n20 move " + At(80, 50) + "\n30 end\n"), 0);
  EXPECT_EQ(Screen(30, 50), 0x000000u);
  EXPECT_EQ(Screen(80, 50), 0x000000u);
  EXPECT_FALSE(Cursors().shown);
  EXPECT_EQ(ws::GetCursor(), ws::StandardCursor(ws::CursorShape::kArrow));
}

}  // namespace
}  // namespace kavrel::testing
