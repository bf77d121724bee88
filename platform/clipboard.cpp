// The clipboard's text: one process-wide store, which is the whole headless
// clipboard (a desktop backend will hand the text to the desktop's).
#include "platform/dialogs.h"

#include <mutex>

namespace kavrel::platform {

namespace {
std::mutex clipboardLock;
std::string& Store() {
  static std::string text;
  return text;
}
}  // namespace

void SetClipboardText(const std::string& text) {
  std::lock_guard<std::mutex> guard(clipboardLock);
  Store() = text;
}

std::string ClipboardText() {
  std::lock_guard<std::mutex> guard(clipboardLock);
  return Store();
}

}  // namespace kavrel::platform
