// What kvhot does between pictures and hot maps: the legend that names a
// region number for each colour, turning a painted picture into cells, and
// turning cells back into a picture a person can look at.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kvhot/bmp_io.h"

namespace kavrel::kvhot {

inline constexpr uint8_t kNoRegion = 255;

// One legend line: a colour and its region number (255: no region).
struct LegendEntry {
  uint32_t rgb;
  uint8_t region;
};

// The legend file, one entry a line:  COLOUR REGION  where COLOUR is six
// hex digits RRGGBB (a leading '#' allowed) and REGION a number 0 to 255 or
// the word "none" (255).  Blank lines and text after ';' are ignored.  A
// colour may be listed once; several colours may share a region.
struct Legend {
  std::vector<LegendEntry> entries;
  // The region of a colour, or -1 when the legend does not list it.
  int Find(uint32_t rgb) const;
  // The colour shown for a region: its first colour in the legend, else
  // DefaultColour.
  uint32_t ColourOf(uint8_t region) const;
};

// Parses a legend; false with "line N: reason" in *error.
bool ParseLegend(std::string_view text, Legend* legend, std::string* error);

// A colour for a region without one in the legend: black for no region,
// otherwise distinct hues that neighbouring numbers do not share.
uint32_t DefaultColour(uint8_t region);

// A hot map: width by height cells, row by row from the top.
struct HotCells {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> cells;
};

// Turns a painted picture into cells.  cellSize (1 or more) pixels square
// make one cell; the map is the picture's size divided by it, rounded up,
// and each cell takes the region that covers most of its pixels (on a tie
// the lowest number).  Colours the legend does not list take `unlisted`
// when it is 0 to 255; otherwise they are an error naming the colour and
// the first pixel that has it.
bool BuildCells(const RgbImage& picture, const Legend& legend, int32_t cellSize, int unlisted, HotCells* out,
                std::string* error);

// A palette for the ".HOT" file: each region's colour, so that picture
// viewers show the map as it was painted.
std::array<uint32_t, 256> HotPalette(const Legend& legend);

// Cells as a picture, each cell scale by scale pixels, coloured through
// `colours` (indexed by cell value).
RgbImage RenderCells(const HotCells& map, const std::array<uint32_t, 256>& colours, int32_t scale);

}  // namespace kavrel::kvhot
