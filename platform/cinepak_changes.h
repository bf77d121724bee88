// The 4 x 4 blocks of a Cinepak picture that may have changed since its
// 8-bit conversion: a map the packets mark (platform/cinepak_indexed.*), so
// the conversion redoes only those blocks from the decoder's pixels.
//
// The map may mark more than was written but never less.  A block last
// written as one colour per 2 x 2 quarter (a "v1" block) is marked as such:
// its conversion needs one lookup per quarter.
//
// Pure code on bytes; not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavrel::platform {

class CinepakChanges {
 public:
  enum Block : uint8_t { kUnchanged = 0, kChanged = 1, kQuarters = 2 };

  // A map for a picture of width x height pixels (both above 0), every
  // block unchanged.
  CinepakChanges(int width, int height);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  // The mark of the block at column bx, row by.
  Block At(int bx, int by) const { return static_cast<Block>(blocks_[static_cast<size_t>(by) * columns_ + bx]); }
  bool Any() const { return any_; }

  // Marks every block changed: after a seek, or for what cannot be followed.
  void MarkAll();
  // Takes the marks of other (a map of the same size) over these, as
  // though its packets came after these ones.
  void Merge(const CinepakChanges& other);
  void Clear();
  // Marks the block a decoder's 4 x 4 block at x, y writes (every block it
  // touches, changed, when x, y is off the grid).
  void Mark(int x, int y, Block b);

 private:
  int columns_, rows_;
  std::vector<uint8_t> blocks_;
  bool any_ = false;
};

}  // namespace kavrel::platform
