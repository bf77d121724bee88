// The system-variable set-up: the class rules, the directory values from the
// environment, and the values a fresh task sees.
#include "vars/system_setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "vars/var_table.h"

namespace kavrel::vars {
namespace {

// Value tables pin down the helper rules first, and the later tests check what
// SetupSystemVariables stores in a new VarTable. Tests that depend on the environment go through
// ScopedEnvironment, whose Set calls must come before the code under test, because that code reads
// the variables when it runs. The screen and memory expectations are worked out from the
// platform's own figures during the test, so they hold on whatever machine runs it.
TEST(SystemSetupRules, ScreenClass) {
  // Neighbouring rows sit on both sides of a limit: 1280 wide gives 1280, while 1279 falls to
  // 1024. Height counts as well, since 640x480 is 640 but 640x479 is 639. A tall 600x800 screen is
  // still classed by its width, as 512.
  struct Case {
    int width, height, expected;
  } cases[] = {
      {1024, 768, 1024}, {640, 400, 639}, {600, 800, 512}, {500, 400, 320}, {2560, 1440, 1280},
      {1280, 1024, 1280}, {1279, 1024, 1024}, {1023, 768, 800}, {800, 600, 800}, {799, 600, 640},
      {640, 480, 640}, {640, 479, 639}, {639, 480, 512}, {512, 384, 512}, {511, 384, 320}, {0, 0, 320},
  };
  for (const Case& c : cases) EXPECT_EQ(ScreenClass(c.width, c.height), c.expected) << c.width << "x" << c.height;
}

TEST(SystemSetupRules, ColorClass) {
  // A depth between two steps takes the lower step's class: 23 bits count as 16 and give 1016, and
  // 14 bits count as 8 and give 256.
  struct Case {
    int bits, expected;
  } cases[] = {
      {32, 1024}, {24, 1024}, {23, 1016}, {16, 1016}, {15, 1015}, {14, 256}, {8, 256}, {7, 64},
      {6, 64}, {5, 16}, {4, 16}, {3, 2}, {1, 2}, {0, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorClass(c.bits), c.expected) << c.bits << " bits";
}

TEST(SystemSetupRules, MemoryFiguresAreCutToTheLargestInteger) {
  EXPECT_EQ(MemoryFigure(0), 0);
  EXPECT_EQ(MemoryFigure(123456789), 123456789);
  EXPECT_EQ(MemoryFigure(2147483647u), 2147483647);
  // One past the largest int32_t must stop at the limit, where a plain conversion would turn
  // negative.
  EXPECT_EQ(MemoryFigure(2147483648u), 2147483647);
  // The shift is done in 64 bits because 64 << 30 is 68719476736, too large for a 32-bit operand.
  EXPECT_EQ(MemoryFigure(uint64_t{64} << 30), 2147483647);
}

TEST(SystemSetupRules, DirectoryValueEndsInOneBackslash) {
  // One final slash of either kind gives way to the backslash, and slashes inside the path stay.
  // Only the last character is looked at, so a path that already ends in two backslashes keeps
  // both.
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"C:\\TEMP", "C:\\TEMP\\"}, {"C:\\TEMP\\", "C:\\TEMP\\"}, {"/var/tmp", "/var/tmp\\"},
      {"/var/tmp/", "/var/tmp\\"}, {"D:", "D:\\"}, {"D:\\", "D:\\"}, {"/", "\\"}, {"x\\\\", "x\\\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(DirectoryValue(c.path), c.expected) << c.path;
}

// Sets or removes environment variables for one test and restores them.
class ScopedEnvironment {
 public:
  // The old value has to be saved before the change. A null value removes the variable, which
  // differs from setting it to an empty string.
  void Set(const char* name, const char* value) {
    Remember(name);
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment() {
    // Undoing in reverse order matters when one name was set twice: the oldest saved value is
    // written last and stays.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

 private:
  void Remember(const char* name) {
    // The text is copied at once because a later setenv or unsetenv may invalidate the pointer
    // from getenv. An empty optional records that the variable did not exist.
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(SystemSetupRules, TempDirectoryComesFromTheFirstVariableSet) {
  struct Case {
    // The columns stand in order of precedence: TEMP, then TMP, then TMPDIR.
    const char *temp, *tmp, *tmpdir, *expected;
  } cases[] = {
      {"C:\\TEMP", "/b", "/c", "C:\\TEMP\\"},
      {"C:\\TEMP\\", nullptr, nullptr, "C:\\TEMP\\"},  // with or without the final backslash
      {nullptr, "/var/tmp/", "/c", "/var/tmp\\"},
      {"", "/b", nullptr, "/b\\"},                    // an empty value counts as unset
      {nullptr, nullptr, "/run/user/1000/", "/run/user/1000\\"},
      {nullptr, nullptr, nullptr, "/tmp\\"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that each case is undone before the next one starts.
    ScopedEnvironment env;
    env.Set("TEMP", c.temp);
    env.Set("TMP", c.tmp);
    env.Set("TMPDIR", c.tmpdir);
    // Null inputs are shown as "-" because a null char pointer must not be streamed.
    EXPECT_EQ(TempDirectoryValue(), c.expected) << (c.temp ? c.temp : "-") << " " << (c.tmp ? c.tmp : "-");
  }
}

TEST(SystemSetup, FreshStoreGetsTheMachineValues) {
  ScopedEnvironment env;
  env.Set("TEMP", "/scratch/area/");
  // Removed so that CDPATH$ comes out empty even where the machine has a drive configured.
  env.Set("KAVREL_CDROM", nullptr);
  VarTable vars({}, nullptr);
  SetupSystemVariables(vars);

  EXPECT_EQ(vars.GetFloat("PI@"), 3.141592653589793);
  EXPECT_EQ(vars.GetFloat("E@"), 2.718281828459045);
  // 2 to the power -52 is the gap between 1.0 and the next larger double.
  EXPECT_EQ(vars.GetFloat("EPSILON@"), 0x1p-52);
  for (const char* name : {"TONAL_RED@", "TONAL_BLUE@", "TONAL_GREEN@", "GAMMA_RED@", "GAMMA_BLUE@", "GAMMA_GREEN@"})
    EXPECT_EQ(vars.GetFloat(name), 1.0) << name;

  struct Int {
    const char* name;
    int32_t value;
  } ints[] = {
      {"VIDEOLEN", -1}, {"VIDEOSPEED", 100}, {"VIDEOFRAME", -1}, {"VERSION", 0x0602}, {"MYSYSTEM", 15},
      {"MEMFREE", 10485760}, {"MIDI", 0}, {"WAVE", 0}, {"WAVECAPS", 0}, {"WAVEVOL", 0}, {"MIDIVOL", 0},
      {"SKIP_FRAMES", 1}, {"ZOOM_BY2", 0}, {"FULLSCREEN", 0}, {"PAGE", 1},
  };
  for (const Int& c : ints) EXPECT_EQ(vars.GetVal(c.name), c.value) << c.name;

  platform::ScreenInfo screen = platform::Screen();
  EXPECT_EQ(vars.GetVal("SCREENCX"), screen.width);
  EXPECT_EQ(vars.GetVal("SCREENCY"), screen.height);
  EXPECT_EQ(vars.GetVal("SCREEN"), ScreenClass(screen.width, screen.height));
  EXPECT_EQ(vars.GetVal("COLORS"), ColorClass(screen.bitsPerPixel));

  platform::MemoryInfo memory = platform::Memory();
  // The totals stay the same between two calls and can be compared exactly.
  EXPECT_EQ(vars.GetVal("PHYSTOTAL"), MemoryFigure(memory.physicalTotal));
  EXPECT_EQ(vars.GetVal("PAGETOTAL"), MemoryFigure(memory.pagingTotal));
  EXPECT_GT(vars.GetVal("PHYSTOTAL"), 0);
  // Free memory may change between the set-up and this check, so only the sign is tested.
  EXPECT_GE(vars.GetVal("PHYSMEM"), 0);
  EXPECT_GE(vars.GetVal("PAGEMEM"), 0);

  // Room for the longest value read here, 160 characters, and its NUL.
  char buffer[161];
  // The template fills this variable with '@', so an empty string shows that the set-up wrote to
  // it.
  EXPECT_STREQ(vars.GetString("MYSYSTEM$", buffer), "");
  EXPECT_STREQ(vars.GetString("WINDIR$", buffer), "C:\\WINDOWS\\");
  EXPECT_STREQ(vars.GetString("TEMPDIR$", buffer), "/scratch/area\\");
  EXPECT_STREQ(vars.GetString("CDPATH$", buffer), "");
  // Left to the host and the start-up.
  EXPECT_EQ(std::string(vars.GetString("CMDLINE$", buffer)), std::string(160, '@'));
  EXPECT_STREQ(vars.GetString("PROGDIR$", buffer), "C:\\");
}

TEST(SystemSetup, CdPathNamesTheConfiguredDrive) {
  struct Case {
    const char *value, *expected;
  } cases[] = {
      {"D:", "D:\\"}, {"E:\\", "E:\\"}, {"", ""}, {nullptr, ""},
      {"/media/cdrom", "/me"},  // CDPATH$ holds three characters
  };
  for (const Case& c : cases) {
    ScopedEnvironment env;
    env.Set("KAVREL_CDROM", c.value);
    VarTable vars({}, nullptr);
    SetupSystemVariables(vars);
    // Three characters and the NUL, the full size of a CDPATH$ value.
    char buffer[4];
    EXPECT_STREQ(vars.GetString("CDPATH$", buffer), c.expected) << (c.value ? c.value : "(unset)");
  }
}

TEST(SystemSetup, LongTempDirectoryIsCutToTheCapacity) {
  ScopedEnvironment env;
  // 201 characters, so the cut at 160 also drops the backslash that would have followed the path.
  std::string longPath = "/" + std::string(200, 'd');
  env.Set("TEMP", longPath.c_str());
  VarTable vars({}, nullptr);
  SetupSystemVariables(vars);
  char buffer[161];
  EXPECT_EQ(std::string(vars.GetString("TEMPDIR$", buffer)), longPath.substr(0, 160));
}

}  // namespace
}  // namespace kavrel::vars
