// Helpers of the sound file tests: a scratch folder, whole-file reads and
// writes, byte builders for hand-made files, and the checks that a failed
// load leaves nothing behind (no open descriptor, no out-of-memory report).
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kavrel.h"

namespace kavrel::media::testing {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void Put(Bytes& b, const char (&fourcc)[5]) { b.insert(b.end(), fourcc, fourcc + 4); }
// A chunk identifier held in a variable: exactly four characters.
inline void PutId(Bytes& b, const char* id) {
  ASSERT_EQ(std::strlen(id), 4u) << id;
  b.insert(b.end(), id, id + 4);
}
inline void Put(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline void Le16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Le32(Bytes& b, uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}
inline void Be16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
inline void Be32(Bytes& b, uint32_t v) {
  Be16(b, v >> 16);
  Be16(b, v & 0xFFFF);
}

// Open file descriptors of the process.
inline size_t OpenDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A scratch folder for one test, plus hooks that turn any library error
// (an out-of-memory report above all) into a test failure instead of
// ending the process.
class SoundFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id too: other checkouts may run the same test at once.
    std::string name = std::string("kavrel_") + info->test_suite_name() + "_" + info->name() + "_" +
                       std::to_string(::getpid());
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() / name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    messages().clear();
    previousMessage_ = SetMessageHandler(RecordMessage);
    previousError_ = SetErrorHandler(IgnoreError);
  }
  void TearDown() override {
    SetMessageHandler(previousMessage_);
    SetErrorHandler(previousError_);
    fs::remove_all(dir_);
    EXPECT_TRUE(messages().empty()) << "library reported: " << messages().front();
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  static std::vector<std::string>& messages() {
    static std::vector<std::string> list;
    return list;
  }
  static int32_t KAVREL_CALL RecordMessage(const char* text, int32_t) {
    messages().push_back(text ? text : "");
    return 5;
  }
  static void KAVREL_CALL IgnoreError() {}

  fs::path dir_;
  KavrelMessageProc previousMessage_ = nullptr;
  KavrelErrorProc previousError_ = nullptr;
};

// A loaded sound, released with Free.
struct Loaded {
  uint32_t size = 0;
  uint32_t frames = 0xDEADBEEF;
  KavrelWaveFormat* format = nullptr;
  uint8_t* data = nullptr;
  ~Loaded() {
    Free(format);
    Free(data);
  }
  Bytes samples() const { return Bytes(data, data + size); }
};

inline KavrelWaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  KavrelWaveFormat f{};
  f.formatTag = 1;
  f.channels = channels;
  f.samplesPerSec = rate;
  f.bitsPerSample = bits;
  f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.avgBytesPerSec = f.blockAlign * rate;
  return f;
}

}  // namespace kavrel::media::testing
