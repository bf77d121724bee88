// The declarations file: names, types, capacities, comments, refused system
// names, repeated names, line ends and a missing file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "kernel/task.h"
#include "tests/vars/store_test_support.h"
#include "vars/var_table.h"

namespace kavrel::vars {
namespace {

using testing::ErrorHandlerCalled;
using testing::RecordNamed;
using testing::ScopedErrorHandler;

constexpr uint32_t kTemplateRecords = 119;

std::string Fixture(const char* name) { return std::string(KAVREL_TEST_DATA) + "/vars/data/" + name; }

// -1: not a string (or absent: checked separately).
int CapacityOf(const VarTable& vars, const char* name) {
  auto* value = static_cast<const char*>(vars.FindVarNoErr(name));
  if (!value) return -2;
  return name[std::strlen(name) - 1] == '$' ? StringCapacity(value) : -1;
}

TEST(DeclarationsFile, DeclaresWhatTheFileNamesAndRefusesSystemNames) {
  kernel::Task task{};
  std::snprintf(task.appName, sizeof task.appName, "Harbour");
  ::testing::internal::CaptureStderr();
  VarTable vars({task.appName, &task.eventLock}, Fixture("declarations.inf").c_str());
  std::string shown = ::testing::internal::GetCapturedStderr();

  struct Case {
    const char* name;
    int capacity;  // -1: integer or float
  } cases[] = {
      {"SCORE", -1},
      {"PLAYER$", 20},                           // capacity, then a comment
      {"X$", 247},                               // a two-character name without capacity
      {"SPEED@", -1},                            // indented, with a comment
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012$", 16},    // 29 name characters kept; 0x10
      {"LEVEL", -1},
      {"LEVEL$", 12},                            // lower case is upper-cased; the later 40 is ignored
      {"TITLE$", 243},                           // 300 lowered to 249 - 6
      {"OCT$", 8},                               // 010 is octal
      {"NEG$", 245},                             // a negative capacity counts as none
  };
  for (const Case& c : cases) EXPECT_EQ(CapacityOf(vars, c.name), c.capacity) << c.name;
  EXPECT_EQ(vars.Count(), kTemplateRecords + std::size(cases));
  EXPECT_EQ(vars.FindVarNoErr("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$"), nullptr);
  EXPECT_EQ(vars.FindVarNoErr(""), nullptr);  // the comment line declared nothing

  EXPECT_EQ(shown,
            "Harbour: PAGE: redefined system variable\n"
            "Harbour: WINDIR$: redefined system variable\n");
  EXPECT_EQ(task.eventLock, 0);
  EXPECT_EQ(vars.GetVal("PAGE"), 1);                // still the template's record
  EXPECT_EQ(CapacityOf(vars, "WINDIR$"), 160);
  EXPECT_EQ(vars.FindVarNoErr("PAGE"), RecordNamed(vars, "PAGE") + 7);
}

TEST(DeclarationsFile, LinesMayEndInLineFeedsAlone) {
  VarTable vars({}, Fixture("unix_lines.inf").c_str());
  EXPECT_EQ(CapacityOf(vars, "ALPHA"), -1);
  EXPECT_EQ(CapacityOf(vars, "BETA$"), 5);
  EXPECT_EQ(CapacityOf(vars, "GAMMA@"), -1);
  EXPECT_EQ(CapacityOf(vars, "DELTA$"), 243);
  EXPECT_EQ(CapacityOf(vars, "LAST"), -1);  // no line end at all
  EXPECT_EQ(vars.Count(), kTemplateRecords + 5);
}

TEST(DeclarationsFile, MissingFileIsReportedAsNotFound) {
  ScopedErrorHandler handler;
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(VarTable({}, "DATA\\NO_SUCH.INF"), ErrorHandlerCalled);
  std::string shown = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("DATA\\NO_SUCH.INF: File not found"), std::string::npos) << shown;
}

TEST(DeclarationsFile, NamesAreFoundWithoutRegardToTheCaseOfTheFileName) {
  // Applications write Windows names; the resolver matches them on disk.
  std::string upper = std::string(KAVREL_TEST_DATA) + "/VARS/DATA/UNIX_LINES.INF";
  VarTable vars({}, upper.c_str());
  EXPECT_NE(vars.FindVarNoErr("BETA$"), nullptr);
}

TEST(DeclarationsText, EdgeCasesOfOneLine) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text;
    const char* name;
    int capacity;  // -1 not a string, -2 not declared
  } cases[] = {
      {"A$"sv, "A$", 247},                 // the text ends right after '$'
      {"A$ 0"sv, "A$", 247},
      {"B$\t7"sv, "B$", 7},
      {"C$ 0x1F"sv, "C$", 31},
      {"C$ 0x"sv, "C$", 247},              // "0" and then an 'x' that is no digit
      {"D$ 09"sv, "D$", 247},              // octal 0, then a stray 9
      {"E$7;comment"sv, "E$", 7},
      {"F$ +12"sv, "F$", 12},
      {"G$ 99999999999999999999"sv, "G$", 247},
      {"lower"sv, "LOWER", -1},
      {"H@ 12"sv, "H@", -1},
      {"I\0J"sv, "I", -1},                 // the NUL and what follows are the comment
      {"I\0J"sv, "J", -2},
      {"K$\n12"sv, "K$", 247},             // the capacity is not taken from the next line
      {"; comment\n  M"sv, "M", -1},
      {"$ 20"sv, "$", -2},                 // no name: nothing is declared
      {"@"sv, "@", -2},
      {"N-O"sv, "N", -1},
      {"N-O"sv, "O", -2},
      {"_9"sv, "_9", -1},
  };
  for (const Case& c : cases) {
    VarTable vars({}, reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
    EXPECT_EQ(CapacityOf(vars, c.name), c.capacity) << '"' << c.text << "\" " << c.name;
  }
}

