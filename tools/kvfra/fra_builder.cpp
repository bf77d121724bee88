// Building ".FRA" files: tiles compared with what the player will hold
// under them, changed tiles encoded as sprites drawn only where they differ.
#include "tools/kvfra/fra_builder.h"

#include <cstring>

#include "imaging/sprite_format.h"
#include "present/frame_file.h"

namespace kavrel::kvfra {

namespace {

namespace sf = imaging::sprite_format;
// BuildAnimation compares each picture with a reference picture tile by tile and passes each
// changed tile to EncodeTile, along with a mask of the pixels that differ. The encoded tiles go
// into one growing byte vector, as a chunk per non-empty frame, after a header and before a
// directory of chunk offsets and sizes. Fields whose value is not yet known are reserved first and
// patched later, so the code addresses the vector by index: an append may move its storage.
constexpr int kTile = present::kFrameTile;

void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first, so the bytes come out little-endian: 0x11223344 is stored as 44 33 22 11.
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Overwrites four bytes that must already exist; nothing is appended.
void Set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

Bytes EncodeTile(const uint8_t* pixels, int pitch, int w, int h, const std::vector<bool>& opaque) {
  Bytes out;
  out.insert(out.end(), sf::kPlainTag, sf::kPlainTag + 4);
  out.push_back(sf::kIgnore8);
  out.push_back(sf::kPlainHeaderLength);
  Put16(out, static_cast<uint32_t>(w));
  Put16(out, static_cast<uint32_t>(h));
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
    // The mask is packed w to a row, while the pixel rows are pitch apart, so the two need
    // different index sums.
    auto shown = [&](int x) { return opaque[static_cast<size_t>(y) * w + x]; };
    int last = w;  // trailing transparent pixels are left out
    while (last > 0 && !shown(last - 1)) --last;
    Bytes code;
    for (int x = 0; x < last;) {
      int n = 1;
      if (!shown(x)) {
        while (x + n < last && !shown(x + n)) ++n;
        code.push_back(static_cast<uint8_t>(sf::kSkipShort + n - 1));
      } else {
        while (x + n < last && shown(x + n) && row[x + n] == row[x]) ++n;
        // A fill costs two bytes whatever its length, so it pays only from three pixels on; a pair
        // stays inside a copy. The row 5 5 5 7 8 8 8, all shown, becomes fill 3, copy 1, fill 3:
        // six bytes.
        if (n >= 3) {
          code.push_back(static_cast<uint8_t>(sf::kFillShort + n - 1));
          code.push_back(row[x]);
        } else {
          // A copy up to the next run of three equal pixels or a gap.
          n = 0;
          while (x + n < last && shown(x + n) &&
                 !(x + n + 2 < last && shown(x + n + 1) && shown(x + n + 2) && row[x + n] == row[x + n + 1] &&
                   row[x + n] == row[x + n + 2]))
            ++n;
          if (n == 0) n = 1;
          code.push_back(static_cast<uint8_t>(sf::kCopyShort + n - 1));
          code.insert(code.end(), row + x, row + x + n);
        }
      }
      x += n;
    }
    out.push_back(sf::kRowStart8);
    // One byte is enough for the length of a 40-pixel row: the costliest one alternates a skipped
    // pixel (one byte) with a single copied pixel (two bytes), 20 * 3 = 60 bytes. A row with
    // nothing shown still gets its start code, with length 0.
    out.push_back(static_cast<uint8_t>(code.size()));
    out.insert(out.end(), code.begin(), code.end());
  }
  out.push_back(sf::kEnd);
  return out;
}

std::optional<Bytes> BuildAnimation(const std::vector<IndexedImage>& pictures, FrameStyle style, std::string* error) {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return std::nullopt;
  };
  if (pictures.empty()) return fail("no pictures");
  const int width = pictures[0].width, height = pictures[0].height;
  for (const IndexedImage& p : pictures)
    if (p.width != width || p.height != height) return fail("the pictures differ in size");
  // Rounded up, so a partial tile covers the remainder: with 40-pixel tiles a width of 100 gives 3
  // columns, the last 20 pixels wide.
  const int columns = (width + kTile - 1) / kTile, rows = (height + kTile - 1) / kTile;
  // Tile positions are 16-bit: the last tile must start below 32768.
  if (width <= 0 || height <= 0 || (columns - 1) * kTile > 32767 || (rows - 1) * kTile > 32767)
    return fail("the picture is too large for a tile grid");

