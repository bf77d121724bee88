// Headless message boxes: the text goes to standard error and the answer
// comes from a queue that tests and scripted runs fill in advance.
#include "platform/platform.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace kavrel::platform {

namespace {
std::mutex boxLock;
std::deque<int>& Answers() {
  static std::deque<int> answers;
  return answers;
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
}  // namespace

int MessageBox(const char* text, const char* caption, unsigned style) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  std::fflush(stderr);
  std::lock_guard<std::mutex> guard(boxLock);
  if (!Answers().empty()) {
    int answer = Answers().front();
    Answers().pop_front();
    return answer;
  }
  return FirstButton(style);
}

void QueueMessageBoxAnswer(int answer) {
  std::lock_guard<std::mutex> guard(boxLock);
  Answers().push_back(answer);
}

void MessageBeep(unsigned) {}

}  // namespace kavrel::platform
