// Replacing whole files: names up to the file system's limit, and failures
// that must leave the old file as it was with nothing left beside it.
#include "base/file_replace.h"
#include "platform/file_replacement.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace kavrel::base {
namespace {

namespace fs = std::filesystem;

class FileReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("kavrel-replace-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Read(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  size_t Entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
};

// The longest names a folder takes can be saved and saved over: the
// temporary file's name does not grow with the target's.
TEST_F(FileReplaceTest, NamesUpToTheLimitAreSavedAndReplaced) {
  for (size_t length : {1u, 200u, 243u, 244u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const fs::path target = dir_ / std::string(length, 'n');
    ASSERT_TRUE(ReplaceFile(target.string(), "first", 5));
    ASSERT_TRUE(ReplaceFile(target.string(), "second", 6));
    EXPECT_EQ(Read(target), "second");
    fs::remove(target);
    EXPECT_EQ(Entries(), 0u);  // nothing left beside it
  }
}

// A disk that fills up during the save (the byte limit stands in for it):
// the old file keeps its content, no temporary file stays behind, and the
// failure is reported.  Both forms are checked, at every point of the write.
TEST_F(FileReplaceTest, AFullDiskLeavesTheOldFileAsItWas) {
  const fs::path target = dir_ / "keep.dat";
  const std::string next(5000, 'x');
  for (int64_t room : {0, 1, 4095, 4999}) {
    SCOPED_TRACE(room);
    { std::ofstream(target, std::ios::binary) << "the old content"; }
    platform::LimitReplacementBytes(room);
    EXPECT_FALSE(ReplaceFile(target.string(), next.data(), next.size()));
    platform::LimitReplacementBytes(room);
    {
      platform::FileReplacement file(target.string());
      EXPECT_TRUE(file.Write(next.data(), 10) || room < 10);
      EXPECT_FALSE(file.Write(next.data() + 10, next.size() - 10));
      EXPECT_FALSE(file.Write("y", 1));  // a failed file stays failed
      EXPECT_FALSE(file.Commit());
    }
    platform::LimitReplacementBytes(-1);
    EXPECT_EQ(Read(target), "the old content");
    EXPECT_EQ(Entries(), 1u);
  }
  // Exactly enough room is enough.
  platform::LimitReplacementBytes(static_cast<int64_t>(next.size()));
  EXPECT_TRUE(ReplaceFile(target.string(), next.data(), next.size()));
  platform::LimitReplacementBytes(-1);
  EXPECT_EQ(Read(target), next);
}

// A replacement that is never committed changes nothing; one that is keeps
// the old file's permissions, and an empty one empties the file.
TEST_F(FileReplaceTest, SavingThroughALinkReplacesWhatItLeadsTo) {
  fs::create_directories(dir_ / "real");
  fs::path target = dir_ / "real" / "scores.txt";
  std::ofstream(target, std::ios::binary) << "old";
  fs::path link = dir_ / "scores.txt";
  fs::create_symlink(target, link);
  ASSERT_TRUE(ReplaceFile(link.string(), "new", 3));
  EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
  EXPECT_EQ(Read(target), "new");
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator())), 1u)
      << "nothing left beside the target";
}

TEST_F(FileReplaceTest, UncommittedChangesNothingAndCommittedKeepsPermissions) {
  const fs::path target = dir_ / "mode.dat";
  { std::ofstream(target, std::ios::binary) << "old"; }
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  {
    platform::FileReplacement file(target.string());
    ASSERT_TRUE(file.ok());
    EXPECT_TRUE(file.Write("new", 3));
  }
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(Entries(), 1u);
  {
    platform::FileReplacement file(target.string());
    EXPECT_TRUE(file.Write("ne", 2) && file.Write("w", 1));
    EXPECT_TRUE(file.Commit());
  }
  EXPECT_EQ(Read(target), "new");
  struct stat st{};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_TRUE(ReplaceFile(target.string(), nullptr, 0));
  EXPECT_EQ(fs::file_size(target), 0u);
  // A folder that does not exist cannot take the file.
  EXPECT_FALSE(ReplaceFile((dir_ / "no" / "such.dat").string(), "x", 1));
  EXPECT_EQ(Entries(), 1u);
}

}  // namespace
}  // namespace kavrel::base
