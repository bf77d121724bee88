// The change map of a Cinepak picture's blocks.
#include "platform/cinepak_changes.h"

#include <algorithm>

namespace kavrel::platform {

// Sizes round up so partial edge blocks count: 5 x 4 pixels give two columns and one row, stored
// row by row.
CinepakChanges::CinepakChanges(int width, int height)
    : columns_((width + 3) / 4),
      rows_((height + 3) / 4),
      blocks_(static_cast<size_t>(columns_) * rows_, kUnchanged) {}

void CinepakChanges::MarkAll() {
  std::fill(blocks_.begin(), blocks_.end(), kChanged);
  any_ = true;
}

void CinepakChanges::Clear() {
  // While any_ is false every block is already kUnchanged, so the fill can be skipped.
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
    // Rounding up finds the last block touched: x = 6 covers columns 1 and 2. The clamp keeps edge
    // strips inside the map.
    const int bx1 = std::min((x + 3) / 4, columns_ - 1), by1 = std::min((y + 3) / 4, rows_ - 1);
    for (int by = by0; by <= by1; ++by)
      for (int bx = bx0; bx <= bx1; ++bx) blocks_[static_cast<size_t>(by) * columns_ + bx] = kChanged;
    return;
  }
  const int bx = x / 4, by = y / 4;
  // The newest mark replaces the old one, so kQuarters may follow kChanged.
  if (bx < columns_ && by < rows_) blocks_[static_cast<size_t>(by) * columns_ + bx] = b;
}

}  // namespace kavrel::platform
