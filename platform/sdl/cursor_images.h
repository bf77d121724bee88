// Hardware cursors of the SDL backend made from the window system's created
// cursors (their two masks), for the cursor-image hook of sdl_display.h.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window_types.h"

struct SDL_Cursor;

namespace kavrel::platform::sdl {

// The colour of one cursor pixel from its mask bits, 0xAARRGGBB: AND 0 XOR 0
// black, AND 0 XOR 1 white, AND 1 XOR 0 transparent; AND 1 XOR 1 (inverting
// the screen, which colour cursors cannot do) a dark grey at half opacity,
// visible on light and dark pictures alike.
uint32_t CursorPixelColour(bool andBit, bool xorBit);
// The ARGB pixels (width * height, top row first) of a created cursor;
// empty for an unknown one.
std::vector<uint32_t> CursorPixels(CursorId cursor, int& width, int& height, int& hotX, int& hotY);

// The hook itself: an SDL colour cursor for a created cursor, made once and
// kept until ReleaseColorCursors.  Null for an unknown id.  On the
// message-loop thread.
SDL_Cursor* ColorCursorFor(CursorId cursor);
// Frees every cursor ColorCursorFor made (the display is going).
void ReleaseColorCursors();

}  // namespace kavrel::platform::sdl
