// The page-animation slots and the ANI command: starting a slot, moving its
// frame index by its mode on each poll, drawing the cell, and the EV_ANI
// messages at its end.
#include "present/page_animations.h"

#include <algorithm>
#include <cstdio>

#include "imaging/surface_copy.h"
#include "kernel/errors.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/task.h"
#include "platform/window_system.h"
#include "present/frame_sequence.h"
#include "present/page.h"
#include "present/present_commands.h"
#include "present/scaling.h"
#include "present/window.h"

namespace kavrel::present {

using kernel::Task;

namespace {

// The generator of the system's C library (rand), per task's slots.
int32_t NextRandom(PageAnimations& a) {
  // The product is meant to wrap around in unsigned arithmetic. The result is bits 16 to 30, so 0
  // to 32767: a state of 1 becomes 2745024 and yields 41.
  a.random = a.random * 214013u + 2531011u;
  return static_cast<int32_t>((a.random >> 16) & 0x7FFF);
}

bool ValidMode(int32_t mode) {
  // A mode may not carry both end flags. The low four bits choose the movement, 0 to 9; other bits
  // are not checked here.
  if ((mode & kAniQuietEnd) && (mode & kAniSignalStop)) return false;
  return (mode & 0x0F) < 10;
}

// Moves the slot's index one step; false when the animation ended by
// itself (it is then inactive).
bool Step(PageAnimations& a, AnimationSlot& s, Task* task, int32_t n) {
  // A slot stopped on this poll (its destination lost the picture) has
  // signalled already.
  auto end = [&]() {
    const bool was = s.active;
    s.active = false;
    if (was && !(s.mode & kAniQuietEnd)) PostAniEvent(task, n);
    return false;
  };
  switch (s.mode & 0x0F) {
    case 0: case 4:
      // With three frames the index runs 0, 1, 2, and the step to 3 ends the animation without a
      // further drawing.
      if (++s.index >= s.frames) return end();
      return true;
    case 1:
      if (++s.index >= s.frames) s.index = 0;
      return true;
    case 2: case 6:
      if (--s.index < 0) return end();
      return true;
    case 3:
      if (--s.index < 0) s.index = s.frames - 1;
      return true;
    case 5: case 7: {
      if (s.frames < 2) {
        s.active = false;  // nothing to swing between: stops without an event
        return false;
      }
      const bool forward = (s.mode & 0x0F) == 5;
      s.index += forward ? 1 : -1;
      s.index = std::clamp(s.index, 0, s.frames - 1);
      // The turn is kept in the mode itself: 5 moves up, 7 moves down, and the flag bits survive.
      // Three frames from index 0 in mode 5 give 1, 2, 1, 0, 1, so the end frames are not shown
      // twice in a row.
      if (forward && s.index == s.frames - 1) s.mode = (s.mode & ~0x0F) | 7;
      if (!forward && s.index == 0) s.mode = (s.mode & ~0x0F) | 5;
      return true;
    }
    case 8: {
      // Shows each frame once in random order and ends when all are used. This test also
      // guarantees a free frame for the search below, which would otherwise never finish.
      if (s.frames <= 0 || s.usedCount >= s.frames) return end();
      int32_t pick = NextRandom(a) % s.frames;
      while (s.used[static_cast<size_t>(pick)]) pick = (pick + 1) % s.frames;
      s.used[static_cast<size_t>(pick)] = true;
      ++s.usedCount;
      s.index = pick;
      return true;
    }
    case 9:
      // Without frames the remainder below would divide by zero.
      if (s.frames <= 0) return end();
      s.index = NextRandom(a) % s.frames;
      return true;
    default: return end();
  }
}

}  // namespace

// Handles one poll for all five slots. True means that at least one slot copied pixels to its
// destination.
bool AdvanceAnimations(Task* task) {
  if (!task->pageAnimations) return false;
  PageAnimations& a = *task->pageAnimations;
  bool drew = false;
  for (int32_t n = 1; n <= 5; ++n) {
    AnimationSlot& s = a.slots[n - 1];
    if (!s.active) continue;
    // A slot moves once its counter reaches ticks. With ticks = 4 it steps on every fourth poll,
    // and CmdAni starts the counter at 3 so that the first poll already steps.
    if (++s.counter < s.ticks) continue;
    Window* dst = GetWindow(task, s.destination);
    Window* src = GetWindow(task, s.source);
    // A destination that lost its picture stops the slot; the frame due is
    // still drawn (into nothing).
    if (!dst || !dst->page || !dst->page->HasPicture()) StopAnimation(task, n);
    const int32_t mode = s.mode;
    // An ended slot leaves its last cell on the page and its frame variable at the last value.
    if (!Step(a, s, task, n)) continue;
    static const char* const kFrameVariables[5] = {"ANIFRAME1", "ANIFRAME2", "ANIFRAME3", "ANIFRAME4", "ANIFRAME5"};
    kernel::SetTaskInt(task, kFrameVariables[n - 1], s.index);
    s.counter = 0;
    // Spreads the next delay around the normal one: with ticks = 10 the counter starts between -5
    // and 4, so the next step comes after 6 to 15 polls.
    if (mode & kAniIrregular) s.counter = NextRandom(a) % s.ticks - s.ticks / 2;
    int32_t cell = s.index;
    // Mode 3 with no frames wraps to -1, which names no cell.
    if (cell < 0) continue;
    // The sequence translates the index into a cell number, with the dissolve flag masked off. An
    // index outside the list is itself the cell.
    if (static_cast<size_t>(cell) < s.sequence.size()) cell = s.sequence[static_cast<size_t>(cell)] & ~kDissolveFlag;
    if (cell < 0 || !dst || !dst->page || !src || !src->page) continue;
    // The source offset is computed in 64 bits because cell times step may exceed 32. With sx =
    // 10, stepX = 32 and cell 3 the copy starts at x = 106.
    imaging::ClippedBlock done =
        imaging::CopyRect(dst->page->Pixels(), s.dx, s.dy, s.w, s.h, src->page->Pixels(),
                          int64_t{s.sx} + int64_t{cell} * s.stepX, int64_t{s.sy} + int64_t{cell} * s.stepY);
    // The copy reports the part left after clipping, and that part alone is marked; a cell wholly
    // outside draws nothing.
    if (!done.Empty()) {
      MarkArea(*dst->page, done.x, done.y, done.w, done.h);
      InvalidateDirty(*dst);
      drew = true;
    }
  }
  return drew;
}

// ---------------------------------------------------------------------------
// ANI
// ---------------------------------------------------------------------------

void CmdAni(kernel::ParFile& par) {
  Task* task = par.task();
  // Without arguments all five slots stop; with a slot number alone, just that one does.
  if (!par.MoreArguments()) {
    for (int32_t n = 1; n <= 5; ++n) StopAnimation(task, n);
    return;
  }
  const int32_t n = par.IntArgument();
  if (!par.AcceptComma()) {
    if (n < 1 || n > 5) base::report_error(base::kError, "illegal animation %d", n);
    StopAnimation(task, n);
    return;
  }
  int32_t v[11];
  for (int i = 0; i < 11; ++i) {
    if (i) par.ExpectComma();
    v[i] = par.IntArgument();
  }
  char sequence[kernel::kStringBuffer] = {};
  const bool hasSequence = par.AcceptComma();
  if (hasSequence) par.StringArgument(sequence);
  // This is the order of the script's arguments after the slot number. The destination is not
  // among them: it is the task's PAGE variable, read below.
  int32_t dx = v[0], dy = v[1], source = v[2], sx = v[3], sy = v[4], w = v[5], h = v[6];
  int32_t frames = v[7], start = v[8], speed = v[9], mode = v[10];
  if (n < 1 || n > 5) base::report_error(base::kError, "illegal animation %d", n);
  ScriptToPage(task, dx, dy);
  ScriptToPage(task, sx, sy);
  ScriptToPage(task, w, h);
  // The slot's running animation stops before the pages and the mode are checked, so a command
  // turned down later has still ended the old one.
  StopAnimation(task, n);
  const int32_t page = kernel::GetTaskInt(task, "PAGE");
  if (source == page) base::report_error(base::kWarning, "Animation: source and destination page must be different");
  if (page <= 0 || page > 10 || !GetWindow(task, page))
    base::report_error(base::kWarning, "Illegal destination page for animation");
  Window* src = source == 0 ? nullptr : GetWindow(task, source);
  if (!src) base::report_error(base::kWarning, "Illegal source page for animation");
  Window* dst = GetWindow(task, page);
  if (!dst->page || !dst->page->HasPicture())
    base::report_error(base::kWarning, "Destination page for animation does not exist");
  if (!src->page || !src->page->HasPicture())
    base::report_error(base::kWarning, "Source page for animation does not exist");
  if (!ValidMode(mode)) base::report_error(base::kWarning, "Illegal animation mode %d", mode);
  // Brings a start beyond the frames back to the last one: frames = 5 and start = 9 give 4. With
  // frames = 0 this yields -1, which the next line lifts to 0.
  if (start > frames) start = frames - 1;
  if (start < 0) start = 0;
  if (frames < 0) return;
  // Mode 8 keeps a used mark for each frame, so its frame count is bounded; the other modes keep
  // no such marks.
  if ((mode & 0x0F) == 8) frames = std::min(frames, 1000);
  if (!dst->handle) return;
  AnimationSlot& s = AnimationsOf(task).slots[n - 1];
  // Clears the previous run's sequence, used marks and used count, which mode 8 would otherwise
  // carry over.
  s = {};
  if (hasSequence) {
    auto list = BuildFrameSequence(sequence, start);
    if (!list) base::report_error(base::kError, "Animation: frame sequence too long");
    s.sequence = std::move(*list);
  }
  speed = std::clamp(speed, 1, 100);  // others have no meaning; this keeps the division defined
  s.destination = page;
  s.source = source;
  s.dx = dx;
  s.dy = dy;
  s.sx = sx;
  s.sy = sy;
  s.w = w;
  s.h = h;
  // Cells lie side by side, w apart, or below one another, h apart, when kAniDown is set.
  s.stepX = (mode & kAniDown) ? 0 : w;
  s.stepY = (mode & kAniDown) ? h : 0;
  s.frames = frames;
  s.mode = mode;
  // Whole division: speed 100 gives 1 tick, 30 gives 3 and 1 gives 100. The clamp above keeps the
  // result at 1 or more, as the remainder by ticks in AdvanceAnimations needs.
  s.ticks = 100 / speed;
  s.counter = s.ticks - 1;
  // Step moves the index before the cell is drawn, so this case starts one short: start = 0 is
  // stored as -1 and the first poll shows index 0.
  if (mode == 0 || mode == 0x80) s.index = start - 1;
  else if (mode == 2 || mode == 0x82) s.index = start - 3;
  else s.index = start;
  s.active = true;
}

}  // namespace kavrel::present
