// Sprite drawing: selecting a sprite, walking its instruction stream, and
// painting runs upright, mirrored, quarter-turned or freely rotated.
//
// The stream walker (WalkStream) is the one place that reads sprite bytes:
// it classifies each code byte through a 256-entry table, checks every
// operand and run against the end of the data and of the current row, and
// hands whole runs to a painter.  Painters clip: a run is cut to the visible
// stored columns once, then written with no further tests.
#include "imaging/sprite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "imaging/sprite_format.h"

namespace kavrel::imaging {

namespace sf = sprite_format;

namespace {

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
bool HasTag(const uint8_t* p, const char (&tag)[4]) { return std::memcmp(p, tag, 4) == 0; }

// ---------------------------------------------------------------------------
// Instruction classes
// ---------------------------------------------------------------------------

enum class Op : uint8_t {
  kCopyShort, kFillShort, kSkipShort,  // length in the code byte
  kCopy80, kFill80, kSkip80,           // one-byte length + 80
  kCopy336, kFill336, kSkip336,        // one-byte length + 336
  kCopy16, kFill16, kSkip16,           // two-byte length
  kRowStart8, kRowStart16, kIgnore8, kIgnore16, kEnd, kNop,
};

constexpr std::array<Op, 256> MakeClassTable() {
  std::array<Op, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c >= sf::kSkipShort) t[c] = Op::kSkipShort;
    else if (c >= sf::kFillShort) t[c] = Op::kFillShort;
    else if (c >= sf::kCopyShort) t[c] = Op::kCopyShort;
    else t[c] = Op::kNop;
  }
  t[sf::kCopy80] = Op::kCopy80;
  t[sf::kFill80] = Op::kFill80;
  t[sf::kSkip80] = Op::kSkip80;
  t[sf::kRowStart8] = Op::kRowStart8;
  t[sf::kRowStart16] = Op::kRowStart16;
  t[sf::kCopy336] = Op::kCopy336;
  t[sf::kFill336] = Op::kFill336;
  t[sf::kIgnore8] = Op::kIgnore8;
  t[sf::kEnd] = Op::kEnd;
  t[sf::kSkip336] = Op::kSkip336;
  t[sf::kCopy16] = Op::kCopy16;
  t[sf::kFill16] = Op::kFill16;
  t[sf::kSkip16] = Op::kSkip16;
  t[sf::kIgnore16] = Op::kIgnore16;
  return t;
}
constexpr std::array<Op, 256> kClass = MakeClassTable();

enum class RunKind { kCopy, kFill, kSkip };

// A run handed to a painter: n pixels starting at stored column `column`;
// `pixels` holds n values for a copy, `colour` the value of a fill.
struct Run {
  RunKind kind;
  int64_t column;
  int64_t n;
  const uint8_t* pixels;
  uint8_t colour;
};

