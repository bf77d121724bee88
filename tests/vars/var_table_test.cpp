// The variable store: record layout, capacities, lookups, creation at run
// time, the full run-time area and the report of a missing name.
#include "vars/var_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/task.h"
#include "tests/vars/store_test_support.h"

namespace kavrel::vars {
namespace {

using testing::CountAndReturn;
using testing::ErrorHandlerCalled;
using testing::RecordName;
using testing::RecordNamed;
using testing::ReturningHandlerCalls;
using testing::ScopedErrorHandler;

// The store is tested from the bytes of single records up to lookups, creation, a full run-time
// area and the report of a missing name. Most tests make variables through this helper, which
// copies the name into a writable buffer because CreateVar upper-cases its argument in place. They
// then compare two views of the same variable: the record with its header, from RecordNamed, and
// the value address inside it, from the Find calls. Several tests depend on creation order, since
// run-time records are placed one after another. Tests of missing names install a
// ScopedErrorHandler first, because FindVar calls the error handler.
int Create(VarTable& vars, const char* name, int capacity = 255) {
  char buffer[300];
  std::snprintf(buffer, sizeof buffer, "%s", name);
  return vars.CreateVar(buffer, capacity);
}

TEST(VarTableLayout, RecordsAreLaidOutByteForByte) {
  VarTable vars({}, nullptr);
  // The address checks at the end of the test rely on these three being created in this order.
  ASSERT_EQ(Create(vars, "abc"), 1);
  ASSERT_EQ(Create(vars, "AB@"), 1);
  ASSERT_EQ(Create(vars, "Ab$", 20), 1);

  struct Case {
    const char* name;
    uint8_t total, header;
    int capacity;  // -1: no capacity byte
  } cases[] = {
      {"ABC", 3 + 7, 3 + 3, -1},       // integer: n+7, header n+3
      {"AB@", 3 + 11, 3 + 3, -1},      // float: n+11, header n+3
      {"AB$", 3 + 20 + 5, 3 + 4, 20},  // string: n+capacity+5, header n+4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t* record = RecordNamed(vars, c.name);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record[0], c.total);
    EXPECT_EQ(record[1], c.header);
    // Four bytes are three characters and the NUL, so every name in this table must have three
    // characters.
    EXPECT_EQ(std::memcmp(record + 2, c.name, 4), 0);  // name with its NUL
    if (c.capacity >= 0) {
      // Two length bytes, three characters and the NUL put the capacity byte at offset 6.
      EXPECT_EQ(record[6], c.capacity);
    }
    // A new variable starts as zero or as an empty string, whatever its type.
    for (int i = c.header; i < c.total; ++i) EXPECT_EQ(record[i], 0) << "value byte " << i;
    auto* value = static_cast<uint8_t*>(vars.FindVarNoErr(c.name));
    EXPECT_EQ(value, record + c.header);
    if (c.capacity >= 0) {
      EXPECT_EQ(StringCapacity(reinterpret_cast<char*>(value)), c.capacity);
    }
  }
  // The run-time records lie one after another.
  EXPECT_EQ(RecordNamed(vars, "AB@"), RecordNamed(vars, "ABC") + 10);
  EXPECT_EQ(RecordNamed(vars, "AB$"), RecordNamed(vars, "AB@") + 14);
  EXPECT_EQ(vars.RuntimeBytesUsed(), 10u + 14u + 28u);
}

TEST(VarTableLayout, StringCapacityIsLoweredToFitTheName) {
  // Name length plus capacity may reach 249. A$ leaves 249 - 2 = 247, and ABCDEFGI$ asks for 9 +
  // 241 = 250 and gets 240. A negative request becomes 0.
  struct Case {
    const char* name;
    int asked, capacity;
  } cases[] = {
      {"A$", 255, 247},        // VAR's default capacity
      {"ABCDEFGH$", 240, 240}, // 9 + 240 = 249
      {"ABCDEFGI$", 241, 240},
      {"B$", 247, 247},
      {"C$", 248, 247},
      {"D$", 0, 0},
      {"E$", -5, 0},
  };
  VarTable vars({}, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Create(vars, c.name, c.asked), 1);
    auto* value = static_cast<char*>(vars.FindVar(c.name));
    EXPECT_EQ(StringCapacity(value), c.capacity);
    const uint8_t* record = RecordNamed(vars, c.name);
    // D$ with capacity 0 still takes 2 + 0 + 5 = 7 bytes, the last being its NUL.
    EXPECT_EQ(record[0], std::strlen(c.name) + c.capacity + 5);
    // 255 cannot be a record length because that byte value ends the chain.
    EXPECT_LE(record[0], 254);
  }
}

TEST(VarTableStrings, SetStringCutsToTheCapacityAndFillsWithNul) {
  VarTable vars({}, nullptr);
  ASSERT_EQ(Create(vars, "S$", 5), 1);
  auto* value = static_cast<char*>(vars.FindVar("S$"));

  // The result is the address of the stored value, not of the text passed in.
  EXPECT_EQ(vars.SetString("S$", "abcdefgh"), value);
  EXPECT_EQ(std::memcmp(value, "abcde\0", 6), 0);  // the value area's own NUL ends it

  vars.SetString("S$", "xy");
  EXPECT_EQ(std::memcmp(value, "xy\0\0\0\0", 6), 0);  // strncpy fills the rest
  EXPECT_EQ(StringCapacity(value), 5);               // the capacity byte is untouched

  char buffer[6];
  // Filled with 'z' so that a missing closing NUL in the copied value would show.
  std::memset(buffer, 'z', sizeof buffer);
  vars.SetString("S$", "12345");
  EXPECT_EQ(vars.GetString("S$", buffer), buffer);
  EXPECT_EQ(std::memcmp(buffer, "12345\0", 6), 0);

  // A null text is stored as an empty string.
  vars.SetString("S$", nullptr);
  EXPECT_STREQ(value, "");
}

TEST(VarTableStrings, MismatchedAccessorsStayInsideTheValue) {
  VarTable vars({}, nullptr);
  ASSERT_EQ(Create(vars, "N"), 1);
  ASSERT_EQ(Create(vars, "T$", 2), 1);
  ASSERT_EQ(Create(vars, "U"), 1);
  // The runtime records follow each other: N, then T$, then U.
  const uint8_t* t = RecordNamed(vars, "T$");
  const uint8_t* u = RecordNamed(vars, "U");
  // An integer with a one-letter name takes 1 + 7 = 8 bytes.
  ASSERT_EQ(t, RecordNamed(vars, "N") + 8);
  ASSERT_EQ(u, t + 9);  // 2 + 2 + 5
  // Copies of the neighbouring records, taken before the mismatched writes, to show any spill into
  // them.
  uint8_t tBefore[9], uBefore[8];
  std::memcpy(tBefore, t, sizeof tBefore);
  std::memcpy(uBefore, u, sizeof uBefore);

  // The value of N has 4 bytes, and T$ starts right behind it. A full 8-byte write would destroy
  // both length bytes of T$.
  vars.SetFloat("N", 1.0e300);  // 8 bytes into an integer
  vars.SetString("N", "text");  // an integer takes no characters
  EXPECT_EQ(std::memcmp(tBefore, t, sizeof tBefore), 0) << "the record after N was overwritten";
  vars.SetFloat("T$", 1.0e300);  // 8 bytes into a 3-byte value
  vars.SetVal("T$", -1);         // 4 bytes into a 3-byte value
  EXPECT_EQ(std::memcmp(uBefore, u, sizeof uBefore), 0) << "the record after T$ was overwritten";
  // Byte 8 is the last of the three value bytes. Writing all of -1 would have left 0xFF there, and
  // string reads would run on into U.
  EXPECT_EQ(t[8], 0) << "the value of T$ lost its final NUL";

  // Reads take the first bytes of the value, as hosts have always read them.
  vars.SetString("T$", "hi");
  // The value has only three bytes, 'h', 'i' and NUL, so the top byte of the integer must be zero.
  // Reading four bytes would pull in the first byte of U, which is 8.
  EXPECT_EQ(vars.GetVal("T$"), 'h' | ('i' << 8));
  vars.SetVal("N", 7);
  EXPECT_EQ(vars.GetVal("N"), 7);
}

TEST(VarTableLookup, NamesMatchExactlyAndByteWise) {
  VarTable vars({}, nullptr);
  EXPECT_NE(vars.FindVarNoErr("EVENT"), nullptr);
  // Lookup does not change case as CreateVar does, and the type character is part of the name.
  for (const char* name : {"event", "Event", "EVEN", "EVENTS", "EVENT$", "EVENT@", "", " EVENT"})
    EXPECT_EQ(vars.FindVarNoErr(name), nullptr) << '"' << name << '"';
  EXPECT_EQ(vars.FindVarNoErr(nullptr), nullptr);

  // A, A@ and A$ are three variables.
  ASSERT_EQ(Create(vars, "A"), 1);
  ASSERT_EQ(Create(vars, "A@"), 1);
  ASSERT_EQ(Create(vars, "A$"), 1);
  void* a = vars.FindVarNoErr("A");
  void* af = vars.FindVarNoErr("A@");
  void* as = vars.FindVarNoErr("A$");
  // Three different addresses show that the suffix keeps the names apart.
  EXPECT_TRUE(a && af && as && a != af && af != as && a != as);
  // Bytes above 0x7F sort after every ASCII name, as strcmp has them.
  ASSERT_EQ(Create(vars, "\xC4Z"), 1);
  EXPECT_NE(vars.FindVarNoErr("\xC4Z"), nullptr);
}

TEST(VarTableLookup, IndexHoldsTheChainAndTheRuntimeRecordsInOrder) {
  // Declarations are text lines with an optional capacity after a string name. The NUL of the
  // literal is left out of the length passed below.
  const uint8_t declarations[] = "ZULU\r\nALPHA$ 9\r\n";
  VarTable vars({}, declarations, sizeof declarations - 1);
  ASSERT_EQ(vars.Count(), 119u + 2u);
  // Created out of order on purpose, so that the index has to insert at several places. "_" sorts
  // after every upper-case letter.
  for (const char* name : {"MIKE", "BRAVO@", "ZZ$", "_"}) ASSERT_EQ(Create(vars, name), 1);
  ASSERT_EQ(vars.Count(), 119u + 2u + 4u);

  // Strictly less also rules out the same name being indexed twice.
  for (uint32_t i = 1; i < vars.Count(); ++i)
    EXPECT_LT(std::strcmp(RecordName(vars.Record(i - 1)), RecordName(vars.Record(i))), 0) << "at " << i;
  for (uint32_t i = 0; i < vars.Count(); ++i) {
    const uint8_t* record = vars.Record(i);
    // record[1] is the header length, so adding it to the record's start gives the value address.
    EXPECT_EQ(vars.FindVarNoErr(RecordName(record)), record + record[1]) << RecordName(record);
  }
}

TEST(VarTableLookup, ValueAddressesFitInThirtyTwoBitsAndNeverMove) {
  VarTable vars({}, nullptr);
  void* event = vars.FindVar("EVENT");
  ASSERT_EQ(Create(vars, "FIRST"), 1);
  void* first = vars.FindVar("FIRST");
  // These records take 6490 bytes. If the store moved its records to make room, the two addresses
  // taken above would change.
  for (int i = 0; i < 600; ++i) ASSERT_EQ(Create(vars, ("V" + std::to_string(i)).c_str()), 1);
  EXPECT_EQ(vars.FindVar("EVENT"), event);
  EXPECT_EQ(vars.FindVar("FIRST"), first);
  // The last variable made is included, so late records are held to the 32-bit limit too.
  for (void* p : {event, first, vars.FindVar("V599")})
    EXPECT_LT(reinterpret_cast<uintptr_t>(p), uintptr_t{1} << 32);
}

TEST(VarTableCreate, ReportsCreatedExistingAndUnusableNames) {
  VarTable vars({}, nullptr);
  // A writable array, because the name is changed where it stands.
  char name[] = "score";
  EXPECT_EQ(vars.CreateVar(name, 0), 1);
  EXPECT_STREQ(name, "SCORE");  // upper-cased in place
  EXPECT_EQ(Create(vars, "Score"), -1);
  EXPECT_EQ(Create(vars, "PI@"), -1);  // system variables exist from the start
  // The existing variable wins and the new capacity of 10 is ignored.
  EXPECT_EQ(Create(vars, "WINDIR$", 10), -1);
  EXPECT_EQ(StringCapacity(static_cast<char*>(vars.FindVar("WINDIR$"))), 160);  // nothing changed

  // Kept to show that refused names use up no space.
  uint32_t used = vars.RuntimeBytesUsed();
  EXPECT_EQ(Create(vars, ""), 0);
  // 248 + 7 = 255, one byte too many.
  EXPECT_EQ(Create(vars, std::string(248, 'L').c_str()), 0);  // an integer record would pass 254 bytes
  // 250 characters with capacity 0 still need 255 bytes, so lowering the capacity cannot help.
  EXPECT_EQ(Create(vars, (std::string(249, 'S') + "$").c_str()), 0);
  EXPECT_EQ(vars.CreateVar(nullptr, 0), 0);
  EXPECT_EQ(vars.RuntimeBytesUsed(), used);
  EXPECT_EQ(Create(vars, std::string(247, 'L').c_str()), 1);  // 254 bytes exactly
}

TEST(VarTableCreate, FullRuntimeAreaCreatesNothing) {
  VarTable vars({}, nullptr);
  // 254-byte records until the next one no longer fits.
  int made = 0;
  char name[16];
  for (;; ++made) {
    // The asked capacity of 255 is lowered to 249 - 7 = 242 for these seven-character names.
    std::snprintf(name, sizeof name, "V%05d$", made);  // 7 + 242 + 5 = 254
    int result = vars.CreateVar(name, 255);
    // Leaves the refused name in the buffer for the lookup below.
    if (result == 0) break;
    ASSERT_EQ(result, 1);
  }
  EXPECT_EQ(vars.FindVarNoErr(name), nullptr);
  uint32_t used = vars.RuntimeBytesUsed();
  ASSERT_EQ(used, 254u * made);
  // One more 254-byte record would break the rule that bytes in use + length + 1 stay below the
  // size.
  EXPECT_GE(used + 254 + 1, kRuntimeAreaSize);

  // A record fits while bytes in use + its length + 1 stay below the size.
  uint32_t fitting = kRuntimeAreaSize - used - 2;  // 22 here
  // The steps below need room for at least one small record, or the capacity worked out from it
  // could turn negative.
  ASSERT_GE(fitting, 8u);
  ASSERT_LE(fitting, 254u);
  // With 22 bytes left the capacity is 22 - 2 - 5 = 15. Asking for 16 needs 23 bytes and must
  // fail.
  int capacity = static_cast<int>(fitting) - 2 - 5;  // a two-character string name
  // The refusal is tried first, since the creation that succeeds uses up the space.
  EXPECT_EQ(Create(vars, "Z$", capacity + 1), 0);
  EXPECT_EQ(vars.RuntimeBytesUsed(), used);
  EXPECT_EQ(Create(vars, "Y$", capacity), 1);
  EXPECT_EQ(vars.RuntimeBytesUsed(), kRuntimeAreaSize - 2);
  EXPECT_EQ(Create(vars, "Q"), 0);           // the smallest record no longer fits
  // An existing name is recognised before the question of space comes up.
  EXPECT_EQ(Create(vars, "V00000$"), -1);    // existing names still answer -1
  EXPECT_EQ(vars.FindVarNoErr("Q"), nullptr);
}

TEST(VarTableFindVar, MissingNameBeepsShowsTheBoxAndCallsTheErrorHandler) {
  ScopedErrorHandler handler;
  // Declared before the store because the store is handed the address of its eventLock.
  kernel::Task task{};
  std::snprintf(task.appName, sizeof task.appName, "Quiz Night");
  VarTable vars({task.appName, &task.eventLock}, nullptr);

  ::testing::internal::CaptureStderr();
  EXPECT_THROW(vars.FindVar("event"), ErrorHandlerCalled);
  std::string shown = ::testing::internal::GetCapturedStderr();
  // The report shows the name as the caller wrote it, in lower case.
  EXPECT_EQ(shown, "Quiz Night: event: variable not found\n");
  // The lock must be back at 0 although the handler left by throwing.
  EXPECT_EQ(task.eventLock, 0);

  // The unary plus turns each lambda into a plain function pointer, which gives the list a single
  // element type.
  for (auto access : {+[](VarTable& v) { v.GetVal("NOPE"); }, +[](VarTable& v) { v.SetFloat("NOPE@", 1); },
                      +[](VarTable& v) { v.SetString("NOPE$", "x"); }}) {
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(access(vars), ErrorHandlerCalled);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(": variable not found"), std::string::npos);
  }
  // The store still answers lookups after the failed ones.
  EXPECT_NE(vars.FindVar("EVENT"), nullptr);
}

