// Sprite drawing: selecting a sprite, walking its instruction stream, and
// painting runs upright, mirrored, quarter-turned or freely rotated.
//
// The stream walker (WalkStream) is the one place that reads sprite bytes:
// it classifies each code byte through a 256-entry table, checks every
// operand and run against the end of the data and of the current row, and
// hands whole runs to a painter.  Painters clip: a run is cut to the visible
// stored columns once, then written with no further tests.  Upright copies
// of a sprite already walked whole are drawn from its compiled spans (see
// "Compiled sprites"), after comparing the stream with the bytes that walk
// read.
#include "imaging/sprite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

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

enum class RunKind : uint8_t { kCopy, kFill, kSkip, kControl };
enum class Control : uint8_t { kNone, kRowStart8, kRowStart16, kIgnore8, kIgnore16, kEnd, kNop };

// What a code byte means, found by one 32-bit lookup: a run's kind, the
// bytes of its length operand (0, 1 or 2), the length it starts from (the
// whole length for the short forms, 80 or 336 for the one-byte forms), and
// how far the instruction reaches before any length-dependent copy data;
// or which control instruction it is.  Packed in one word so the decoder's
// chain from one code byte to the next is a single load.
struct CodeClass {
  uint32_t bits;
  constexpr RunKind kind() const { return static_cast<RunKind>(bits & 3); }
  constexpr unsigned operandBytes() const { return (bits >> 2) & 3; }
  constexpr Control control() const { return static_cast<Control>((bits >> 4) & 7); }
  constexpr unsigned advance() const { return (bits >> 8) & 0xFF; }
  constexpr unsigned base() const { return bits >> 16; }
};
constexpr CodeClass MakeClass(RunKind kind, unsigned operandBytes, unsigned base, Control control) {
  // Short copies carry their data in the advance; the others add n later.
  const unsigned head = 1 + operandBytes;
  const unsigned advance = head + (kind == RunKind::kFill ? 1 : 0) +
                           (kind == RunKind::kCopy && operandBytes == 0 ? base : 0);
  return CodeClass{static_cast<uint32_t>(kind) | (operandBytes << 2) | (static_cast<uint32_t>(control) << 4) |
                   (advance << 8) | (base << 16)};
}

constexpr std::array<CodeClass, 256> MakeClassTable() {
  std::array<CodeClass, 256> t{};
  for (unsigned c = 0; c < 256; ++c) {
    if (c >= sf::kSkipShort) t[c] = MakeClass(RunKind::kSkip, 0, c - sf::kSkipShort + 1, Control::kNone);
    else if (c >= sf::kFillShort) t[c] = MakeClass(RunKind::kFill, 0, c - sf::kFillShort + 1, Control::kNone);
    else if (c >= sf::kCopyShort) t[c] = MakeClass(RunKind::kCopy, 0, c - sf::kCopyShort + 1, Control::kNone);
    else t[c] = MakeClass(RunKind::kControl, 0, 0, Control::kNop);
  }
  t[sf::kCopy80] = MakeClass(RunKind::kCopy, 1, sf::kLong80Base, Control::kNone);
  t[sf::kFill80] = MakeClass(RunKind::kFill, 1, sf::kLong80Base, Control::kNone);
  t[sf::kSkip80] = MakeClass(RunKind::kSkip, 1, sf::kLong80Base, Control::kNone);
  t[sf::kCopy336] = MakeClass(RunKind::kCopy, 1, sf::kLong336Base, Control::kNone);
  t[sf::kFill336] = MakeClass(RunKind::kFill, 1, sf::kLong336Base, Control::kNone);
  t[sf::kSkip336] = MakeClass(RunKind::kSkip, 1, sf::kLong336Base, Control::kNone);
  t[sf::kCopy16] = MakeClass(RunKind::kCopy, 2, 0, Control::kNone);
  t[sf::kFill16] = MakeClass(RunKind::kFill, 2, 0, Control::kNone);
  t[sf::kSkip16] = MakeClass(RunKind::kSkip, 2, 0, Control::kNone);
  t[sf::kRowStart8] = MakeClass(RunKind::kControl, 1, 0, Control::kRowStart8);
  t[sf::kRowStart16] = MakeClass(RunKind::kControl, 2, 0, Control::kRowStart16);
  t[sf::kIgnore8] = MakeClass(RunKind::kControl, 1, 0, Control::kIgnore8);
  t[sf::kIgnore16] = MakeClass(RunKind::kControl, 2, 0, Control::kIgnore16);
  t[sf::kEnd] = MakeClass(RunKind::kControl, 0, 0, Control::kEnd);
  return t;
}
constexpr std::array<CodeClass, 256> kClass = MakeClassTable();

