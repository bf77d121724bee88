// Copies between device contexts with one colour transparent, and cursors
// made from a bitmap area.
#pragma once

#include "platform/surfaces.h"

namespace kavrel::imaging {

// Copies w by h pixels from (sx, sy) of src to (x, y) of dst, except where
// the source holds the key colour (white with whiteKey, else black): there
// the destination keeps its pixels.  Done through a monochrome mask and
// three raster operations; the contexts' colours are restored.  False when
// the mask or its context cannot be made.
bool TransparentBlit(platform::SurfaceHandle dst, int x, int y, int w, int h, platform::SurfaceHandle src, int sx,
                     int sy, bool whiteKey);

// Exchanges the two areas except where the source holds the key colour
// (both keep their pixels there).  False when a work object cannot be made.
bool TransparentExchange(platform::SurfaceHandle dst, int x, int y, int w, int h, platform::SurfaceHandle src,
                         int sx, int sy, bool whiteKey);

// A 32 by 32 cursor from the area at (x, y) of bitmap: by the sum s of red,
// green and blue, s < 64 black, s > 704 white, pure red with s > 128 inverts
// the screen, anything else transparent.  0 when the bitmap cannot be read.
inline constexpr int kCursorSide = 32;
platform::SurfaceHandle CursorFromBitmap(int x, int y, int hotX, int hotY, platform::SurfaceHandle bitmap,
                                         platform::SurfaceHandle palette);

}  // namespace kavrel::imaging
