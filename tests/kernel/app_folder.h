// A small application folder in a temporary directory for start-up and error
// scenarios: the host module APP.EXE with its profile, the library module's
// folder for library.par, the data and PAR files.  While the fixture lives
// the folder is the current directory, boxes are recorded silently and the
// debug output is captured.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kavrel.h"
#include "kernel/parfile.h"
#include "kernel/task.h"
#include "platform/platform.h"

namespace kavrel::testing {

class AppFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kavrel_app_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    previousDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    savedArgs_ = platform::Arguments();
    SetArguments({"APP.EXE"});
    KavrelSetHostModule((dir_ + "/APP.EXE").c_str());
    platform::OverrideLibraryPath(dir_ + "/lib/libkvrlkern.so");
    platform::ResetMessageBoxes();
    platform::SetMessageBoxEcho(false);
    platform::SetDebugOutputSink(
        [](const char* text, void* self) { static_cast<AppFolder*>(self)->debug_ += text; }, this);
    unsetenv("KAVREL_DIAGNOSTICS");
  }

  void TearDown() override {
    if (task_) KavrelDeleteTaskEx(task_, 0);
    platform::SetDebugOutputSink(nullptr, nullptr);
    platform::ResetMessageBoxes();
    platform::SetMessageBoxEcho(true);
    platform::OverrideLibraryPath("");
    KavrelSetHostModule(nullptr);
    platform::SetArguments(savedArgs_);
    unsetenv("KAVREL_DIAGNOSTICS");
    std::filesystem::current_path(previousDir_);
    std::filesystem::remove_all(dir_);
  }

  // Writes a file below the folder (folders are created), text as given.
  void Write(const std::string& relative, const std::string& text) {
    std::filesystem::path p = std::filesystem::path(dir_) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
  }

  void SetArguments(std::vector<std::string> args) { platform::SetArguments(std::move(args)); }
  void Diagnostics(bool on) {
    if (on) setenv("KAVREL_DIAGNOSTICS", "1", 1);
    else unsetenv("KAVREL_DIAGNOSTICS");
  }

  // Builds the task; false when the start-up failed (*out null).
  bool Start() {
    KavrelInitTask(nullptr, nullptr, &task_);
    return task_ != nullptr;
  }
  kernel::Task* task() { return kernel::FromHandle(task_); }
  // Runs the current (main) file from its first line as an event would.
  int32_t RunMain() { return KavrelInterpreter(reinterpret_cast<KavrelParFile*>(task()->currentPar), 1); }

  std::string LibraryParPath() const { return dir_ + "/lib/library.par"; }

  std::string dir_;
  std::string debug_;
  KavrelTask* task_ = nullptr;

 private:
  std::filesystem::path previousDir_;
  std::vector<std::string> savedArgs_;
};

}  // namespace kavrel::testing
