// The blocks a Cinepak frame writes, followed through the frame header, its
// strips and their vector chunks exactly as far as the decoder goes: where
// the decoder gives up on a packet, nothing after that point is written.
#include "platform/cinepak_changes.h"

#include <algorithm>

namespace kavrel::platform {

namespace {

uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Be24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
uint32_t Be32(const uint8_t* p) { return Be24(p) << 8 | p[3]; }

// The decoder keeps at most this many strips of a frame.
constexpr uint32_t kMaxStrips = 32;

}  // namespace

CinepakChanges::CinepakChanges(int width, int height)
    : width_(width),
      height_(height),
      columns_((width + 3) / 4),
      rows_((height + 3) / 4),
      blocks_(static_cast<size_t>(columns_) * rows_, kUnchanged) {}

void CinepakChanges::MarkAll() {
  std::fill(blocks_.begin(), blocks_.end(), kChanged);
  any_ = true;
}

void CinepakChanges::Clear() {
  if (any_) std::fill(blocks_.begin(), blocks_.end(), kUnchanged);
  any_ = false;
}

void CinepakChanges::Merge(const CinepakChanges& other) {
  if (!other.any_) return;
  for (size_t i = 0; i < blocks_.size(); ++i)
    if (other.blocks_[i] != kUnchanged) blocks_[i] = other.blocks_[i];
  any_ = true;
}

void CinepakChanges::Mark(int x, int y, Block b) {
  any_ = true;
  if ((x | y) & 3) {
    // A strip off the 4-pixel grid: its block touches up to four of ours.
    const int bx0 = x / 4, by0 = y / 4;
    const int bx1 = std::min((x + 3) / 4, columns_ - 1), by1 = std::min((y + 3) / 4, rows_ - 1);
    for (int by = by0; by <= by1; ++by)
      for (int bx = bx0; bx <= bx1; ++bx) blocks_[static_cast<size_t>(by) * columns_ + bx] = kChanged;
    return;
  }
  const int bx = x / 4, by = y / 4;
  if (bx < columns_ && by < rows_) blocks_[static_cast<size_t>(by) * columns_ + bx] = b;
}

bool CinepakChanges::ApplyVectors(int chunkId, const uint8_t* data, const uint8_t* end, int x1, int y1, int x2,
                                  int y2) {
  // 0x30: every block coded, a flag bit each for one colour per quarter or
  // four entries; 0x31: a flag bit first for whether the block is coded at
  // all; 0x32: every block coded with one colour per quarter.
  const bool skips = chunkId & 1, allQuarters = chunkId & 2;
  uint32_t flag = 0, mask = 0;
  for (int y = y1; y < y2; y += 4) {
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
      if (allQuarters || !(flag & mask)) {
        if (data >= end) return false;
        data += 1;
        Mark(x, y, kQuarters);
      } else {
        if (end - data < 4) return false;
        data += 4;
        Mark(x, y, kChanged);
      }
    }
  }
  return true;
}

void CinepakChanges::Apply(std::span<const uint8_t> packet) {
  const uint8_t* data = packet.data();
  const uint8_t* const end = data + packet.size();
  if (packet.size() < 10) return;  // the decoder refuses it whole
  const uint32_t encoded = Be24(data + 1);
  // A frame longer than its header says, not by a whole multiple, is the
  // layout where the decoder skips bytes after the header: not followed.
  if (encoded == 0 || (encoded != packet.size() && packet.size() % encoded != 0)) unsure_ = true;
  if (unsure_) {
    MarkAll();
    return;
  }
  const uint32_t strips = std::min(Be16(data + 8), kMaxStrips);
  data += 10;
  // Strips larger than the picture rounded up to whole blocks are refused.
  const int limitX = (width_ + 3) & ~3, limitY = (height_ + 3) & ~3;
  uint16_t y0 = 0;
  for (uint32_t i = 0; i < strips; ++i) {
    if (end - data < 12) return;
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
    if (stripSize < 0) return;
    data += 12;
    const uint8_t* const stripEnd = data + std::min<int64_t>(stripSize, end - data);
    if (x2 > limitX || y2 > limitY || x1 >= x2 || y1 >= y2) return;
    bool done = false;
    for (const uint8_t* c = data; stripEnd - c >= 4;) {
      const int id = c[0];
      const int64_t chunkSize = int64_t(Be24(c + 1)) - 4;
      if (chunkSize < 0) return;
      c += 4;
      const uint8_t* const chunkEnd = c + std::min<int64_t>(chunkSize, stripEnd - c);
      if (id >= 0x30 && id <= 0x32) {
        if (!ApplyVectors(id, c, chunkEnd, x1, y1, x2, y2)) return;
        done = true;
        break;
      }
      c = chunkEnd;
    }
    if (!done) return;  // a strip without vectors ends the frame
    data = stripEnd;
    y0 = y2;
  }
}

}  // namespace kavrel::platform