TEST(VarTableFindVar, ReturningErrorHandlerGivesNull) {
  ScopedErrorHandler handler(CountAndReturn);
  VarTable vars({}, nullptr);
  // Other tests may already have raised this count, so only the difference is checked.
  int calls = ReturningHandlerCalls();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(vars.FindVar("MISSING"), nullptr);
  EXPECT_EQ(vars.GetVal("MISSING"), 0);
  EXPECT_EQ(vars.GetFloat("MISSING@"), 0.0);
  // The argument comes back even though nothing was stored.
  EXPECT_EQ(vars.SetVal("MISSING", 5), 5);
  EXPECT_EQ(vars.SetString("MISSING$", "x"), nullptr);
  char buffer[4] = "abc";
  EXPECT_EQ(vars.GetString("MISSING$", buffer), nullptr);
  // A failed read leaves the caller's buffer as it was.
  EXPECT_STREQ(buffer, "abc");
  std::string shown = ::testing::internal::GetCapturedStderr();
  // One call for each of the six failed accesses above: FindVar, GetVal, GetFloat, SetVal,
  // SetString and GetString.
  EXPECT_EQ(ReturningHandlerCalls(), calls + 6);
  // This store was given no application name, so the report starts with KVRLKERN.
  EXPECT_NE(shown.find("KVRLKERN: MISSING: variable not found"), std::string::npos) << shown;
}

TEST(VarTableAccessors, ReadAndWriteEachType) {
  VarTable vars({}, nullptr);
  EXPECT_EQ(vars.SetVal("PAGE", -12345678), -12345678);
  EXPECT_EQ(vars.GetVal("PAGE"), -12345678);
  EXPECT_EQ(vars.SetFloat("PI@", 2.0), 2.0);  // VAR PI@, 2 only assigns
  EXPECT_EQ(vars.GetFloat("PI@"), 2.0);
  int32_t raw;
  // Copied out rather than read through an int32_t pointer, because packed records give no promise
  // of alignment.
  std::memcpy(&raw, vars.FindVar("PAGE"), sizeof raw);
  EXPECT_EQ(raw, -12345678);  // little-endian in place
  vars.SetString("PROGDIR$", "D:\\GAMES\\");
  char buffer[161];
  EXPECT_STREQ(vars.GetString("PROGDIR$", buffer), "D:\\GAMES\\");
}

}  // namespace
}  // namespace kavrel::vars
