// The library's message functions and their per-thread hooks, the recorded
// headless boxes they show, and the debug output channel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavrel.h"
#include "kernel/errors.h"
#include "platform/platform.h"

namespace kavrel::kernel {
namespace {

// Calls the message functions and reads back what they left behind: recorded boxes, a call counter
// and captured debug text. The fixture installs a counting error handler, turns the echo of boxes
// off and sets a known caption, then undoes this after the test. The counter is a global because
// the handler takes no arguments and so has nowhere else to count. Answers have to be queued
// before the call that shows the box, since that call does not return until it has one.
int errorHandlerCalls = 0;
void KAVREL_CALL CountingErrorHandler() { ++errorHandlerCalls; }

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetMessageBoxes();
    platform::SetMessageBoxEcho(false);
    // SetErrorHandler returns the handler it replaces; keeping it here lets TearDown give the
    // thread back what it had.
    previous_ = SetErrorHandler(CountingErrorHandler);
    errorHandlerCalls = 0;
    SetErrorAppName("Caption");
  }
  void TearDown() override {
    SetErrorHandler(previous_);
    platform::ResetMessageBoxes();
    platform::SetMessageBoxEcho(true);
    SetErrorAppName("KVRLKERN");
  }
  KavrelErrorProc previous_ = nullptr;
};

constexpr unsigned kWarningBox = platform::kMbAbortRetryIgnore | platform::kMbIconWarning | platform::kMbTaskModal;

TEST_F(Messages, WarningAsksAgainWhileRetryIsChosen) {
  // Row one answers Retry, Retry, Ignore: each Retry brings another box, so three are shown, and
  // Ignore comes back without a handler call. Row two ends in Abort, which does call the handler
  // once.
  struct Case {
    std::vector<int> answers;
    int result;
    size_t boxes;
    int handlerCalls;
  } cases[] = {
      {{platform::kIdRetry, platform::kIdRetry, platform::kIdIgnore}, platform::kIdIgnore, 3, 0},
      {{platform::kIdRetry, platform::kIdAbort}, platform::kIdAbort, 2, 1},
      {{}, platform::kIdAbort, 1, 1},  // unattended: the first button
  };
  for (const Case& c : cases) {
    // Records and counter start afresh for each row, because the box count and handler count below
    // are totals.
    platform::ResetMessageBoxes();
    errorHandlerCalls = 0;
    for (int a : c.answers) platform::QueueMessageBoxAnswer(a);
    EXPECT_EQ(warnfilenotfound("X.BMP"), c.result);
    auto boxes = platform::MessageBoxesShown();
    ASSERT_EQ(boxes.size(), c.boxes);
    for (const auto& b : boxes) {
      EXPECT_EQ(b.text, "X.BMP: File not found");
      EXPECT_EQ(b.caption, "Caption");
      EXPECT_EQ(b.style, kWarningBox);
    }
    EXPECT_EQ(boxes.back().answer, c.result);
    EXPECT_EQ(errorHandlerCalls, c.handlerCalls);
  }
}

TEST_F(Messages, ErrorShowsOneBoxThenCallsTheHandler) {
  outofmemory(1234);
  auto boxes = platform::MessageBoxesShown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Out of memory. 1234 bytes required");
  EXPECT_EQ(boxes[0].style, platform::kMbOk | platform::kMbIconError | platform::kMbTaskModal);
  EXPECT_EQ(errorHandlerCalls, 1);
  std::string longName(400, 'n');
  filesaveerror(longName.c_str());
  // The name alone is 400 characters, so the text is cut to 299 whatever wording follows it. The
  // first box is still recorded, hence back().
  EXPECT_EQ(platform::MessageBoxesShown().back().text.size(), 299u);
}

// The two return values tell the caller's cases apart: an error gets 0, a warning gets 77, which
// can then be recognised as the warning function's result.
int32_t KAVREL_CALL Answering(const char* text, int32_t isError) {
  static std::string seen;
  seen = text;
  return isError ? 0 : 77;
}

TEST_F(Messages, AMessageHandlerReplacesTheBoxes) {
  KavrelMessageProc before = SetMessageHandler(Answering);
  EXPECT_EQ(warnfileerror("A.DAT"), 77);
  fileerror("A.DAT");
  EXPECT_EQ(errorHandlerCalls, 1);  // the error handler still follows an error
  EXPECT_TRUE(platform::MessageBoxesShown().empty());
  // Puts the former message handler back and checks in the same call that Answering was the one
  // installed. TearDown restores only the error handler, so this must stay.
  EXPECT_EQ(SetMessageHandler(before), Answering);
  EXPECT_EQ(SetErrorHandler(CountingErrorHandler), CountingErrorHandler);
}

TEST_F(Messages, TheDebugChannelCanBeCaptured) {
  std::string captured;
  // The lambda captures nothing so that it converts to a plain function pointer; the string
  // travels through the context argument instead.
  platform::SetDebugOutputSink([](const char* text, void* out) { *static_cast<std::string*>(out) += text; },
                               &captured);
  DebugPrint("%s %d", "value", 7);
  DebugPrint("%s", std::string(3000, 'x').c_str());
  // The sink holds the address of a local string, so it is removed before that string goes out of
  // scope. The print that follows shows that nothing arrives any more.
  platform::SetDebugOutputSink(nullptr, nullptr);
  DebugPrint("not captured");
  // The 3000 characters are cut to 1255, and the newline is still added after the cut.
  EXPECT_EQ(captured, "value 7\n" + std::string(1255, 'x') + "\n");
}

TEST_F(Messages, BoxRecordsAreBounded) {
  platform::SetDefaultMessageBoxAnswer(platform::kIdIgnore);
  for (int i = 0; i < 1005; ++i) platform::MessageBox(std::to_string(i).c_str(), "c", platform::kMbAbortRetryIgnore);
  auto boxes = platform::MessageBoxesShown();
  ASSERT_EQ(boxes.size(), 1000u);
  // Of 1005 boxes the newest 1000 are kept, so "0" to "4" are gone and "5" is the oldest.
  EXPECT_EQ(boxes.front().text, "5");
  EXPECT_EQ(boxes.back().answer, platform::kIdIgnore);
  platform::ResetMessageBoxes();
  EXPECT_EQ(platform::MessageBox("t", "c", platform::kMbRetryCancel), platform::kIdCancel);
}

}  // namespace
}  // namespace kavrel::kernel
