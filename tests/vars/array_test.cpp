// Arrays through their exports: element conversions of every type, handle
// checks with stale and garbage handles, sorting, the array text file (every
// escape, the 255-character cut, start, count, first line, no-grow) and
// directory listings.
#include "vars/array.h"

#include <gtest/gtest.h>

#include "tests/support/library_test.h"
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "kavrel.h"
#include "base/text.h"
#include "tools/kvpack/packed_file.h"

namespace kavrel::vars {
namespace {

namespace fs = std::filesystem;

// Drives arrays through the exported functions, and through the Array class where a test needs
// doubles or element addresses. Handles are plain void pointers, so the helpers cast them and read
// an element back as text or as a double. The first tests work in memory on conversions, handles
// and sorting; those on ArrayFileTest write files into a scratch folder, load or list them, and
// compare elements, return values and array sizes. The escape character is state of the thread
// that outlives a test, so whoever changes it must put it back.
std::string Text(void* a, int32_t i) {
  char buffer[300];
  EXPECT_EQ(ArrayToString(a, i, buffer, sizeof buffer), 1) << i;
  return buffer;
}

// The cast needs a live handle, since GetFloat is called on it directly. If the read fails, -999
// shows up in the caller's comparison as well.
double Float(void* a, int32_t i) {
  double d = -999;
  EXPECT_TRUE(static_cast<Array*>(a)->GetFloat(static_cast<uint32_t>(i), &d));
  return d;
}

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

struct ConversionCase {
  int32_t type;
  const char* set;      // stored with StringToArray
  const char* text;     // ArrayToString
  int32_t integer;      // ArrayToInt
  double real;          // GetFloat
};

TEST(Array, TextStoredInEachTypeReadsBackAsTextIntegerAndDouble) {
  // Integer and double arrays convert when the text is stored, so "$1f" reads back as "31"; string
  // arrays keep the text and convert on reading, so "$10" stays "$10" but counts as 16. A leading
  // zero does not mean octal, and reading stops at the first character that does not fit: "0x1p3"
  // gives 1.
  const ConversionCase cases[] = {
      {KAVREL_ARRAY_INT, "42", "42", 42, 42.0},
      {KAVREL_ARRAY_INT, "$1f", "31", 31, 31.0},
      {KAVREL_ARRAY_INT, " +-12abc", "-12", -12, -12.0},
      {KAVREL_ARRAY_INT, "0b101", "5", 5, 5.0},
      {KAVREL_ARRAY_INT, "010", "10", 10, 10.0},
      {KAVREL_ARRAY_INT, "2.9", "2", 2, 2.0},
      {KAVREL_ARRAY_INT, "word", "0", 0, 0.0},
      {KAVREL_ARRAY_STRING, "2.75", "2.75", 2, 2.75},
      {KAVREL_ARRAY_STRING, "$10", "$10", 16, 16.0},
      {KAVREL_ARRAY_STRING, "-0x10", "-0x10", -16, -16.0},
      {KAVREL_ARRAY_STRING, "hello", "hello", 0, 0.0},
      {KAVREL_ARRAY_STRING, "", "", 0, 0.0},
      {KAVREL_ARRAY_FLOAT, "1.5e2", "150", 150, 150.0},
      {KAVREL_ARRAY_FLOAT, "-2.5", "-2.5", -2, -2.5},
      {KAVREL_ARRAY_FLOAT, "$20", "32", 32, 32.0},
      // Only plain decimal numbers are doubles: no "inf" or hexadecimal floats.
      {KAVREL_ARRAY_FLOAT, "inf", "0", 0, 0.0},
      {KAVREL_ARRAY_FLOAT, "0x1p3", "1", 1, 1.0},
      {KAVREL_ARRAY_FLOAT, "1e400", "inf", INT32_MIN, HUGE_VAL},
  };
  for (const ConversionCase& c : cases) {
    void* a = CreateArray(c.type, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(StringToArray(a, 0, c.set), 1) << c.set;
    EXPECT_EQ(Text(a, 0), c.text) << c.type << " " << c.set;
    EXPECT_EQ(ArrayToInt(a, 0), c.integer) << c.type << " " << c.set;
    EXPECT_EQ(Float(a, 0), c.real) << c.type << " " << c.set;
    DeleteArray(a);
  }
}

TEST(Array, IntegersAndDoublesStoredInEachType) {
  struct Case {
    int32_t type;
    int32_t fromInt;
    double fromFloat;
    const char* intText;
    const char* floatText;
    int32_t floatAsInt;
  };
  // Conversion to an integer drops the fraction toward zero, so -2.9 gives -2. 4294967301 is 2^32
  // + 5, which leaves 5 in an integer array, while 1e20 held as a double reads as INT32_MIN.
  const Case cases[] = {
      {KAVREL_ARRAY_INT, -5, -2.9, "-5", "-2", -2},
      {KAVREL_ARRAY_STRING, -5, -2.9, "-5", "-2.9", -2},
      {KAVREL_ARRAY_FLOAT, -5, -2.9, "-5", "-2.9", -2},
      {KAVREL_ARRAY_STRING, 7, 1e20, "7", "1e+20", 1},  // the text "1e+20" reads as 1
      {KAVREL_ARRAY_FLOAT, 7, 1e20, "7", "1e+20", INT32_MIN},
      {KAVREL_ARRAY_INT, 7, 4294967301.0, "7", "5", 5},  // wraps as the runtime's truncation does
  };
  for (const Case& c : cases) {
    // Two elements keep the cases apart: element 0 takes the integer, element 1 the double.
    auto* a = static_cast<Array*>(CreateArray(c.type, 2));
    EXPECT_EQ(IntToArray(a, 0, c.fromInt), 1);
    EXPECT_EQ(a->SetFloat(1, c.fromFloat), 1);
    EXPECT_EQ(Text(a, 0), c.intText) << c.type;
    EXPECT_EQ(Text(a, 1), c.floatText) << c.type;
    EXPECT_EQ(ArrayToInt(a, 1), c.floatAsInt) << c.type;
    DeleteArray(a);
  }
}

TEST(Array, NewArraysHoldZerosAndIndexesAreUnsigned) {
  for (int32_t type : {KAVREL_ARRAY_INT, KAVREL_ARRAY_STRING, KAVREL_ARRAY_FLOAT}) {
    void* a = CreateArray(type, 3);
    EXPECT_EQ(GetArrayType(a), type);
    EXPECT_EQ(GetArraySize(a), 3);
    EXPECT_EQ(ArrayToInt(a, 2), 0);
    // The index equal to the size is the first bad one, and -1 taken as unsigned is 4294967295, so
    // one upper bound rejects both.
    EXPECT_EQ(ArrayToInt(a, 3), 0x7FFFFFFF);
    EXPECT_EQ(ArrayToInt(a, -1), 0x7FFFFFFF);
    int32_t v = 99;
    // 0x7FFFFFFF could also be a stored value; ArrayToIntEx reports failure separately and leaves
    // the output alone.
    EXPECT_EQ(ArrayToIntEx(a, -1, &v), 0);
    EXPECT_EQ(v, 99);
    EXPECT_EQ(IntToArray(a, 3, 1), 0);
    EXPECT_EQ(StringToArray(a, -1, "1"), 0);
    char small[3] = "xy";
    EXPECT_EQ(ArrayToString(a, 5, small, sizeof small), 0);
    // A failed read does not even write a terminator.
    EXPECT_STREQ(small, "xy");
    DeleteArray(a);
  }
  EXPECT_EQ(CreateArray(3, 5), nullptr);
  EXPECT_EQ(CreateArray(-1, 5), nullptr);
  // A negative size at creation counts as 0, whereas ExpandArray refuses one.
  void* empty = CreateArray(KAVREL_ARRAY_INT, -4);
  EXPECT_EQ(GetArraySize(empty), 0);
  DeleteArray(empty);
}

TEST(Array, GetStringCutsToTheBufferAndTerminates) {
  void* a = CreateArray(KAVREL_ARRAY_STRING, 1);
  StringToArray(a, 0, "abcdef");
  // Filled with 'x' so that a missing terminator would show. Four bytes hold three characters and
  // the zero, and the cut still counts as success.
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(ArrayToString(a, 0, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "abc");
  DeleteArray(a);
}

TEST(Array, ResizeKeepsElementsAndClearsNewOnes) {
  for (int32_t type : {KAVREL_ARRAY_INT, KAVREL_ARRAY_STRING, KAVREL_ARRAY_FLOAT}) {
    void* a = CreateArray(type, 4);
    // Element i holds i + 1, so after shrinking to 2 the value 3 at index 2 must be gone for good.
    for (int32_t i = 0; i < 4; ++i) IntToArray(a, i, i + 1);
    EXPECT_EQ(ExpandArray(a, 2), 1);
    EXPECT_EQ(GetArraySize(a), 2);
    EXPECT_EQ(ExpandArray(a, 100), 1);
    EXPECT_EQ(ArrayToInt(a, 1), 2) << type;
    EXPECT_EQ(ArrayToInt(a, 2), 0) << type;  // cut off, then grown again: cleared
    EXPECT_EQ(ArrayToInt(a, 99), 0) << type;
    // The refused resize must leave the size at 100, which the next line checks.
    EXPECT_EQ(ExpandArray(a, -1), 0);
    EXPECT_EQ(GetArraySize(a), 100);
    // Clearing resets the values but keeps the size.
    EXPECT_EQ(ClearArray(a), 1);
    EXPECT_EQ(ArrayToInt(a, 0), 0);
    EXPECT_EQ(GetArraySize(a), 100);
    DeleteArray(a);
  }
}

TEST(Array, ElementAddressesPointAtTheElements) {
  auto* ints = Array::Create(kIntArray, 2);
  IntToArray(ints, 1, 77);
  // For integers the address is that of the slot itself; for strings, below, it is the text's own
  // address.
  EXPECT_EQ(*static_cast<int32_t*>(ints->ElementAddress(1)), 77);
  // Null stands for an index past the end here and for a string that was never set below, so it
  // does not tell the two apart.
  EXPECT_EQ(ints->ElementAddress(2), nullptr);
  auto* strings = Array::Create(kStringArray, 2);
  EXPECT_EQ(strings->ElementAddress(0), nullptr);  // never set
  StringToArray(strings, 0, "abc");
  EXPECT_STREQ(static_cast<char*>(strings->ElementAddress(0)), "abc");
  // The addresses point into the arrays, so they are used before the arrays go.
  delete ints;
  delete strings;
}

// ---------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------

TEST(Array, InvalidHandlesGiveTheFailureValues) {
  // Deleted before use, so that its address was once a valid handle.
  void* stale = CreateArray(KAVREL_ARRAY_INT, 2);
  DeleteArray(stale);
  // Memory that merely looks like an array: the magic at the right place.
  alignas(8) uint32_t lookalike[8] = {0, 0, kArrayMagic, 0, 4, 0, 0, 0};
  // The lookalike shows that finding the magic is not enough to accept a handle. The last three
  // are made-up addresses, where a check that reads through the handle first could crash.
  std::vector<void*> handles = {nullptr,
                                stale,
                                lookalike,
                                &lookalike[2],
                                reinterpret_cast<void*>(uintptr_t{0x10}),
                                reinterpret_cast<void*>(uintptr_t{0xDEADBEEF}),
                                reinterpret_cast<void*>(~uintptr_t{0} - 7)};
  for (void* h : handles) {
    // Set anew for each handle, so that a write through a bad one cannot hide behind an earlier
    // one.
    char buffer[8] = "same";
    int32_t v = 5;
    EXPECT_EQ(isArray(h), 0) << h;
    EXPECT_EQ(DeleteArray(h), 0);
    EXPECT_EQ(ClearArray(h), 0);
    EXPECT_EQ(ExpandArray(h, 3), 0);
    EXPECT_EQ(ArrayToString(h, 0, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "same");
    EXPECT_EQ(ArrayToIntEx(h, 0, &v), 0);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(ArrayToInt(h, 0), 0x7FFFFFFF);
    EXPECT_EQ(StringToArray(h, 0, "1"), 0);
    EXPECT_EQ(IntToArray(h, 0, 1), 0);
    // The leading :: names the global export, and the file name lets the check after the loop
    // prove that no file was created.
    EXPECT_EQ(::SaveArray(h, "never_written.txt", 0, -1, 0), 0);
    EXPECT_EQ(::LoadArray(h, "never_read.txt", 0, -1, 0, 0), 0);
    EXPECT_EQ(SortArray(h, 0, 0, 1), 0);
    EXPECT_EQ(::DirArray(h, "*", 0), 0);
    // Size and type fail with -1, because 0 is the size of a valid empty array.
    EXPECT_EQ(GetArraySize(h), -1);
    EXPECT_EQ(GetArrayType(h), -1);
  }
  EXPECT_FALSE(fs::exists("never_written.txt"));
  EXPECT_EQ(lookalike[2], kArrayMagic);  // nothing wrote into it
  void* live = CreateArray(KAVREL_ARRAY_FLOAT, 1);
  EXPECT_EQ(isArray(live), 1);
  // A live array is not a memory block, so the two kinds of handle stay distinct.
  EXPECT_EQ(isMemoryBlock(live), 0);
  EXPECT_EQ(DeleteArray(live), 1);
  // The second delete of the same handle must fail rather than free twice.
  EXPECT_EQ(DeleteArray(live), 0);
}

TEST(Array, FilterCharIsPerThread) {
  EXPECT_EQ(GetFilterChar(), '\\');
  // The setter returns the character it replaces.
  EXPECT_EQ(::SetFilterChar('#'), '\\');
  char other = 0;
  // The join comes before other is read, so there is no race; the new thread sees the default and
  // not this thread's '#'.
  std::thread([&] { other = GetFilterChar(); }).join();
  EXPECT_EQ(other, '\\');
  // Puts the default back for tests that run later on this thread.
  EXPECT_EQ(::SetFilterChar('\\'), '#');
}

// ---------------------------------------------------------------------------
// Sorting
// ---------------------------------------------------------------------------

TEST(Array, SortsEachTypeWithStartCountAndDirection) {
  struct Case {
    int32_t type;
    std::vector<const char*> values;
    int32_t start, count, direction;
    std::vector<const char*> expected;
  };
  // A count of 0 means up to the end, and 99 is cut to what is there. Direction 0 or 1 sorts
  // upward, -1 and -5 downward. Start 1 with count 2 sorts just the 8 and 7 of 9, 8, 7, 1, 5. A
  // start of 3 in three elements, or of -1, changes nothing.
  const Case cases[] = {
      {KAVREL_ARRAY_INT, {"3", "-1", "2"}, 0, 0, 1, {"-1", "2", "3"}},
      {KAVREL_ARRAY_INT, {"3", "-1", "2"}, 0, 0, -1, {"3", "2", "-1"}},
      {KAVREL_ARRAY_FLOAT, {"0.5", "0.2", "0.7"}, 0, 0, 0, {"0.2", "0.5", "0.7"}},
      {KAVREL_ARRAY_FLOAT, {"0.5", "0.2", "0.7"}, 0, 99, -5, {"0.7", "0.5", "0.2"}},
      // Start 2 and no count leave 0 and 1 in place.
      {KAVREL_ARRAY_INT, {"9", "8", "7", "1", "5"}, 2, 0, 1, {"9", "8", "1", "5", "7"}},
      {KAVREL_ARRAY_INT, {"9", "8", "7", "1", "5"}, 1, 2, 1, {"9", "7", "8", "1", "5"}},
      {KAVREL_ARRAY_INT, {"9", "8", "7"}, 3, 0, 1, {"9", "8", "7"}},
      {KAVREL_ARRAY_INT, {"9", "8", "7"}, -1, 0, 1, {"9", "8", "7"}},
      // Strings: base letters first, then accents, lower case before upper
      // case; punctuation, digits, letters; hyphens count last.
      {KAVREL_ARRAY_STRING,
       {"b", "B", "\xE1", "a", "A", "10", "9", "_x", "co-op", "coop", "Co"},
       0, 0, 1,
       {"_x", "10", "9", "a", "A", "\xE1", "b", "B", "Co", "coop", "co-op"}},
      {KAVREL_ARRAY_STRING, {"a", "B", "c"}, 0, 0, -1, {"c", "B", "a"}},
  };
  for (const Case& c : cases) {
    void* a = CreateArray(c.type, static_cast<int32_t>(c.values.size()));
    for (size_t i = 0; i < c.values.size(); ++i) StringToArray(a, static_cast<int32_t>(i), c.values[i]);
    // Returns 1 even where the start lies outside the array and nothing is sorted.
    EXPECT_EQ(SortArray(a, c.start, c.count, c.direction), 1);
    std::vector<std::string> got;
    for (size_t i = 0; i < c.values.size(); ++i) got.push_back(Text(a, static_cast<int32_t>(i)));
    EXPECT_EQ(got, std::vector<std::string>(c.expected.begin(), c.expected.end())) << c.values[0];
    DeleteArray(a);
  }
}

TEST(Array, NeverSetStringsSortFirstAscendingAndLastDescending) {
  // Elements 0 and 2 stay unset. The order becomes null, null, a, b and then b, a, null, null.
  auto* a = Array::Create(kStringArray, 4);
  a->SetString(1, "b");
  a->SetString(3, "a");
  a->Sort(0, 0, 1);
  // Checked by address, because text alone would not tell an unset element from an empty one.
  EXPECT_EQ(a->ElementAddress(0), nullptr);
  EXPECT_EQ(a->ElementAddress(1), nullptr);
  EXPECT_STREQ(static_cast<char*>(a->ElementAddress(2)), "a");
  a->Sort(0, 0, -1);
  EXPECT_STREQ(static_cast<char*>(a->ElementAddress(0)), "b");
  EXPECT_EQ(a->ElementAddress(3), nullptr);
  delete a;
}

TEST(Array, DoublesWithNaNSortInsideTheRange) {
  auto* a = Array::Create(kFloatArray, 64);
  // Indexes 0, 3, 6 up to 63 get the numbers 64, 61, 58 down to 1, which makes 22 numbers and 42
  // NaNs. NaN compares false with everything, so a plain less-than is not a valid order for a
  // sort.
  for (uint32_t i = 0; i < 64; ++i) a->SetFloat(i, i % 3 ? NAN : 64.0 - i);
  a->Sort(0, 0, 1);
  // Below the smallest number, 1, so that the first comparison holds.
  double previous = -1;
  for (uint32_t i = 0; i < 22; ++i) {
    double d;
    a->GetFloat(i, &d);
    // Also fails if a NaN lies among the first 22, since no comparison with NaN is true.
    EXPECT_GT(d, previous);
    previous = d;
  }
  double last;
  a->GetFloat(63, &last);
  EXPECT_TRUE(std::isnan(last));
  delete a;
}

// ---------------------------------------------------------------------------
// Array text files
// ---------------------------------------------------------------------------

class ArrayFileTest : public kavrel::testing::LibraryTest {
 protected:
  // Runs after a failed assertion too, so a changed escape character cannot leak into the next
  // test.
  void TearDown() override {
    ::SetFilterChar('\\');
    LibraryTest::TearDown();
  }
};

TEST_F(ArrayFileTest, SaveWritesEachSubstitution) {
  struct Case {
    const char* element;
    const char* line;
  };
  // Bytes 1 and 2 have characters of their own, and bytes such as 3 and 8 become the escape
  // character and a digit. A tab and bytes from 7F up pass through unchanged.
  const Case cases[] = {
      {"\x01", "^"},           {"\x02", "~"},       {"\x03\x08", "\\3\\8"}, {"a\nb", "a\\nb"},
      {"a\rb", "a\\rb"},       {"tab\there", "tab\there"},
      {"back\\Dslash", "back\\Dslash"},  // the escape character itself is written as it is
      {"", ""},                {"\x7F\xE9", "\x7F\xE9"},
  };
  void* a = CreateArray(KAVREL_ARRAY_STRING, std::size(cases));
  std::string expected;
  for (size_t i = 0; i < std::size(cases); ++i) {
    StringToArray(a, static_cast<int32_t>(i), cases[i].element);
    // An element ends with a carriage return and a line feed, so an empty one still takes a line.
    expected += std::string(cases[i].line) + "\r\n";
  }
  // Start 0 with count -1 saves the whole array.
  ASSERT_EQ(::SaveArray(a, Path("out.txt").c_str(), 0, -1, 0), 1);
  EXPECT_EQ(Read("out.txt"), expected);
  DeleteArray(a);
}

TEST_F(ArrayFileTest, LoadUndoesEachSubstitution) {
  struct Case {
    const char* line;
    const char* element;
  };
  // An escape before a character without a meaning of its own is dropped, so "\D" loads as "D" and
  // saving then loading such text does not give it back. "\0" ends the element early, a lone
  // escape at the end vanishes, and trailing carriage returns are stripped.
  const Case cases[] = {
      {"^~", "\x01\x02"},       {"\\3\\9", "\x03\x09"},  {"a\\nb\\rc\\td", "a\nb\rc\td"},
      {"back\\Dslash", "backDslash"},  {"\\\\", "\\"},       {"cut\\0here", "cut"},
      {"end\\", "end"},         {"x\r\r", "x"},          {"", ""},
  };
  std::string text;
  // Bare line feeds, unlike what SaveArray writes. The last one ends the empty ninth line and does
  // not start a tenth.
  for (const Case& c : cases) text += std::string(c.line) + "\n";
  Write("in.txt", text);
  // Starts empty, so the load has to grow it to one element per line.
  void* a = CreateArray(KAVREL_ARRAY_STRING, 0);
  ASSERT_EQ(::LoadArray(a, Path("in.txt").c_str(), 0, -1, 0, 0), static_cast<int32_t>(std::size(cases)));
  EXPECT_EQ(GetArraySize(a), static_cast<int32_t>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Text(a, static_cast<int32_t>(i)), cases[i].element) << i;
  DeleteArray(a);
}

TEST_F(ArrayFileTest, SaveAndLoadRoundTripWithAnotherEscapeCharacter) {
  ::SetFilterChar('#');
  // With '#' as the escape character the backslash is ordinary text and must pass both ways
  // unchanged.
  const char* elements[] = {"line\nfeed", "cr\rhere", "\x04\x05", "hash # kept", "back\\slash"};
  void* a = CreateArray(KAVREL_ARRAY_STRING, 5);
  for (int32_t i = 0; i < 5; ++i) StringToArray(a, i, elements[i]);
  ASSERT_EQ(::SaveArray(a, Path("round.txt").c_str(), 0, -1, 0), 1);
  EXPECT_EQ(Read("round.txt"), "line#nfeed\r\ncr#rhere\r\n#4#5\r\nhash # kept\r\nback\\slash\r\n");
  // A second array, so the values compared can come only from the file.
  void* b = CreateArray(KAVREL_ARRAY_STRING, 0);
  EXPECT_EQ(::LoadArray(b, Path("round.txt").c_str(), 0, -1, 0, 0), 5);
  // "# " is an escaped blank: the only element that does not come back alike.
  const char* back[] = {"line\nfeed", "cr\rhere", "\x04\x05", "hash  kept", "back\\slash"};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(Text(b, i), back[i]) << i;
  DeleteArray(a);
  DeleteArray(b);
}

TEST_F(ArrayFileTest, LongLinesAreCutAt255Characters) {
  struct Case {
    std::string line;
    // The sizes of the elements that the one line is split into, in order.
    std::vector<size_t> lengths;
  };
  // The blank is at offset 249, within the first 255 characters, so the line is cut there instead
  // of at 255, and the blank is dropped: 249 and 50.
  std::string blank250 = std::string(249, 'a') + " " + std::string(50, 'b');
  // The tab at offset 100 is the last break in reach, since the 'c' is already character 256. The
  // rest is 154 + 1 + 10 = 165 characters.
  std::string tab = std::string(100, 'a') + "\t" + std::string(154, 'b') + "c" + std::string(10, 'd');
  const Case cases[] = {
      {std::string(300, 'y'), {255, 45}},
      {blank250, {249, 50}},
      {tab, {100, 165}},
      {std::string(255, 'y'), {255}},
      {std::string(256, 'y'), {255, 1}},
      {std::string(600, 'y'), {255, 255, 90}},
  };
  // (Lines of 'y': five 'x' at offset 2 would mark a packed file.)
  for (const Case& c : cases) {
    // The second line shows that a cut neither swallows nor joins what follows.
    Write("long.txt", c.line + "\r\nnext\r\n");
    void* a = CreateArray(KAVREL_ARRAY_STRING, 0);
    int32_t n = ::LoadArray(a, Path("long.txt").c_str(), 0, -1, 0, 0);
    // Fatal, because the loop below reads as many elements as there are expected parts.
    ASSERT_EQ(n, static_cast<int32_t>(c.lengths.size() + 1)) << c.line.size();
    std::string joined;
    for (size_t i = 0; i < c.lengths.size(); ++i) {
      std::string part = Text(a, static_cast<int32_t>(i));
      EXPECT_EQ(part.size(), c.lengths[i]) << c.line.size() << " part " << i;
      joined += part;
    }
    EXPECT_EQ(Text(a, n - 1), "next");
    // Nothing but the one blank at a cut is lost.
    std::string original = c.line;
    // The blank and tab lines lose one character at the cut; lines cut at 255 must join up without
    // loss.
    if (c.line == blank250) original.erase(249, 1);
    if (c.line == tab) original.erase(100, 1);
    EXPECT_EQ(joined, original);
    DeleteArray(a);
  }
}

TEST_F(ArrayFileTest, StartCountFirstLineAndGrowth) {
  std::string text;
  // Line n, counted from 1, holds n - 1, so a loaded value tells which line it came from.
  for (int i = 0; i < 30; ++i) text += std::to_string(i) + "\r\n";
  Write("thirty.txt", text);
  const char* name = nullptr;
  std::string path = Path("thirty.txt");
  // Points into path, which must stay alive and unchanged while name is used.
  name = path.c_str();

  // 30 lines at start 5 of a 10-element array: size 35, lines at 5..34.
  void* a = CreateArray(KAVREL_ARRAY_INT, 10);
  // A marker just before the start, to show that the load leaves earlier elements alone.
  IntToArray(a, 4, -4);
  EXPECT_EQ(::LoadArray(a, name, 5, -1, 0, 0), 30);
  EXPECT_EQ(GetArraySize(a), 35);
  EXPECT_EQ(ArrayToInt(a, 4), -4);
  EXPECT_EQ(ArrayToInt(a, 5), 0);
  EXPECT_EQ(ArrayToInt(a, 34), 29);

  // Count and first line; the size never shrinks.
  EXPECT_EQ(::LoadArray(a, name, 0, 3, 11, 0), 3);
  EXPECT_EQ(ArrayToInt(a, 0), 10);
  EXPECT_EQ(ArrayToInt(a, 2), 12);
  EXPECT_EQ(ArrayToInt(a, 3), 0);
  EXPECT_EQ(GetArraySize(a), 35);

  // A start past the end grows the array unless flag 8 forbids it.
  EXPECT_EQ(::LoadArray(a, name, 40, 2, 0, 0), 2);
  EXPECT_EQ(GetArraySize(a), 42);
  // The start equals the size, so without growth there is no room for even one line.
  EXPECT_EQ(::LoadArray(a, name, 42, 2, 0, 8), 0);
  EXPECT_EQ(GetArraySize(a), 42);
  // Flag 8 stops at the end of the array.
  EXPECT_EQ(::LoadArray(a, name, 38, -1, 0, 8), 4);
  EXPECT_EQ(ArrayToInt(a, 41), 3);
  EXPECT_EQ(GetArraySize(a), 42);

  // More lines to skip than the file holds: nothing read, size restored.
  EXPECT_EQ(::LoadArray(a, name, 50, -1, 32, 0), 0);
  EXPECT_EQ(GetArraySize(a), 42);
  // Exactly all lines skipped: the start itself still counts.
  EXPECT_EQ(::LoadArray(a, name, 50, -1, 31, 0), 0);
  EXPECT_EQ(GetArraySize(a), 50);
  // A negative start gives 0, not the -1 that stands for a missing file.
  EXPECT_EQ(::LoadArray(a, name, -1, -1, 0, 0), 0);
  DeleteArray(a);
}

TEST_F(ArrayFileTest, MissingFilesAndUnwritableFolders) {
  void* a = CreateArray(KAVREL_ARRAY_STRING, 2);
  StringToArray(a, 0, "new");
  // A missing file gives -1 and stays silent here; flag 2, used next, adds the message.
  EXPECT_EQ(::LoadArray(a, Path("missing.txt").c_str(), 0, -1, 0, 0), -1);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(::LoadArray(a, Path("missing.txt").c_str(), 0, -1, 0, 2), -1);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].text.find("File not found"), std::string::npos);

  // Emptied so that the next count covers the failed save alone.
  messages().clear();
  EXPECT_EQ(::SaveArray(a, Path("no/such/folder.txt").c_str(), 0, -1, 2), 0);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].text.find("unable to create file"), std::string::npos);
  EXPECT_EQ(::SaveArray(a, Path("no/such/folder.txt").c_str(), 0, -1, 0), 0);
  // Still 1: without flag 2 the save fails silently.
  EXPECT_EQ(messages().size(), 1u);

