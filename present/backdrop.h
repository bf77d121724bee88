// The backdrop painted around window 1's page in fullscreen mode.
#pragma once

#include <cstdint>

#include "platform/window_system.h"

namespace kavrel::kernel {
struct Task;
}

namespace kavrel::present {

// Paints the task's fullscreen backdrop into the client area of window (the
// screen window of window 1) around a page of w by h at origin: black
// bands, the picture over them when the task has one.
void PaintBackdrop(const kernel::Task* task, platform::Handle window, platform::Point origin, int32_t w, int32_t h);

}  // namespace kavrel::present
