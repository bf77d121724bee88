// Sprites: run-length coded 8-bit images with transparency, drawn straight
// into an 8-bit picture.  A sprite set ("IDSP") holds sprites by offset; a
// sprite ("PKSC", "PKSW" or "PKXW") is a small header and an instruction
// stream of row starts and copy, fill and skip runs (see sprite_format.h).
//
// Every routine here clips: it writes only inside the clip rectangle and the
// surface, whatever the stream holds.  A malformed stream (a run before the
// first row start, a row longer than the stored width, more rows than the
// stored height, a row whose runs disagree with its length, data cut short)
// stops drawing and makes the routine return false; pixels already written
// stay.  Drawing needs no allocation and no intermediate buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "imaging/dib.h"

namespace kavrel::imaging {

enum class SpriteKind { kPlain, kOffset };

// One sprite chosen from a set (or given alone), its header read.
struct SpriteInfo {
  SpriteKind kind = SpriteKind::kPlain;
  int frameWidth = 0, frameHeight = 0;
  int offsetX = 0, offsetY = 0;          // "PKXW": where the stored image lies in the frame
  int storedWidth = 0, storedHeight = 0; // the frame size for plain sprites
  uint8_t headerLength = 0;              // L
  std::span<const uint8_t> stream;       // from where drawing starts to the end of the data
};

// Picks sprite `index` from a set, or takes the data as one sprite (index
// ignored).  minOffsetHeader: the smallest L a "PKXW" header may have (12
// for the unclipped routines, 8 for the clipped ones).  Nothing for an index
// outside the set, an offset outside the data, an unknown kind tag, a byte 4
// other than 7 or a too short header.
std::optional<SpriteInfo> SelectSprite(std::span<const uint8_t> data, int32_t index, int minOffsetHeader);

// The header fields of GetSpriteSize / GetSpriteSizeEx.  `strict` refuses a
// "PKXW" header shorter than 12 (GetSpriteSizeEx); otherwise any kind whose
// byte 4 is 7 is accepted.
struct SpriteSizes {
  int frameWidth, frameHeight, offsetX, offsetY, storedWidth, storedHeight;
};
std::optional<SpriteSizes> QuerySpriteSizes(std::span<const uint8_t> data, int32_t index, bool strict);

// How copied and filled pixels are written.
enum class SpritePaint {
  kCopy,       // the sprite's values
  kMask,       // every pixel in `colour`: the silhouette
  kTranslate,  // table[value]
};

struct SpriteDraw {
  int x = 0, y = 0;
  bool mirrorX = false, mirrorY = false;
  SpritePaint paint = SpritePaint::kCopy;
  uint8_t colour = 0;               // kMask
  const uint8_t* table = nullptr;   // kTranslate: 256 entries
};

// Draws the sprite upright: stored pixel (i, j) lands at (x + i, y + j), or
// x - i with mirrorX, y - j with mirrorY; "PKXW" offsets move (x, y).  Only
// pixels inside clip (inclusive bounds, limited to the surface) are
// written; rows before it are passed over by their length operand, and
// drawing ends at the first row start after it.  True when drawn (or
// nothing to draw), false when refused or malformed.
bool DrawSprite(const Surface8& dst, ClipRect clip, std::span<const uint8_t> data, int32_t index,
                const SpriteDraw& draw, int minOffsetHeader);

// Draws the sprite turned a quarter clockwise: stored pixel (i, j) lands at
// (x - j, y + i); x + j with mirrorX, y - i with mirrorY.  Otherwise as
// DrawSprite (rows of the sprite become columns of the picture).
bool DrawSpriteRotated90(const Surface8& dst, ClipRect clip, std::span<const uint8_t> data, int32_t index,
                         const SpriteDraw& draw, int minOffsetHeader);

// Draws the sprite turned clockwise by `degrees`.  Angles within half a
// degree of a quarter turn use DrawSprite / DrawSpriteRotated90 (with both
// mirror flags inverted for 180 and 270).  Other angles step through the
// sprite in 13-bit fixed point and write each pixel three times (its
// position, the next column and the next row in the step's directions) to
// close the gaps.  A non-finite angle is refused.
// Only draw.x, draw.y and the mirror flags count.
bool DrawSpriteRotated(const Surface8& dst, ClipRect clip, std::span<const uint8_t> data, int32_t index,
                       double degrees, const SpriteDraw& draw);

// The number of bytes the C exports assume a sprite without a known size
// may span: they are handed a bare pointer.
inline constexpr size_t kUnboundedSprite = 0x7FFFFFFF;
// A span over a sprite given by a bare pointer (the exports' case).
std::span<const uint8_t> UnboundedSprite(const void* sprite);

}  // namespace kavrel::imaging