// An ignored block or no-op at pos (inside limit): its size in bytes, or 0
// when it does not fit.
size_t ControlSize(const uint8_t* d, size_t pos, size_t limit, Control c) {
  const size_t room = limit - pos;
  if (c == Control::kNop) return 1;
  const size_t width = c == Control::kIgnore8 ? 1 : 2;
  if (room < 1 + width) return 0;
  const size_t length = width == 1 ? d[pos + 1] : Read16(d + pos + 1);
  return length > room - 1 - width ? 0 : 1 + width + length;
}

// Finds the next row to draw, from pos (between rows): rows before firstRow
// are passed over by their length operand.  kRow gives the row's number and
// the span of its instruction bytes (pos is left at its end); kDone is the
// end code or the first row start after lastRow; kBad a malformed stream.
//
// Between rows only row starts, ignored blocks, no-ops and the end code may
// stand.
enum class RowFound { kRow, kDone, kBad };
struct RowSpan {
  int64_t row;
  size_t start, end;
};
inline RowFound NextRow(const uint8_t* d, size_t end, size_t& pos, int64_t& row, int64_t storedHeight,
                        int64_t firstRow, int64_t lastRow, RowSpan& out) {
  for (;;) {
    if (pos >= end) return RowFound::kBad;  // the data ends without an end code
    const CodeClass between = kClass[d[pos]];
    switch (between.control()) {
      case Control::kEnd: return RowFound::kDone;
      case Control::kNop:
      case Control::kIgnore8:
      case Control::kIgnore16: {
        const size_t size = ControlSize(d, pos, end, between.control());
        if (size == 0) return RowFound::kBad;
        pos += size;
        continue;
      }
      case Control::kRowStart8:
      case Control::kRowStart16: break;
      case Control::kNone: return RowFound::kBad;  // a run outside any row
    }
    const size_t width = between.operandBytes();
    if (end - pos < 1 + width) return RowFound::kBad;
    const size_t length = width == 1 ? d[pos + 1] : Read16(d + pos + 1);
    pos += 1 + width;
    if (length > end - pos) return RowFound::kBad;
    const size_t rowEnd = pos + length;
    if (++row >= storedHeight) return RowFound::kBad;  // more rows than the sprite has
    if (row < firstRow) {
      pos = rowEnd;
      continue;
    }
    if (row > lastRow) return RowFound::kDone;
    out = RowSpan{row, pos, rowEnd};
    pos = rowEnd;
    return RowFound::kRow;
  }
}

