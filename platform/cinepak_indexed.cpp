// Cinepak to palette indices: the frame checks, strips, codebooks and
// vector chunks followed exactly as far as FFmpeg's decoder goes, the
// codebook colours made with its formula, and the blocks written from the
// entries' indices.
#include "platform/cinepak_indexed.h"

#include <algorithm>
#include <cstring>

namespace kavrel::platform {

namespace {

uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Be24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
uint32_t Be32(const uint8_t* p) { return Be24(p) << 8 | p[3]; }

// The decoder keeps at most this many strips of a frame.
constexpr int kMaxStrips = 32;
constexpr int kV4 = 0, kV1 = 1;

uint8_t Clip(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

struct CinepakIndexer::Strip {
  // The decoder's entries: four pixels of red, green, blue each, for the
  // four-entry blocks ([kV4]) and the one-colour-per-quarter blocks ([kV1]).
  uint8_t rgb[2][256][12];
  // Their indices through the table: for kV4 the 2 x 2 pixels (top left,
  // top right, bottom left, bottom right); for kV1 the block's rows as
  // written, q0 q0 q1 q1 for the top two and q2 q2 q3 q3 for the bottom two.
  uint8_t index[2][256][8];
  uint8_t known[2][256];
};

CinepakIndexer::CinepakIndexer(int width, int height, int damagedPercent)
    : width_(width), height_(height), damagedPercent_(damagedPercent), strips_(new Strip[kMaxStrips]) {
  for (int i = 0; i < kMaxStrips; ++i) {
    std::memset(strips_[i].rgb, 0, sizeof strips_[i].rgb);
    std::memset(strips_[i].index, 0, sizeof strips_[i].index);
    std::memset(strips_[i].known, 1, sizeof strips_[i].known);
  }
}

CinepakIndexer::~CinepakIndexer() = default;

void CinepakIndexer::Lose() {
  for (int i = 0; i < kMaxStrips; ++i) std::memset(strips_[i].known, 0, sizeof strips_[i].known);
  unknown_ = true;
}

void CinepakIndexer::IndexEntry(Strip& strip, bool v1, int i) {
  const uint8_t* c = strip.rgb[v1][i];
  uint8_t q[4];
  for (int k = 0; k < 4; ++k, c += 3) q[k] = table_[(c[0] & 0xF8u) << 7 | (c[1] & 0xF8u) << 2 | c[2] >> 3];
  uint8_t* out = strip.index[v1][i];
  if (v1) {
    const uint8_t rows[8] = {q[0], q[0], q[1], q[1], q[2], q[2], q[3], q[3]};
    std::memcpy(out, rows, 8);
  } else {
    std::memcpy(out, q, 4);
  }
}

void CinepakIndexer::UseTable(const uint8_t* entries, uint64_t serial) {
  if (serial == tableSerial_ && !table_.empty()) return;
  table_.assign(entries, entries + 32768);
  tableSerial_ = serial;
  for (int s = 0; s < kMaxStrips; ++s)
    for (int v1 = 0; v1 < 2; ++v1)
      for (int i = 0; i < 256; ++i) IndexEntry(strips_[s], v1, i);
}

void CinepakIndexer::DecodeCodebook(Strip& strip, bool v1, int chunkId, const uint8_t* data, const uint8_t* end) {
  // Bit 2: four brightnesses (grey) instead of four and two colour
  // differences; bit 0: a flag bit first for whether the entry is given.
  const int n = (chunkId & 0x04) ? 4 : 6;
  const bool flags = chunkId & 0x01;
  uint32_t flag = 0, mask = 0;
  for (int i = 0; i < 256; ++i) {
    if (flags && !(mask >>= 1)) {
      if (end - data < 4) break;
      flag = Be32(data);
      data += 4;
      mask = 0x80000000u;
    }
    if (flags && !(flag & mask)) continue;
    if (end - data < n) break;
    uint8_t* p = strip.rgb[v1][i];
    if (n == 6) {
      // The decoder's conversion, in whole numbers: the differences are
      // signed bytes, and u / 2 rounds towards zero.
      const int u = static_cast<int8_t>(data[4]), v = static_cast<int8_t>(data[5]);
      for (int k = 0; k < 4; ++k) {
        const int y = data[k];
        p[3 * k] = Clip(y + v * 2);
        p[3 * k + 1] = Clip(y - u / 2 - v);
        p[3 * k + 2] = Clip(y + u * 2);
      }
    } else {
      for (int k = 0; k < 4; ++k) p[3 * k] = p[3 * k + 1] = p[3 * k + 2] = data[k];
    }
    data += n;
    strip.known[v1][i] = 1;
    if (!table_.empty()) IndexEntry(strip, v1, i);
  }
}

bool CinepakIndexer::DecodeVectors(const Strip& strip, int chunkId, const uint8_t* data, const uint8_t* end, int x1,
                                   int y1, int x2, int y2, uint8_t* pixels, CinepakChanges& changes) {
  // 0x30: every block coded, a flag bit each for one colour per quarter or
  // four entries; 0x31: a flag bit first for whether the block is coded at
  // all; 0x32: every block coded with one colour per quarter.
  const bool skips = chunkId & 1, allQuarters = chunkId & 2;
  // Blocks on the grid and inside the picture are written here; the others
  // (a strip off the grid, the picture's ragged right and bottom edges) are
  // left to the conversion from the decoder's pixels.
  const bool onGrid = pixels && !((x1 | y1) & 3);
  const size_t w = static_cast<size_t>(width_);
  uint32_t flag = 0, mask = 0;
  for (int y = y1; y < y2; y += 4) {
    const bool rowsInside = onGrid && y + 4 <= height_;
    uint8_t* row = rowsInside ? pixels + static_cast<size_t>(y) * w : nullptr;
    for (int x = x1; x < x2; x += 4) {
      if (skips && !(mask >>= 1)) {
        if (end - data < 4) return false;
        flag = Be32(data);
        data += 4;
        mask = 0x80000000u;
      }
      if (skips && !(flag & mask)) continue;
      if (!allQuarters && !(mask >>= 1)) {
        if (end - data < 4) return false;
        flag = Be32(data);
        data += 4;
        mask = 0x80000000u;
      }
      const bool inside = row && x + 4 <= width_;
      if (allQuarters || !(flag & mask)) {
        if (data >= end) return false;
        const int e = *data++;
        if (inside && (!unknown_ || strip.known[kV1][e])) {
          const uint8_t* rows = strip.index[kV1][e];
          uint8_t* o = row + x;
          std::memcpy(o, rows, 4);
          std::memcpy(o + w, rows, 4);
          std::memcpy(o + 2 * w, rows + 4, 4);
          std::memcpy(o + 3 * w, rows + 4, 4);
        } else if (pixels) {
          changes.Mark(x, y, CinepakChanges::kQuarters);
        }
      } else {
        if (end - data < 4) return false;
        const int e0 = data[0], e1 = data[1], e2 = data[2], e3 = data[3];
        data += 4;
        if (inside && (!unknown_ || (strip.known[kV4][e0] && strip.known[kV4][e1] && strip.known[kV4][e2] &&
                                     strip.known[kV4][e3]))) {
          const uint8_t *c0 = strip.index[kV4][e0], *c1 = strip.index[kV4][e1], *c2 = strip.index[kV4][e2],
                        *c3 = strip.index[kV4][e3];
          uint8_t* o = row + x;
          std::memcpy(o, c0, 2);
          std::memcpy(o + 2, c1, 2);
          std::memcpy(o + w, c0 + 2, 2);
          std::memcpy(o + w + 2, c1 + 2, 2);
          std::memcpy(o + 2 * w, c2, 2);
          std::memcpy(o + 2 * w + 2, c3, 2);
          std::memcpy(o + 3 * w, c2 + 2, 2);
          std::memcpy(o + 3 * w + 2, c3 + 2, 2);
        } else if (pixels) {
          changes.Mark(x, y, CinepakChanges::kChanged);
        }
      }
    }
  }
  return true;
}

bool CinepakIndexer::DecodeStrip(Strip& strip, const uint8_t* data, const uint8_t* end, int x1, int y1, int x2,
                                 int y2, uint8_t* pixels, CinepakChanges& changes) {
  // Strips larger than the picture rounded up to whole blocks are refused.
  const int limitX = (width_ + 3) & ~3, limitY = (height_ + 3) & ~3;
  if (x2 > limitX || y2 > limitY || x1 >= x2 || y1 >= y2) return false;
  while (end - data >= 4) {
    const int id = data[0];
    const int64_t size = int64_t(Be24(data + 1)) - 4;
    if (size < 0) return false;
    data += 4;
    const uint8_t* const chunkEnd = data + std::min<int64_t>(size, end - data);
    switch (id) {
      case 0x20: case 0x21: case 0x24: case 0x25: DecodeCodebook(strip, false, id, data, chunkEnd); break;
      case 0x22: case 0x23: case 0x26: case 0x27: DecodeCodebook(strip, true, id, data, chunkEnd); break;
      case 0x30: case 0x31: case 0x32:
        return DecodeVectors(strip, id, data, chunkEnd, x1, y1, x2, y2, pixels, changes);
      default: break;
    }
    data = chunkEnd;
  }
  return false;  // a strip without vectors ends the frame
}

bool CinepakIndexer::Apply(std::span<const uint8_t> packet, uint8_t* pixels, CinepakChanges& changes) {
  if (pixels && table_.empty()) pixels = nullptr;
  const uint8_t* data = packet.data();
  const uint8_t* const end = data + packet.size();
  const int64_t size = static_cast<int64_t>(packet.size());
  if (size < 10) return false;
  const uint32_t strips = Be16(data + 8);
  if (strips == 0) return true;  // an empty frame: the decoder shows nothing new
  // The decoder's checks before it touches anything.
  const uint32_t encoded = Be24(data + 1);
  if (size < int64_t(encoded) * (100 - damagedPercent_) / 100) return false;
  if (skip_ < 0) {
    if (encoded == 0) return false;
    // A frame longer than its header says, not by a whole multiple: bytes
    // follow the header that the decoder skips, 6 when they begin
    // FE 00 00 06 00 00, else 2.
    if (encoded != packet.size() && packet.size() % encoded != 0) {
      static const uint8_t kSix[6] = {0xFE, 0, 0, 0x06, 0, 0};
      skip_ = size >= 16 && std::memcmp(data + 10, kSix, 6) == 0 ? 6 : 2;
    } else {
      skip_ = 0;
    }
  }
  if (size < 10 + skip_ + int64_t(strips) * 12) return false;
  const uint32_t firstSize = Be24(data + 10 + skip_ + 1);
  if (firstSize < 12 || firstSize > encoded) return false;

  // From here on the decoder gives a picture, however far it gets.
  const bool ownCodebooks = data[0] & 0x01;
  const uint32_t count = std::min<uint32_t>(strips, kMaxStrips);
  data += 10 + skip_;
  uint16_t y0 = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (end - data < 12) break;
    // A top of 0 means "below the strip before", the bottom then being a
    // height; the decoder keeps both in 16 bits.
    uint16_t y1 = static_cast<uint16_t>(Be16(data + 4)), y2;
    if (y1 == 0) {
      y1 = y0;
      y2 = static_cast<uint16_t>(y0 + Be16(data + 8));
    } else {
      y2 = static_cast<uint16_t>(Be16(data + 8));
    }
    const uint16_t x1 = static_cast<uint16_t>(Be16(data + 6)), x2 = static_cast<uint16_t>(Be16(data + 10));
    const int64_t stripSize = int64_t(Be24(data + 1)) - 12;
    if (stripSize < 0) break;
    data += 12;
    const uint8_t* const stripEnd = data + std::min<int64_t>(stripSize, end - data);
    // Without codebooks of their own, strips start from the one above's.
    if (i > 0 && !ownCodebooks) std::memcpy(&strips_[i], &strips_[i - 1], sizeof(Strip));
    if (!DecodeStrip(strips_[i], data, stripEnd, x1, y1, x2, y2, pixels, changes)) break;
    data = stripEnd;
    y0 = y2;
  }
  if (unknown_) {
    // Entries come back as codebooks write them; once all are, no block
    // needs to check.
    bool any = false;
    for (int s = 0; s < kMaxStrips && !any; ++s)
      for (int v1 = 0; v1 < 2 && !any; ++v1)
        any = std::find(strips_[s].known[v1], strips_[s].known[v1] + 256, 0) != strips_[s].known[v1] + 256;
    unknown_ = any;
  }
  return true;
}

}  // namespace kavrel::platform
