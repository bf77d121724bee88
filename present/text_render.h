// Text on pages: measuring a text in a font the way GetTextDimension does
// (split at line feeds), and drawing one line of it on a page, plainly or
// through the smoothing renderer.
#pragma once

#include <cstdint>
#include <string_view>

#include "imaging/text_draw.h"
#include "platform/fonts.h"
#include "present/page.h"

namespace kavrel::present {

struct TextSize {
  int32_t width = 0, height = 0;
};

// Width: the widest line; height: the sum over the lines of the font's
// cell height + 1.  An empty text is one empty line.
TextSize MeasureText(platform::Font& font, std::string_view text);

// Draws a line (no line feeds are looked at) with the top of its cell at
// (x, y) in a colour (COLORREF, 0x00BBGGRR) over a transparent background,
// inside the page and its clip region.  With the task's smoothing on, the
// smoothing renderer draws it with the task's shadows.  Marks nothing.
void DrawTextLine(Page& page, platform::Font& font, int32_t x, int32_t y, std::string_view text, uint32_t colour,
                  imaging::SpaceStretch stretch = {});

// The smoothing renderer itself, for a page whose palette slot has a blend
// table: the text at the scale factor in a buffer just larger than it,
// reduced 2 by 2 through the table and copied to (x - 5, y - 5).
void DrawSmoothedLine(Page& page, platform::Font& font, int32_t x, int32_t y, std::string_view text, uint32_t colour,
                      imaging::SpaceStretch stretch = {});

}  // namespace kavrel::present