// Walks the stream, calling painter.BeginRow(j) for each drawn row and
// painter.Paint(run) for each copy and fill run of it.  Rows before
// firstRow are passed over by their length operand; the first row start
// after lastRow ends the walk (true).  Returns false on a malformed stream.
template <class Painter>
bool WalkStream(std::span<const uint8_t> s, int64_t storedWidth, int64_t storedHeight, int64_t firstRow,
                int64_t lastRow, Painter& painter) {
  const uint8_t* const d = s.data();
  const size_t end = s.size();
  size_t pos = 0;
  size_t rowEnd = 0;
  bool inRow = false;
  int64_t row = -1;
  int64_t column = 0;
  for (;;) {
    if (inRow && pos == rowEnd) inRow = false;
    const size_t limit = inRow ? rowEnd : end;  // pos <= limit always holds here
    if (pos >= limit) return false;             // the data ends without an end code
    const size_t room = limit - pos;
    const uint8_t code = d[pos];
    const Op op = kClass[code];
    int64_t n = 0;
    size_t operandBytes = 0;  // after the code byte, before any pixel data
    RunKind kind = RunKind::kSkip;
    switch (op) {
      case Op::kRowStart8:
      case Op::kRowStart16: {
        if (inRow) return false;  // a row shorter than its length operand said
        const size_t width = op == Op::kRowStart8 ? 1 : 2;
        if (room < 1 + width) return false;
        const size_t length = width == 1 ? d[pos + 1] : Read16(d + pos + 1);
        pos += 1 + width;
        if (length > end - pos) return false;
        rowEnd = pos + length;
        if (++row >= storedHeight) return false;  // more rows than the sprite has
        if (row < firstRow) {
          pos = rowEnd;
          continue;
        }
        if (row > lastRow) return true;
        painter.BeginRow(row);
        inRow = true;
        column = 0;
        continue;
      }
      case Op::kEnd:
        return !inRow;
      case Op::kNop:
        ++pos;
        continue;
      case Op::kIgnore8:
      case Op::kIgnore16: {
        const size_t width = op == Op::kIgnore8 ? 1 : 2;
        if (room < 1 + width) return false;
        const size_t length = width == 1 ? d[pos + 1] : Read16(d + pos + 1);
        if (length > room - 1 - width) return false;
        pos += 1 + width + length;
        continue;
      }
      case Op::kCopyShort: kind = RunKind::kCopy; n = code - sf::kCopyShort + 1; break;
      case Op::kFillShort: kind = RunKind::kFill; n = code - sf::kFillShort + 1; break;
      case Op::kSkipShort: kind = RunKind::kSkip; n = code - sf::kSkipShort + 1; break;
      case Op::kCopy80: kind = RunKind::kCopy; operandBytes = 1; n = sf::kLong80Base; break;
      case Op::kFill80: kind = RunKind::kFill; operandBytes = 1; n = sf::kLong80Base; break;
      case Op::kSkip80: kind = RunKind::kSkip; operandBytes = 1; n = sf::kLong80Base; break;
      case Op::kCopy336: kind = RunKind::kCopy; operandBytes = 1; n = sf::kLong336Base; break;
      case Op::kFill336: kind = RunKind::kFill; operandBytes = 1; n = sf::kLong336Base; break;
      case Op::kSkip336: kind = RunKind::kSkip; operandBytes = 1; n = sf::kLong336Base; break;
      case Op::kCopy16: kind = RunKind::kCopy; operandBytes = 2; break;
      case Op::kFill16: kind = RunKind::kFill; operandBytes = 2; break;
      case Op::kSkip16: kind = RunKind::kSkip; operandBytes = 2; break;
    }
    // A run: only inside a row, and only as wide as the stored image.
    if (!inRow) return false;
    if (room < 1 + operandBytes) return false;
    if (operandBytes == 1) n += d[pos + 1];
    else if (operandBytes == 2) n = Read16(d + pos + 1);
    const size_t dataBytes = kind == RunKind::kCopy ? static_cast<size_t>(n) : kind == RunKind::kFill ? 1 : 0;
    if (dataBytes > room - 1 - operandBytes) return false;
    if (n > storedWidth - column) return false;
    const uint8_t* data = d + pos + 1 + operandBytes;
    if (kind != RunKind::kSkip && n > 0) painter.Paint(Run{kind, column, n, data, kind == RunKind::kFill ? *data : uint8_t{0}});
    column += n;
    pos += 1 + operandBytes + dataBytes;
  }
}

// Stored indexes k >= 0 (below count) whose picture coordinate base + dir*k
// lies in lo..hi.  Empty when first > last.
struct IndexRange {
  int64_t first, last;
  bool empty() const { return first > last; }
};
IndexRange Visible(int64_t base, int dir, int64_t lo, int64_t hi, int64_t count) {
  IndexRange r = dir > 0 ? IndexRange{lo - base, hi - base} : IndexRange{base - hi, base - lo};
  r.first = std::max<int64_t>(r.first, 0);
  r.last = std::min<int64_t>(r.last, count - 1);
  return r;
}

// ---------------------------------------------------------------------------
// Upright and quarter-turned painting
// ---------------------------------------------------------------------------

// Stored pixel (i, j) lands at picture column x + colI*i + colJ*j and row
// y + rowI*i + rowJ*j; exactly one of colI, rowI is nonzero (±1), and the
// other of each pair.  Stored columns outside `columns` are not written;
// the walker keeps rows outside the visible range away.
template <SpritePaint kPaint>
class LinearPainter {
 public:
  LinearPainter(const Surface8& dst, int64_t x, int64_t y, int colI, int colJ, int rowI, int rowJ,
                IndexRange columns, const SpriteDraw& draw)
      : dst_(dst), x_(x), y_(y), colJ_(colJ), rowJ_(rowJ), columns_(columns), draw_(draw),
        step_(colI + rowI * dst.pitch) {}

  void BeginRow(int64_t j) {
    rowBase_ = (y_ + rowJ_ * j) * dst_.pitch + (x_ + colJ_ * j);
  }

