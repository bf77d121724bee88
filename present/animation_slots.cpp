// The page-animation slots: made with the task's first ANI, stopped by ANI,
// BLACK, WHITE and the window operations, released at the task's end.
#include "present/animation_slots.h"

#include "kernel/hooks.h"
#include "kernel/task.h"
#include "platform/window_system.h"

namespace kavrel::present {

using kernel::Task;

void PostAniEvent(Task* task, int32_t n) {
  auto handle = kernel::GetWindowHooks().windowHandle;
  if (platform::Handle first = handle ? handle(task, 1) : platform::kNoWindow)
    platform::PostMessage(first, platform::kKavrelMsgAni, static_cast<uintptr_t>(n), 0);
}

PageAnimations& AnimationsOf(Task* task) {
  if (!task->pageAnimations) task->pageAnimations = new PageAnimations;
  return *task->pageAnimations;
}

void ReleaseAnimations(Task* task) {
  delete task->pageAnimations;
  task->pageAnimations = nullptr;
}

void StopAnimation(Task* task, int32_t n) {
  if (!task->pageAnimations || n < 1 || n > 5) return;
  AnimationSlot& s = task->pageAnimations->slots[n - 1];
  if (s.active && (s.mode & kAniSignalStop)) PostAniEvent(task, n);
  s.active = false;
}

void StopAnimationsIn(Task* task, int32_t window) {
  if (!task->pageAnimations) return;
  for (int32_t n = 1; n <= 5; ++n)
    if (task->pageAnimations->slots[n - 1].destination == window) StopAnimation(task, n);
}

}  // namespace kavrel::present
