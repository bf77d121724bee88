// The images of the library's own cursors: 11 a question mark, 12 an open
// hand, 13 a box in perspective, 14 a pencil, 15 an arrow to the upper
// right, 16 a thin cross with an open centre, and 10 the invisible cursor
// set while a soft cursor is shown.  White shapes with a black outline, so
// that they read on dark and light pictures alike.
#pragma once

#include "platform/window_system.h"

namespace kavrel::present {

inline constexpr int kInvisibleCursor = 10, kFirstLibraryCursor = 11, kLastLibraryCursor = 16;

// 32 by 32 masks (rows of 4 bytes) with the hot spot; empty masks for an id
// outside 10 to 16.
platform::CursorMasks LibraryCursorImage(int id);

}  // namespace kavrel::present
