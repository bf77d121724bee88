// The file-name resolver: Windows names onto the disk without regard to
// case, '.' and '..', drive letters, and a cache that follows changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../system/system_folder.h"
#include "platform/platform.h"

namespace kavrel::platform {
namespace {

using Resolver = kavrel::testing::SystemFolder;

TEST_F(Resolver, MatchesEveryPartWithoutRegardToCase) {
  Write("Data/Sub Dir/File.Txt", "x");
  // Parts found on disk take the disk's spelling, and parts that are missing keep the caller's.
  // The ".." cancels "x" by name alone, though no such folder exists, a doubled separator counts
  // as one, and a trailing one is dropped.
  const struct {
    const char* name;
    std::string expected;
  } cases[] = {
      {"data\\sub dir\\FILE.TXT", "Data/Sub Dir/File.Txt"},
      {"DATA/SUB DIR/file.txt", "Data/Sub Dir/File.Txt"},
      {"data\\.\\x\\..\\SUB DIR\\\\file.txt", "Data/Sub Dir/File.Txt"},
      {"data\\sub dir\\", "Data/Sub Dir"},
      {"data\\missing\\NEW.TXT", "Data/missing/NEW.TXT"},
      {"data\\NEW.TXT", "Data/NEW.TXT"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolvePath(c.name), c.expected) << c.name;
  EXPECT_EQ(ResolvePath("T:\\DATA\\SUB DIR\\FILE.TXT"), dir_ + "/Data/Sub Dir/File.Txt");
  EXPECT_EQ(ResolvePath("t:\\..\\..\\DATA"), dir_ + "/Data");  // no climbing above the drive
  // Without a drive there is no root to stop at: "a" cancels the first "..", and the second stays.
  EXPECT_EQ(NativeName("a\\..\\.."), "..");
  EXPECT_EQ(NativeName("."), ".");
}

TEST_F(Resolver, AnExactMatchWinsOverAFoldedOne) {
  // Needs a disk that tells case apart; elsewhere the second write would replace the first file.
  Write("dup/abc", "1");
  Write("dup/ABC", "2");
  EXPECT_EQ(ResolvePath("dup\\abc"), "dup/abc");
  EXPECT_EQ(ResolvePath("dup\\ABC"), "dup/ABC");
}

TEST_F(Resolver, FollowsFilesCreatedRenamedAndDeleted) {
  Write("box/Old.txt", "x");
  EXPECT_EQ(ResolvePath("BOX\\OLD.TXT"), "box/Old.txt");
  // Through us.
  ASSERT_TRUE(MoveEntry("box/Old.txt", "box/Renamed.txt"));
  EXPECT_EQ(ResolvePath("BOX\\RENAMED.TXT"), "box/Renamed.txt");
  // The folder is still matched, but the old name must no longer come from the cache, so the last
  // part keeps the caller's capitals.
  EXPECT_EQ(ResolvePath("BOX\\OLD.TXT"), "box/OLD.TXT");
  ASSERT_TRUE(RemoveFile("box/Renamed.txt"));
  EXPECT_EQ(ResolvePath("BOX\\RENAMED.TXT"), "box/RENAMED.TXT");
  ASSERT_TRUE(MakeFolder("box/Made"));
  EXPECT_EQ(ResolvePath("BOX\\MADE"), "box/Made");
  // Behind our back: the walk notices a name that is gone, and a folder
  // whose time moved.
  Write("box/Outside.dat", "y");
  EXPECT_EQ(ResolvePath("BOX\\OUTSIDE.DAT"), "box/Outside.dat");
  // Renaming through the standard library bypasses MoveEntry, so the resolver gets no word of the
  // change.
  std::filesystem::rename(Path("box/Outside.dat"), Path("box/Moved.dat"));
  EXPECT_EQ(ResolvePath("BOX\\OUTSIDE.DAT"), "box/OUTSIDE.DAT");
  EXPECT_EQ(ResolvePath("box\\MOVED.DAT"), "box/Moved.dat");
}

TEST_F(Resolver, SurvivesLoopsOfLinks) {
  std::filesystem::create_directories(Path("loop"));
  std::filesystem::create_symlink("b", Path("loop/a"));
  std::filesystem::create_symlink("a", Path("loop/b"));
  // The link is matched as an entry of its folder; "X" cannot be looked up behind the loop and
  // stays as given.
  EXPECT_EQ(ResolvePath("LOOP\\A\\X"), "loop/a/X");
  EXPECT_FALSE(EntryExists(ResolvePath("loop\\a")));
  EXPECT_EQ(FileLength("loop/a"), -1);
}

}  // namespace
}  // namespace kavrel::platform
