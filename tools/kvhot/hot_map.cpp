// Legend parsing, painted picture to cells, cells to picture.
#include "tools/kvhot/hot_map.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace kavrel::kvhot {

namespace {

// Legend text becomes a list of colour and region pairs, and that list drives both directions of
// the conversion. ParseLegend cuts the text into lines and leaves the fields to the small parsers,
// which report failure by returning false. BuildCells looks up every pixel's region first and then
// lets the pixels of each cell vote. For the way back, HotPalette gives each region value a
// colour, from the legend or else from DefaultColour, and RenderCells enlarges the cells through
// such a table.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Takes exactly six digits of either case; *value is left alone on failure.
bool ParseHex(std::string_view s, uint32_t* value) {
  if (s.size() != 6) return false;
  uint32_t v = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

bool ParseRegion(std::string_view s, uint8_t* region) {
  if (s == "none") {
    *region = kNoRegion;
    return true;
  }
  // Three digits at most keep v at 999 or below, so the sum cannot overflow before the range test.
  // Leading zeros pass: "007" is region 7.
  if (s.empty() || s.size() > 3) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > 255) return false;
  *region = static_cast<uint8_t>(v);
  return true;
}

std::string ColourName(uint32_t rgb) {
  char text[8];
  // Masked to 24 bits, so six digits and the terminator fit the buffer.
  std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFF);
  return text;
}

}  // namespace

// Every region from 0 to 255 is a valid result, which is why a colour that is absent is reported
// as -1 in a wider type.
int Legend::Find(uint32_t rgb) const {
  for (const LegendEntry& e : entries)
    if (e.rgb == rgb) return e.region;
  return -1;
}

uint32_t Legend::ColourOf(uint8_t region) const {
  for (const LegendEntry& e : entries)
    if (e.region == region) return e.rgb;
  return DefaultColour(region);
}

// Entries are added as lines are accepted, so after a failure the legend still holds those from
// the lines before the bad one.
bool ParseLegend(std::string_view text, Legend* legend, std::string* error) {
  legend->entries.clear();
  int lineNumber = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline; text then becomes empty and ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++lineNumber;
    // The comment is cut before trimming, so the blanks in front of ';' go as well and a line with
    // only a comment counts as blank.
    line = Trim(line.substr(0, line.find(';')));
    if (line.empty()) continue;
    auto fail = [&](const std::string& why) {
      *error = "line " + std::to_string(lineNumber) + ": " + why;
      return false;
    };
    size_t gap = line.find_first_of(" \t");
    if (gap == std::string_view::npos) return fail("expected a colour and a region number");
    std::string_view colour = line.substr(0, gap);
    // Everything after the first gap belongs to the region, so "FF0000 3 4" is refused for the
    // region "3 4".
    std::string_view region = Trim(line.substr(gap));
    if (!colour.empty() && colour.front() == '#') colour.remove_prefix(1);
    LegendEntry entry{};
    if (!ParseHex(colour, &entry.rgb)) return fail("bad colour '" + std::string(colour) + "' (want RRGGBB)");
    if (!ParseRegion(region, &entry.region))
      return fail("bad region '" + std::string(region) + "' (want 0 to 255 or none)");
    if (legend->Find(entry.rgb) >= 0) return fail("colour " + ColourName(entry.rgb) + " is listed twice");
    legend->entries.push_back(entry);
  }
  if (legend->entries.empty()) {
    *error = "the legend lists no colours";
    return false;
  }
  return true;
}