// Paints one row's runs from pos to rowEnd with painter.Copy(column, n,
// pixels) and painter.Fill(column, n, colour) (n > 0 pixels from stored
// column `column`); false on a malformed row, whose runs before the fault
// are painted.  Inside a row only runs, ignored blocks and no-ops may
// stand, exactly filling the row's length, and no wider together than the
// stored image.  Past clippedAfter the rest of the row is not read.
template <class Painter>
bool WalkRow(const uint8_t* d, size_t pos, size_t rowEnd, int64_t storedWidth, int64_t clippedAfter,
             Painter& painter) {
  int64_t column = 0;
  while (pos < rowEnd) {
    // The short forms are decoded from the code byte alone, each kind in
    // a branch of its own: a skip or a fill then reaches the next code at
    // a fixed distance, so only copies make the walk wait for a load.
    // The checks never fail on a well-formed row and cost no
    // mispredictions.
    const uint8_t code = d[pos];
    const size_t room = rowEnd - pos;
    if (code >= sf::kSkipShort) [[likely]] {
      const int64_t n = code - sf::kSkipShort + 1;
      if (n > storedWidth - column) return false;
      column += n;
      pos += 1;
      if (column > clippedAfter) return true;
      continue;
    }
    if (code >= sf::kFillShort) [[likely]] {
      const int64_t n = code - sf::kFillShort + 1;
      if (room < 2 || n > storedWidth - column) return false;
      painter.Fill(column, n, d[pos + 1]);
      column += n;
      pos += 2;
      if (column > clippedAfter) return true;
      continue;
    }
    if (code >= sf::kCopyShort) [[likely]] {
      const int64_t n = code - sf::kCopyShort + 1;
      if (static_cast<size_t>(n) + 1 > room || n > storedWidth - column) return false;
      painter.Copy(column, n, d + pos + 1);
      column += n;
      pos += static_cast<size_t>(n) + 1;
      if (column > clippedAfter) return true;
      continue;
    }
    // The long forms and control codes, through the table.
    const CodeClass c = kClass[code];
    const RunKind kind = c.kind();
    int64_t n = c.base();
    size_t advance = c.advance();
    const size_t operandBytes = c.operandBytes();
    if (operandBytes != 0) [[unlikely]] {
      if (kind == RunKind::kControl) {
        const Control control = c.control();
        if (control != Control::kIgnore8 && control != Control::kIgnore16)
          return false;  // a row start inside the row's length
        const size_t size = ControlSize(d, pos, rowEnd, control);
        if (size == 0) return false;
        pos += size;
        continue;
      }
      if (room < 1u + operandBytes) return false;
      n += operandBytes == 1 ? d[pos + 1] : Read16(d + pos + 1);
      if (kind == RunKind::kCopy) advance += static_cast<size_t>(n);
      if (n == 0) {  // a long form of no pixels
        if (advance > room) return false;
        pos += advance;
        continue;
      }
    } else if (kind == RunKind::kControl) [[unlikely]] {
      if (c.control() != Control::kNop) return false;  // the end code inside a row
      ++pos;
      continue;
    }
    if (advance > room || n > storedWidth - column) return false;
    if (kind == RunKind::kCopy) painter.Copy(column, n, d + pos + 1 + operandBytes);
    else if (kind == RunKind::kFill) painter.Fill(column, n, d[pos + 1 + operandBytes]);
    column += n;
    pos += advance;
    // Past the visible columns the row's remaining runs would only be
    // read, not drawn: they are passed over (unchecked, as rows passed
    // over are).  With every column visible the rest is read so that a
    // row wider than the sprite is still refused.
    if (column > clippedAfter) return true;
  }
  return true;
}

// The last stored column worth reading: past it, rows are cut short.
inline int64_t ClippedAfter(int64_t lastColumn, int64_t storedWidth) {
  return lastColumn < storedWidth - 1 ? lastColumn : INT64_MAX;
}

