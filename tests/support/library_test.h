// A test of library functions that read and write files: a scratch folder
// of its own, and the library's messages recorded instead of shown (the
// error handler returns, warnings are answered Ignore).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kavrel.h"

namespace kavrel::testing {

class LibraryTest : public ::testing::Test {
 protected:
  struct Message {
    std::string text;
    bool isError;
  };

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("kavrel-" + std::string(info->test_suite_name()) + "-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    messages().clear();
    previousMessage_ = SetMessageHandler(&Record);
    previousError_ = SetErrorHandler([] {});
  }
  void TearDown() override {
    SetMessageHandler(previousMessage_);
    SetErrorHandler(previousError_);
    std::filesystem::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Writes the bytes to name in the folder (subfolders made as needed).
  std::string Write(const std::string& name, const std::vector<uint8_t>& data) const {
    return WriteBytes(name, reinterpret_cast<const char*>(data.data()), data.size());
  }
  std::string Write(const std::string& name, const std::string& text) const {
    return WriteBytes(name, text.data(), text.size());
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static std::vector<Message>& messages() {
    static std::vector<Message> m;
    return m;
  }

  std::filesystem::path dir_;

 private:
  std::string WriteBytes(const std::string& name, const char* data, size_t size) const {
    const std::filesystem::path p = dir_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(data, static_cast<std::streamsize>(size));
    return p.string();
  }
  static int32_t KAVREL_CALL Record(const char* text, int32_t isError) {
    messages().push_back({text, isError != 0});
    return 5;  // Ignore
  }
  KavrelMessageProc previousMessage_ = nullptr;
  KavrelErrorProc previousError_ = nullptr;
};

}  // namespace kavrel::testing