  Bytes file;
  file.insert(file.end(), {'A', 'N', 'I', 'F'});
  Put32(file, 0);  // the directory's offset, set at the end
  Put16(file, static_cast<uint32_t>(columns));
  Put16(file, static_cast<uint32_t>(rows));
  file.resize(present::kFrameHeaderSize, 0);

  std::vector<std::pair<uint32_t, uint32_t>> directory;
  std::vector<bool> opaque;
  for (size_t f = 0; f < pictures.size(); ++f) {
    const IndexedImage& now = pictures[f];
    // Frame 0 is compared with itself in either style, so it always comes out empty.
    const IndexedImage& before = style == FrameStyle::kDelta && f > 0 ? pictures[f - 1] : pictures[0];
    struct Tile {
      int column, row;
      Bytes sprite;
    };
    std::vector<Tile> tiles;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        const int x0 = c * kTile, y0 = r * kTile;
        const int w = std::min(kTile, width - x0), h = std::min(kTile, height - y0);
        // One mask is reused for all tiles; it has to be cleared and resized each time, since edge
        // tiles are smaller.
        opaque.assign(static_cast<size_t>(w) * h, false);
        bool changed = false;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            if (now.At(x0 + x, y0 + y) != before.At(x0 + x, y0 + y)) opaque[static_cast<size_t>(y) * w + x] = changed = true;
        if (!changed) continue;
        tiles.push_back({c, r, EncodeTile(now.pixels.data() + static_cast<size_t>(y0) * width + x0, width, w, h, opaque)});
      }
    if (tiles.empty()) {
      directory.emplace_back(0, 0);  // an empty frame
      continue;
    }
    const size_t start = file.size();
    file.insert(file.end(), {'F', 'R', 'A', 'M'});
    if (style == FrameStyle::kDelta) std::memcpy(file.data() + start, "DELT", 4);
    Put32(file, static_cast<uint32_t>(tiles.size()));
    const size_t table = file.size();
    // Room for the whole tile table, 8 bytes a tile (x, y, sprite offset), is made before the
    // first sprite is appended behind it.
    file.resize(table + 8 * tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
      const size_t at = table + 8 * i;
      const uint32_t x = static_cast<uint32_t>(tiles[i].column * kTile), y = static_cast<uint32_t>(tiles[i].row * kTile);
      file[at] = static_cast<uint8_t>(x);
      file[at + 1] = static_cast<uint8_t>(x >> 8);
      file[at + 2] = static_cast<uint8_t>(y);
      file[at + 3] = static_cast<uint8_t>(y >> 8);
      // The offset counts from the chunk's tag and must be taken before the sprite is appended.
      // With two tiles the table ends at 8 + 2 * 8 = 24, so the first sprite gets offset 24.
      Set32(file, at + 4, static_cast<uint32_t>(file.size() - start));
      file.insert(file.end(), tiles[i].sprite.begin(), tiles[i].sprite.end());
    }
    directory.emplace_back(static_cast<uint32_t>(start), static_cast<uint32_t>(file.size() - start));
  }
  // The directory starts at the current end of the file; this fills the zero left after the tag.
  Set32(file, 4, static_cast<uint32_t>(file.size()));
  file.insert(file.end(), {'D', 'I', 'R', ' '});
  Put32(file, static_cast<uint32_t>(directory.size()));
  for (auto [offset, size] : directory) {
    Put32(file, offset);
    Put32(file, size);
  }
  return file;
}

}  // namespace kavrel::kvfra
