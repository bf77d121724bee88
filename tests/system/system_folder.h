// A temporary folder for the system-service tests: it is the current
// directory and drive T: while the fixture lives, and the settings and
// desktop folders (XDG_CONFIG_HOME, XDG_DATA_HOME) point into it, so no test
// touches the real home folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../kernel/script_support.h"

namespace kavrel::testing {

class SystemFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kavrel_sys_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    previousDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    setenv("KAVREL_DRIVE_T", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
  }

  void TearDown() override {
    std::filesystem::current_path(previousDir_);
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    for (auto& e : std::filesystem::recursive_directory_iterator(dir_, ignored))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow,
                                   ignored);
    std::filesystem::remove_all(dir_);
    unsetenv("KAVREL_DRIVE_T");
  }

  std::string Path(const std::string& relative) const { return dir_ + "/" + relative; }

  // Writes a file below the folder (folders are created).
  void Write(const std::string& relative, const std::string& text) {
    std::filesystem::path p = Path(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

  std::string Read(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  bool Exists(const std::string& relative) const {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(Path(relative), ignored));
  }

  void MakeReadOnly(const std::string& relative) {
    std::filesystem::permissions(Path(relative),
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
  }

  bool ReadOnly(const std::string& relative) const {
    auto perms = std::filesystem::status(Path(relative)).permissions();
    return (perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
  }

  // Runs PAR text; what it printed, with "ended" appended when it stopped.
  std::string Run(const std::string& text) {
    ScriptResult r = RunScript(text);
    return r.completed ? r.output : r.output + "ended";
  }

  std::string dir_;
  std::filesystem::path previousDir_;
};

}  // namespace kavrel::testing
