// The small bitmap font the window system draws menu text with: 5 by 8
// glyphs for the printable ASCII characters, 6 pixels apart.  Menus keep
// every call to it behind these two functions, so that the system font of
// the font services can replace it in one place.
#pragma once

#include <cstdint>
#include <string_view>

namespace kavrel::platform {

inline constexpr int kMenuFontHeight = 8;  // rows from the top of a glyph, descenders included

// Width in pixels of text as DrawMenuText draws it; '&' marks the next
// character as the mnemonic and takes no room ("&&" is one '&').
int MenuTextWidth(std::string_view text);
// Draws text with its top-left at (x, y) into true-colour pixels (rows pitch
// pixels apart, width by height, clipped to them), underlining the
// mnemonic.  Characters outside printable ASCII show as '?'.
void DrawMenuText(uint32_t* pixels, int pitch, int width, int height, int x, int y, std::string_view text,
                  uint32_t rgb);

}  // namespace kavrel::platform
