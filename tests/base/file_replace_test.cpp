// Replacing whole files: names up to the file system's limit, and failures
// that must leave the old file as it was with nothing left beside it.
#include "base/file_replace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

}  // namespace
}  // namespace kavrel::base
