// The text box of a page: appending rich text (recording font, colour, hot
// region and tab changes at their positions), laying the pending text out
// in lines with word wrap, soft hyphens, tab stops and alignment, and
// drawing each line once it is complete (all of it at a flush).
#pragma once

#include <cstdint>
#include <string_view>

#include "present/page.h"

namespace kavrel::present {

// Appends text: the page's font and colour are recorded first when they
// differ from the last recorded ones; each tab records a tab to the next
// stop.  Then the complete lines are drawn.  Text that does not fit the
// pending buffer (kPendingTextSize) is dropped.
void AppendText(Page& page, std::string_view text);
// A tab to stop selector (1..10; 0 the next stop; above 10 the next
// multiple of the tab width), then the complete lines are drawn.
void AppendTab(Page& page, int32_t selector);
// The region (0..255, anything else none) of the text appended after it.
void SetTextHot(Page& page, int32_t hot);
int32_t TextHot(const Page& page);
// The requested alignment: 'L', 'C', 'R' or 'B'.
void SetTextAlignment(Page& page, char alignment);
char TextAlignment(const Page& page);

// Draws all pending text (a paragraph end is appended first for 'C' and
// 'R').  Nothing without a picture or a box.
void FlushText(Page& page);

// TEXTBOX: flushes, then sets the box (page pixels) as its rules say.
void StartTextBox(Page& page, int32_t x, int32_t y, int32_t w, int32_t h);

// The tab advance at x within the box for a selector, by the box's stops,
// width and alignment.
int32_t TabAdvance(const TextBox& box, int32_t x, int32_t selector);

}  // namespace kavrel::present
