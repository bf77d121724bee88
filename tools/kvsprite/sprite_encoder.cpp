// The sprite encoder: rows of copy, fill and skip runs in their shortest
// forms, each row behind a row start that gives its length.
#include "tools/kvsprite/sprite_encoder.h"

#include <algorithm>
#include <cstring>

#include "imaging/sprite_format.h"

namespace kavrel::kvsprite {

namespace sf = kavrel::imaging::sprite_format;

namespace {

// A fill pays off from three equal pixels: two bytes instead of three or
// more inside a copy.
constexpr int kMinFill = 3;
// The largest count a 16-bit operand holds. It splits long runs and also bounds the image's sides
// and the code of a row.
constexpr int kMax16 = 65535;

// Keeps the low 16 bits only, so callers must pass 0 to 65535.
void Put16(Bytes& out, int v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// One run's code and length operand in the shortest form; n >= 1 (a
// caller splits longer runs at 65535).
void PutRunCode(Bytes& out, int n, uint8_t shortBase, uint8_t code80, uint8_t code336, uint8_t code16) {
  // The length sits in the code byte itself: n = 1 gives shortBase, n = 2 the next code.
  if (n <= sf::kShortMax) {
    out.push_back(static_cast<uint8_t>(shortBase + n - 1));
  } else if (n < sf::kLong80Base + 256) {
    out.push_back(code80);
    out.push_back(static_cast<uint8_t>(n - sf::kLong80Base));
  } else if (n < sf::kLong336Base + 256) {
    out.push_back(code336);
    out.push_back(static_cast<uint8_t>(n - sf::kLong336Base));
  } else {
    // The full length in two bytes, with no base taken off.
    out.push_back(code16);
    Put16(out, n);
  }
}

// A skip of 70000 would become 65535 and 4465. EncodeSprite caps the width at 65535, so its rows
// need one pass at most.
void PutSkip(Bytes& out, int n) {
  for (; n > 0; n -= std::min(n, kMax16))
    PutRunCode(out, std::min(n, kMax16), sf::kSkipShort, sf::kSkip80, sf::kSkip336, sf::kSkip16);
}
void PutFill(Bytes& out, int n, uint8_t colour) {
  for (; n > 0; n -= std::min(n, kMax16)) {
    PutRunCode(out, std::min(n, kMax16), sf::kFillShort, sf::kFill80, sf::kFill336, sf::kFill16);
    // Each part of a split fill needs its own colour byte.
    out.push_back(colour);
  }
}
// Writes nothing for n = 0, which EncodeRow relies on when a fill starts right where the pending
// copy would.
void PutCopy(Bytes& out, const uint8_t* pixels, int n) {
  while (n > 0) {
    const int part = std::min(n, kMax16);
    PutRunCode(out, part, sf::kCopyShort, sf::kCopy80, sf::kCopy336, sf::kCopy16);
    out.insert(out.end(), pixels, pixels + part);
    pixels += part;
    n -= part;
  }
}

// The runs of columns x0 .. x1 - 1 of one row.
Bytes EncodeRow(const IndexedImage& image, int y, int x0, int x1, uint8_t key) {
  Bytes row;
  const uint8_t* p = image.pixels.data() + static_cast<size_t>(y) * image.width;
  int end = x1;
  while (end > x0 && p[end - 1] == key) --end;  // trailing transparency needs no code
  int x = x0;
  while (x < end) {
    if (p[x] == key) {
      int n = 1;
      while (x + n < end && p[x + n] == key) ++n;
      PutSkip(row, n);
      x += n;
      continue;
    }
    // An opaque span: fills where equal pixels repeat, copies between.
    int copyStart = x;
    // With pixels 5 5 7 7 7 9, the two 5s stay pending; the three 7s then write a copy of 5 5 and
    // a fill of 7, and the 9 is left for the copy after the loop.
    while (x < end && p[x] != key) {
      int same = 1;
      while (x + same < end && p[x + same] == p[x]) ++same;
      if (same >= kMinFill) {
        PutCopy(row, p + copyStart, x - copyStart);
        PutFill(row, same, p[x]);
        x += same;
        copyStart = x;
      } else {
        x += same;
      }
    }
    PutCopy(row, p + copyStart, x - copyStart);
  }
  return row;
}

}  // namespace

std::optional<Bytes> EncodeSprite(const IndexedImage& image, uint8_t key, SpriteStyle style) {
  // The pixel count must match the sides exactly, because At and EncodeRow index without checks.
  // Zero width or height is accepted.
  if (image.width < 0 || image.height < 0 || image.width > kMax16 || image.height > kMax16 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height)
    return std::nullopt;
  int x0 = 0, y0 = 0, x1 = image.width, y1 = image.height;
  if (style == SpriteStyle::kTrimmed) {
    // Starts as an inside-out box, so the first opaque pixel sets all four sides. The ends are
    // exclusive: one opaque pixel at (2, 1) gives 2..3 by 1..2, stored as 1x1 at offset 2,1.
    x0 = image.width, y0 = image.height, x1 = 0, y1 = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (image.At(x, y) != key) x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y),
                                   y1 = std::max(y1, y + 1);
    if (x1 <= x0) x0 = y0 = x1 = y1 = 0;  // nothing opaque: an empty stored image
  }
  Bytes out;
  const bool trimmed = style == SpriteStyle::kTrimmed;
  const char* tag = trimmed ? sf::kOffsetTag : sf::kPlainTag;
  out.insert(out.end(), tag, tag + 4);
  out.push_back(sf::kIgnore8);
  out.push_back(static_cast<uint8_t>(trimmed ? sf::kOffsetHeaderLength : sf::kPlainHeaderLength));
  Put16(out, image.width);
  Put16(out, image.height);
  if (trimmed) {
    Put16(out, x0);
    Put16(out, y0);
    Put16(out, x1 - x0);
    Put16(out, y1 - y0);
  }
  for (int y = y0; y < y1; ++y) {
    // Built apart from the output because its length has to be written before it.
    const Bytes row = EncodeRow(image, y, x0, x1, key);
    if (row.size() > kMax16) return std::nullopt;
    // A row without opaque pixels still gets its row start, with length 0, so the rows after it
    // keep their place.
    if (row.size() <= 255) {
      out.push_back(sf::kRowStart8);
      out.push_back(static_cast<uint8_t>(row.size()));
    } else {
      out.push_back(sf::kRowStart16);
      Put16(out, static_cast<int>(row.size()));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  out.push_back(sf::kEnd);
  return out;
}

Bytes BuildSpriteSet(const std::vector<Bytes>& sprites) {
  Bytes out(sf::kSetTag, sf::kSetTag + 4);
  Put32(out, static_cast<uint32_t>(sprites.size()));
  // Offsets count from the start of the set, past the tag, the count and the offset table. Sprites
  // of 30 and 50 bytes get offsets 16 and 46.
  uint32_t offset = static_cast<uint32_t>(8 + 4 * sprites.size());
  for (const Bytes& s : sprites) {
    Put32(out, offset);
    offset += static_cast<uint32_t>(s.size());
  }
  // Must follow the same order as the offsets above.
  for (const Bytes& s : sprites) out.insert(out.end(), s.begin(), s.end());
  return out;
}

}  // namespace kavrel::kvsprite
