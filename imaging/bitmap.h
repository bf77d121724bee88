// Bitmaps: loading pictures from files and resources as packed DIBs,
// turning them into device bitmaps, and the surface operations through which
// sections are made and copied (one table, one per-thread context).
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/dib.h"
#include "base/unpack.h"
#include "platform/surfaces.h"

namespace kavrel::imaging {

enum class BitmapError {
  kNone,
  kNotFound,  // missing or unreadable file or resource
  kCorrupt,   // neither a valid bitmap nor a packed one that unpacks to one
  kNoMemory,  // outofmemory has been called
};

// A packed DIB: a bitmap file's bytes ("BM" and the file header first) in
// one Malloc block, checked with CheckDib.
struct PackedDib {
  base::MallocBuffer data;
  size_t size = 0;
  BitmapError error = BitmapError::kNone;
  explicit operator bool() const { return data != nullptr; }
};

// Checks bytes that claim to be a picture: a "BM" image valid under
// CheckDib is copied; anything else is unpacked and the result must be one.
PackedDib PackedDibFromBytes(const uint8_t* bytes, size_t size);

// Reads a bitmap file, plain or packed (a Windows-style name).  errorMode 1
// reports a missing file with filenotfound and a corrupt one with
// fileerror; 2 with warnfilenotfound / warnfileerror; other values are
// silent.
PackedDib LoadBitmapFromFile(const char* name, int32_t errorMode);

// A bitmap resource of a module that holds a whole bitmap file, plain or
// packed.  Nothing is reported.
PackedDib LoadBitmapFromResource(void* module, const char* name, const char* type);

// The colours of a picture's colour table as COLORREFs (0x00BBGGRR).
std::vector<uint32_t> ColourTable(const BitmapInfoHeader& header, const uint8_t* table);

// A screen-compatible device bitmap holding the picture (1, 4, 8, 24 or 32
// bits per pixel, uncompressed); the caller checked that pixels hold
// stride * |height| bytes.  0 on failure.
platform::SurfaceHandle DeviceBitmapFromDib(const BitmapInfoHeader& header, const uint8_t* colourTable,
                                            const uint8_t* pixels);

// A bitmap resource (type 2, starting with the information header) as a
// device bitmap, and a palette made from its colour table in *palette
// (untouched when the resource is missing; 0 when it has no table).
platform::SurfaceHandle LoadDeviceBitmap(void* module, const char* name, platform::SurfaceHandle* palette);

// A screen-compatible bitmap filled black, or white.
platform::SurfaceHandle CreateFilledBitmap(int width, int height, bool white);

// ---------------------------------------------------------------------------
// Surface operations
// ---------------------------------------------------------------------------

// The one table through which sections are created and copied to other
// surfaces.  It starts as (and on POSIX stays) the platform's own
// operations; a Windows build could put another implementation here.
struct SurfaceOps {
  bool (*blit)(platform::SurfaceHandle dst, int x, int y, int w, int h, platform::SurfaceHandle src, int sx,
               int sy);
  platform::SurfaceHandle (*createSection)(platform::SurfaceHandle context, const void* bitmapInfo,
                                           uint8_t** pixels);
  platform::SurfaceHandle (*createContext)();
};
const SurfaceOps& CurrentSurfaceOps();

// This thread's memory context for copying sections, made with
// createContext on first use and deleted when the thread ends.
platform::SurfaceHandle ThreadSurfaceContext();

}  // namespace kavrel::imaging
