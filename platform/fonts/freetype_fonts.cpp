// Fonts over FreeType: opening the face a request names at the size it asks
// for, its metrics in the cell model, and its glyphs rendered once as
// one-bit masks into a cache of the 256 single-byte characters.
//
// Sizes.  A scalable face's cell is its OS/2 Windows ascent plus descent
// (hhea's when there is no OS/2 table), as on the classic system: a cell
// height h gives h / (winAscent + winDescent) pixels a font unit, a
// character height c gives c / unitsPerEm; a requested average width w
// scales x by w / xAvgCharWidth.  Ascent and descent are the table values
// scaled and rounded, the internal leading is the cell less the em.  A
// bitmap face (FON, FNT, BDF) takes the strike whose cell is nearest the
// request and the metrics of its own header, drawn at a whole multiple of
// its size when the request is twice its cell or more.
//
// Styles a face lacks are made up: an outline is sheared (and emboldened)
// before it is rendered; a bitmap face asked for italic has its masks
// sheared row by row with the same slope, each row moved right by its
// height above the baseline times the slope (rounded down, so rows below
// the baseline move left).  The advance stays the face's, so slanted text
// lays out as wide as upright text and leans into the next cell.
#include "platform/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_WINFONTS_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "platform/fonts/face_finder.h"

namespace kavrel::platform {

namespace {

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return library;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

constexpr int32_t kDefaultCell = 16;
constexpr int64_t kLargestGlyphPixels = int64_t{1} << 24;

// The slope of made-up italics in 16.16 fixed point: about 12 degrees.
constexpr int32_t kItalicSlope = 0x366A;

// How far a row of a mask moves right in a made-up italic: the row whose
// bottom is the baseline stays, rows above lean right, rows below left.
int32_t ShearShift(int32_t heightAboveBaseline) {
  return static_cast<int32_t>((int64_t{heightAboveBaseline} * kItalicSlope) >> 16);
}

}  // namespace

// One open FreeType face, owned by one Font (its size is that Font's).
class FontFace {
 public:
  explicit FontFace(FT_Face face) : face_(face) {}
  ~FontFace() {
    if (face_) FT_Done_Face(face_);
  }
  FT_Face get() const { return face_; }