  // A save that cannot replace the file leaves the old one as it was and
  // no temporary file behind: here the name is taken by a folder.
  fs::create_directories(dir_ / "taken" / "inner");
  EXPECT_EQ(::SaveArray(a, Path("taken").c_str(), 0, -1, 0), 0);
  EXPECT_TRUE(fs::is_directory(dir_ / "taken" / "inner"));
  // Counted before old.txt is written. The one entry is "taken", so neither the failed loads nor
  // the failed saves left anything behind.
  size_t entries = static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  EXPECT_EQ(entries, 1u);

  // A start past the end writes an empty file; a count of 0 too.
  Write("old.txt", "old contents\r\n");
  EXPECT_EQ(::SaveArray(a, Path("old.txt").c_str(), 5, -1, 0), 1);
  EXPECT_EQ(Read("old.txt"), "");
  // Puts text back into the file, so that the empty result of the zero count after it means
  // something.
  EXPECT_EQ(::SaveArray(a, Path("old.txt").c_str(), 0, 1, 0), 1);
  EXPECT_EQ(Read("old.txt"), "new\r\n");
  EXPECT_EQ(::SaveArray(a, Path("old.txt").c_str(), 0, 0, 0), 1);
  EXPECT_EQ(Read("old.txt"), "");
  DeleteArray(a);
}

TEST_F(ArrayFileTest, LoadsPackedAndScrambledFilesThroughLoadFile) {
  std::string text = "one\r\ntwo\r\n";
  std::vector<uint8_t> data(text.begin(), text.end());
  // The same text in two wrappings, which must both load as two plain lines without a flag.
  std::vector<uint8_t> scrambled = kvpack::MakeScrambledFile(data, kvpack::DefaultKey(data));
  std::vector<uint8_t> packed = kvpack::MakePackedFile(data);
  Write("scrambled.txt", std::string(scrambled.begin(), scrambled.end()));
  Write("packed.txt", std::string(packed.begin(), packed.end()));
  void* a = CreateArray(KAVREL_ARRAY_STRING, 0);
  EXPECT_EQ(::LoadArray(a, Path("scrambled.txt").c_str(), 0, -1, 0, 0), 2);
  EXPECT_EQ(Text(a, 1), "two");
  EXPECT_EQ(::LoadArray(a, Path("packed.txt").c_str(), 0, -1, 0, 0), 2);
  EXPECT_EQ(Text(a, 0), "one");
  // Flag 4: the scrambled bytes are read as they are.
  ::LoadArray(a, Path("scrambled.txt").c_str(), 0, 1, 0, 4);
  EXPECT_NE(Text(a, 0), "one");
  DeleteArray(a);
}

// ---------------------------------------------------------------------------
// Directory listings
// ---------------------------------------------------------------------------

TEST_F(ArrayFileTest, DirListsMatchingFilesOnly) {
  // Names in mixed case, one with two dots and one with none; the folder created next matches
  // "*.par" but must not be listed.
  for (const char* f : {"One.PAR", "two.par", "three.Par.bak", "notes.txt", "README"})
    Write(f, "x");
  fs::create_directories(dir_ / "folder.par");
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  // Letter case does not count, and "?" stands for exactly one character, so six of them find
  // README but five find nothing. "*.*" and "readme.*" also match a name without a dot.
  const Case cases[] = {
      {"*.PAR", {"One.PAR", "two.par"}},
      {"*.par", {"One.PAR", "two.par"}},
      {"T*", {"three.Par.bak", "two.par"}},
      {"?????", {}},
      {"??????", {"README"}},
      {"*.*", {"One.PAR", "README", "notes.txt", "three.Par.bak", "two.par"}},
      {"readme.*", {"README"}},
      {"folder.par", {}},
      {"nothing*", {}},
  };
  for (const Case& c : cases) {
    std::string pattern = dir_.string() + "/" + c.pattern;
    void* a = CreateArray(KAVREL_ARRAY_STRING, 1);
    // A marker that shows whether a listing without matches touches the array.
    StringToArray(a, 0, "old");
    int32_t n = ::DirArray(a, pattern.c_str(), 0);
    EXPECT_EQ(n, static_cast<int32_t>(c.names.size())) << c.pattern;
    std::vector<std::string> got;
    for (int32_t i = 0; i < n; ++i) got.push_back(Text(a, i));
    // The file system gives names in no fixed order. The expected lists are in byte order,
    // capitals first.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.names) << c.pattern;
    // The array grows to the number of names but keeps its one element when there are none.
    EXPECT_EQ(GetArraySize(a), std::max<int32_t>(1, n));
    if (n == 0) {
      EXPECT_EQ(Text(a, 0), "old") << c.pattern;
    }
    DeleteArray(a);
  }
  // Windows-style folder names: backslashes and any letter case.
  fs::create_directories(dir_ / "Sub");
  Write("Sub/Inner.Txt", "x");
  std::string windows = dir_.string() + "\\SUB\\*.TXT";
  void* a = CreateArray(KAVREL_ARRAY_STRING, 0);
  EXPECT_EQ(::DirArray(a, windows.c_str(), 0), 1);
  // The name comes back spelled as on disk, not as in the pattern.
  EXPECT_EQ(Text(a, 0), "Inner.Txt");
  // Flag 8: at most the elements there are.
  void* full = CreateArray(KAVREL_ARRAY_STRING, 1);
  // Several files match, yet one name is stored and the size stays 1.
  EXPECT_EQ(::DirArray(full, (dir_.string() + "/*").c_str(), 8), 1);
  EXPECT_EQ(GetArraySize(full), 1);
  DeleteArray(a);
  DeleteArray(full);
}

TEST(ArrayFileText, LocaleWordComparison) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // Hyphens are passed over at first, so "co-op" is compared as "coop" and comes before "cop"; the
  // hyphen decides when the letters tie, which puts it after "coop". The byte E0 sorts after "a"
  // but before "b".
  const Case cases[] = {
      {"a", "A", -1}, {"A", "b", -1},  {"\xE0", "b", -1}, {"a", "\xE0", -1}, {"coop", "co-op", -1},
      {"co-op", "cop", -1}, {"it's", "its", 1}, {"abc", "abc", 0}, {"", "a", -1}, {"-", "", 1},
  };
  for (const Case& c : cases) {
    int r = base::CompareLocaleWords(c.a, c.b);
    // Only the sign of the result is fixed, so it is reduced to -1, 0 or 1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    // Swapping the arguments must flip the sign, or sorting with this comparison would not be well
    // defined.
    int back = base::CompareLocaleWords(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace kavrel::vars