  void Paint(const Run& run) {
    const int64_t first = std::max(run.column, columns_.first);
    const int64_t last = std::min(run.column + run.n - 1, columns_.last);
    if (first > last) return;
    const int64_t count = last - first + 1;
    uint8_t* out = dst_.pixels + (rowBase_ + first * step_);
    if (run.kind == RunKind::kFill || kPaint == SpritePaint::kMask) {
      uint8_t value = kPaint == SpritePaint::kMask        ? draw_.colour
                      : kPaint == SpritePaint::kTranslate ? draw_.table[run.colour]
                                                          : run.colour;
      if (step_ == 1) {
        std::memset(out, value, static_cast<size_t>(count));
      } else {
        for (int64_t k = 0; k < count; ++k, out += step_) *out = value;
      }
      return;
    }
    const uint8_t* in = run.pixels + (first - run.column);
    if (kPaint == SpritePaint::kCopy && step_ == 1) {
      std::memcpy(out, in, static_cast<size_t>(count));
    } else if (kPaint == SpritePaint::kCopy) {
      for (int64_t k = 0; k < count; ++k, out += step_) *out = in[k];
    } else {
      const uint8_t* table = draw_.table;
      for (int64_t k = 0; k < count; ++k, out += step_) *out = table[in[k]];
    }
  }

 private:
  const Surface8& dst_;
  int64_t x_, y_;
  int colJ_, rowJ_;
  IndexRange columns_;
  const SpriteDraw& draw_;
  ptrdiff_t step_;
  int64_t rowBase_ = 0;
};

struct Mapping {
  int colI, colJ, rowI, rowJ;
};

bool DrawLinear(const Surface8& dst, ClipRect clip, std::span<const uint8_t> data, int32_t index,
                const SpriteDraw& draw, int minOffsetHeader, Mapping m) {
  if (draw.paint == SpritePaint::kTranslate && draw.table == nullptr) return false;
  const std::optional<SpriteInfo> sprite = SelectSprite(data, index, minOffsetHeader);
  if (!sprite) return false;
  clip = ClampToSurface(dst, clip);
  int64_t x = draw.x, y = draw.y;
  if (sprite->kind == SpriteKind::kOffset) {
    x += m.colI * sprite->offsetX + m.colJ * sprite->offsetY;
    y += m.rowI * sprite->offsetX + m.rowJ * sprite->offsetY;
  }
  // Which stored columns (i) and rows (j) land inside the rectangle: i
  // follows the picture's columns upright and its rows when turned.
  const IndexRange columns = m.colI != 0 ? Visible(x, m.colI, clip.left, clip.right, sprite->storedWidth)
                                         : Visible(y, m.rowI, clip.top, clip.bottom, sprite->storedWidth);
  const IndexRange rows = m.rowJ != 0 ? Visible(y, m.rowJ, clip.top, clip.bottom, sprite->storedHeight)
                                      : Visible(x, m.colJ, clip.left, clip.right, sprite->storedHeight);
  if (clip.left > clip.right || clip.top > clip.bottom || columns.empty() || rows.empty()) return true;
  auto walk = [&]<SpritePaint kPaint>() {
    LinearPainter<kPaint> painter(dst, x, y, m.colI, m.colJ, m.rowI, m.rowJ, columns, draw);
    return WalkStream(sprite->stream, sprite->storedWidth, sprite->storedHeight, rows.first, rows.last, painter);
  };
  switch (draw.paint) {
    case SpritePaint::kCopy: return walk.template operator()<SpritePaint::kCopy>();
    case SpritePaint::kMask: return walk.template operator()<SpritePaint::kMask>();
    case SpritePaint::kTranslate: return walk.template operator()<SpritePaint::kTranslate>();
  }
  return false;
}

// ---------------------------------------------------------------------------
// Free rotation
// ---------------------------------------------------------------------------

constexpr int kFixedShift = 13;

// Each pixel at origin + j*rowStep + i*colStep (in 1/8192 pixel), written
// there, one column further in colStep's horizontal direction and one row
// further in its vertical direction.  Every write is tested against clip.
class RotatingPainter {
 public:
  RotatingPainter(const Surface8& dst, ClipRect clip, int64_t x, int64_t y, int64_t colX, int64_t colY,
                  int64_t rowX, int64_t rowY)
      : dst_(dst), clip_(clip), x_(x << kFixedShift), y_(y << kFixedShift), colX_(colX), colY_(colY),
        rowX_(rowX), rowY_(rowY), nextColumn_(colX >= 0 ? 1 : -1), nextRow_(colY >= 0 ? 1 : -1) {}

