// Sprites drawn straight onto pages: plain, mirrored, turned by quarters or
// by any angle, clipped to the picture, in storage mode 1 only.
#include <algorithm>

#include "imaging/sprite.h"
#include "present/page.h"

namespace kavrel::present {

namespace {

// The sprite routines take an inclusive clip rectangle: the picture.
template <typename Draw>
bool PageSprite(Page& page, std::span<const uint8_t> sprites, int32_t index, int32_t x, int32_t y, double turn,
                Draw draw) {
  if (PageMode() != 1 || !page.HasPicture()) return false;
  imaging::ClipRect clip{0, 0, page.width - 1, page.height - 1};
  bool ok = draw(page.Pixels(), clip);
  // The area a sprite may cover around its position, whichever way it is
  // mirrored or turned: its frame's larger side (times 1.5 when turned
  // freely) in every direction.
  if (auto sizes = imaging::QuerySpriteSizes(sprites, index, false)) {
    int64_t reach = std::max(sizes->frameWidth, sizes->frameHeight) + 1;
    if (turn != 0) reach = reach * 3 / 2 + 1;
    reach = std::min<int64_t>(reach, 1 << 20);
    MarkEdges(page, x - reach, y - reach, x + reach, y + reach);
  }
  return ok;
}

}  // namespace

bool DrawPageSprite(Page& page, std::span<const uint8_t> sprites, int32_t index, int32_t x, int32_t y, bool mirrorX,
                    bool mirrorY) {
  return PageSprite(page, sprites, index, x, y, 0, [&](const imaging::Surface8& s, imaging::ClipRect clip) {
    const imaging::SpriteDraw d{x, y, mirrorX, mirrorY};
    return imaging::DrawSprite(s, clip, sprites, index, d, 8);
  });
}

bool DrawPageSprite90(Page& page, std::span<const uint8_t> sprites, int32_t index, int32_t x, int32_t y, bool mirrorX,
                      bool mirrorY) {
  return PageSprite(page, sprites, index, x, y, 0, [&](const imaging::Surface8& s, imaging::ClipRect clip) {
    const imaging::SpriteDraw d{x, y, mirrorX, mirrorY};
    return imaging::DrawSpriteRotated90(s, clip, sprites, index, d, 8);
  });
}

bool DrawPageSpriteRotated(Page& page, std::span<const uint8_t> sprites, int32_t index, int32_t x, int32_t y,
                           double degrees, bool mirrorX, bool mirrorY) {
  return PageSprite(page, sprites, index, x, y, 1, [&](const imaging::Surface8& s, imaging::ClipRect clip) {
    const imaging::SpriteDraw d{x, y, mirrorX, mirrorY};
    return imaging::DrawSpriteRotated(s, clip, sprites, index, degrees, d);
  });
}

}  // namespace kavrel::present
