// The services exported by number: path splitting and building, the
// case-insensitive comparison, and the argument vector scripts see.
#include <gtest/gtest.h>

#include <cstring>

#include "kavrel.h"

// A table of paths goes through the split and then the join, so the same buffers prove both
// directions: the pieces must match and the rebuilt path must equal the input byte for byte. Only
// the last dot starts an extension, which is why "name.tar.gz" yields "name.tar" and ".gz".
TEST(OrdinalServices, SplitAndMakePath) {
  struct {
    const char* path;
    const char *drive, *dir, *name, *ext;
  } cases[] = {
      {"c:\\apps\\demo\\MAIN.PAR", "c:", "\\apps\\demo\\", "MAIN", ".PAR"},
      {"PAR\\GLOBAL", "", "PAR\\", "GLOBAL", ""},
      {"name.tar.gz", "", "", "name.tar", ".gz"},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    char drive[260], dir[260], name[260], ext[260], path[1100];
    KavrelSplitPath(c.path, drive, dir, name, ext);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
    KavrelMakePath(path, drive, dir, name, ext);
    EXPECT_STREQ(path, c.path);
  }
}

TEST(OrdinalServices, CaseInsensitiveComparisonAndArguments) {
  EXPECT_EQ(KavrelStrnicmp("Hello", "HELLO world", 5), 0);
  EXPECT_LT(KavrelStrnicmp("abc", "ABD", 3), 0);
  // The limit of 2 stops the comparison before the third letters, where c and D would differ.
  EXPECT_EQ(KavrelStrnicmp("abc", "ABD", 2), 0);
  const char* args[] = {"host", "file.par", "x"};
  KavrelSetArguments(3, args);
  EXPECT_EQ(KavrelArgc(), 3);
  char** argv = KavrelArgv();
  EXPECT_STREQ(argv[1], "file.par");
  // The vector has a null after its last argument, at index KavrelArgc().
  EXPECT_EQ(argv[3], nullptr);
  char buf[64];
  KavrelSprintf(buf, "%d-%s", 7, "x");
  EXPECT_STREQ(buf, "7-x");
  EXPECT_DOUBLE_EQ(KavrelPow(2, 10), 1024);
}
