// Headless message boxes: nothing is drawn; every box is recorded with its
// text, caption, style and answer, echoed to standard error, and answered
// from a queue that tests and scripted runs fill in advance.
#include "platform/platform.h"
#include "platform/window_backend.h"
#include "platform/window_system.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

namespace kavrel::platform {

namespace {

constexpr size_t kKeptRecords = 1000;

std::mutex boxLock;  // guards everything below
int defaultAnswer = 0;
bool echo = true;
std::deque<int>& Answers() {
  static std::deque<int> answers;
  return answers;
}
std::deque<MessageBoxRecord>& Records() {
  static std::deque<MessageBoxRecord> records;
  return records;
}

int FirstButton(unsigned style) {
  switch (style & 0xF) {
    case kMbOkCancel: return kIdOk;
    case kMbAbortRetryIgnore: return kIdAbort;
    case kMbYesNoCancel:
    case kMbYesNo: return kIdYes;
    case kMbRetryCancel: return kIdCancel;  // retrying unattended would never end
    default: return kIdOk;
  }
}

// Whether a box of this style has the button that gives answer: a person can
// only press one of the buttons shown, so a scripted or queued answer the box
// lacks (an "ignore" for a fatal error's OK box) must not reach the caller.
bool HasButton(unsigned style, int answer) {
  switch (style & 0xF) {
    case kMbOkCancel: return answer == kIdOk || answer == kIdCancel;
    case kMbAbortRetryIgnore: return answer == kIdAbort || answer == kIdRetry || answer == kIdIgnore;
    case kMbYesNoCancel: return answer == kIdYes || answer == kIdNo || answer == kIdCancel;
    case kMbYesNo: return answer == kIdYes || answer == kIdNo;
    case kMbRetryCancel: return answer == kIdRetry || answer == kIdCancel;
    default: return answer == kIdOk;
  }
}

}  // namespace

int MessageBox(const char* text, const char* caption, unsigned style) {
  // A window-system backend answers first (headless: the scripted input's
  // answers), then the queue, then the default answer; an answer the box has
  // no button for gives its first button.
  WindowBackend* backend = ActiveWindowBackend();
  int answer = backend ? backend->BoxAnswer(text, caption, style) : 0;
  {
    std::lock_guard<std::mutex> guard(boxLock);
    if (echo) {
      std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
      std::fflush(stderr);
    }
    if (answer == 0 && !Answers().empty()) {
      answer = Answers().front();
      Answers().pop_front();
    }
    if (answer == 0) answer = defaultAnswer;
    if (!HasButton(style, answer)) answer = FirstButton(style);
    if (Records().size() == kKeptRecords) Records().pop_front();
    Records().push_back(MessageBoxRecord{text ? text : "", caption ? caption : "", style, answer});
  }
  if (backend) backend->BoxShown(text, caption, style, answer);
  return answer;
}

void SetDefaultMessageBoxAnswer(int answer) {
  std::lock_guard<std::mutex> guard(boxLock);
  defaultAnswer = answer;
}

void SetMessageBoxEcho(bool on) {
  std::lock_guard<std::mutex> guard(boxLock);
  echo = on;
}

void QueueMessageBoxAnswer(int answer) {
  std::lock_guard<std::mutex> guard(boxLock);
  Answers().push_back(answer);
}

std::vector<MessageBoxRecord> MessageBoxesShown() {
  std::lock_guard<std::mutex> guard(boxLock);
  return std::vector<MessageBoxRecord>(Records().begin(), Records().end());
}

void ResetMessageBoxes() {
  std::lock_guard<std::mutex> guard(boxLock);
  Records().clear();
  Answers().clear();
  defaultAnswer = 0;
}

// Runs inside a processor fault: no lock, no allocation, no stdio.
void ShowFaultMessageBox(const char* text, const char* caption) {
  WriteFaultText(2, caption, std::strlen(caption));
  WriteFaultText(2, ": ", 2);
  WriteFaultText(2, text, std::strlen(text));
  WriteFaultText(2, "\n", 1);
}

void MessageBeep(unsigned) {}

}  // namespace kavrel::platform
