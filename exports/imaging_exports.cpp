// The imaging family of the C API: bitmaps and surfaces, sprites and their
// transformed variants, blocks and transparent blits (see kavrel.h).
#include <cstring>
#include <optional>

#include "exports/sprite_guard.h"
#include "imaging/bitmap.h"
#include "imaging/blocks.h"
#include "imaging/device_blits.h"
#include "imaging/sprite.h"
#include "kavrel.h"
#include "platform/printing.h"
#include "platform/surfaces.h"
#include "platform/window_system.h"
#include "present/text_render.h"

namespace {

using namespace kavrel::imaging;
using kavrel::exports::GuardedSpriteCall;

// Draw passes one of these two as minHeader, depending only on whether the caller gave a clip
// rectangle. The free rotation uses neither.
constexpr int kUnclippedHeader = 12;
constexpr int kClippedHeader = 8;

// Any nonzero mirror flag counts as true. The paint mode, colour and table are left at their
// defaults; the mask and translate exports set them on the returned value before drawing.
SpriteDraw Placement(int32_t x, int32_t y, int32_t mirrorX, int32_t mirrorY) {
  return SpriteDraw{x, y, mirrorX != 0, mirrorY != 0};
}

// The unclipped routines draw where the caller promises the sprite fits;
// they still never write outside the picture.
int32_t Draw(void* pixels, const void* header, const void* sprite, int32_t index, const SpriteDraw& d,
             const ClipRect* clip, bool turned) {
  // The sprite comes as a bare pointer with no length, so the reading of the headers and the
  // drawing both run inside the guard.
  return GuardedSpriteCall([&]() -> int32_t {
    const auto surface = SurfaceFromDib(pixels, header);
    if (!surface) return 0;
    // No rectangle means the whole picture. A given rectangle is used as it stands: the -1
    // convention of DrawRotated does not apply here.
    const ClipRect r = clip ? *clip : WholeSurface(*surface);
    const int minHeader = clip ? kClippedHeader : kUnclippedHeader;
    // Both routines take the same arguments, so the quarter turn shares its clipping, mirroring
    // and header rule with the upright drawing.
    const bool ok = turned ? DrawSpriteRotated90(*surface, r, UnboundedSprite(sprite), index, d, minHeader)
                           : DrawSprite(*surface, r, UnboundedSprite(sprite), index, d, minHeader);
    return ok ? 1 : 0;
  });
}

// The free rotation, clipped to the picture when there is no rectangle (the
// unclipped member) or its right and bottom are both -1.
int32_t DrawRotated(void* pixels, const void* header, const void* sprite, int32_t index, double angle,
                    const SpriteDraw& d, const ClipRect* clip) {
  return GuardedSpriteCall([&]() -> int32_t {
    const auto surface = SurfaceFromDib(pixels, header);
    if (!surface) return 0;
    // The ?: binds looser than the ||, so this reads as (no clip, or both are -1) ? whole picture
    // : the rectangle. Both values must be -1: right -1 with bottom 50 is used as an ordinary
    // rectangle. When both are, left and top are ignored too.
    const ClipRect r = !clip || (clip->right == -1 && clip->bottom == -1) ? WholeSurface(*surface) : *clip;
    return DrawSpriteRotated(*surface, r, UnboundedSprite(sprite), index, angle, d) ? 1 : 0;
  });
}

// Gives an empty result in two cases: the guarded call did not complete, or QuerySpriteSizes
// itself found no sizes. Callers see no difference and return 0 for both.
std::optional<SpriteSizes> QuerySizes(const void* sprite, int32_t index, bool extended) {
  std::optional<SpriteSizes> sizes;
  // On failure an explicit nullopt is returned and not the variable, so nothing that an
  // interrupted call may have left in it reaches the caller.
  if (!kavrel::platform::Guarded([&] { sizes = QuerySpriteSizes(UnboundedSprite(sprite), index, extended); }))
    return std::nullopt;
  return sizes;
}

// A null out means the caller does not want the pair; otherwise it must have room for two values.
// The comma joins both assignments under the one if.
void Store2(int32_t* out, int a, int b) {
  if (out) out[0] = a, out[1] = b;
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------
// Bitmaps and surfaces
// ---------------------------------------------------------------------------

KAVREL_API void* KAVREL_CALL LoadBitmapFile(const char* name, int32_t errorMode) {
  // release gives up ownership, so the data outlives the temporary result and belongs to the
  // caller from then on. Returning the bare pointer without it would leave the caller with freed
  // memory.
  return LoadBitmapFromFile(name, errorMode).data.release();
}

KAVREL_API void* KAVREL_CALL LoadBitmapResource(void* module, const char* name, const char* type) {
  // Ownership passes to the caller, as in LoadBitmapFile.
  return LoadBitmapFromResource(module, name, type).data.release();
}

KAVREL_API KavrelSurface KAVREL_CALL LoadBitmapEx(void* module, const char* name, KavrelSurface* palette) {
  return LoadDeviceBitmap(module, name, palette);
}

KAVREL_API KavrelSurface KAVREL_CALL DIBToDDB(const void* infoHeader, const void* pixels, KavrelSurface palette) {
  // Tested before the screen context is obtained, so this early return has nothing to give back.
  if (infoHeader == nullptr || pixels == nullptr) return 0;
  BitmapInfoHeader h;
  // Copied and not read through a cast pointer, so the caller's header may lie at any alignment.
  // It must still have all sizeof h bytes readable.
  std::memcpy(&h, infoHeader, sizeof h);
  const kavrel::platform::SurfaceHandle screen = kavrel::platform::ScreenContext();
  // The palette has to be selected and realized before the bitmap is made from the context's
  // colours, and the one it displaced is kept for putting back. A zero palette skips all of these
  // steps.
  const kavrel::platform::SurfaceHandle previous = palette ? kavrel::platform::SelectPalette(screen, palette, false) : 0;
  if (palette) kavrel::platform::RealizePalette(screen);
  // The colour table is looked for h.size bytes after the start of the header, using the size the
  // header states and not sizeof h, so a longer header works as well: a size of 40 puts the table
  // at byte 40.
  const KavrelSurface bitmap =
      DeviceBitmapFromDib(h, static_cast<const uint8_t*>(infoHeader) + h.size, static_cast<const uint8_t*>(pixels));
  // The old palette goes back before the context is released, since the handle must not be used
  // after that.
  if (palette) kavrel::platform::SelectPalette(screen, previous, false);
  kavrel::platform::ReleaseScreenContext(screen);
  return bitmap;
}

KAVREL_API KavrelSurface KAVREL_CALL CreateEmptyBitmap(int32_t width, int32_t height, int32_t white) {
  return CreateFilledBitmap(width, height, white != 0);
}

KAVREL_API int32_t KAVREL_CALL GetBitCount(uint32_t value) { return BitCount(value); }

KAVREL_API int32_t KAVREL_CALL DeleteSurfaceObject(KavrelSurface object) {
  // Printer contexts have handles of their own range.
  if (kavrel::platform::DeletePrinterHandle(object)) return 1;
  // Reached only when the printer side did not delete the handle, so each object is deleted by one
  // side at most.
  return kavrel::platform::DeleteSurfaceObject(object) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Sprites
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL DIBDisplaySprite(void* pixels, const void* infoHeader, int32_t x, int32_t y,
                                                int32_t mirrorX, int32_t mirrorY, const void* sprite, int32_t index) {
  // The null clip selects the whole picture and also the 12 minimum for the header; false means no
  // quarter turn.
  return Draw(pixels, infoHeader, sprite, index, Placement(x, y, mirrorX, mirrorY), nullptr, false);
}

KAVREL_API int32_t KAVREL_CALL DIBDisplaySpriteEx(void* pixels, const void* infoHeader, int32_t x, int32_t y,
                                                  int32_t mirrorX, int32_t mirrorY, int32_t left, int32_t top,
                                                  int32_t right, int32_t bottom, const void* sprite, int32_t index) {
  // Giving a rectangle does more than clip: it also lowers the header minimum in Draw from 12 to
  // 8.
  const ClipRect clip{left, top, right, bottom};
  return Draw(pixels, infoHeader, sprite, index, Placement(x, y, mirrorX, mirrorY), &clip, false);
}

KAVREL_API int32_t KAVREL_CALL DIBMaskSprite(void* pixels, const void* infoHeader, int32_t x, int32_t y,
                                             int32_t mirrorX, int32_t mirrorY, const void* sprite, int32_t index,
                                             int32_t colour) {
  SpriteDraw d = Placement(x, y, mirrorX, mirrorY);
  d.paint = SpritePaint::kMask;
  // Only the low 8 bits of the colour survive: 255 stays 255, while 256 becomes 0.
  d.colour = static_cast<uint8_t>(colour);
  return Draw(pixels, infoHeader, sprite, index, d, nullptr, false);
}

KAVREL_API int32_t KAVREL_CALL GetSpriteSize(const void* sprite, int32_t index, int32_t* size) {
  const auto s = QuerySizes(sprite, index, false);
  // On failure size is left as the caller had it, so the result must be checked before the values
  // are used.
  if (!s) return 0;
  Store2(size, s->frameWidth, s->frameHeight);
  return 1;
}

KAVREL_API int32_t KAVREL_CALL GetSpriteSizeEx(const void* sprite, int32_t index, int32_t* size, int32_t* offset,
                                               int32_t* storedSize) {
  // Asks for the extended sizes, which the offset and stored size below are taken from;
  // GetSpriteSize asks for the plain ones.
  const auto s = QuerySizes(sprite, index, true);
  if (!s) return 0;
  // Each of the three arrays may be null independently of the others. Pairs are stored horizontal
  // value first: width then height, or x then y.
  Store2(size, s->frameWidth, s->frameHeight);
  Store2(offset, s->offsetX, s->offsetY);
  Store2(storedSize, s->storedWidth, s->storedHeight);
  return 1;
}

// ---------------------------------------------------------------------------
// Transformed sprites
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL DIBTranslateSprite(void* pixels, const void* infoHeader, int32_t x, int32_t y,
                                                  int32_t mirrorX, int32_t mirrorY, const void* sprite,
                                                  int32_t index, const uint8_t* table) {
  SpriteDraw d = Placement(x, y, mirrorX, mirrorY);
  // Only the paint mode and the table differ from DIBDisplaySprite; the path through Draw is the
  // same.
  d.paint = SpritePaint::kTranslate;
  d.table = table;
  return Draw(pixels, infoHeader, sprite, index, d, nullptr, false);
}

KAVREL_API int32_t KAVREL_CALL DIBTranslateSpriteEx(void* pixels, const void* infoHeader, int32_t x, int32_t y,
                                                    int32_t mirrorX, int32_t mirrorY, int32_t left, int32_t top,
                                                    int32_t right, int32_t bottom, const void* sprite,
                                                    int32_t index, const uint8_t* table) {
  SpriteDraw d = Placement(x, y, mirrorX, mirrorY);
  d.paint = SpritePaint::kTranslate;
  d.table = table;
  // The rectangle is a local whose address goes to Draw, which is done with it before this
  // function returns.
  const ClipRect clip{left, top, right, bottom};
  return Draw(pixels, infoHeader, sprite, index, d, &clip, false);
}

KAVREL_API int32_t KAVREL_CALL DIBRotateSprite90(void* pixels, const void* infoHeader, int32_t x, int32_t y,
                                                 int32_t mirrorX, int32_t mirrorY, const void* sprite,
                                                 int32_t index) {
  // true picks the quarter turn in Draw. The mirror flags travel in the same placement as for an
  // upright sprite.
  return Draw(pixels, infoHeader, sprite, index, Placement(x, y, mirrorX, mirrorY), nullptr, true);
}

KAVREL_API int32_t KAVREL_CALL DIBRotateSprite90Ex(void* pixels, const void* infoHeader, int32_t x, int32_t y,
                                                   int32_t mirrorX, int32_t mirrorY, int32_t left, int32_t top,
                                                   int32_t right, int32_t bottom, const void* sprite,
                                                   int32_t index) {
  const ClipRect clip{left, top, right, bottom};
  return Draw(pixels, infoHeader, sprite, index, Placement(x, y, mirrorX, mirrorY), &clip, true);
}

KAVREL_API int32_t KAVREL_CALL DIBRotateSprite(void* pixels, const void* infoHeader, int32_t x, int32_t y,
                                               double angle, int32_t mirrorX, int32_t mirrorY, const void* sprite,
                                               int32_t index) {
  // The angle is passed on unconverted. The null rectangle makes DrawRotated clip to the whole
  // picture.
  return DrawRotated(pixels, infoHeader, sprite, index, angle, Placement(x, y, mirrorX, mirrorY), nullptr);
}

KAVREL_API int32_t KAVREL_CALL DIBRotateSpriteEx(void* pixels, const void* infoHeader, int32_t x, int32_t y,
                                                 double angle, int32_t mirrorX, int32_t mirrorY, int32_t left,
                                                 int32_t top, int32_t right, int32_t bottom, const void* sprite,
                                                 int32_t index) {
  // A rectangle of 10, 10, -1, -1 counts as none: DrawRotated then clips to the whole picture and
  // drops the two 10s.
  const ClipRect clip{left, top, right, bottom};
  return DrawRotated(pixels, infoHeader, sprite, index, angle, Placement(x, y, mirrorX, mirrorY), &clip);
}

// ---------------------------------------------------------------------------
// Blocks and transparent blits
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL DIBCopyBlock(void* dstPixels, const void* dstHeader, int32_t x, int32_t y, int32_t w,
                                            int32_t h, const void* srcPixels, const void* srcHeader, int32_t sx,
                                            int32_t sy) {
  const auto dst = SurfaceFromDib(dstPixels, dstHeader);
  // The const_cast is there because SurfaceFromDib takes writable pixels; this surface serves only
  // as the source of the copy.
  const auto src = SurfaceFromDib(const_cast<void*>(srcPixels), srcHeader);
  if (!dst || !src) return 0;
  CopyBlock(*dst, x, y, w, h, *src, sx, sy);
  // 1 means that both pictures were usable. It does not tell how much of the block was copied.
  return 1;
}

KAVREL_API int32_t KAVREL_CALL DIBSetBlock(void* pixels, const void* infoHeader, int32_t x, int32_t y, int32_t w,
                                           int32_t h, int32_t colour) {
  const auto dst = SurfaceFromDib(pixels, infoHeader);
  if (!dst) return 0;
  // The colour is cut to its low 8 bits, as in DIBMaskSprite.
  SetBlock(*dst, x, y, w, h, static_cast<uint8_t>(colour));
  return 1;
}

KAVREL_API int32_t KAVREL_CALL DIBGetBlock(void* saved, int32_t w, int32_t h, const void* pixels,
                                           const void* infoHeader, int32_t x, int32_t y) {
  const auto src = SurfaceFromDib(const_cast<void*>(pixels), infoHeader);
  // The length of saved is not a parameter: it is worked out from w and h, so the caller must have
  // allocated at least SavedBlockSize(w, h) bytes.
  if (!src || saved == nullptr) return 0;
  // The caller allocated the block for the size it asks for.
  return GetBlock({static_cast<uint8_t*>(saved), SavedBlockSize(w, h)}, w, h, *src, x, y) ? 1 : 0;
}

KAVREL_API int32_t KAVREL_CALL DIBPutBlock(void* pixels, const void* infoHeader, const void* saved) {
  const auto dst = SurfaceFromDib(pixels, infoHeader);
  if (!dst || saved == nullptr) return 0;
  const auto* b = static_cast<const uint8_t*>(saved);
  // A saved block opens with this tag, and the dimensions that follow mean something only if it
  // matches. At least 8 bytes must be readable.
  if (std::memcmp(b, "SSAV", 4) != 0) return 0;
  // Width and height are 16-bit values, low byte first: bytes 0x40 and 0x01 give 64 + 256 = 320.
  const int w = b[4] | (b[5] << 8), h = b[6] | (b[7] << 8);
  // The size comes from the block's own dimensions by the same function that DIBGetBlock uses, so
  // the caller passes no length but must supply the whole block.
  return PutBlock(*dst, {b, SavedBlockSize(w, h)}) ? 1 : 0;
}

KAVREL_API int32_t KAVREL_CALL TransBlt(KavrelSurface dst, int32_t x, int32_t y, int32_t w, int32_t h,
                                        KavrelSurface src, int32_t sx, int32_t sy, int32_t whiteKey) {
  return TransparentBlit(dst, x, y, w, h, src, sx, sy, whiteKey != 0) ? 1 : 0;
}

KAVREL_API int32_t KAVREL_CALL TransXchgBlt(KavrelSurface dst, int32_t x, int32_t y, int32_t w, int32_t h,
                                            KavrelSurface src, int32_t sx, int32_t sy, int32_t whiteKey) {
  return TransparentExchange(dst, x, y, w, h, src, sx, sy, whiteKey != 0) ? 1 : 0;
}

KAVREL_API KavrelSurface KAVREL_CALL CreateCursorFromBitmap(void* module, int32_t x, int32_t y, int32_t hotX,
                                                            int32_t hotY, KavrelSurface bitmap,
                                                            KavrelSurface palette) {
  return CursorFromBitmap(x, y, hotX, hotY, bitmap, palette);
}

KAVREL_API int32_t KAVREL_CALL CenterWindow(uint32_t window) {
  namespace platform = kavrel::platform;
  platform::Rect r;
  // The rectangle is filled by the second call, so r is read only after that has succeeded.
  if (!platform::IsWindow(window) || !platform::GetWindowRect(window, r)) return 0;
  const int width = r.Width(), height = r.Height();
  // Half of the spare room goes to each side: an 800 wide window on a 1920 wide screen lands at x
  // = 560. A window larger than the screen gets a negative position, -100 for 1000 on 800, and so
  // sticks out equally on both sides. Its size is passed back unchanged.
  return platform::MoveWindow(window, (platform::ScreenWidth() - width) >> 1, (platform::ScreenHeight() - height) >> 1,
                              width, height, true)
             ? 1
             : 0;
}

KAVREL_API int32_t KAVREL_CALL GetTextDimension(KavrelSurface context, const char* text, int32_t* size) {
  if (text == nullptr) return 0;
  kavrel::platform::FontRef font = kavrel::platform::ContextFont(context);
  // A context without a font of its own is measured with the system font; only when that is absent
  // too does the function give up with 0.
  if (!font) font = kavrel::platform::SystemFont();
  if (!font) return 0;
  const kavrel::present::TextSize t = kavrel::present::MeasureText(*font, text);
  Store2(size, t.width, t.height);
  // The height serves as the result as well, so a caller who needs nothing else may pass a null
  // size.
  return t.height;
}

KAVREL_API int32_t KAVREL_CALL pstrcmp(const uint8_t* first, const uint8_t* second) {
  // A null on either side returns 0 without comparing, so 0 alone does not prove that two strings
  // were compared.
  if (first == nullptr || second == nullptr) return 0;
  return ComparePascalStrings(first, second);
}

KAVREL_API int32_t KAVREL_CALL cpstrcmp(const char* text, const uint8_t* pascal) {
  if (text == nullptr || pascal == nullptr) return 0;
  // The order of the arguments matters: the C string comes first and the Pascal string second.
  return CompareCToPascal(text, pascal);
}

}  // extern "C"
