// Blocks: rectangular copies (with mirroring) between 8-bit pictures, fills,
// saving a block into a buffer and putting it back, and the small string and
// text-size helpers that travel with them.
//
// Every routine here clips against the pictures it touches, so a block that
// reaches outside a picture is cut instead of writing beyond it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/dib.h"

namespace kavrel::imaging {

// Copies |w| by |h| pixels from (sx, sy) of src to (x, y) of dst.  Source
// rows go down from sy; they are written down from y (h >= 0) or up from y
// (h < 0, the block upside down).  Source column sx + k lands at x + k
// (w >= 0) or x - k (w < 0, mirrored).  Pixels whose source or destination
// lies outside its picture are left out.  dst and src may be the same
// picture; each row is copied as a whole, so rows of an overlapping copy
// read what earlier rows wrote when the block moves downwards.
void CopyBlock(const Surface8& dst, int x, int y, int w, int h, const Surface8& src, int sx, int sy);

// Fills |w| by |h| pixels with colour: columns x .. x + w - 1 (w >= 0) or
// x + w + 1 .. x (w < 0), rows down from y (h >= 0) or up from y (h < 0);
// cut to the picture.
void SetBlock(const Surface8& dst, int x, int y, int w, int h, uint8_t colour);

// A saved block: "SSAV", w, h, x, y (uint16 each), then h rows of
// (w + 3) & ~3 bytes, top row first.
inline constexpr size_t kSavedBlockHeader = 12;
inline size_t SavedBlockSize(int w, int h) {
  if (w <= 0 || h <= 0) return kSavedBlockHeader;
  return kSavedBlockHeader + static_cast<size_t>(h) * ((static_cast<size_t>(w) + 3) & ~size_t{3});
}

// Saves the block at (x, y), w by h, into out: a negative x or y shortens
// the block and moves it to 0; the block is cut at the picture's right and
// bottom edges.  A block wholly outside records size 0 and no rows.  False
// (nothing written) when out is smaller than SavedBlockSize of the size
// asked for.
bool GetBlock(std::span<uint8_t> out, int w, int h, const Surface8& src, int x, int y);

// Puts a saved block back at its recorded place (cut to the picture).
// False when the bytes do not start with "SSAV" or are too short for the
// rows they announce.
bool PutBlock(const Surface8& dst, std::span<const uint8_t> saved);

// Length-prefixed strings (a length byte, then the characters).  pstrcmp:
// the shorter (the first when the lengths are equal) is compared with the
// start of the other, bytes unsigned; the sign is the shorter one's view:
// -1 when its byte is the smaller at the first difference, 1 when larger
// or when all match but the lengths differ, 0 when equal.
int ComparePascalStrings(const uint8_t* first, const uint8_t* second);
// A zero-terminated string against a length-prefixed one, as strcmp with
// unsigned bytes: -1, 0 or 1.
int CompareCToPascal(const char* text, const uint8_t* pascal);

// The number of bits set in value.
int BitCount(uint32_t value);

}  // namespace kavrel::imaging
