// Fuzzes font files an application ships: the input is written as a font
// file (BDF, Windows FNT or TrueType by its first bytes), made the face of
// a name through the face table, sized small and large, and every
// character's glyph is measured and drawn into a small 8-bit surface.
// Whatever the bytes, the font is refused or its glyphs stay inside their
// masks and the surface.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "imaging/text_draw.h"
#include "platform/fonts.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavrel;
  static const bool quiet = (platform::SetDebugOutputSink([](const char*, void*) {}, nullptr), true);
  (void)quiet;
  const char* extension = size >= 4 && data[0] == 'S' && data[1] == 'T' ? ".bdf"
                          : size >= 2 && data[0] == 0 && (data[1] == 2 || data[1] == 3) ? ".fnt"
                                                                                       : ".ttf";
  const std::string path = "/tmp/kavrel_fuzz_font_" + std::to_string(getpid()) + extension;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  platform::ResetFonts();
  platform::MapFontFace("Fuzz", path);
  static uint8_t pixels[64 * 48];
  const imaging::Surface8 surface{pixels, 64, 64, 48};
  for (int32_t height : {10, -24, 40}) {
    platform::FontRef font = platform::CreateFont({"Fuzz", 0, height, height < 0 ? 700 : 400, height > 20, true});
    if (!font) continue;
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    for (int c = 0; c < 256; ++c) {
      const platform::Glyph& g = font->GlyphOf(static_cast<uint8_t>(c));
      if (g.mask && g.rows > 0 && g.width > 0) pixels[0] ^= g.mask[(g.rows - 1) * g.pitch + g.width - 1];
    }
    imaging::DrawText(surface, imaging::WholeSurface(surface), *font, -3, 2, all, 7, {5, 3});
  }
  platform::ResetFonts();
  std::remove(path.c_str());
  return 0;
}