  void BeginRow(int64_t j) {
    originX_ = x_ + j * rowX_;
    originY_ = y_ + j * rowY_;
  }

  void Paint(const Run& run) {
    int64_t px = originX_ + run.column * colX_;
    int64_t py = originY_ + run.column * colY_;
    for (int64_t k = 0; k < run.n; ++k, px += colX_, py += colY_) {
      const uint8_t value = run.kind == RunKind::kFill ? run.colour : run.pixels[k];
      const int64_t cx = px >> kFixedShift, cy = py >> kFixedShift;
      Put(cx, cy, value);
      Put(cx + nextColumn_, cy, value);
      Put(cx, cy + nextRow_, value);
    }
  }

 private:
  void Put(int64_t cx, int64_t cy, uint8_t value) {
    if (cx < clip_.left || cx > clip_.right || cy < clip_.top || cy > clip_.bottom) return;
    dst_.pixels[cy * dst_.pitch + cx] = value;
  }

  const Surface8& dst_;
  ClipRect clip_;
  int64_t x_, y_;
  int64_t colX_, colY_, rowX_, rowY_;
  int nextColumn_, nextRow_;
  int64_t originX_ = 0, originY_ = 0;
};

bool Near(double a, double target) { return std::fabs(a - target) < 0.5; }

}  // namespace

// ---------------------------------------------------------------------------
// Selection and size queries
// ---------------------------------------------------------------------------

std::span<const uint8_t> UnboundedSprite(const void* sprite) {
  if (sprite == nullptr) return {};
  // Keep the end of the span from wrapping around the address space.
  const uintptr_t start = reinterpret_cast<uintptr_t>(sprite);
  const size_t size = static_cast<size_t>(std::min<uintptr_t>(kUnboundedSprite, UINTPTR_MAX - start));
  return {static_cast<const uint8_t*>(sprite), size};
}

namespace {

// The sprite's own bytes: the whole data, or the set's entry `index`.
std::optional<std::span<const uint8_t>> PickFromSet(std::span<const uint8_t> data, int32_t index) {
  if (data.size() < 4) return std::nullopt;
  if (!HasTag(data.data(), sf::kSetTag)) return data;
  if (data.size() < 8) return std::nullopt;
  const int32_t count = static_cast<int32_t>(Read32(data.data() + 4));
  if (index < 0 || index >= count) return std::nullopt;
  const uint64_t entry = 8 + uint64_t{4} * static_cast<uint32_t>(index);
  if (entry + 4 > data.size()) return std::nullopt;
  const uint32_t offset = Read32(data.data() + entry);
  if (offset >= data.size()) return std::nullopt;
  return data.subspan(offset);
}

}  // namespace

std::optional<SpriteInfo> SelectSprite(std::span<const uint8_t> data, int32_t index, int minOffsetHeader) {
  const auto bytes = PickFromSet(data, index);
  if (!bytes || bytes->size() < 10) return std::nullopt;
  const uint8_t* p = bytes->data();
  SpriteInfo info;
  if (HasTag(p, sf::kOffsetTag)) info.kind = SpriteKind::kOffset;
  else if (!HasTag(p, sf::kPlainTag) && !HasTag(p, sf::kPlainTagAlt)) return std::nullopt;
  if (p[4] != sf::kIgnore8) return std::nullopt;
  info.headerLength = p[5];
  info.frameWidth = Read16(p + 6);
  info.frameHeight = Read16(p + 8);
  info.storedWidth = info.frameWidth;
  info.storedHeight = info.frameHeight;
  const size_t headerEnd = sf::kHeaderFieldsStart + size_t{info.headerLength};
  if (headerEnd > bytes->size()) return std::nullopt;
  if (info.kind == SpriteKind::kPlain) {
    if (info.headerLength < sf::kPlainHeaderLength) return std::nullopt;
    info.stream = bytes->subspan(sf::kPlainStreamStart);
    return info;
  }
  if (info.headerLength < minOffsetHeader || info.headerLength < 8) return std::nullopt;
  info.offsetX = static_cast<int16_t>(Read16(p + 10));
  info.offsetY = static_cast<int16_t>(Read16(p + 12));
  // A header without the stored size (the clipped routines accept L = 8):
  // the frame bounds the rows instead.
  if (info.headerLength >= sf::kOffsetHeaderLength) {
    info.storedWidth = Read16(p + 14);
    info.storedHeight = Read16(p + 16);
  }
  info.stream = bytes->subspan(headerEnd);
  return info;
}

