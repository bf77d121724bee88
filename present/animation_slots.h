// The page-animation slots of a task and stopping them.  Apart from the
// animations themselves (page_animations.h) so that the window operations
// that stop them (hiding a window, a new page) need nothing else of them.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

namespace kavrel::kernel {
struct Task;
}

namespace kavrel::present {

// Mode flags above the order in the low four bits.
inline constexpr int32_t kAniIrregular = 0x10, kAniQuietEnd = 0x20, kAniSignalStop = 0x40, kAniDown = 0x80;

struct AnimationSlot {
  bool active = false;
  int32_t destination = 0, source = 0;  // window numbers
  int32_t dx = 0, dy = 0, sx = 0, sy = 0, w = 0, h = 0;
  int32_t stepX = 0, stepY = 0;         // between cells: (w, 0) or (0, h)
  int32_t frames = 0, index = 0;
  int32_t ticks = 1, counter = 0;       // ticks per frame and the count so far
  int32_t mode = 0;
  int32_t usedCount = 0;                // mode 8: frames shown so far
  std::bitset<1000> used;
  std::vector<int32_t> sequence;
};

struct PageAnimations {
  AnimationSlot slots[5];
  uint32_t random = 1;
};

// The task's slots, made on first use.
PageAnimations& AnimationsOf(kernel::Task* task);
// Stops every slot (no events: the task is going) and releases them.
void ReleaseAnimations(kernel::Task* task);

// Posts KAVRELMSG_ANI with the slot number to window 1.
void PostAniEvent(kernel::Task* task, int32_t n);
// Stops slot n (1..5): EV_ANI is posted when it was active with flag 0x40.
void StopAnimation(kernel::Task* task, int32_t n);
// Stops the slots drawing into window number.
void StopAnimationsIn(kernel::Task* task, int32_t window);

}  // namespace kavrel::present
