// Windows file names: the pattern rules of the directory search and which
// names are valid.
#include <gtest/gtest.h>

#include <string>

#include "platform/windows_names.h"

namespace kavrel::platform {
namespace {

// Tables of names with expected answers pin down the Windows file name rules. Each MatchCase row
// pairs a pattern and a name with the result MatchesWindowsPattern must give; a second table does
// the same for ValidWindowsName, and one test between them feeds the matcher very long patterns.
// The rows share no state, so one can be added without touching the others.
struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(WindowsNames, PatternsMatchAsTheDirectorySearchDoes) {
  const MatchCase cases[] = {
      {"*.*", "README", true},          {"*.*", "a.b.c", true},           {"*", "x.y", true},
      {"*.TXT", "notes.txt", true},     {"*.TXT", "notes.txt.bak", false}, {"*.TXT", "txt", false},
      {"*.", "README", true},           {"*.", "read.me", false},          {"NAME.*", "name", true},
      {"NAME.*", "NAME.DAT", true},     {"NAME.*", "NAMES", false},        {"A?.TXT", "AB.TXT", true},
      {"A?.TXT", "A.TXT", true},        {"A?.TXT", "ABC.TXT", false},      {"FILE??", "FILE1", true},
      {"?", ".", false},                {"a?c", "a.c", false},             {"*.T*", "A.TX.Y", true},
      {"*.T*", "A.B.TXT", true},        {"*X*", "aXb", true},              {"**.*", "anything", true},
      {"abc", "ABC", true},             {"abc", "abcd", false},            {"", "", true},
      {"", "a", false},                 {"*a", "bbbba", true},             {"*a*b*c", "xaxbxc", true},
      {"\xE4*", "\xE4x", true},         {"\xC4*", "\xE4x", false},
  };
  for (const MatchCase& c : cases)
    EXPECT_EQ(MatchesWindowsPattern(c.pattern, c.name), c.matches) << "\"" << c.pattern << "\" ~ \"" << c.name << "\"";
}

TEST(WindowsNames, HostilePatternsEndQuickly) {
  // The name holds no b, so the match must fail; a matcher that tried each way of sharing 255
  // letters among 259 stars would practically never return.
  std::string pattern(259, '*');
  pattern += "b";
  std::string name(255, 'a');
  EXPECT_FALSE(MatchesWindowsPattern(pattern, name));
  EXPECT_TRUE(MatchesWindowsPattern(std::string(200, '?'), std::string(100, 'q')));
}

TEST(WindowsNames, RefusesWhatWindowsRefuses) {
  // Wildcards need the flag and may stand only in the last part of the path. A colon is accepted
  // after a single leading letter, and 259 characters still pass where 260 do not.
  const struct {
    std::string name;
    bool pattern;
    bool valid;
  } cases[] = {
      {"C:\\GAME\\SAVE.DAT", false, true}, {"save.dat", false, true},     {"", false, false},
      {"a<b", false, false},               {"a>b", false, false},         {"a\"b", false, false},
      {"a|b", false, false},               {"a\tb", false, false},        {"ab:c", false, false},
      {"1:\\x", false, false},             {"c:x", false, true},          {"*.TXT", false, false},
      {"DIR\\*.TXT", true, true},          {"D*R\\X.TXT", true, false},   {std::string(259, 'a'), false, true},
      {std::string(260, 'a'), false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidWindowsName(c.name, c.pattern), c.valid) << "\"" << c.name << "\"";
}

}  // namespace
}  // namespace kavrel::platform