 private:
  FT_Face face_;
};

struct Font::Cache {
  struct Entry {
    bool ready = false;
    Glyph glyph;
    std::vector<uint8_t> mask;
  };
  Entry entries[256];
  bool emboldenSynthetic = false;
  bool slantSynthetic = false;
  // A bitmap face's masks sheared for an italic it does not have.
  bool shearMasks = false;
  // A bitmap strike drawn at a whole multiple of its size (as raster fonts
  // are scaled for a cell twice theirs or more).
  int32_t bitmapScale = 1;
};

bool FontRequest::SameAs(const FontRequest& o) const {
  return Lower(face.substr(0, 32)) == Lower(o.face.substr(0, 32)) && width == o.width && height == o.height &&
         weight == o.weight && italic == o.italic && underline == o.underline;
}

uint32_t Windows1252ToUnicode(uint8_t c) {
  static constexpr uint16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c;
}

namespace {

int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }

// Sets a bitmap face's strike nearest the request; fills the metrics from
// the face's own header.  Returns the whole multiple the strike is drawn
// at: a request of twice its cell or more enlarges it.
int32_t SizeBitmapFace(FT_Face face, const FontRequest& r, FontMetrics& m) {
  // Cell heights of the strikes, and the internal leading of each.
  int best = 0;
  int32_t bestDistance = INT32_MAX, bestWanted = 1, bestHave = 1;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const FT_Bitmap_Size& s = face->available_sizes[i];
    int32_t cell = s.height;
    int32_t character = static_cast<int32_t>((s.y_ppem + 32) >> 6);
    int32_t wanted = r.height > 0 ? r.height : r.height < 0 ? -r.height : kDefaultCell;
    int32_t have = r.height < 0 ? character : cell;
    int32_t d = std::abs(have - wanted);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
      bestWanted = wanted;
      bestHave = std::max(1, have);
    }
  }
  FT_Select_Size(face, best);
  const FT_Bitmap_Size& s = face->available_sizes[best];
  m.ascent = static_cast<int32_t>((face->size->metrics.ascender + 32) >> 6);
  m.descent = static_cast<int32_t>((-face->size->metrics.descender + 32) >> 6);
  m.height = m.ascent + m.descent;
  m.internalLeading = std::max<int32_t>(0, m.height - static_cast<int32_t>((s.y_ppem + 32) >> 6));
  m.averageWidth = s.width;
  m.maxWidth = 0;
  FT_WinFNT_HeaderRec fnt;
  if (FT_Get_WinFNT_Header(face, &fnt) == 0) {
    m.ascent = fnt.ascent;
    m.height = fnt.pixel_height;
    m.descent = m.height - m.ascent;
    m.internalLeading = fnt.internal_leading;
    m.externalLeading = fnt.external_leading;
    m.averageWidth = fnt.avg_width;
    m.maxWidth = fnt.max_width;
  }
  BDF_PropertyRec p;
  if (FT_Get_BDF_Property(face, "AVERAGE_WIDTH", &p) == 0 && p.type == BDF_PROPERTY_TYPE_INTEGER)
    m.averageWidth = (p.u.integer + 5) / 10;
  const int32_t scale = std::clamp(bestWanted / bestHave, 1, 64);
  for (int32_t* v : {&m.height, &m.ascent, &m.descent, &m.internalLeading, &m.externalLeading, &m.averageWidth,
                     &m.maxWidth})
    *v *= scale;
  return scale;
}

// Sizes a scalable face as the class comment says.
void SizeScalableFace(FT_Face face, const FontRequest& r, FontMetrics& m) {
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  double units = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  double ascent = face->ascender, descent = -face->descender, average = 0;
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
    average = os2->xAvgCharWidth;
  }
  if (ascent + descent <= 0) ascent = units, descent = 0;
  double scaleY = r.height > 0   ? r.height / (ascent + descent)
                  : r.height < 0 ? -r.height / units
                                 : kDefaultCell / (ascent + descent);
  double scaleX = scaleY;
  if (r.width != 0 && average > 0) scaleX = std::abs(r.width) / average;
  FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(scaleX * units * 64)),
                   static_cast<FT_F26Dot6>(std::lround(scaleY * units * 64)), 72, 72);
  m.ascent = Round(ascent * scaleY);
  m.descent = Round(descent * scaleY);
  m.height = m.ascent + m.descent;
  m.internalLeading = std::max<int32_t>(0, m.height - Round(units * scaleY));
  double line = face->height > 0 ? face->height : ascent + descent;
  m.externalLeading = std::max<int32_t>(0, Round(line * scaleY) - m.height);
  m.averageWidth = average > 0 ? Round(average * scaleX) : 0;
  m.maxWidth = Round(face->max_advance_width * scaleX);
  m.underlinePosition = std::max<int32_t>(1, Round(-face->underline_position * scaleY));
  m.underlineThickness = std::max<int32_t>(1, Round(face->underline_thickness * scaleY));
}


// Slants a rendered mask (pitch = width) for an italic the face lacks.
void Shear(Glyph& g, std::vector<uint8_t>& mask) {
  // Row y stands top - 1 - y pixels above the baseline.
  const int32_t most = ShearShift(g.top - 1), least = ShearShift(g.top - g.rows);
  const int32_t width = g.width + most - least;
  if (int64_t{width} * g.rows > kLargestGlyphPixels) return;
  std::vector<uint8_t> sheared(static_cast<size_t>(width) * static_cast<size_t>(g.rows), 0);
  for (int32_t y = 0; y < g.rows; ++y)
    std::copy_n(mask.data() + static_cast<size_t>(y) * static_cast<size_t>(g.pitch), g.width,
                sheared.data() + static_cast<size_t>(y) * static_cast<size_t>(width) +
                    static_cast<size_t>(ShearShift(g.top - 1 - y) - least));
  mask = std::move(sheared);
  g.left += least;
  g.width = width;
  g.pitch = width;
}

}  // namespace