TEST(DeclarationsText, OnlyRealNamesBecomeRecords) {
  const char text[] = "; heading\r\n\r\n   \t\r\n$ 10\r\n-- dashes\r\nONE\r\n";
  VarTable vars({}, reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
  EXPECT_EQ(vars.Count(), kTemplateRecords + 1);
  EXPECT_NE(vars.FindVarNoErr("ONE"), nullptr);
}

TEST(DeclarationsText, FirstOfTwoDeclarationsStands) {
  const char text[] = "TWICE$ 10\r\nTWICE$ 20\r\ntwice$\r\nTWICE\r\n";
  VarTable vars({}, reinterpret_cast<const uint8_t*>(text), sizeof text - 1);
  EXPECT_EQ(CapacityOf(vars, "TWICE$"), 10);
  EXPECT_EQ(CapacityOf(vars, "TWICE"), -1);  // a different name
  EXPECT_EQ(vars.Count(), kTemplateRecords + 2);
}

TEST(DeclarationsText, ManyDeclarationsGrowTheChainWithZeroedValues) {
  // Far beyond the first chain block: it grows in steps and every value
  // starts at zero.
  std::string text;
  for (int i = 0; i < 400; ++i) text += "NAME_" + std::to_string(i) + (i % 3 == 0 ? "$ 200\r\n" : i % 3 == 1 ? "@\r\n" : "\r\n");
  VarTable vars({}, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  ASSERT_EQ(vars.Count(), kTemplateRecords + 400);
  for (int i = 0; i < 400; ++i) {
    std::string name = "NAME_" + std::to_string(i) + (i % 3 == 0 ? "$" : i % 3 == 1 ? "@" : "");
    const uint8_t* record = RecordNamed(vars, name.c_str());
    ASSERT_NE(record, nullptr) << name;
    for (int b = record[1]; b < record[0]; ++b) ASSERT_EQ(record[b], 0) << name;
  }
  EXPECT_EQ(vars.RuntimeBytesUsed(), 0u);  // declarations live in the chain
}

TEST(DeclarationsText, EveryTemplateNameIsRefused) {
  VarTable plain({}, nullptr);
  std::string text;
  for (uint32_t i = 0; i < plain.Count(); ++i) {
    const char* name = reinterpret_cast<const char*>(plain.Record(i) + 2);
    if (std::strcmp(name, "-") != 0) text += std::string(name) + " 5\r\n";
  }
  ::testing::internal::CaptureStderr();
  VarTable vars({}, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  std::string shown = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(vars.Count(), kTemplateRecords);
  size_t boxes = 0;
  for (size_t at = shown.find("redefined system variable"); at != std::string::npos;
       at = shown.find("redefined system variable", at + 1))
    ++boxes;
  EXPECT_EQ(boxes, kTemplateRecords - 1);
}

}  // namespace
}  // namespace kavrel::vars
