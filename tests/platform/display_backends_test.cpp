// The list of display backends: choosing an entry, starting one at a time,
// the capabilities an entry lists against those its started backend has, and
// the options reaching the backend.
#include "platform/display_backends.h"
#include "platform/headless/headless_window_system.h"
#include "platform/window_system.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kavrel::platform
