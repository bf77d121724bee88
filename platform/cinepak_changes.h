// The blocks a Cinepak frame writes: a map of the picture's 4 x 4 blocks
// marked from the packets given to the decoder, read the way FFmpeg's
// decoder places strips and blocks, so the 8-bit conversion can redo only
// the blocks whose pixels may have changed since it last ran.
//
// The map may mark more than was written (a packet it cannot follow marks
// the whole picture) but never less.  A block last written as one colour
// per 2 x 2 quarter (a "v1" block) is marked as such: its conversion needs
// one lookup per quarter.
//
// Pure code on bytes; not thread-safe.
#pragma once

#include <cstdint>
#include <span>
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

  // Marks the blocks the packet writes (a later write replaces the mark of
  // an earlier one).
  void Apply(std::span<const uint8_t> packet);
  // Marks every block changed: after a seek, or for what cannot be followed.
  void MarkAll();
  // Takes the marks of other (a map of the same size) over these, as
  // though its packets came after these ones.
  void Merge(const CinepakChanges& other);
  void Clear();

 private:
  // Marks the blocks of one strip's vector chunk; false when the chunk
  // ends early (the decoder stops there too).
  bool ApplyVectors(int chunkId, const uint8_t* data, const uint8_t* end, int x1, int y1, int x2, int y2);
  void Mark(int x, int y, Block b);

  int width_, height_, columns_, rows_;
  std::vector<uint8_t> blocks_;
  bool any_ = false;
  // A file whose frames carry more bytes than their header says (a layout
  // the decoder may skip bytes of) is never followed, from its first packet.
  bool unsure_ = false;
};

}  // namespace kavrel::platform
