// Text on 8-bit surfaces: a run of single-byte characters drawn in one
// font as one-bit glyphs in one palette index over a transparent
// background, clipped to a rectangle, with the font's underline.
#pragma once

#include <cstdint>
#include <string_view>

#include "imaging/surface.h"
#include "platform/fonts.h"

namespace kavrel::imaging {

// Extra pixels spread evenly over the spaces of a run (justified lines):
// the k-th of count spaces widens by extra*(k+1)/count - extra*k/count.
struct SpaceStretch {
  int32_t extra = 0;
  int32_t count = 0;
};

// Draws text with the top of its cell at (x, y); ink pixels inside clip
// (cut to the surface) take index.  Returns the width of the run (the sum
// of the advances and stretches), whatever was clipped.
int64_t DrawText(const Surface8& surface, ClipRect clip, platform::Font& font, int64_t x, int64_t y,
                 std::string_view text, uint8_t index, SpaceStretch stretch = {});

// The simple call for menus and frames: text in the system font with the
// top of its cell at (x, y), clipped to the surface.
int64_t DrawSystemText(const Surface8& surface, int64_t x, int64_t y, std::string_view text, uint8_t index);

}  // namespace kavrel::imaging
