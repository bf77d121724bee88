// Colour cursors for SDL from the two monochrome masks of a created cursor.
#include "platform/sdl/cursor_images.h"

#include "platform/sdl/sdl_api.h"

#include <algorithm>
#include <map>

#include "platform/window_system.h"

namespace kavrel::platform::sdl {

namespace {
// Touched only on the message-loop thread.
std::map<CursorId, SDL_Cursor*>& Made() {
  // Built on the first call and owns its cursors: an entry is never null and lives until
  // ReleaseColorCursors.
  static std::map<CursorId, SDL_Cursor*> made;
  return made;
}
}  // namespace

uint32_t CursorPixelColour(bool andBit, bool xorBit) {
  if (!andBit) return xorBit ? 0xFFFFFFFFu : 0xFF000000u;
  return xorBit ? 0x80202020u : 0x00000000u;
}

std::vector<uint32_t> CursorPixels(CursorId cursor, int& width, int& height, int& hotX, int& hotY) {
  CursorMasks m;
  if (!GetCursorMasks(cursor, m)) return {};
  width = m.width;
  height = m.height;
  hotX = m.hotX;
  hotY = m.hotY;
  // Mask rows are padded to whole 16-bit words: a width of 17 gives 32 / 16 * 2 = 4 bytes.
  const size_t rowBytes = static_cast<size_t>((m.width + 15) / 16 * 2);
  std::vector<uint32_t> pixels(static_cast<size_t>(m.width) * static_cast<size_t>(m.height));
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      const size_t byte = static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x / 8);
      // The leftmost pixel is the top bit: x = 10 reads bit 0x20 of the row's second byte.
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      pixels[static_cast<size_t>(y) * static_cast<size_t>(m.width) + static_cast<size_t>(x)] =
          CursorPixelColour((m.andMask[byte] & bit) != 0, (m.xorMask[byte] & bit) != 0);
    }
  return pixels;
}

SDL_Cursor* ColorCursorFor(CursorId cursor) {
  if (auto it = Made().find(cursor); it != Made().end()) return it->second;
  int w = 0, h = 0, hx = 0, hy = 0;
  std::vector<uint32_t> pixels = CursorPixels(cursor, w, h, hx, hy);
  // Leaving here also keeps a zero width or height from the clamps below, whose upper bound would
  // be -1.
  if (pixels.empty()) return nullptr;
  // The surface borrows the vector's memory, so pixels must outlive it. The pitch is in bytes,
  // four a pixel.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  // SDL refuses a hot spot outside the picture, so one that lies beyond an edge is moved onto it.
  SDL_Cursor* made = SDL_CreateColorCursor(surface, std::clamp(hx, 0, w - 1), std::clamp(hy, 0, h - 1));
  SDL_FreeSurface(surface);
  // A failure is not remembered, so the next request tries again.
  if (made) Made()[cursor] = made;
  return made;
}

void ReleaseColorCursors() {
  for (auto& [id, c] : Made()) SDL_FreeCursor(c);
  // Without this a later ColorCursorFor would return a freed cursor.
  Made().clear();
}

}  // namespace kavrel::platform::sdl
