// The part of a window's picture that changed since it was last uploaded:
// the backend compares what the window system composites with what the
// texture holds and uploads only the bounding rectangle of the difference.
#pragma once

#include "platform/window_types.h"

#include <cstddef>
#include <cstdint>

namespace kavrel::platform::sdl {

// The bounding rectangle of the pixels that differ between before and now,
// both width x height pixels with rows pitch pixels apart; empty when none
// differ.  Callers pass sizes that lie inside both buffers.
Rect ChangedArea(const uint32_t* before, const uint32_t* now, int width, int height, size_t pitch);

}  // namespace kavrel::platform::sdl
