// The text box of a page: the pending rich text with its format list, the
// line layout (breaks at spaces and soft hyphens, tabs to stops, line
// metrics from the tallest font), alignment and justification, the hot
// rectangles of hot text, and the flush.
#include "present/text_box.h"

#include <algorithm>
#include <string>
#include <vector>

#include "imaging/hot.h"
#include "kavrel.h"
#include "present/text_render.h"

namespace kavrel::present {

namespace {

using Kind = FormatChange::Kind;

// Records a change anchored at a marker at the end of the pending text;
// nothing when the buffer is full (the text it would format is dropped
// too).
void Record(TextBox& t, FormatChange change) {
  if (t.pending.size() >= kPendingTextSize) return;
  change.position = t.pending.size();
  t.formats.push_back(std::move(change));
  t.pending.push_back(kFormatMark);
}

void Put(TextBox& t, char c) {
  if (t.pending.size() < kPendingTextSize) t.pending.push_back(c);
}

// The begin step: the page's font and colour, when they changed.
void Begin(Page& page) {
  TextBox& t = page.text;
  const platform::FontRef font = TextFont(page);
  if (font && (!t.lastFont || !t.lastFont->Request().SameAs(font->Request()))) {
    Record(t, {Kind::kFont, 0, font, 0, 0});
    t.lastFont = font;
  }
  if (!t.recorded || t.lastColour != page.colour) {
    Record(t, {Kind::kColour, 0, nullptr, page.colour, 0});
    t.lastColour = page.colour;
    t.recorded = true;
  }
}

// The format in force while the pending text is walked.
struct Format {
  platform::FontRef font;
  uint32_t colour = 0;
  int32_t hot = -1;
  int32_t tab = 0;  // the selector of a tab at this position
};

struct Walker {
  const TextBox& t;
  Format now;
  size_t next = 0;  // the first change not applied yet
  Walker(const Page& page) : t(page.text) {
    now.font = TextFont(page);
    now.colour = page.colour;
  }
  // Applies the changes anchored at or before position i; returns true
  // when the font changed.
  bool Apply(size_t i) {
    bool fontChanged = false;
    now.tab = 0;
    while (next < t.formats.size() && t.formats[next].position <= i) {
      const FormatChange& c = t.formats[next++];
      switch (c.kind) {
        case Kind::kFont:
          if (c.font) {
            now.font = c.font;
            fontChanged = true;
          }
          break;
        case Kind::kColour: now.colour = c.colour; break;
        case Kind::kHot: now.hot = c.value; break;
        case Kind::kTab:
          if (c.position == i) now.tab = c.value;
          break;
      }
    }
    return fontChanged;
  }
};

enum class LineEnd { kBreak, kParagraph, kIncomplete };

struct Line {
  size_t end = 0;       // characters [0, end) are drawn
  size_t consumed = 0;  // and [0, consumed) leave the pending text
  bool hyphen = false;  // a soft hyphen at end is drawn as "-"
  LineEnd how = LineEnd::kIncomplete;
};

int32_t AdvanceOf(platform::Font& font, char c) {
  return font.Advance(static_cast<uint8_t>(c == kHardSpace ? ' ' : c));
}

// Where the first line of the pending text ends.
Line FindLine(const Page& page) {
  const TextBox& t = page.text;
  const int64_t width = t.box.Width();
  Walker walk(page);
  int64_t x = 0;
  size_t lastBreak = SIZE_MAX;
  auto breakAt = [&](size_t i) {
    Line l;
    l.end = i;
    l.consumed = i + 1;
    l.hyphen = t.pending[i] == kSoftHyphen;
    l.how = LineEnd::kBreak;
    return l;
  };
  for (size_t i = 0; i < t.pending.size(); ++i) {
    walk.Apply(i);
    const char c = t.pending[i];
    platform::Font& font = *walk.now.font;
    switch (c) {
      case kParagraphEnd:
        if (x > width && lastBreak != SIZE_MAX) return breakAt(lastBreak);
        return {i, i + 1, false, LineEnd::kParagraph};
      case kFormatMark: break;
      case ' ':
      case kSoftHyphen:
        // Measured at break opportunities: a word never splits, and one
        // wider than the box stands alone, ending at the first break after it.
        if (x > width) return breakAt(lastBreak != SIZE_MAX ? lastBreak : i);
        lastBreak = i;
        if (c == ' ') x += font.Advance(' ');
        break;
      case kTab: {
        if (x > width && lastBreak != SIZE_MAX) return breakAt(lastBreak);
        const int32_t advance = TabAdvance(t, static_cast<int32_t>(std::min<int64_t>(x, INT32_MAX)), walk.now.tab);
        if (x + advance > width) return {i, i + 1, false, LineEnd::kBreak};
        x += advance;
        break;
      }
      default: x += AdvanceOf(font, c); break;
    }
  }
  if (x > width && lastBreak != SIZE_MAX) return breakAt(lastBreak);
  return {t.pending.size(), t.pending.size(), false, LineEnd::kIncomplete};
}

struct Item {
  char c;
  Format format;
  int64_t x, advance;
  bool tab;
};

void DrawLine(Page& page, const Line& line) {
  TextBox& t = page.text;
  const int64_t width = t.box.Width();
  Walker walk(page);
  walk.Apply(0);
  platform::FontMetrics lineMetrics = walk.now.font->Metrics();
  std::vector<Item> items;
  int64_t x = 0;
  for (size_t i = 0; i < line.end; ++i) {
    if (walk.Apply(i) && walk.now.font->Metrics().height > lineMetrics.height) lineMetrics = walk.now.font->Metrics();
    const char c = t.pending[i];
    if (c == kFormatMark || c == kSoftHyphen) continue;
    if (c == kTab) {
      const int32_t advance = TabAdvance(t, static_cast<int32_t>(std::min<int64_t>(x, INT32_MAX)), walk.now.tab);
      items.push_back({c, walk.now, x, advance, true});
      x += advance;
      continue;
    }
    const char drawn = c == kHardSpace ? ' ' : c;
    const int32_t advance = walk.now.font->Advance(static_cast<uint8_t>(drawn));
    items.push_back({drawn, walk.now, x, advance, false});
    x += advance;
  }
  if (line.hyphen) {
    walk.Apply(line.end);
    items.push_back({'-', walk.now, x, walk.now.font->Advance('-'), false});
  }
  // The width without trailing spaces and tabs.
  int64_t lineWidth = 0;
  size_t lastTab = SIZE_MAX;
  for (size_t k = 0; k < items.size(); ++k) {
    if (items[k].tab) lastTab = k;
    if (!items[k].tab && items[k].c != ' ') lineWidth = items[k].x + items[k].advance;
  }
  // Justified lines that do not end a paragraph stretch the part after
  // the last tab to the right edge by widening its spaces.
  const size_t stretchFrom = lastTab == SIZE_MAX ? 0 : lastTab + 1;
  const bool stretch = t.alignment == 'B' && line.how == LineEnd::kBreak;
  int64_t spaces = 0;
  if (stretch)
    for (size_t k = stretchFrom; k < items.size(); ++k)
      if (items[k].c == ' ' && !items[k].tab && items[k].x < lineWidth) ++spaces;
  const int64_t extra = stretch && spaces > 0 ? std::max<int64_t>(0, width - lineWidth) : 0;
  int64_t offset = 0;
  if (lineWidth <= width) {
    if (t.alignment == 'C') offset = (width - lineWidth) / 2;
    else if (t.alignment == 'R') offset = width - lineWidth;
  }
  int64_t shift = 0, seen = 0;
  for (size_t k = stretchFrom; extra > 0 && k < items.size(); ++k) {
    items[k].x += shift;
    if (items[k].c == ' ' && !items[k].tab && items[k].x - shift < lineWidth) {
      const int64_t share = extra * (seen + 1) / spaces - extra * seen / spaces;
      items[k].advance += share;
      shift += share;
      ++seen;
    }
  }

  // Runs: neighbours of one format with nothing between them.
  const int64_t lineTop = t.nextY;
  size_t k = 0;
  while (k < items.size()) {
    if (items[k].tab) {
      ++k;
      continue;
    }
    size_t e = k + 1;
    while (e < items.size() && !items[e].tab && items[e].format.font == items[k].format.font &&
           items[e].format.colour == items[k].format.colour && items[e].format.hot == items[k].format.hot &&
           items[e].x == items[e - 1].x + items[e - 1].advance && !(extra > 0 && items[e - 1].c == ' '))
      ++e;
    std::string text;
    for (size_t j = k; j < e; ++j) text += items[j].c;
    const Format& f = items[k].format;
    const platform::FontMetrics& m = f.font->Metrics();
    const bool stretched = extra > 0 && k >= stretchFrom;
    const int64_t top = lineTop + (lineMetrics.ascent - lineMetrics.descent) + (m.descent - m.height) + (stretched ? 0 : 1);
    const int64_t left = offset + items[k].x, right = offset + items[e - 1].x + items[e - 1].advance;
    DrawTextLine(page, *f.font, static_cast<int32_t>(std::clamp<int64_t>(t.box.left + left, INT32_MIN / 2, INT32_MAX / 2)),
                 static_cast<int32_t>(std::clamp<int64_t>(t.box.top + top, INT32_MIN / 2, INT32_MAX / 2)), text,
                 f.colour);
    if (f.hot >= 0 && page.hotSet) {
      const int64_t l = std::clamp<int64_t>(left, 0, width), r = std::clamp<int64_t>(right, 0, width);
      const int64_t hTop = std::clamp<int64_t>(lineTop, 0, t.box.Height());
      const int64_t hBottom = std::clamp<int64_t>(lineTop + lineMetrics.height, 0, t.box.Height());
      if (r > l && hBottom > hTop)
        imaging::FillHotBlock(page.hotSet, static_cast<int32_t>(t.box.left + l),
                 static_cast<int32_t>(t.box.top + hTop), static_cast<int32_t>(r - l), static_cast<int32_t>(hBottom - hTop),
                 f.hot);
    }
    k = e;
  }
  t.nextY = static_cast<int32_t>(std::min<int64_t>(int64_t{t.nextY} + lineMetrics.height, INT32_MAX / 2));
}

// Removes the first n characters; the formats in force there move to
// position 0, later changes shift down.
void Consume(TextBox& t, size_t n) {
  n = std::min(n, t.pending.size());
  std::vector<FormatChange> kept;
  const FormatChange* font = nullptr;
  const FormatChange* colour = nullptr;
  const FormatChange* hot = nullptr;
  for (const FormatChange& c : t.formats) {
    if (c.position >= n) continue;
    if (c.kind == Kind::kFont) font = &c;
    if (c.kind == Kind::kColour) colour = &c;
    if (c.kind == Kind::kHot) hot = &c;
  }
  for (const FormatChange* c : {font, colour, hot})
    if (c) {
      kept.push_back(*c);
      kept.back().position = 0;
    }
  for (const FormatChange& c : t.formats)
    if (c.position >= n) {
      kept.push_back(c);
      kept.back().position -= n;
    }
  t.formats = std::move(kept);
  t.pending.erase(t.pending.begin(), t.pending.begin() + static_cast<ptrdiff_t>(n));
}

// Lays out and draws the complete lines (all lines with flush).
void Layout(Page& page, bool flush) {
  TextBox& t = page.text;
  if (!page.HasPicture() || t.box.Width() <= 0 || t.box.Height() <= 0 || t.pending.empty()) return;
  bool drew = false;
  while (!t.pending.empty()) {
    Line line = FindLine(page);
    if (line.how == LineEnd::kIncomplete && !flush) break;
    // A line of nothing but format marks draws nothing and takes no room.
    bool visible = line.how != LineEnd::kIncomplete ||
                   std::any_of(t.pending.begin(), t.pending.begin() + static_cast<ptrdiff_t>(line.end),
                               [](char c) { return c != kFormatMark; });
    if (visible) DrawLine(page, line);
    Consume(t, line.consumed);
    drew = true;
    if (line.consumed == 0) break;
  }
  if (drew) MarkChanged(page, nullptr, false);
}

}  // namespace

int32_t TabAdvance(const TextBox& t, int32_t x, int32_t s) {
  const int64_t w = t.tabWidth > 0 ? t.tabWidth : 64;
  if (t.alignment == 'C' || t.alignment == 'R') return static_cast<int32_t>(w);
  if (s < 0) return 0;
  if (s <= 10) {
    if (s >= 1 && t.stops[s - 1] >= 0 && t.stops[s - 1] > x) return t.stops[s - 1] - x;
    for (int k = s; k < 10; ++k)
      if (t.stops[k] >= 0 && t.stops[k] > x) return t.stops[k] - x;
  }
  return static_cast<int32_t>(w * ((int64_t{x} + w) / w) - x);
}

void AppendText(Page& page, std::string_view text) {
  TextBox& t = page.text;
  Begin(page);
  for (char c : text) {
    if (c == kTab) {
      if (t.pending.size() >= kPendingTextSize) break;
      t.formats.push_back({Kind::kTab, t.pending.size(), nullptr, 0, 0});
    }
    Put(t, c);
  }
  Layout(page, false);
}

void AppendTab(Page& page, int32_t selector) {
  TextBox& t = page.text;
  Begin(page);
  if (t.pending.size() < kPendingTextSize) {
    t.formats.push_back({Kind::kTab, t.pending.size(), nullptr, 0, selector});
    Put(t, kTab);
  }
  Layout(page, false);
}

void SetTextHot(Page& page, int32_t hot) {
  TextBox& t = page.text;
  const int32_t value = hot >= 0 && hot <= 255 ? hot : -1;
  Begin(page);
  if (value != t.hot) Record(t, {Kind::kHot, 0, nullptr, 0, value});
  t.hot = value;
  Layout(page, false);
}

int32_t TextHot(const Page& page) { return page.text.hot; }

void SetTextAlignment(Page& page, char alignment) {
  Begin(page);
  page.text.alignment = alignment;
  Layout(page, false);
}

char TextAlignment(const Page& page) { return page.text.alignment; }

void FlushText(Page& page) {
  TextBox& t = page.text;
  if (!page.HasPicture() || t.box.Width() <= 0 || t.box.Height() <= 0 || t.pending.empty()) return;
  if (t.alignment == 'C' || t.alignment == 'R') Put(t, kParagraphEnd);
  Layout(page, true);
}

void StartTextBox(Page& page, int32_t x, int32_t y, int32_t w, int32_t h) {
  TextBox& t = page.text;
  FlushText(page);
  t.formats.clear();
  x = std::max(x, 0);
  y = std::max(y, 0);
  const int64_t right = int64_t{x} + w, bottom = int64_t{y} + h;
  if (right < 0 || right > 32768 || bottom < 0 || bottom > 32768) return;
  if (!page.HasPicture()) return;
  t.box = {x, y, static_cast<int>(std::min<int64_t>(right, page.width)),
           static_cast<int>(std::min<int64_t>(bottom, page.height))};
  t.pending.clear();
  t.formats.clear();
  t.formats.push_back({Kind::kFont, 0, TextFont(page), 0, 0});
  t.formats.push_back({Kind::kColour, 0, nullptr, page.colour, 0});
  t.formats.push_back({Kind::kHot, 0, nullptr, 0, -1});
  t.lastFont = TextFont(page);
  t.lastColour = page.colour;
  t.recorded = true;
  std::fill(std::begin(t.stops), std::end(t.stops), -1);
  t.tabWidth = 64;
  t.alignment = 'L';
  t.hot = -1;
  t.lineX = 0;
  t.nextY = 0;
}

}  // namespace kavrel::present
