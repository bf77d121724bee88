// The bounding rectangle of changed pixels.
#include "platform/sdl/changed_area.h"

#include <cstring>

namespace kavrel::platform::sdl {

Rect ChangedArea(const uint32_t* before, const uint32_t* now, int width, int height, size_t pitch) {
  Rect r{width, height, 0, 0};
  const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
  for (int y = 0; y < height; ++y) {
    const uint32_t* a = before + static_cast<size_t>(y) * pitch;
    const uint32_t* b = now + static_cast<size_t>(y) * pitch;
    // Whole rows compare fast; only a row that differs is walked for its ends.
    if (std::memcmp(a, b, rowBytes) == 0) continue;
    int left = 0, right = width;
    while (a[left] == b[left]) ++left;
    while (a[right - 1] == b[right - 1]) --right;
    if (y < r.top) r.top = y;
    r.bottom = y + 1;
    if (left < r.left) r.left = left;
    if (right > r.right) r.right = right;
  }
  return r.Empty() ? Rect{} : r;
}

}  // namespace kavrel::platform::sdl