std::optional<SpriteSizes> QuerySpriteSizes(std::span<const uint8_t> data, int32_t index, bool strict) {
  const auto bytes = PickFromSet(data, index);
  if (!bytes || bytes->size() < 10) return std::nullopt;
  const uint8_t* p = bytes->data();
  if (p[4] != sf::kIgnore8) return std::nullopt;
  SpriteSizes s{};
  s.frameWidth = s.storedWidth = Read16(p + 6);
  s.frameHeight = s.storedHeight = Read16(p + 8);
  if (!strict) return s;
  if (HasTag(p, sf::kOffsetTag)) {
    if (p[5] < sf::kOffsetHeaderLength || bytes->size() < 18) return std::nullopt;
    s.offsetX = static_cast<int16_t>(Read16(p + 10));
    s.offsetY = static_cast<int16_t>(Read16(p + 12));
    s.storedWidth = Read16(p + 14);
    s.storedHeight = Read16(p + 16);
  }
  return s;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

bool DrawSprite(const Surface8& dst, ClipRect clip, std::span<const uint8_t> data, int32_t index,
                const SpriteDraw& draw, int minOffsetHeader) {
  const int mx = draw.mirrorX ? -1 : 1, my = draw.mirrorY ? -1 : 1;
  return DrawLinear(dst, clip, data, index, draw, minOffsetHeader, Mapping{mx, 0, 0, my});
}

bool DrawSpriteRotated90(const Surface8& dst, ClipRect clip, std::span<const uint8_t> data, int32_t index,
                         const SpriteDraw& draw, int minOffsetHeader) {
  const int mx = draw.mirrorX ? 1 : -1, my = draw.mirrorY ? -1 : 1;
  return DrawLinear(dst, clip, data, index, draw, minOffsetHeader, Mapping{0, mx, my, 0});
}

bool DrawSpriteRotated(const Surface8& dst, ClipRect clip, std::span<const uint8_t> data, int32_t index,
                       double degrees, const SpriteDraw& how) {
  if (!std::isfinite(degrees)) return false;
  double a = std::fmod(degrees, 360.0);
  if (a < 0) a += 360.0;
  SpriteDraw draw = how;
  draw.paint = SpritePaint::kCopy;
  constexpr int kClippedHeader = 8;
  // Only the reduced angle counts: 359.8 is not near 0 and takes the general path.
  if (Near(a, 0) || Near(a, 180)) {
    if (Near(a, 180)) draw.mirrorX = !how.mirrorX, draw.mirrorY = !how.mirrorY;
    return DrawSprite(dst, clip, data, index, draw, kClippedHeader);
  }
  if (Near(a, 90) || Near(a, 270)) {
    if (Near(a, 270)) draw.mirrorX = !how.mirrorX, draw.mirrorY = !how.mirrorY;
    return DrawSpriteRotated90(dst, clip, data, index, draw, kClippedHeader);
  }
  const double radians = a * 0.017453292519943295;
  const int64_t co = static_cast<int32_t>(std::cos(radians) * 8192);
  const int64_t si = static_cast<int32_t>(std::sin(radians) * 8192);
  const int64_t mx = how.mirrorX ? -1 : 1, my = how.mirrorY ? -1 : 1;
  const std::optional<SpriteInfo> sprite = SelectSprite(data, index, kClippedHeader);
  if (!sprite) return false;
  clip = ClampToSurface(dst, clip);
  if (clip.left > clip.right || clip.top > clip.bottom) return true;
  int64_t x = how.x, y = how.y;
  if (sprite->kind == SpriteKind::kOffset) {
    x += (mx * co * sprite->offsetX - mx * si * sprite->offsetY) >> kFixedShift;
    y += (my * si * sprite->offsetX + my * co * sprite->offsetY) >> kFixedShift;
  }
  RotatingPainter painter(dst, clip, x, y, mx * co, my * si, -mx * si, my * co);
  return WalkStream(sprite->stream, sprite->storedWidth, sprite->storedHeight, 0, sprite->storedHeight - 1, painter);
}

}  // namespace kavrel::imaging
