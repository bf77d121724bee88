// Menu text: drawn in the system font (platform/fonts.h, the "System"
// face's 16-pixel cell).  Menus keep every call to it behind these
// functions, so their layout follows the font's own advances.
#pragma once

#include <cstdint>
#include <string_view>

namespace kavrel::platform {

// The cell height of menu text: rows from the top of its cell to the
// bottom of its descent.  0 when no font can be made.
int MenuFontHeight();
// Width in pixels of text as DrawMenuText draws it (the sum of the system
// font's advances); '&' marks the next character as the mnemonic and takes
// no room ("&&" is one '&').
int MenuTextWidth(std::string_view text);
// Draws text with the top-left of its cell at (x, y) into true-colour
// pixels (rows pitch pixels apart, width by height, clipped to them),
// underlining the mnemonic.  Characters are Windows-1252; one the font
// lacks shows its default glyph.  Call on the thread that runs the task.
void DrawMenuText(uint32_t* pixels, int pitch, int width, int height, int x, int y, std::string_view text,
                  uint32_t rgb);

}  // namespace kavrel::platform
