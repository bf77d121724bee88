// The scripted input stream: every action, relative times, comments, and
// the errors of bad lines with their line numbers.
#include "platform/headless/input_script.h"
#include "platform/platform.h"
#include "platform/window_system.h"

#include <gtest/gtest.h>

namespace kavrel::platform::headless {
namespace {

// Blank and comment-only lines yield no item, yet they still count towards line numbers. The
// nineteen lines here give seventeen items, and the indices below follow script order, so
// inserting a line shifts all the checks after it.
TEST(InputScript, ReadsEveryAction) {
  InputParseResult r = ParseInputScript(
      "# a scenario\n"
      "\n"
      "100 move 10 -20\n"
      "+50 click right 1 2   # comment after an item\n"
      "200 down middle 0x10 5\n"
      "200 up left 3 4\n"
      "300 key down F3 shift\n"
      "300 key up up ctrl shift\n"
      "310 key press a\n"
      "320 type \"a\\\"b\\\\\\n\\x41\"\n"
      "330 close\n"
      "330 close #0x10\n"
      "340 close \"Main window\"\n"
      "350 answer retry\n"
      "360 post focus KAVRELMSG_POST 11\n"
      "370 post active 0x400 -1 0xFFFFFFFF\n"
      "400 end\n"
      "410 choose \"data\\\\a.txt\"\n"
      "420 choose CANCEL\n");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.items.size(), 17u);
  const auto& i = r.items;
  EXPECT_EQ(i[0].action, InputAction::kMove);
  EXPECT_EQ(i[0].point, (Point{10, -20}));
  EXPECT_EQ(i[0].line, 3);
  // A leading plus adds to the time of the item before it: 100 + 50 = 150.
  EXPECT_EQ(i[1].time, 150u);
  EXPECT_EQ(i[1].action, InputAction::kClick);
  EXPECT_EQ(i[1].button, MouseButton::kRight);
  // The source keeps the line as written, trailing comment included.
  EXPECT_EQ(i[1].source, "+50 click right 1 2   # comment after an item");
  // Coordinates may be hexadecimal: 0x10 is 16.
  EXPECT_EQ(i[2].point.x, 16);
  EXPECT_EQ(i[2].button, MouseButton::kMiddle);
  EXPECT_EQ(i[4].action, InputAction::kKeyDown);
  EXPECT_EQ(i[4].key, kVkF1 + 2);
  EXPECT_TRUE(i[4].shift);
  EXPECT_FALSE(i[4].control);
  EXPECT_EQ(i[5].action, InputAction::kKeyUp);
  // In "key up up" the first word is the action and the second names the arrow key.
  EXPECT_EQ(i[5].key, kVkUp);
  EXPECT_TRUE(i[5].shift && i[5].control);
  // A letter names its key by the capital's code, whatever case the script uses.
  EXPECT_EQ(i[6].key, static_cast<uint32_t>('A'));
  // After C++ unescaping, the script holds \", \\, \n and \x41. The parser turns \n into a
  // carriage return, not a line feed, and \x41 into A.
  EXPECT_EQ(i[7].text, "a\"b\\\rA");
  // A close without a window means the active one.
  EXPECT_EQ(i[8].window.kind, WindowRef::Kind::kActive);
  EXPECT_EQ(i[9].window.kind, WindowRef::Kind::kHandle);
  EXPECT_EQ(i[9].window.handle, 0x10u);
  EXPECT_EQ(i[10].window.caption, "Main window");
  EXPECT_EQ(i[11].answer, kIdRetry);
  EXPECT_EQ(i[12].window.kind, WindowRef::Kind::kFocus);
  EXPECT_EQ(i[12].message, kKavrelMsgPost);
  EXPECT_EQ(i[12].wParam, 11u);
  EXPECT_EQ(i[13].message, 0x400u);
  // Signed and unsigned spellings of the same 32 bits are both accepted: -1 becomes 0xFFFFFFFF
  // here, and 0xFFFFFFFF becomes -1 in lParam.
  EXPECT_EQ(i[13].wParam, 0xFFFFFFFFu);
  EXPECT_EQ(i[13].lParam, -1);
  // An end item does not stop the parsing: the two choose lines after it still become items.
  EXPECT_EQ(i[14].action, InputAction::kEnd);
  EXPECT_EQ(i[15].action, InputAction::kChoose);
  EXPECT_EQ(i[15].text, "data\\a.txt");
  EXPECT_FALSE(i[15].cancel);
  // The unquoted word cancels, in capitals too, and leaves the text empty; a quoted one would be a
  // file name.
  EXPECT_TRUE(i[16].cancel);
  EXPECT_EQ(i[16].text, "");
}

TEST(InputScript, PositionsMayBeInAWindow) {
  InputParseResult r = ParseInputScript("10 click left 4 5 in \"Main\"\n20 move -1 2 in focus\n30 up right 1 1\n");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.items.size(), 3u);
  EXPECT_TRUE(r.items[0].relative);
  EXPECT_EQ(r.items[0].origin.kind, WindowRef::Kind::kCaption);
  EXPECT_EQ(r.items[0].origin.caption, "Main");
  EXPECT_EQ(r.items[0].point, (Point{4, 5}));
  EXPECT_TRUE(r.items[1].relative);
  EXPECT_EQ(r.items[1].origin.kind, WindowRef::Kind::kFocus);
  // Without "in WINDOW" the position is not relative to a window.
  EXPECT_FALSE(r.items[2].relative);
}

