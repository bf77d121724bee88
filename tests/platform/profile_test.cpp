// Profile files: what the profile functions read from well-formed and broken
// files, and writing that keeps the rest of the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/file_replacement.h"
#include "platform/platform.h"

namespace kavrel::platform {
namespace {

class Profile : public ::testing::Test {
 protected:
  // The process id keeps test processes that run side by side in one directory from overwriting
  // each other's file.
  void SetUp() override { path_ = "kvprofile_" + std::to_string(getpid()) + ".ini"; }
  void TearDown() override { std::remove(path_.c_str()); }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next call reads it. Binary mode keeps the line ends as given.
  void Put(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string Get() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string path_;
};

// Each row is read both as text and as a number, and the two can differ on whether the default
// applies: an empty value is the text "" but the number -7.
struct ReadCase {
  const char* file;
  const char* section;
  const char* key;
  const char* text;  // ProfileString with default "def"
  // The default stands for a missing key or an empty value, while text without leading digits,
  // such as abc, gives 0. A leading zero does not mean octal, so 010 is 10, and 4294967297, which
  // is 2 to the 32nd plus 1, wraps to 1.
  int number;        // ProfileInt with default -7
};

TEST_F(Profile, ReadsAsTheProfileFunctionsDo) {
  const ReadCase cases[] = {
      {"[startup]\r\nappname=My App\r\n", "STARTUP", "AppName", "My App", 0},
      {"[ startup ]\n  appname =  spaced  \n", "startup", "appname", "spaced", 0},
      {"[s]\rk=cr only\r", "s", "k", "cr only", 0},
      {"[s]\nk=\"quoted \"\n", "s", "k", "quoted ", 0},
      {"[s]\nk='single'\n", "s", "k", "single", 0},
      {"[s]\nk=\"unbalanced\n", "s", "k", "\"unbalanced", 0},
      {"[s]\nk=\n", "s", "k", "", -7},
      {"[s]\nk=42abc\n", "s", "k", "42abc", 42},
      {"[s]\nk=-13\n", "s", "k", "-13", -13},
      {"[s]\nk=+5\n", "s", "k", "+5", 5},
      {"[s]\nk=0x1F\n", "s", "k", "0x1F", 31},
      {"[s]\nk=0b101\n", "s", "k", "0b101", 5},
      {"[s]\nk=010\n", "s", "k", "010", 10},
      {"[s]\nk=abc\n", "s", "k", "abc", 0},
      {"[s]\nk=4294967297\n", "s", "k", "4294967297", 1},
      {"[s]\nk=1\nk=2\n", "s", "k", "1", 1},
      {"[s]\nk=1\n[s]\nk2=2\n", "s", "k2", "def", -7},
      {"[s]\n;k=1\n", "s", ";k", "def", -7},
      {"[other]\nk=1\n", "s", "k", "def", -7},
      {"k=1\n[s]\n", "s", "k", "def", -7},
      {"[s]\nk=1\n[t]\n", "t", "k", "def", -7},
      // Broken files give defaults or what the intact lines say.
      {"[s\nk=1\n", "s", "k", "def", -7},
      {"[s]\n[t\nk=in s\n", "s", "k", "in s", 0},
      {"[s]k=1", "s", "k", "def", -7},
      {"[s]\nnoequals\n=5\nk=3", "s", "k", "3", 3},
      {"", "s", "k", "def", -7},
      {"\xEF\xBB\xBF[s]\nk=bom\n", "s", "k", "bom", 0},
  };
  for (const ReadCase& c : cases) {
    Put(c.file);
    EXPECT_EQ(ProfileString(c.section, c.key, "def", path_), c.text) << c.file;
    EXPECT_EQ(ProfileInt(c.section, c.key, -7, path_), c.number) << c.file;
  }
  // With the file gone, a null default reads as an empty string and the number falls back to its
  // default.
  std::remove(path_.c_str());
  EXPECT_EQ(ProfileString("s", "k", nullptr, path_), "");
  EXPECT_EQ(ProfileInt("s", "k", 9, path_), 9);
}

TEST_F(Profile, HostileFilesNeverCrash) {
  std::string noLineEnds(200000, '[');
  std::string manyLines;
  // Mixes all three line ends with an empty key and an empty section name, 160,000 bytes in all.
  for (int i = 0; i < 20000; ++i) manyLines += "\r\n\r=\n[]\n";
  // The explicit length keeps the three zero bytes; built from the literal alone, the string would
  // be empty.
  for (const std::string& text : {noLineEnds, manyLines, std::string(100000, '='), std::string("\0\0\0", 3)}) {
    Put(text);
    EXPECT_EQ(ProfileString("s", "k", "def", path_), "def");
    EXPECT_EQ(ProfileInt("s", "k", 3, path_), 3);
  }
}

struct WriteCase {
  const char* before;
  const char* section;
  // A null key removes the whole section, header included.
  const char* key;
  // A null value removes the key's line, while an empty one keeps the key and writes k= with
  // nothing after it.
  const char* value;
  // The whole file is compared byte for byte. A replaced key keeps the file's spelling, a new one
  // goes before the blank lines that end its section, and added lines use the file's own line end,
  // or CR LF when the file is empty.
  const char* after;
};

TEST_F(Profile, WritingKeepsTheRestOfTheFile) {
  const WriteCase cases[] = {
      {"; top\r\n[a]\r\nKey = old ; stays\r\nz=1\r\n\r\n[b]\r\n", "A", "key", "new",
       "; top\r\n[a]\r\nKey=new\r\nz=1\r\n\r\n[b]\r\n"},
      {"[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n", "a", "n", "v", "[a]\r\nx=1\r\nn=v\r\n\r\n[b]\r\ny=2\r\n"},
      {"[a]\nx=1", "a", "n", "v", "[a]\nx=1\nn=v\n"},
      {"[a]\nx=1\n", "c", "n", "v", "[a]\nx=1\n[c]\nn=v\n"},
      {"[a]\nx=1", "c", "n", "v", "[a]\nx=1\n[c]\nn=v\n"},
      {"", "c", "n", "v", "[c]\r\nn=v\r\n"},
      {"[a]\r\nx=1\r\ny=2\r\n", "a", "x", nullptr, "[a]\r\ny=2\r\n"},
      {"[a]\r\nx=1\r\n[b]\r\ny=2\r\n[c]\r\n", "b", nullptr, nullptr, "[a]\r\nx=1\r\n[c]\r\n"},
      {"[a]\r\nx=1\r\n", "a", "missing", nullptr, "[a]\r\nx=1\r\n"},
      {"[a]\r\n", "a", "k", "", "[a]\r\nk=\r\n"},
  };
  for (const WriteCase& c : cases) {
    Put(c.before);
    // Removing a key that is not there also counts as success and changes nothing.
    EXPECT_TRUE(WriteProfileString(c.section, c.key, c.value, path_)) << c.before;
    EXPECT_EQ(Get(), c.after) << c.before;
  }
  std::remove(path_.c_str());
  // A missing file is created, but the last check shows that a missing directory is not.
  EXPECT_TRUE(WriteProfileString("s", "k", "12", path_));
  EXPECT_EQ(ProfileInt("s", "k", 0, path_), 12);
  EXPECT_FALSE(WriteProfileString(nullptr, "k", "v", path_));
  EXPECT_FALSE(WriteProfileString("s", "k", "v", "no_such_dir_xyz/p.ini"));
}

// A disk that fills up while the profile is written (the byte limit stands
// in for it) leaves the old profile whole.
TEST_F(Profile, AFullDiskLeavesTheOldProfile) {
  Put("[a]\r\nx=1\r\n");
  // The new profile would take 10 bytes, so the limit of 5 stops the write halfway.
  LimitReplacementBytes(5);
  EXPECT_FALSE(WriteProfileString("a", "x", "2", path_));
  // TearDown does not lift the limit, so it must be lifted here or later writes in this process
  // would fail too. The check above is an EXPECT, so this line is reached even when that check
  // fails.
  LimitReplacementBytes(-1);
  EXPECT_EQ(Get(), "[a]\r\nx=1\r\n");
}

}  // namespace
}  // namespace kavrel::platform
