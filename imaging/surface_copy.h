// Block copies between 8-bit surfaces: plain, through a colour map, with a
// transparent key, and exchanges of two blocks.
//
// Each routine cuts the block to both surfaces first (ClipBlock: any 32-bit
// positions and sizes), returns the part it worked on, and only then walks
// raw rows with each surface's own pitch.  Source and destination may be
// views of the same pixels.
#pragma once

#include <cstdint>

#include "imaging/surface.h"

namespace kavrel::imaging {

// Copies w by h pixels from (sx, sy) of src to (x, y) of dst.  Overlapping
// blocks of one buffer are copied as if through a spare copy of the source.
ClippedBlock CopyRect(const Surface8& dst, int64_t x, int64_t y, int64_t w, int64_t h, const Surface8& src, int64_t sx,
                      int64_t sy);

// The same with every source pixel replaced by map[pixel].
ClippedBlock CopyRectMapped(const Surface8& dst, int64_t x, int64_t y, int64_t w, int64_t h, const Surface8& src,
                            int64_t sx, int64_t sy, const uint8_t (&map)[256]);

// Copies the source pixels other than key, the others of the destination
// staying; overlapping blocks read the source as it was before the copy.
ClippedBlock CopyRectKeyed(const Surface8& dst, int64_t x, int64_t y, int64_t w, int64_t h, const Surface8& src,
                           int64_t sx, int64_t sy, uint8_t key);

// Exchanges the blocks at (x, y) of a and (bx, by) of b.  Callers refuse
// overlapping blocks of one buffer: their exchange has no meaning.
ClippedBlock ExchangeRect(const Surface8& a, int64_t x, int64_t y, int64_t w, int64_t h, const Surface8& b, int64_t bx,
                          int64_t by);

// Exchanges the two blocks except where b holds the key: there both keep
// their pixels, everywhere else the pixels are swapped.  Callers refuse
// overlapping blocks of one buffer.
ClippedBlock ExchangeRectKeyed(const Surface8& a, int64_t x, int64_t y, int64_t w, int64_t h, const Surface8& b,
                               int64_t bx, int64_t by, uint8_t key);

}  // namespace kavrel::imaging
