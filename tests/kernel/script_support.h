// Runs PAR text through the batch entry point in this process and returns
// what it printed, for table-driven tests of the language.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "kavrel.h"

namespace kavrel::testing {

struct ScriptResult {
  std::string output;
  int32_t completed;  // KavrelExecute's result: 1 ran to the end, 0 ended
};

inline ScriptResult RunScript(const std::string& text, const std::string& name = "") {
  static int counter = 0;
  std::string path = name.empty() ? "kvtest_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".par" : name;
  {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  ::testing::internal::CaptureStdout();
  int32_t completed = KavrelExecute(path.c_str(), 1);
  std::string output = ::testing::internal::GetCapturedStdout();
  std::remove(path.c_str());
  return ScriptResult{output, completed};
}

}  // namespace kavrel::testing
