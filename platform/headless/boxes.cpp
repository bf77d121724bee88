// Headless message boxes: the text goes to standard error and the answer
// comes from a queue that tests and scripted runs fill in advance.
#include "platform/platform.h"
#include "platform/window_backend.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace kavrel::platform {

namespace {
std::mutex boxLock;
int defaultAnswer = 0;
bool echo = true;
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
    if (answer == 0) answer = defaultAnswer ? defaultAnswer : FirstButton(style);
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

void MessageBeep(unsigned) {}

}  // namespace kavrel::platform
