// The animation builder of kvfra: turns a sequence of equally sized 8-bit
// pictures into a ".FRA" file whose frames, played over the first picture
// as background, give back every picture exactly.  A library of its own so
// that the tests and the benchmark can make animations too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/kvsprite/sprite_encoder.h"

namespace kavrel::kvfra {

using Bytes = std::vector<uint8_t>;
using kvsprite::IndexedImage;

enum class FrameStyle {
  // "DELT": each frame holds the tiles that differ from the picture before
  // it and builds on it; play the frames in order.
  kDelta,
  // "FRAM": each frame holds the tiles that differ from the background; any
  // frame can be shown after any other.
  kRelative,
};

// Encodes a tile of w by h pixels (at most 40 by 40; rows `pitch` apart) as
// a plain sprite in which only the pixels marked in opaque are drawn.
Bytes EncodeTile(const uint8_t* pixels, int pitch, int w, int h, const std::vector<bool>& opaque);

// The file for pictures[0..n-1] over pictures[0] as background: one frame
// per picture.  Nothing, with the reason in *error, when there are no
// pictures, their sizes differ, or the picture is wider or higher than the
// format's tile grid allows.
std::optional<Bytes> BuildAnimation(const std::vector<IndexedImage>& pictures, FrameStyle style, std::string* error);

}  // namespace kavrel::kvfra
