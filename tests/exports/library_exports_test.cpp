// The library's own exports (messages, allocator, data files, hot sets,
// sounds) called by the host while a task exists: a message that reaches
// the task's error handler raises the end signal, which stays inside the
// export.  The call returns its failure value and the thread's newest task
// is marked as ended with code 3.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "kavrel.h"
#include "tests/present/scenario.h"

namespace kavrel::testing {
namespace {

using platform::MessageBoxesShown;

class LibraryExports : public Scenario {
 protected:
  void StartTask() {
    App("RETURN 0\r\n");
    ASSERT_TRUE(Build());
    platform::ResetMessageBoxes();
  }
  int32_t EndCode() {
    int32_t code = -1;
    return KavrelTaskEnded(task_, &code) ? code : -1;
  }
};

struct Case {
  const char* name;
  std::function<bool()> callFails;  // makes the call; true when it gave its failure value
  const char* message;              // a part of the box's text
};

TEST_F(LibraryExports, AnErrorReachingTheHandlerEndsTheTaskAndTheCallReturns) {
  const Case cases[] = {
      {"ErrorMessage", [] { ErrorMessage("boom %d", 7); return true; }, "boom 7"},
      {"outofmemory", [] { outofmemory(12); return true; }, "Out of memory. 12 bytes required"},
      {"filenotfound", [] { filenotfound("A.DAT"); return true; }, "A.DAT: File not found"},
      {"fileerror", [] { fileerror("B.DAT"); return true; }, "B.DAT: corrupted file"},
      {"filesaveerror", [] { filesaveerror("C.DAT"); return true; }, "C.DAT: unable to create file"},
      // Abort is the first button: the unanswered box ends the task.
      {"WarningMessage", [] { return WarningMessage("careful %s", "now") == 3; }, "careful now"},
      {"warnfilenotfound", [] { return warnfilenotfound("D.DAT") == 3; }, "D.DAT: File not found"},
      {"Malloc", [] { return Malloc(0xFFFFFFF0u) == nullptr; }, "Out of memory"},
      {"Realloc",
       [] {
         void* block = Malloc(16);
         bool failed = Realloc(block, 0xFFFFFFF0u) == nullptr;
         Free(block);  // the old block stays the caller's
         return failed;
       },
       "Out of memory"},
      {"LoadFile",
       [] {
         uint32_t length = 99;
         return LoadFile("NOT_THERE.DAT", KAVREL_LOAD_REPORT_ERROR, &length) == nullptr;
       },
       "NOT_THERE.DAT: File not found"},
      {"LoadHot",
       [] {
         KavrelHotSet* set = CreateHot(64, 64);
         bool failed = set && LoadHot(set, "NOT_THERE.HOT", KAVREL_HOT_REPORT_ERROR) == 0;
         DeleteHot(set);
         return failed;
       },
       "NOT_THERE.HOT: File not found"},
      {"LoadHotBlock",
       [] {
         KavrelHotSet* set = CreateHot(64, 64);
         bool failed = set && HotBlock(set, 0, 0, 8, 8, 1) == 0 &&
                       LoadHotBlock(set, "NOT_THERE.HOT", 0, 0, 8, 8, KAVREL_HOT_REPORT_ERROR, -1) == 0;
         DeleteHot(set);
         return failed;
       },
       "NOT_THERE.HOT: File not found"},
      {"CreateMemoryBlock", [] { return CreateMemoryBlock("NOT_THERE.BIN", KAVREL_LOAD_REPORT_ERROR) == nullptr; },
       "NOT_THERE.BIN: File not found"},
      {"LoadArray",
       [] {
         void* array = CreateArray(KAVREL_ARRAY_INT, 4);
         bool failed = array && LoadArray(array, "NOT_THERE.ARR", 0, 4, 1, KAVREL_LOAD_REPORT_ERROR) == -1;
         DeleteArray(array);
         return failed;
       },
       "NOT_THERE.ARR: File not found"},
  };
  for (const Case& c : cases) {
    StartTask();
    bool failed = false;
    EXPECT_NO_THROW(failed = c.callFails()) << c.name;
    EXPECT_TRUE(failed) << c.name;
    EXPECT_EQ(EndCode(), 3) << c.name;
    auto boxes = MessageBoxesShown();
    ASSERT_FALSE(boxes.empty()) << c.name;
    EXPECT_NE(boxes.back().text.find(c.message), std::string::npos) << c.name << ": " << boxes.back().text;
    EXPECT_EQ(KavrelDeleteTask(task_), 1);
    task_ = nullptr;
  }
}

// Calls that end in no error leave the task running; a warning answered
// with Ignore returns the answer without calling the handler.
TEST_F(LibraryExports, CallsThatReportNothingLeaveTheTaskRunning) {
  StartTask();
  void* block = Malloc(32);
  ASSERT_NE(block, nullptr);
  char* copy = Strdup("text");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "text");
  uint32_t length = 99;
  EXPECT_EQ(LoadFile("NOT_THERE.DAT", 0, &length), nullptr);  // silent
  platform::QueueMessageBoxAnswer(platform::kIdIgnore);
  EXPECT_EQ(WarningMessage("just %s", "so"), platform::kIdIgnore);
  uint32_t size = 0;
  KavrelWaveFormat* format = nullptr;
  uint8_t* data = nullptr;
  EXPECT_EQ(WaveLoadFile("NOT_THERE.WAV", &size, nullptr, &format, &data), KAVREL_WAVE_CANNOT_OPEN);
  EXPECT_EQ(format, nullptr);
  Free(copy);
  Free(block);
  EXPECT_EQ(KavrelTaskEnded(task_, nullptr), 0);
}

}  // namespace
}  // namespace kavrel::testing
