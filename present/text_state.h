// The text state a page carries: its text box (the rectangle, the pending
// rich text with its format changes, alignment, hot region and tab stops).
// Only data; the layout and drawing are present/text_box.cpp's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/fonts.h"
#include "platform/window_types.h"

namespace kavrel::present {

// The characters of the pending text that are not plain text.
inline constexpr char kHardSpace = 1;   // drawn as a space, never broken at
inline constexpr char kSoftHyphen = 2;  // "-" where a line breaks at it, else nothing
inline constexpr char kFormatMark = 3;  // where a format change applies; never drawn
inline constexpr char kTab = 9;
inline constexpr char kParagraphEnd = 13;

inline constexpr size_t kPendingTextSize = 10240;

// A change of format anchored at a position of the pending text.
struct FormatChange {
  enum class Kind { kFont, kColour, kHot, kTab } kind = Kind::kFont;
  size_t position = 0;
  platform::FontRef font;  // kFont
  uint32_t colour = 0;     // kColour (COLORREF)
  int32_t value = 0;       // kHot: region (-1 none); kTab: stop selector
};

struct TextBox {
  platform::Rect box{};  // page pixels; empty until TEXTBOX
  // Pending text (at most kPendingTextSize characters, never more).
  std::vector<char> pending;
  std::vector<FormatChange> formats;
  char alignment = 'L';
  int32_t hot = -1;
  int32_t tabWidth = 64;
  int32_t stops[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t lineX = 0, nextY = 0;  // drawing position within the box
  // The font and colour last recorded in the format list.
  platform::FontRef lastFont;
  uint32_t lastColour = 0;
  bool recorded = false;
};

}  // namespace kavrel::present
