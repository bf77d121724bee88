// Fonts: faces found by the names applications use, their metrics in the
// classic cell model, and their glyphs as one-bit masks for the core to
// draw into its 8-bit surfaces.  Shared by every display backend; the
// implementation (platform/fonts/) rasterises with FreeType and finds
// installed faces with Fontconfig.
//
// Contract for every function here: call on the thread that runs the task
// (fonts and their glyph caches are not locked).  Nothing is drawn by this
// interface: it hands out glyph masks that stay valid as long as the Font
// that gave them lives, and the caller draws them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kavrel::platform {

// What a script asks for (the fields of a logical font).  Sizes are in
// pixels: height > 0 is the cell height (ascent + descent), height < 0 the
// character height (the cell without its internal leading), 0 the default
// size (a 16-pixel cell); width > 0 is the average character width, 0 the
// face's own aspect, a negative width counts as its magnitude.
struct FontRequest {
  std::string face;  // at most 32 characters count; empty: the default face
  int32_t width = 0;
  int32_t height = 0;
  int32_t weight = 400;  // 100..900; 600 and more is bold
  bool italic = false;
  bool underline = false;

  // Same face (compared without case) and the same other fields.
  bool SameAs(const FontRequest& other) const;
};

// Sizes beyond this (either way) cannot be made; CreateFont refuses them.
inline constexpr int32_t kLargestFontSize = 2048;

// The cell model, in pixels.  height = ascent + descent; the internal
// leading is the part of the cell above the character height.
struct FontMetrics {
  int32_t height = 0, ascent = 0, descent = 0;
  int32_t internalLeading = 0, externalLeading = 0;
  int32_t averageWidth = 0, maxWidth = 0;
  // The underline: its top row below the baseline, and its thickness.
  int32_t underlinePosition = 1, underlineThickness = 1;
};

// One glyph: a mask of width by rows bytes (pitch from row to row), 0xFF
// for ink and 0 for none, placed with its top-left at (pen x + left, baseline -
// top); advance is how far the pen moves.
struct Glyph {
  int32_t left = 0, top = 0;
  int32_t width = 0, rows = 0, pitch = 0;
  int32_t advance = 0;
  const uint8_t* mask = nullptr;
};

class FontFace;

// A face at one size with its style, and the cache of its glyphs.  Made by
// CreateFont; shared by whoever holds it (pages, menus, the frame).
class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const FontMetrics& Metrics() const { return metrics_; }
  const FontRequest& Request() const { return request_; }
  // The family the face came from ("Liberation Sans", "KavrelTest").
  const std::string& Family() const { return family_; }

  // The glyph of a Windows-1252 character; a character the face lacks gives
  // the face's default glyph.  Rendered once, then served from the cache.
  const Glyph& GlyphOf(uint8_t character);
  int32_t Advance(uint8_t character) { return GlyphOf(character).advance; }
  // The width of a run of characters (no line breaks are looked at).
  int32_t Measure(const char* text, size_t length);

 private:
  friend std::shared_ptr<Font> CreateFont(const FontRequest& request);
  Font() = default;
  struct Cache;
  FontRequest request_;
  FontMetrics metrics_;
  std::string family_;
  std::shared_ptr<FontFace> face_;
  std::unique_ptr<Cache> cache_;
};
using FontRef = std::shared_ptr<Font>;

// A font for the request, or null when it cannot be made (a size beyond
// kLargestFontSize, no face at all).  The face: a font file of the folders
// given with AddFontFolder whose family is the name, else the face table's
// mapping of the name, else an installed family of that name, else the
// default face (said once per name in the debug output).  Equal requests
// share one Font.
FontRef CreateFont(const FontRequest& request);
// The system font (the "System" face, bold, a 16-pixel cell) and the
// system fixed-pitch font ("Fixedsys", a 15-pixel cell), made once.
FontRef SystemFont();
FontRef FixedFont();

// Fonts an application ships: every TrueType, OpenType, Windows bitmap
// (.FON, .FNT) and BDF file directly in the folder is read once and found
// before installed faces.  A file FreeType cannot read is skipped with a
// warning in the debug output.
void AddFontFolder(const std::string& folder);
// Adds or replaces an entry of the face table: an application's face name
// (any case) to an installed family ("Liberation Sans") or a font file.
void MapFontFace(const std::string& name, const std::string& target);
// Forgets the added folders, table entries and made fonts (tests).
void ResetFonts();

// The Unicode character of a Windows-1252 byte (undefined bytes map to
// themselves, as the classic conversion does).
uint32_t Windows1252ToUnicode(uint8_t character);

}  // namespace kavrel::platform