TEST(InputScript, BadLinesNameTheirLine) {
  struct Case {
    const char* text;
    int line;
    // Part of the expected error, searched for anywhere in it.
    const char* message;
  };
  // The two oversized times fail differently: twenty nines do not fit in 64 bits and do not count
  // as a time at all, while 2000000000000 is read as a number and then refused as too large.
  const Case cases[] = {
      {"10 jump 1 2\n", 1, "unknown action 'jump'"},
      {"ten move 1 2\n", 1, "time expected"},
      {"100 move 1 2\n50 move 1 2\n", 2, "time goes back"},
      {"10 move 1\n", 1, "move takes X Y"},
      {"10 move 1 2 in\n", 1, "move takes X Y [in WINDOW]"},
      {"10 click left 1 2 on active\n", 1, "click takes BUTTON X Y [in WINDOW]"},
      {"10 click left 1 2 in #zz\n", 1, "bad window '#zz'"},
      {"10 move 1 99999\n", 1, "bad coordinate"},
      {"10 click up 1 2\n", 1, "unknown button"},
      {"\n# x\n10 key down nokey\n", 3, "unknown key 'nokey'"},
      {"10 key hold a\n", 1, "down, up or press"},
      {"10 key down a alt\n", 1, "unknown modifier"},
      {"10 type abc\n", 1, "one quoted text"},
      {"10 type \"abc\n", 1, "closing quote"},
      {"10 type \"\\q\"\n", 1, "unknown escape"},
      {"10 type \"\\x4\"\n", 1, "bad \\x escape"},
      {"10 close #zz\n", 1, "bad window"},
      {"10 answer maybe\n", 1, "unknown answer"},
      {"10 post active WM_NOTHING\n", 1, "bad message"},
      {"10 post active 0x400 1 2 3\n", 1, "post takes"},
      {"10 end now\n", 1, "end takes nothing"},
      {"10 choose a.txt\n", 1, "quoted name or cancel"},
      {"10 choose\n", 1, "choose takes one"},
      {"10\n", 1, "action expected"},
      {"+x move 1 2\n", 1, "bad time"},
      {"99999999999999999999 end\n", 1, "time expected"},
      {"2000000000000 end\n", 1, "time too large"},
  };
  for (const Case& c : cases) {
    InputParseResult r = ParseInputScript(c.text, "events.txt");
    EXPECT_FALSE(r.ok) << c.text;
    // One bad line discards the whole script: in the "time goes back" case the valid first line
    // yields no item either.
    EXPECT_TRUE(r.items.empty());
    EXPECT_EQ(r.errorLine, c.line) << c.text;
    std::string prefix = "events.txt:" + std::to_string(c.line) + ": ";
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the error begins with file and line.
    EXPECT_EQ(r.error.rfind(prefix, 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.text << " -> " << r.error;
  }
}

TEST(InputScript, KeyNamesAndCharacters) {
  EXPECT_EQ(KeyFromName("F12"), kVkF12);
  // Zero means that no key has this name.
  EXPECT_EQ(KeyFromName("f13"), 0u);
  EXPECT_EQ(KeyFromName("PgDn"), kVkNext);
  // A number is taken as the key code itself.
  EXPECT_EQ(KeyFromName("0x2E"), kVkDelete);
  EXPECT_EQ(KeyFromName("7"), static_cast<uint32_t>('7'));
  // The flags are shift, then control.
  EXPECT_EQ(CharacterOfKey('A', false, false), static_cast<uint32_t>('a'));
  EXPECT_EQ(CharacterOfKey('A', true, false), static_cast<uint32_t>('A'));
  // Control with a letter gives its place in the alphabet: C is 3.
  EXPECT_EQ(CharacterOfKey('C', false, true), 3u);
  EXPECT_EQ(CharacterOfKey('1', true, false), static_cast<uint32_t>('!'));
  // Zero here means the key types no character.
  EXPECT_EQ(CharacterOfKey(kVkF1, false, false), 0u);
}

}  // namespace
}  // namespace kavrel::platform::headless
