// The list of display backends: choosing an entry, starting one at a time,
// the capabilities an entry lists against those its started backend has, and
// the options reaching the backend.
#include "platform/display_backends.h"
#include "platform/headless/headless_window_system.h"
#include "platform/window_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace kavrel::platform {
namespace {

constexpr Capability kEveryCapability[] = {Capability::kWindows,      Capability::kRealDisplay,
                                           Capability::kPaletteDisplay, Capability::kVirtualClock,
                                           Capability::kScreenshots,  Capability::kScriptedInput,
                                           Capability::kRunLog};

class DisplayBackends : public ::testing::Test {
 protected:
  void TearDown() override { StopDisplay(); }
};

TEST_F(DisplayBackends, ChoosesByExactNameOrTheFirstAvailable) {
  struct Case {
    const char* name;
    const char* chosen;  // null: none
  } cases[] = {
      {"headless", "headless"},
      {"Headless", nullptr},
      {"no-such-backend", nullptr},
  };
  for (const Case& c : cases) {
    const DisplayBackendEntry* entry = ChooseDisplayBackend(c.name);
    if (!c.chosen) {
      EXPECT_EQ(entry, nullptr) << c.name;
    } else {
      ASSERT_NE(entry, nullptr) << c.name;
      EXPECT_STREQ(entry->name, c.chosen);
    }
  }
  const DisplayBackendEntry* first = nullptr;
  for (const DisplayBackendEntry& entry : DisplayBackendList()) {
    if (entry.available()) {
      first = &entry;
      break;
    }
  }
  ASSERT_NE(first, nullptr) << "headless is always available";
  EXPECT_EQ(ChooseDisplayBackend(""), first);
}

TEST_F(DisplayBackends, NamesAreUniqueAndEveryEntryIsComplete) {
  auto list = DisplayBackendList();
  for (size_t i = 0; i < list.size(); ++i) {
    ASSERT_NE(list[i].name, nullptr);
    EXPECT_NE(list[i].available, nullptr) << list[i].name;
    EXPECT_NE(list[i].create, nullptr) << list[i].name;
    EXPECT_TRUE(list[i].capabilities.Has(Capability::kWindows)) << list[i].name;
    for (size_t j = i + 1; j < list.size(); ++j) EXPECT_STRNE(list[i].name, list[j].name);
  }
}

// Tests never open a window a person would see: entries with a real display
// are left out here.
TEST_F(DisplayBackends, AStartedBackendHasExactlyTheCapabilitiesItsEntryLists) {
  for (const DisplayBackendEntry& entry : DisplayBackendList()) {
    if (!entry.available() || entry.capabilities.Has(Capability::kRealDisplay)) continue;
    ASSERT_TRUE(StartDisplay(entry.name, {})) << entry.name;
    ASSERT_NE(ActiveDisplay(), nullptr);
    for (Capability c : kEveryCapability) {
      EXPECT_EQ(HasCapability(c), entry.capabilities.Has(c))
          << entry.name << " capability " << static_cast<int>(c);
    }
    StopDisplay();
    EXPECT_EQ(ActiveDisplay(), nullptr);
    EXPECT_FALSE(HasCapability(Capability::kWindows)) << "stopping uninstalls the backend";
  }
}

TEST_F(DisplayBackends, OneRunsAtATime) {
  EXPECT_FALSE(StartDisplay("no-such-backend", {}));
  EXPECT_EQ(ActiveDisplay(), nullptr);
  ASSERT_TRUE(StartDisplay("headless", {}));
  Display* running = ActiveDisplay();
  EXPECT_FALSE(StartDisplay("headless", {}));
  EXPECT_EQ(ActiveDisplay(), running) << "a refused start leaves the running one";
  StopDisplay();
  {
    // A backend a test constructed itself is installed too.
    headless::HeadlessWindowSystem own;
    EXPECT_FALSE(StartDisplay("headless", {}));
    EXPECT_EQ(ActiveDisplay(), nullptr);
  }
  EXPECT_TRUE(StartDisplay("", {}));
}

TEST_F(DisplayBackends, TheOptionsReachTheBackend) {
  DisplayOptions options;
  options.screenWidth = 320;
  options.screenHeight = 200;
  options.timeLimit = 250;
  ASSERT_TRUE(StartDisplay("headless", options));
  EXPECT_EQ(ScreenWidth(), 320);
  EXPECT_EQ(ScreenHeight(), 200);
  // A periodic timer would run for ever: the time limit ends the run.
  ASSERT_NE(SetTimer(kNoWindow, 0, 100), 0u);
  Message msg;
  int timers = 0;
  while (GetMessage(msg) > 0) timers += msg.message == kWmTimer;
  EXPECT_EQ(timers, 2);
  EXPECT_EQ(ActiveDisplay()->Time(), 250u);
}

TEST_F(DisplayBackends, AMissingInputScriptFailsWithAMessage) {
  ASSERT_TRUE(StartDisplay("headless", {}));
  std::string error;
  EXPECT_FALSE(ActiveDisplay()->LoadInputFile("/nonexistent/input.events", &error));
  EXPECT_NE(error.find("input.events"), std::string::npos) << error;
}

// A run started by name keeps no record in memory: a long run would grow
// without end.  Only a log asked for records, and it goes to its file.
TEST_F(DisplayBackends, ARunRecordsOnlyIntoALogAskedFor) {
  DisplayOptions options;
  options.timeLimit = 1000;
  ASSERT_TRUE(StartDisplay("headless", options));
  auto* run = dynamic_cast<headless::HeadlessWindowSystem*>(ActiveDisplay());
  ASSERT_NE(run, nullptr);
  ASSERT_NE(SetTimer(kNoWindow, 0, 100), 0u);
  Message msg;
  while (GetMessage(msg) > 0) DispatchMessage(msg);
  EXPECT_TRUE(run->Record().empty()) << run->RecordText();
  StopDisplay();

  // With a log, each line is in the file by the end of the run, before the
  // log is finished, and still nothing is kept in memory.
  const std::string log = ::testing::TempDir() + "kavrel_display_run.log";
  ASSERT_TRUE(StartDisplay("headless", options));
  run = dynamic_cast<headless::HeadlessWindowSystem*>(ActiveDisplay());
  ASSERT_TRUE(run->StartRunLog(log, nullptr));
  ASSERT_NE(SetTimer(kNoWindow, 0, 100), 0u);
  while (GetMessage(msg) > 0) DispatchMessage(msg);
  EXPECT_TRUE(run->Record().empty());
  std::string text;
  if (std::FILE* f = std::fopen(log.c_str(), "rb")) {
    char buffer[4096];
    text.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
    std::fclose(f);
  }
  EXPECT_NE(text.find("100 timer #0000"), std::string::npos) << text;
  EXPECT_NE(text.find("1000 end time limit"), std::string::npos) << text;
  EXPECT_TRUE(ActiveDisplay()->WriteRunLog(log, nullptr));
  std::remove(log.c_str());
  std::string error;
  EXPECT_FALSE(run->StartRunLog("/nonexistent-dir/run.log", &error));
  EXPECT_NE(error.find("unable to create file"), std::string::npos) << error;
  // A disk that fills up under the log is reported when it is finished.
  ASSERT_TRUE(run->StartRunLog("/dev/full", nullptr));
  SetMessageBoxEcho(false);
  MessageBox("recorded", "Box", kMbOk);
  SetMessageBoxEcho(true);
  ResetMessageBoxes();
  EXPECT_FALSE(run->WriteRunLog("/dev/full", nullptr));
}

}  // namespace
}  // namespace kavrel::platform