uint32_t DefaultColour(uint8_t region) {
  if (region == kNoRegion) return 0x000000;
  // Golden-angle steps round the hue circle, fully saturated.
  unsigned hue = (region * 137u) % 360u;
  // f is how far the hue has moved through its 60-degree sector, scaled to 0..250. Region 1 has
  // hue 137: sector 2, f = 17 * 255 / 60 = 72, giving (0, 255, 72), which the odd-number dimming
  // turns into (0, 153, 43).
  unsigned sector = hue / 60, f = (hue % 60) * 255 / 60;
  uint32_t r, g, b;
  switch (sector) {
    case 0: r = 255, g = f, b = 0; break;
    case 1: r = 255 - f, g = 255, b = 0; break;
    case 2: r = 0, g = 255, b = f; break;
    case 3: r = 0, g = 255 - f, b = 255; break;
    case 4: r = f, g = 0, b = 255; break;
    default: r = 255, g = 0, b = 255 - f; break;
  }
  // Alternate the brightness so neighbouring numbers stand apart further.
  if (region & 1) r = r * 3 / 5, g = g * 3 / 5, b = b * 3 / 5;
  return r << 16 | g << 8 | b;
}

bool BuildCells(const RgbImage& picture, const Legend& legend, int32_t cellSize, int unlisted, HotCells* out,
                std::string* error) {
  std::unordered_map<uint32_t, uint8_t> regions;
  for (const LegendEntry& e : legend.entries) regions.emplace(e.rgb, e.region);
  // A value outside 0 to 255, such as -1, means that unlisted colours are refused.
  bool haveUnlisted = unlisted >= 0 && unlisted <= 255;

  // All pixels are resolved before *out is touched. Going row by row makes the reported pixel the
  // topmost, then leftmost, and leaves *out unchanged on failure.
  std::vector<uint8_t> pixelRegions(picture.pixels.size());
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      uint32_t rgb = picture.At(x, y);
      auto it = regions.find(rgb);
      if (it == regions.end() && !haveUnlisted) {
        *error = "colour " + ColourName(rgb) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                 ") is not in the legend";
        return false;
      }
      pixelRegions[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)] =
          it == regions.end() ? static_cast<uint8_t>(unlisted) : it->second;
    }
  }

  // Rounded up: 10 pixels in cells of 4 give 3 cells, the last covering 2 pixels. cellSize must
  // not be zero.
  out->width = (picture.width + cellSize - 1) / cellSize;
  out->height = (picture.height + cellSize - 1) / cellSize;
  out->cells.assign(static_cast<size_t>(out->width) * static_cast<size_t>(out->height), 0);
  for (int32_t cy = 0; cy < out->height; ++cy) {
    for (int32_t cx = 0; cx < out->width; ++cx) {
      // Counts start afresh for each cell. The loops stop at the picture's edge, so an edge cell
      // is decided by the pixels it really has; rounding up leaves it at least one.
      std::array<int32_t, 256> votes{};
      for (int32_t y = cy * cellSize; y < std::min(picture.height, (cy + 1) * cellSize); ++y)
        for (int32_t x = cx * cellSize; x < std::min(picture.width, (cx + 1) * cellSize); ++x)
          ++votes[pixelRegions[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)]];
      auto best = std::max_element(votes.begin(), votes.end());  // the first of equal counts
      out->cells[static_cast<size_t>(cy) * static_cast<size_t>(out->width) + static_cast<size_t>(cx)] =
          static_cast<uint8_t>(best - votes.begin());
    }
  }
  return true;
}

std::array<uint32_t, 256> HotPalette(const Legend& legend) {
  std::array<uint32_t, 256> palette{};
  // The counter is an int because a uint8_t would wrap before reaching 256.
  for (int v = 0; v < 256; ++v) palette[static_cast<size_t>(v)] = legend.ColourOf(static_cast<uint8_t>(v));
  return palette;
}

// Integer division maps each output pixel to its cell: at scale 3, pixels 0 to 2 show cell 0. The
// scale must be at least 1, and the scaled sides must fit 32 bits, which the caller has to ensure.
RgbImage RenderCells(const HotCells& map, const std::array<uint32_t, 256>& colours, int32_t scale) {
  RgbImage image;
  image.width = map.width * scale;
  image.height = map.height * scale;
  image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x)
      image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] =
          colours[map.cells[static_cast<size_t>(y / scale) * static_cast<size_t>(map.width) +
                            static_cast<size_t>(x / scale)]];
  return image;
}

}  // namespace kavrel::kvhot
