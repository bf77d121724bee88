// Coordinate scaling of a task between script coordinates and page pixels.
#include "present/scaling.h"

#include "kernel/task.h"

namespace kavrel::present {

namespace {

int32_t Scale(int32_t v, int32_t num, int32_t den) {
  // (num * v + den / 2) / den, in 64 bits so that large coordinates do not
  // overflow; C++ division truncates toward zero as the rule wants.
  return static_cast<int32_t>((static_cast<int64_t>(num) * v + den / 2) / den);
}

}  // namespace

void PageToScript(const kernel::Task* task, int32_t& x, int32_t& y) {
  const int32_t* s = task->scaling;
  if (s[0] && s[1]) x = Scale(x, s[1], s[0]);
  if (s[2] && s[3]) y = Scale(y, s[3], s[2]);
}

void ScriptToPage(const kernel::Task* task, int32_t& x, int32_t& y) {
  const int32_t* s = task->scaling;
  if (s[0] && s[1]) x = Scale(x, s[0], s[1]);
  if (s[2] && s[3]) y = Scale(y, s[2], s[3]);
}

}  // namespace kavrel::present
