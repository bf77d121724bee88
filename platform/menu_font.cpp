// Menu text: the system font of the font services, drawn from its glyph
// masks into true-colour pixels.
#include "platform/menu_font.h"

#include "platform/fonts.h"

namespace kavrel::platform {

namespace {

// Calls draw(character, mnemonic) for each character that is shown.
template <typename F>
void ForEachShown(std::string_view text, F draw) {
  // Stays set once a single '&' has picked the mnemonic, so at most one character is reported with
  // mnemonic true.
  bool marked = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && !marked) {
      // The pair is tested before the mnemonic: "A&&B" draws A, & and B with no underline.
      if (i + 1 < text.size() && text[i + 1] == '&') {
        draw('&', false);
        ++i;
      } else {
        marked = true;
        // A lone '&' at the very end has nothing to mark and draws nothing.
        if (i + 1 < text.size()) {
          draw(text[i + 1], true);
          ++i;
        }
      }
      continue;
    }
    draw(text[i], false);
  }
}

}  // namespace

int MenuFontHeight() {
  FontRef font = SystemFont();
  return font ? font->Metrics().height : 0;
}

int MenuTextWidth(std::string_view text) {
  FontRef font = SystemFont();
  if (!font) return 0;
  int width = 0;
  ForEachShown(text, [&](char c, bool) { width += font->Advance(static_cast<uint8_t>(c)); });
  return width;
}

void DrawMenuText(uint32_t* pixels, int pitch, int width, int height, int x, int y, std::string_view text,
                  uint32_t rgb) {
  FontRef font = SystemFont();
  if (!font || !pixels) return;
  // Coordinates are 64-bit so that adding glyph offsets to a far-off x or y cannot wrap. Clipping
  // is per pixel, so a glyph at the edge is cut, not dropped.
  auto put = [&](int64_t px, int64_t py) {
    if (px >= 0 && py >= 0 && px < width && py < height) pixels[static_cast<size_t>(py) * pitch + px] = rgb;
  };
  const FontMetrics& m = font->Metrics();
  // Glyph rows are placed from the baseline: y 2 and ascent 13 give 15, and a glyph whose top is 9
  // starts at row 6.
  const int64_t baseline = int64_t{y} + m.ascent;
  int64_t at = x;
  ForEachShown(text, [&](char c, bool mnemonic) {
    const Glyph& g = font->GlyphOf(static_cast<uint8_t>(c));
    for (int32_t row = 0; row < g.rows; ++row)
      for (int32_t col = 0; col < g.width; ++col)
        if (g.mask[static_cast<size_t>(row) * g.pitch + col]) put(at + g.left + col, baseline - g.top + row);
    // The mnemonic's underline runs under the character's whole advance.
    if (mnemonic)
      for (int32_t t = 0; t < m.underlineThickness; ++t)
        for (int32_t col = 0; col < g.advance; ++col) put(at + col, baseline + m.underlinePosition + t);
    // The pen moves by the advance, not the mask width, so a blank glyph still takes room.
    at += g.advance;
  });
}

}  // namespace kavrel::platform