Font::~Font() = default;

const Glyph& Font::GlyphOf(uint8_t character) {
  Cache::Entry& e = cache_->entries[character];
  if (e.ready) return e.glyph;
  e.ready = true;
  FT_Face face = face_->get();
  FT_UInt index = FT_Get_Char_Index(face, Windows1252ToUnicode(character));
  // Index 0 is the face's default glyph (.notdef, or a bitmap font's
  // default character): a missing character draws that, never nothing.
  FT_Int32 flags = FT_LOAD_TARGET_MONO | (cache_->emboldenSynthetic || cache_->slantSynthetic ? 0 : FT_LOAD_RENDER);
  if (FT_Load_Glyph(face, index, flags) != 0 && (index == 0 || FT_Load_Glyph(face, 0, flags) != 0)) return e.glyph;
  FT_GlyphSlot slot = face->glyph;
  int32_t extra = 0;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (cache_->slantSynthetic) {
      FT_Matrix shear{0x10000, kItalicSlope, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
    if (cache_->emboldenSynthetic) {
      FT_Outline_Embolden(&slot->outline, 64);
      extra = 1;
    }
  }
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return e.glyph;
  const FT_Bitmap& b = slot->bitmap;
  const int32_t k = cache_->bitmapScale;
  e.glyph.advance = (static_cast<int32_t>((slot->advance.x + 32) >> 6) + extra) * k;
  // A glyph no page could hold (a damaged face's claim) keeps its advance
  // and draws nothing.
  if (int64_t{b.width} * k * int64_t{b.rows} * k > kLargestGlyphPixels) return e.glyph;
  // Rows are pitch bytes apart, upwards in memory when the pitch is
  // negative; a bitmap whose rows cannot hold its width is not drawn.
  const int64_t stride = b.pitch < 0 ? -int64_t{b.pitch} : b.pitch;
  const bool mono = b.pixel_mode == FT_PIXEL_MODE_MONO, grey = b.pixel_mode == FT_PIXEL_MODE_GRAY;
  if (!b.buffer || (!mono && !grey) || stride < (mono ? (int64_t{b.width} + 7) / 8 : int64_t{b.width})) return e.glyph;
  const uint8_t* first = b.pitch < 0 ? b.buffer + stride * (b.rows > 0 ? b.rows - 1 : 0) : b.buffer;
  e.glyph.left = slot->bitmap_left * k;
  e.glyph.top = slot->bitmap_top * k;
  e.glyph.width = static_cast<int32_t>(b.width) * k;
  e.glyph.rows = static_cast<int32_t>(b.rows) * k;
  e.glyph.pitch = e.glyph.width;
  e.mask.assign(static_cast<size_t>(e.glyph.width) * static_cast<size_t>(e.glyph.rows), 0);
  for (int32_t y = 0; y < e.glyph.rows; ++y) {
    const uint8_t* row = first + static_cast<ptrdiff_t>(y / k) * b.pitch;
    uint8_t* out = e.mask.data() + static_cast<size_t>(y) * static_cast<size_t>(e.glyph.width);
    for (int32_t x = 0; x < e.glyph.width; ++x) {
      const int32_t sx = x / k;
      out[x] = (mono ? (row[sx >> 3] >> (7 - (sx & 7))) & 1 : row[sx] >= 128) ? 0xFF : 0;
    }
  }
  if (cache_->shearMasks && e.glyph.rows > 0) Shear(e.glyph, e.mask);
  e.glyph.mask = e.mask.data();
  return e.glyph;
}


int32_t Font::Measure(const char* text, size_t length) {
  int32_t w = 0;
  for (size_t i = 0; i < length; ++i) w += Advance(static_cast<uint8_t>(text[i]));
  return w;
}

namespace {

using FontKey = std::tuple<std::string, int32_t, int32_t, int32_t, bool, bool>;

std::map<FontKey, std::weak_ptr<Font>>& MadeFonts() {
  static std::map<FontKey, std::weak_ptr<Font>> made;
  return made;
}

// The fonts made last stay alive even when nobody holds them, so that a
// size made for every drawn line (the smoothing renderer's larger font)
// keeps its face and glyph cache.
constexpr size_t kKeptFonts = 32;
std::vector<FontRef>& KeptFonts() {
  static std::vector<FontRef> kept;
  return kept;
}
void Keep(const FontRef& font) {
  std::vector<FontRef>& kept = KeptFonts();
  auto at = std::find(kept.begin(), kept.end(), font);
  if (at != kept.end()) kept.erase(at);
  else if (kept.size() >= kKeptFonts) kept.erase(kept.begin());
  kept.push_back(font);
}

}  // namespace

FontRef CreateFont(const FontRequest& asked) {
  FontRequest r = asked;
  r.face = r.face.substr(0, 32);
  r.width = std::abs(r.width);
  if (r.width > kLargestFontSize || std::abs(r.height) > kLargestFontSize) return nullptr;
  FontKey key{Lower(r.face), r.width, r.height, r.weight, r.italic, r.underline};
  if (FontRef made = MadeFonts()[key].lock()) {
    if (KeptFonts().empty() || KeptFonts().back() != made) Keep(made);
    return made;
  }
  FT_Library library = Library();
  if (!library) return nullptr;
  bool bold = r.weight >= 600, italic = r.italic;
  fonts::FaceLocation where;
  if (!fonts::FindFace(r.face, bold, italic, where)) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library, where.file.c_str(), where.index, &face) != 0) return nullptr;
  FontRef font(new Font);
  font->face_ = std::make_shared<FontFace>(face);
  font->cache_ = std::make_unique<Font::Cache>();
  font->request_ = r;
  font->family_ = face->family_name ? face->family_name : where.family;
  if (FT_IS_SCALABLE(face)) {
    SizeScalableFace(face, r, font->metrics_);
    font->cache_->emboldenSynthetic = bold && !where.bold;
    font->cache_->slantSynthetic = italic && !where.italic;
  } else if (face->num_fixed_sizes > 0) {
    font->cache_->bitmapScale = SizeBitmapFace(face, r, font->metrics_);
    font->cache_->shearMasks = italic && !where.italic;
  } else {
    return nullptr;
  }
  FontMetrics& m = font->metrics_;
  if (m.maxWidth <= 0)
    for (int c = 32; c < 256; ++c) m.maxWidth = std::max(m.maxWidth, font->Advance(static_cast<uint8_t>(c)));
  if (m.averageWidth <= 0) m.averageWidth = font->Advance('x');
  m.underlinePosition = std::clamp(m.underlinePosition, 0, std::max(0, m.descent - 1));
  MadeFonts()[key] = font;
  Keep(font);
  return font;
}

FontRef SystemFont() {
  static FontRef font = CreateFont({"System", 0, 16, 700, false, false});
  return font;
}

FontRef FixedFont() {
  static FontRef font = CreateFont({"Fixedsys", 0, 15, 400, false, false});
  return font;
}

void AddFontFolder(const std::string& folder) { fonts::AddFolder(folder); }
void MapFontFace(const std::string& name, const std::string& target) { fonts::MapFace(name, target); }

void ResetFonts() {
  fonts::ResetFinder();
  MadeFonts().clear();
  KeptFonts().clear();
}

}  // namespace kavrel::platform
