// PAR files whose lines end in mixed styles load line by line and are
// reported once per file on the debug output; files of one style are not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/parfile.h"
#include "platform/platform.h"

namespace kavrel::kernel {
namespace {

namespace fs = std::filesystem;

// Writes small PAR files with different line ends, loads each one twice and compares the line
// count and the debug output. This function is the debug sink: it appends to the string passed as
// its context, so the test has to clear that string before each load to see one load's output
// alone.
void Collect(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }

TEST(LineEnds, MixedStylesAreReportedOncePerFile) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folders.
  const fs::path dir = fs::temp_directory_path() / ("kavrel-line-ends-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* name;
    std::string text;
    int32_t lines;
    const char* warning;  // null: none
  } cases[] = {
      {"crlf.par", "a\r\nb\r\nc\r\n", 3, nullptr},
      {"lf.par", "a\nb\nc", 3, nullptr},
      {"cr.par", "a\rb\r", 2, nullptr},
      {"mixed.par", "a\r\nb\nc\rd\n", 4, "the lines end in mixed styles (1 CR LF, 2 LF, 1 CR)"},
      {"two.par", "a\r\nb\n", 2, "the lines end in mixed styles (1 CR LF, 1 LF, 0 CR)"},
  };
  std::string output;
  platform::SetDebugOutputSink(Collect, &output);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    std::ofstream(path, std::ios::binary) << c.text;
    // The second load of the same path must be silent. Every row has its own file name, so a
    // report for one row does not silence another.
    for (int load = 0; load < 2; ++load) {
      output.clear();
      auto par = ParFile::LoadFromFile(path.c_str(), nullptr, 0, false);
      ASSERT_TRUE(par);
      EXPECT_EQ(par->lineCount(), c.lines);
      if (c.warning && load == 0) {
        EXPECT_EQ(output, path + ": " + c.warning + "; each ends a line\n");
      } else {
        EXPECT_EQ(output, "") << "load " << load;
      }
    }
  }
  // The sink points at a local string and must be gone before the test returns.
  platform::SetDebugOutputSink(nullptr, nullptr);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kavrel::kernel
