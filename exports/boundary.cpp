// The C boundary's records: which tasks the end signal ended, and the
// tasks each thread built.
#include "exports/boundary.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kavrel::exports {

namespace {

// Keeps two records: a process-wide map from ended tasks to exit codes, guarded by a mutex, and a
// list of built tasks for each thread, which needs no lock.
struct EndedTasks {
  std::mutex lock;
  std::unordered_map<const kernel::Task*, int32_t> codes;
};

EndedTasks& Ended() {
  static EndedTasks ended;
  return ended;
}

std::vector<kernel::Task*>& ThreadTasks() {
  thread_local std::vector<kernel::Task*> tasks;
  return tasks;
}

}  // namespace

void MarkEnded(kernel::Task* task, int32_t code) {
  if (!task) return;
  EndedTasks& e = Ended();
  std::lock_guard<std::mutex> hold(e.lock);
  // A second end signal for the same task replaces the stored code.
  e.codes.insert_or_assign(task, code);
}

bool HasEnded(const kernel::Task* task, int32_t* code) {
  EndedTasks& e = Ended();
  std::lock_guard<std::mutex> hold(e.lock);
  auto found = e.codes.find(task);
  if (found == e.codes.end()) return false;
  if (code) *code = found->second;
  return true;
}

// Tasks are known by address, so without this a new task at a reused address would count as ended.
// The list searched is the calling thread's own.
void ForgetTask(const kernel::Task* task) {
  {
    EndedTasks& e = Ended();
    std::lock_guard<std::mutex> hold(e.lock);
    e.codes.erase(task);
  }
  auto& tasks = ThreadTasks();
  tasks.erase(std::remove(tasks.begin(), tasks.end(), task), tasks.end());
}

void NoteTaskBuilt(kernel::Task* task) {
  if (task) ThreadTasks().push_back(task);
}

kernel::Task* NewestTask() {
  const auto& tasks = ThreadTasks();
  // back() needs a non-empty list; a thread without tasks gets null, which MarkEnded ignores.
  return tasks.empty() ? nullptr : tasks.back();
}

}  // namespace kavrel::exports
