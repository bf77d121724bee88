// The palette family of the C API: logical and identity palettes, the
// system palette, pictures brought onto palettes, gamma, and the DirectDraw
// palette helpers (see kavrel.h).
#include <cstring>

#include "imaging/palette.h"
#include "kavrel.h"

namespace {
using namespace kavrel::imaging;
}  // namespace

extern "C" {

KAVREL_API void* KAVREL_CALL PaletteFromDIB(const void* infoHeader) { return PaletteFromDib(infoHeader); }

KAVREL_API void* KAVREL_CALL CreateIdentityPalette(const void* logPalette) {
  // The full name is needed: this export has the same name, and the using directive makes both
  // visible here. The same holds for the other calls below that spell out the namespace.
  return kavrel::imaging::CreateIdentityPalette(static_cast<const uint8_t*>(logPalette));
}

KAVREL_API void* KAVREL_CALL IdentityPaletteFromDIB(const void* infoHeader) {
  return IdentityPaletteFromDib(infoHeader);
}

KAVREL_API void* KAVREL_CALL GetLogPalette(KavrelSurface palette) { return kavrel::imaging::GetLogPalette(palette); }

KAVREL_API void KAVREL_CALL ClearSystemPalette(void) { kavrel::imaging::ClearSystemPalette(); }

KAVREL_API void KAVREL_CALL SetSystemPaletteUseEx(int32_t takeOver) {
  kavrel::imaging::SetSystemPaletteUseEx(takeOver != 0);
}

// Turns the bool into the API's 1 or 0.
KAVREL_API int32_t KAVREL_CALL DIBSetPalette(void* infoHeader, KavrelSurface palette) {
  return DibSetPalette(infoHeader, palette) ? 1 : 0;
}

// Works on the pixels in place, for which the caller gives no length: the byte count comes from
// the header, so the header must describe exactly these pixels.
KAVREL_API int32_t KAVREL_CALL DIBMapToPalette(void* pixels, void* infoHeader, KavrelSurface palette) {
  // This check has to come first, because MappedPixelBytes is given the header before
  // DibMapToPalette is entered.
  if (!infoHeader) return 0;
  return DibMapToPalette(static_cast<uint8_t*>(pixels), MappedPixelBytes(infoHeader), infoHeader, palette) ? 1 : 0;
}

KAVREL_API int32_t KAVREL_CALL Gamma(int32_t value, double gamma) { return GammaValue(value, gamma); }

KAVREL_API int32_t KAVREL_CALL GetDDPalSizeFromFlags(const void* pixelFormat) {
  if (!pixelFormat) return 0;
  uint32_t flags;
  // The flags are the second 32-bit field of a DirectDraw pixel format, after its size field,
  // hence offset 4. Copying the bytes asks no alignment of the pointer.
  std::memcpy(&flags, static_cast<const uint8_t*>(pixelFormat) + 4, 4);
  return DdPalSizeFromFlags(flags);
}

KAVREL_API int32_t KAVREL_CALL GetDDPalSize(KavrelSurface palette) { return DdPalSize(palette); }

KAVREL_API uint32_t KAVREL_CALL PalSizeToCaps(int32_t entries) { return kavrel::imaging::PalSizeToCaps(entries); }

// The first argument is ignored, so it may be null; only the bitmap's header decides the palette.
KAVREL_API KavrelSurface KAVREL_CALL DDPaletteFromBitmap(void* directDraw, const void* infoHeader) {
  (void)directDraw;  // palettes are the platform's own on POSIX
  return DdPaletteFromBitmap(infoHeader);
}

}  // extern "C"