// Walks the stream, calling painter.BeginRow(j) for each drawn row and
// painting its runs (WalkRow).  Rows before firstRow are passed over by
// their length operand; the first row start after lastRow ends the walk
// (true).  Returns false on a malformed stream.  *stopped, when given, is
// where the walk ended well: the end code, or the row start after lastRow.
template <class Painter>
bool WalkStream(std::span<const uint8_t> s, int64_t storedWidth, int64_t storedHeight, int64_t firstRow,
                int64_t lastRow, Painter& painter, size_t* stopped = nullptr) {
  const uint8_t* const d = s.data();
  size_t pos = 0;
  int64_t row = -1;
  const int64_t clippedAfter = ClippedAfter(painter.LastColumn(), storedWidth);
  RowSpan span{};
  for (;;) {
    switch (NextRow(d, s.size(), pos, row, storedHeight, firstRow, lastRow, span)) {
      case RowFound::kDone:
        if (stopped) *stopped = pos;
        return true;
      case RowFound::kBad: return false;
      case RowFound::kRow: break;
    }
    painter.BeginRow(span.row);
    if (!WalkRow(d, span.start, span.end, storedWidth, clippedAfter, painter)) return false;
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

// Runs are short and of every length: a library call per run costs more
// than the moves.  These write with fixed-width loads and stores, the last
// one overlapping the one before, so a run of any length takes at most
// three size tests and no byte loop.
inline uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline uint32_t Load4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Store8(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
inline void Store4(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// n >= 1 bytes from in to out.
inline void CopyRun(uint8_t* out, const uint8_t* in, size_t n) {
  if (n >= 16) {
    for (size_t k = 0; k + 16 < n; k += 16) std::memcpy(out + k, in + k, 16);
    std::memcpy(out + n - 16, in + n - 16, 16);
  } else if (n >= 8) {
    const uint64_t head = Load8(in), tail = Load8(in + n - 8);
    Store8(out, head);
    Store8(out + n - 8, tail);
  } else if (n >= 4) {
    const uint32_t head = Load4(in), tail = Load4(in + n - 4);
    Store4(out, head);
    Store4(out + n - 4, tail);
  } else {
    // 1, 2 or 3 bytes: first, middle and last cover them all.
    out[0] = in[0];
    out[n >> 1] = in[n >> 1];
    out[n - 1] = in[n - 1];
  }
}

// n >= 1 bytes from in to out in reverse order (out[k] = in[n - 1 - k]):
// a mirrored run.  Reversing the bytes of a word is the same operation
// whatever the machine's byte order.
inline void CopyRunReversed(uint8_t* out, const uint8_t* in, size_t n) {
  if (n >= 8) {
    for (size_t k = 0; k + 8 < n; k += 8) Store8(out + n - 8 - k, __builtin_bswap64(Load8(in + k)));
    Store8(out, __builtin_bswap64(Load8(in + n - 8)));
  } else if (n >= 4) {
    const uint32_t head = Load4(in), tail = Load4(in + n - 4);
    Store4(out + n - 4, __builtin_bswap32(head));
    Store4(out, __builtin_bswap32(tail));
  } else {
    out[0] = in[n - 1];
    out[n >> 1] = in[n - 1 - (n >> 1)];
    out[n - 1] = in[0];
  }
}

// n >= 1 bytes of one value: the value spread over a word by one multiply,
// not a pattern built in memory or a memset call.
inline void FillRun(uint8_t* out, uint8_t value, size_t n) {
  const uint64_t v = 0x0101010101010101ull * value;
  if (n >= 16) {
    for (size_t k = 0; k + 16 < n; k += 16) Store8(out + k, v), Store8(out + k + 8, v);
    Store8(out + n - 16, v);
    Store8(out + n - 8, v);
  } else if (n >= 8) {
    Store8(out, v);
    Store8(out + n - 8, v);
  } else if (n >= 4) {
    Store4(out, static_cast<uint32_t>(v));
    Store4(out + n - 4, static_cast<uint32_t>(v));
  } else {
    out[0] = value;
    out[n >> 1] = value;
    out[n - 1] = value;
  }
}

// Stored pixel (i, j) lands at picture column x + colI*i + colJ*j and row
// y + rowI*i + rowJ*j; exactly one of colI, rowI is nonzero (±1), and the
// other of each pair.  Stored columns outside `columns` are not written;
// the walker keeps rows outside the visible range away.  kStep is the
// picture distance between neighbouring stored columns when it is ±1 (an
// upright sprite, mirrored for -1), or 0 for a quarter turn, where it is
// the picture's pitch and pixels go one by one.
template <SpritePaint kPaint, bool kClipColumns, int kStep>
class LinearPainter {
 public:
  LinearPainter(const Surface8& dst, int64_t x, int64_t y, int colI, int colJ, int rowI, int rowJ,
                IndexRange columns, const SpriteDraw& draw)
      : dst_(dst), x_(x), y_(y), colJ_(colJ), rowJ_(rowJ), columns_(columns), draw_(draw),
        step_(kStep != 0 ? kStep : colI + rowI * dst.pitch) {}

  void BeginRow(int64_t j) {
    row_ = dst_.pixels + ((y_ + rowJ_ * j) * dst_.pitch + (x_ + colJ_ * j));
  }
  int64_t LastColumn() const { return columns_.last; }

  void Fill(int64_t column, int64_t n, uint8_t colour) {
    int64_t first = column, count = n;
    if (!Clip(first, count)) return;
    const uint8_t value = kPaint == SpritePaint::kMask        ? draw_.colour
                          : kPaint == SpritePaint::kTranslate ? draw_.table[colour]
                                                              : colour;
    if constexpr (kStep == 1) {
      FillRun(row_ + first, value, static_cast<size_t>(count));
    } else if constexpr (kStep == -1) {
      FillRun(row_ - (first + count - 1), value, static_cast<size_t>(count));
    } else {
      uint8_t* out = row_ + first * step_;
      for (int64_t k = 0; k < count; ++k, out += step_) *out = value;
    }
  }

  void Copy(int64_t column, int64_t n, const uint8_t* pixels) {
    if constexpr (kPaint == SpritePaint::kMask) {
      Fill(column, n, 0);
    } else {
      int64_t first = column, count = n;
      if (!Clip(first, count)) return;
      const uint8_t* in = pixels + (first - column);
      if constexpr (kPaint == SpritePaint::kCopy && kStep == 1) {
        CopyRun(row_ + first, in, static_cast<size_t>(count));
      } else if constexpr (kPaint == SpritePaint::kCopy && kStep == -1) {
        CopyRunReversed(row_ - (first + count - 1), in, static_cast<size_t>(count));
      } else {
        uint8_t* out = row_ + first * step_;
        const uint8_t* table = draw_.table;
        for (int64_t k = 0; k < count; ++k, out += step_) *out = kPaint == SpritePaint::kCopy ? in[k] : table[in[k]];
      }
    }
  }

 private:
  // Cuts the run to the visible columns; false when none is left.  Without
  // column clipping every stored column is visible (the walker keeps runs
  // inside the stored width).
  bool Clip(int64_t& first, int64_t& count) const {
    if constexpr (!kClipColumns) return true;
    const int64_t last = std::min(first + count - 1, columns_.last);
    first = std::max(first, columns_.first);
    count = last - first + 1;
    return count > 0;
  }

  const Surface8& dst_;
  int64_t x_, y_;
  int colJ_, rowJ_;
  IndexRange columns_;
  const SpriteDraw& draw_;
  ptrdiff_t step_;
  uint8_t* row_ = nullptr;
};

// ---------------------------------------------------------------------------
// Compiled sprites
// ---------------------------------------------------------------------------
//
// Programs draw the same sprites over and over.  A well-formed stream that
// was once walked whole (an upright draw that showed every pixel) is kept
// per thread as its opaque spans: each row's runs, neighbouring runs joined,
// fills written out as pixels.  Drawing one then is a copy per span with no
// decoding.  The stream's bytes are kept too and compared with the sprite's
// at every draw, so a sprite changed in memory (or another one at the same
// address) is walked again, never drawn from stale spans; a malformed
// stream is never compiled and keeps the walker's checks and results.

struct Span {
  uint32_t column, length, pixels;  // stored column, pixels, offset in the pixel buffer
};

struct CompiledSprite {
  const uint8_t* address = nullptr;
  int64_t storedWidth = 0, storedHeight = 0;
  std::vector<uint8_t> bytes;       // the stream through its end code
  std::vector<uint32_t> rowStart;   // spans of row j: rowStart[j] .. rowStart[j + 1]
  std::vector<Span> spans;
  std::vector<uint8_t> pixels;
};

// Records the runs of a whole walk as spans.
class SpanRecorder {
 public:
  explicit SpanRecorder(CompiledSprite& c) : c_(c) {}
  void BeginRow(int64_t j) {
    // Rows come in order: each row start is the end of the rows before it.
    for (; row_ <= j; ++row_) c_.rowStart[static_cast<size_t>(row_)] = static_cast<uint32_t>(c_.spans.size());
    rowFirst_ = c_.spans.size();
  }
  // After the last row: the rows after it, and the end, start at the end.
  void Finish(int64_t height) { BeginRow(height); }
  void Copy(int64_t column, int64_t n, const uint8_t* in) {
    Add(column, n);
    c_.pixels.insert(c_.pixels.end(), in, in + n);
  }
  void Fill(int64_t column, int64_t n, uint8_t colour) {
    Add(column, n);
    c_.pixels.insert(c_.pixels.end(), static_cast<size_t>(n), colour);
  }

 private:
  void Add(int64_t column, int64_t n) {
    if (c_.spans.size() > rowFirst_ && c_.spans.back().column + c_.spans.back().length == column) {
      c_.spans.back().length += static_cast<uint32_t>(n);
      return;
    }
    c_.spans.push_back({static_cast<uint32_t>(column), static_cast<uint32_t>(n), static_cast<uint32_t>(c_.pixels.size())});
  }
  CompiledSprite& c_;
  size_t rowFirst_ = 0;
  int64_t row_ = 0;  // the first row whose start is not set yet
};

// Paints each run, then records it: a fault reading the sprite happens in
// the painting, as in any walk, before anything is recorded.
template <class Painter>
class RecordingPainter {
 public:
  RecordingPainter(Painter& painter, SpanRecorder& recorder) : painter_(painter), recorder_(recorder) {}
  int64_t LastColumn() const { return painter_.LastColumn(); }
  void BeginRow(int64_t j) {
    painter_.BeginRow(j);
    recorder_.BeginRow(j);
  }
  void Copy(int64_t column, int64_t n, const uint8_t* in) {
    painter_.Copy(column, n, in);
    recorder_.Copy(column, n, in);
  }
  void Fill(int64_t column, int64_t n, uint8_t colour) {
    painter_.Fill(column, n, colour);
    recorder_.Fill(column, n, colour);
  }

 private:
  Painter& painter_;
  SpanRecorder& recorder_;
};

// What a thread keeps: a few sprites, the oldest compiled replaced first.
constexpr size_t kCompiledSprites = 16;
// Larger sprites are walked every time: their spans would cost more memory
// than their draws save.
constexpr size_t kMaxCompiledStream = 1 << 18;
constexpr int64_t kMaxCompiledPixels = 1 << 20;

struct CompiledCache {
  std::array<CompiledSprite, kCompiledSprites> slots;
  size_t next = 0;
};
// On the heap: a library loaded at run time has little room for
// thread-local data of its own.
thread_local std::unique_ptr<CompiledCache> compiledCache;

CompiledCache& Cache() {
  if (!compiledCache) compiledCache = std::make_unique<CompiledCache>();
  return *compiledCache;
}

// The compiled form of the sprite when one is kept and its bytes are still
// the sprite's; a form that no longer matches is dropped.
const CompiledSprite* FindCompiled(const SpriteInfo& sprite) {
  if (!compiledCache) return nullptr;
  const uint8_t* d = sprite.stream.data();
  for (CompiledSprite& c : compiledCache->slots) {
    if (c.address != d) continue;
    if (c.storedWidth == sprite.storedWidth && c.storedHeight == sprite.storedHeight &&
        c.bytes.size() <= sprite.stream.size() && std::memcmp(c.bytes.data(), d, c.bytes.size()) == 0)
      return &c;
    c.address = nullptr;
    return nullptr;
  }
  return nullptr;
}

bool Compilable(const SpriteInfo& sprite) {
  return int64_t{sprite.storedWidth} * sprite.storedHeight <= kMaxCompiledPixels;
}

// The walk of a draw that shows every row and column, recording its runs:
// a walk that ends well keeps them as the sprite's compiled form.  Returns
// what the walk does.
template <class Painter>
bool WalkAndCompile(const SpriteInfo& sprite, Painter& painter) {
  CompiledCache& cache = Cache();
  CompiledSprite& c = cache.slots[cache.next];
  cache.next = (cache.next + 1) % kCompiledSprites;
  c.address = nullptr;
  c.bytes.clear();
  c.spans.clear();
  c.pixels.clear();
  const int64_t height = sprite.storedHeight;
  // Rows the stream leaves out (it may end before the last) have no spans.
  c.rowStart.assign(static_cast<size_t>(height) + 1, 0);
  SpanRecorder recorder(c);
  RecordingPainter<Painter> both(painter, recorder);
  size_t end = 0;  // with every row allowed, the walk stops only at the end code
  if (!WalkStream(sprite.stream, sprite.storedWidth, height, 0, height - 1, both, &end)) return false;
  recorder.Finish(height);
  if (end + 1 <= kMaxCompiledStream) {
    c.bytes.assign(sprite.stream.data(), sprite.stream.data() + end + 1);
    c.storedWidth = sprite.storedWidth;
    c.storedHeight = height;
    c.address = sprite.stream.data();
  }
  return true;
}

// Draws an upright (colI = +-1, rowJ = +-1) compiled sprite: stored (i, j)
// at picture column x + colI*i, row y + rowJ*j, only stored columns and
// rows inside `columns` and `rows`.
void DrawCompiled(const CompiledSprite& c, const Surface8& dst, int64_t x, int64_t y, int colI, int rowJ,
                  IndexRange columns, IndexRange rows) {
  const Span* spans = c.spans.data();
  const uint8_t* pixels = c.pixels.data();
  const bool allColumns = columns.first == 0 && columns.last >= c.storedWidth - 1;
  for (int64_t j = rows.first; j <= rows.last; ++j) {
    uint8_t* const row = dst.pixels + ((y + rowJ * j) * dst.pitch + x);
    const Span* s = spans + c.rowStart[static_cast<size_t>(j)];
    const Span* const e = spans + c.rowStart[static_cast<size_t>(j) + 1];
    for (; s != e; ++s) {
      int64_t first = s->column, count = s->length;
      const uint8_t* in = pixels + s->pixels;
      if (!allColumns) {
        const int64_t last = std::min(first + count - 1, columns.last);
        const int64_t from = std::max(first, columns.first);
        if (last < from) continue;
        in += from - first;
        first = from;
        count = last - from + 1;
      }
      if (colI > 0) CopyRun(row + first, in, static_cast<size_t>(count));
      else CopyRunReversed(row - (first + count - 1), in, static_cast<size_t>(count));
    }
  }
}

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
  const bool allColumns = columns.first == 0 && columns.last >= sprite->storedWidth - 1;
  if (draw.paint == SpritePaint::kCopy && m.rowI == 0 && m.colJ == 0) {
    if (const CompiledSprite* c = FindCompiled(*sprite)) {
      DrawCompiled(*c, dst, x, y, m.colI, m.rowJ, columns, rows);
      return true;
    }
    // A draw that reads the whole stream anyway compiles it on the way.
    if (allColumns && rows.first == 0 && rows.last >= sprite->storedHeight - 1 && Compilable(*sprite)) {
      auto compiling = [&]<int kStep>() {
        LinearPainter<SpritePaint::kCopy, false, kStep> painter(dst, x, y, m.colI, m.colJ, m.rowI, m.rowJ, columns,
                                                                 draw);
        return WalkAndCompile(*sprite, painter);
      };
      return m.colI > 0 ? compiling.template operator()<1>() : compiling.template operator()<-1>();
    }
  }
  auto run = [&]<SpritePaint kPaint, bool kClip, int kStep>() {
    LinearPainter<kPaint, kClip, kStep> painter(dst, x, y, m.colI, m.colJ, m.rowI, m.rowJ, columns, draw);
    return WalkStream(sprite->stream, sprite->storedWidth, sprite->storedHeight, rows.first, rows.last, painter);
  };
  auto walk = [&]<SpritePaint kPaint>() {
    const int step = m.rowI != 0 ? 0 : m.colI;
    if (allColumns) {
      if (step == 1) return run.template operator()<kPaint, false, 1>();
      if (step == -1) return run.template operator()<kPaint, false, -1>();
      return run.template operator()<kPaint, false, 0>();
    }
    if (step == 1) return run.template operator()<kPaint, true, 1>();
    if (step == -1) return run.template operator()<kPaint, true, -1>();
    return run.template operator()<kPaint, true, 0>();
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
  static constexpr int64_t LastColumn() { return INT64_MAX; }

  void Copy(int64_t column, int64_t n, const uint8_t* pixels) { Paint(column, n, pixels, 0); }
  void Fill(int64_t column, int64_t n, uint8_t colour) { Paint(column, n, nullptr, colour); }

 private:
  // pixels holds n values, or is null for n pixels of colour.
  void Paint(int64_t column, int64_t n, const uint8_t* pixels, uint8_t colour) {
    int64_t px = originX_ + column * colX_;
    int64_t py = originY_ + column * colY_;
    for (int64_t k = 0; k < n; ++k, px += colX_, py += colY_) {
      const uint8_t value = pixels ? pixels[k] : colour;
      const int64_t cx = px >> kFixedShift, cy = py >> kFixedShift;
      Put(cx, cy, value);
      Put(cx + nextColumn_, cy, value);
      Put(cx, cy + nextRow_, value);
    }
  }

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
