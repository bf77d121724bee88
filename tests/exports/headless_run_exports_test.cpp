// The exported headless-run functions: their failure values without a run,
// one run at a time, and the services of a started run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "kavrel.h"

namespace {

class HeadlessRunExports : public ::testing::Test {
 protected:
  // The run outlives a test's scope, so it is stopped here even when an ASSERT leaves the test
  // early; otherwise the next test's start would be refused.
  void TearDown() override { KavrelHeadlessStop(); }
};

TEST_F(HeadlessRunExports, WithoutARunEveryServiceFails) {
  // Filled beforehand so that a call which leaves the buffer alone can be told from one that
  // writes a reason.
  char error[64] = "untouched";
  EXPECT_EQ(KavrelHeadlessTime(), -1);
  EXPECT_EQ(KavrelHeadlessLoadInput("x.events", error, sizeof error), 0);
  EXPECT_STRNE(error, "untouched") << "the failure says why";
  EXPECT_EQ(KavrelHeadlessWriteScreenshot("x.png"), 0);
  EXPECT_EQ(KavrelHeadlessWriteLog("x.log"), 0);
  KavrelHeadlessStop();  // harmless without a run
}

TEST_F(HeadlessRunExports, StartChecksSizesAndRunsOneAtATime) {
  EXPECT_EQ(KavrelHeadlessStart(0, 100, -1), 0);
  EXPECT_EQ(KavrelHeadlessStart(100, 0, -1), 0);
  EXPECT_EQ(KavrelHeadlessTime(), -1) << "a refused start starts nothing";
  ASSERT_EQ(KavrelHeadlessStart(64, 48, 1000), 1);
  EXPECT_EQ(KavrelHeadlessStart(64, 48, 1000), 0);
  // 0 rather than -1: the refused second start has left the first run in place.
  EXPECT_EQ(KavrelHeadlessTime(), 0);
  KavrelHeadlessStop();
  EXPECT_EQ(KavrelHeadlessTime(), -1);
  EXPECT_EQ(KavrelHeadlessStart(64, 48, -1), 1) << "a stopped run can be followed by another";
}

TEST_F(HeadlessRunExports, AStartedRunTakesInputAndWritesItsFiles) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "kavrel_headless_run_exports";
  fs::create_directories(dir);
  std::string events = (dir / "run.events").string();
  if (FILE* f = std::fopen(events.c_str(), "w")) {
    std::fputs("100 move 10 10\n", f);
    std::fclose(f);
  }
  std::string bad = (dir / "bad.events").string();
  if (FILE* f = std::fopen(bad.c_str(), "w")) {
    // An unknown command on the first line, which the error text must locate as "bad.events:1:".
    std::fputs("100 fly away\n", f);
    std::fclose(f);
  }
  // Loading input fails without a run, so the start has to come first.
  ASSERT_EQ(KavrelHeadlessStart(32, 16, -1), 1);
  char error[256] = "";
  EXPECT_EQ(KavrelHeadlessLoadInput(events.c_str(), error, sizeof error), 1) << error;
  EXPECT_EQ(KavrelHeadlessLoadInput(bad.c_str(), error, sizeof error), 0);
  EXPECT_NE(std::string(error).find("bad.events:1:"), std::string::npos) << error;
  std::string png = (dir / "screen.png").string(), log = (dir / "run.log").string();
  EXPECT_EQ(KavrelHeadlessWriteScreenshot(png.c_str()), 1);
  EXPECT_EQ(KavrelHeadlessWriteLog(log.c_str()), 1);
  // A PNG's signature alone takes 8 bytes, so the file must hold more than that. The log is only
  // required to exist.
  EXPECT_GT(fs::file_size(png), 8u);
  EXPECT_TRUE(fs::exists(log));
  fs::remove_all(dir);
}

}  // namespace
