// Guarded reads: an access fault inside a guard ends its body and nothing
// else; faults outside guards, and faults sent by kill, keep their course,
// and the handler found before ours still receives them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

using kavrel::platform::Guarded;

size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// One page that cannot be read (SIGSEGV).
const volatile uint8_t* Inaccessible() {
  static void* page = mmap(nullptr, PageSize(), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return page == MAP_FAILED ? nullptr : static_cast<const volatile uint8_t*>(page);
}

// A page mapped from an empty file: reading it raises SIGBUS.
const volatile uint8_t* PastTheEndOfAFile() {
  static void* page = [] {
    FILE* f = std::tmpfile();
    if (!f) return MAP_FAILED;
    return mmap(nullptr, PageSize(), PROT_READ, MAP_PRIVATE, fileno(f), 0);
  }();
  return page == MAP_FAILED ? nullptr : static_cast<const volatile uint8_t*>(page);
}

TEST(GuardedRead, AccessFaultsEndTheBodyAndOnlyIt) {
  ASSERT_NE(Inaccessible(), nullptr);
  ASSERT_NE(PastTheEndOfAFile(), nullptr);
  struct Case {
    const char* name;
    const volatile uint8_t* read;  // null: the body reads nothing bad
  };
  const Case cases[] = {
      {"no fault", nullptr},
      {"SIGSEGV", Inaccessible()},
      {"SIGBUS", PastTheEndOfAFile()},
  };
  for (const Case& c : cases) {
    int before = 0, after = 0;
    const bool finished = Guarded([&] {
      before = 1;
      if (c.read) after = *c.read + 2;
      after += 1;
    });
    EXPECT_EQ(finished, c.read == nullptr) << c.name;
    EXPECT_EQ(before, 1) << c.name << ": what ran before the fault stays done";
    EXPECT_EQ(after, c.read ? 0 : 1) << c.name;
  }
}

TEST(GuardedRead, TheInnermostGuardCatches) {
  ASSERT_NE(Inaccessible(), nullptr);
  bool inner = true, outerWentOn = false;
  const bool outer = Guarded([&] {
    inner = Guarded([&] { (void)*Inaccessible(); });
    outerWentOn = true;
  });
  EXPECT_TRUE(outer);
  EXPECT_FALSE(inner);
  EXPECT_TRUE(outerWentOn);
  // The outer guard still catches after the inner one is gone.
  bool innerAgain = false;
  EXPECT_FALSE(Guarded([&] {
    innerAgain = Guarded([] {});
    (void)*Inaccessible();
  }));
  EXPECT_TRUE(innerAgain);
}

TEST(GuardedRead, EachThreadHasItsOwnGuard) {
  ASSERT_NE(Inaccessible(), nullptr);
  std::atomic<int> caught{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int k = 0; k < 200; ++k)
        if (!Guarded([] { (void)*Inaccessible(); })) ++caught;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(caught.load(), 800);
}

TEST(GuardedReadDeathTest, FaultsOutsideAGuardOrSentByKillAreNotSwallowed) {
  ASSERT_NE(Inaccessible(), nullptr);
  EXPECT_DEATH(
      {
        Guarded([] { (void)*Inaccessible(); });
        (void)*Inaccessible();
      },
      "");
  EXPECT_DEATH(Guarded([] { raise(SIGSEGV); }), "");
}

void HostHandler(int) {
  static const char text[] = "the host's handler\n";
  (void)!write(2, text, sizeof text - 1);
  _exit(7);
}

TEST(GuardedReadDeathTest, TheHandlerFoundBeforeKeepsFaultsOutsideGuards) {
  ASSERT_NE(Inaccessible(), nullptr);
  // A fresh process, so that the host's handler comes before ours.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct sigaction host{};
        host.sa_handler = HostHandler;
        sigemptyset(&host.sa_mask);
        sigaction(SIGSEGV, &host, nullptr);
        if (Guarded([] { (void)*Inaccessible(); })) std::abort();
        (void)*Inaccessible();
      },
      ::testing::ExitedWithCode(7), "the host's handler");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
