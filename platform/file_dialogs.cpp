// The file dialogs' rules, shared by every backend: who answers a dialog,
// the checks an answer meets (an open dialog's file must exist, a save
// dialog asks before replacing), and the record of what each dialog got.
#include "platform/dialogs.h"

#include <deque>
#include <mutex>

#include "platform/platform.h"
#include "platform/window_backend.h"

namespace kavrel::platform {

namespace {

constexpr size_t kKeptRecords = 1000;

struct QueuedAnswer {
  std::string answer;
  bool cancel;
};

std::mutex dialogLock;  // guards the two queues below
std::deque<QueuedAnswer>& Answers() {
  static std::deque<QueuedAnswer> answers;
  return answers;
}
std::deque<FileDialogRecord>& Records() {
  static std::deque<FileDialogRecord> records;
  return records;
}

void Note(const FileDialogRequest& request, const std::string& outcome) {
  {
    std::lock_guard<std::mutex> guard(dialogLock);
    if (Records().size() == kKeptRecords) Records().pop_front();
    Records().push_back(FileDialogRecord{request.kind, request.title, outcome});
  }
  if (WindowBackend* backend = ActiveWindowBackend()) backend->DialogShown(request, outcome);
}

// The next answer: the backend's, then the queue's; false when there is none.
bool NextAnswer(const FileDialogRequest& request, std::string& answer, bool& cancel) {
  cancel = false;
  if (WindowBackend* backend = ActiveWindowBackend())
    if (backend->DialogAnswer(request, answer, cancel)) return true;
  std::lock_guard<std::mutex> guard(dialogLock);
  if (Answers().empty()) return false;
  answer = Answers().front().answer;
  cancel = Answers().front().cancel;
  Answers().pop_front();
  return true;
}

bool HasExtension(const std::string& name) {
  size_t slash = name.find_last_of("\\/");
  size_t dot = name.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// Whether the answer passes the dialog's checks; why it does not otherwise.
// path receives the native path of the choice.
// answer receives the default extension where the save dialog adds it.
bool Accept(const FileDialogRequest& request, std::string& answer, std::string& path, std::string& why) {
  if (answer.empty()) {
    why = "no name";
    return false;
  }
  switch (request.kind) {
    case FileDialogKind::kOpen:
      path = ResolvePath(answer.c_str());
      if (!FileReadable(path)) {
        why = "no such file";
        return false;
      }
      return true;
    case FileDialogKind::kDirectory:
      path = ResolvePath(answer.c_str());
      if (!IsDirectory(path)) {
        why = "no such folder";
        return false;
      }
      return true;
    case FileDialogKind::kSave: {
      if (!request.defaultExtension.empty() && !HasExtension(answer)) answer += "." + request.defaultExtension;
      path = ResolvePath(answer.c_str());
      if (IsDirectory(path)) {
        why = "a folder";
        return false;
      }
      if (FileReadable(path)) {
        std::string text = answer + " already exists.\nDo you want to replace it?";
        const char* caption = request.title.empty() ? "Save As" : request.title.c_str();
        if (MessageBox(text.c_str(), caption, kMbYesNo | kMbIconWarning | kMbTaskModal) != kIdYes) {
          why = "not replaced";
          return false;
        }
      }
      return true;
    }
  }
  return false;
}

}  // namespace

const char* FileDialogKindName(FileDialogKind kind) {
  switch (kind) {
    case FileDialogKind::kOpen: return "open";
    case FileDialogKind::kSave: return "save";
    case FileDialogKind::kDirectory: return "directory";
  }
  return "?";
}

FileDialogResult ShowFileDialog(const FileDialogRequest& request) {
  FileDialogResult result;
  std::string answer;
  bool cancel = false;
  // Every refused answer is used up, so the loop ends with the answers.
  while (NextAnswer(request, answer, cancel)) {
    if (cancel) break;
    std::string path, why;
    if (Accept(request, answer, path, why)) {
      result.chosen = true;
      result.path = path;
      result.name = answer;
      Note(request, "chosen " + path);
      return result;
    }
    Note(request, "refused " + answer + ": " + why);
  }
  Note(request, "cancelled");
  return result;
}

void QueueFileDialogAnswer(const std::string& answer, bool cancel) {
  std::lock_guard<std::mutex> guard(dialogLock);
  Answers().push_back(QueuedAnswer{answer, cancel});
}

std::vector<FileDialogRecord> FileDialogsShown() {
  std::lock_guard<std::mutex> guard(dialogLock);
  return std::vector<FileDialogRecord>(Records().begin(), Records().end());
}

void ResetFileDialogs() {
  std::lock_guard<std::mutex> guard(dialogLock);
  Records().clear();
  Answers().clear();
}

}  // namespace kavrel::platform
