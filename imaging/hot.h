// Hot-region sets: a byte map telling which numbered region lies under each
// point of a page, read from ".HOT" files (8-bit bitmaps whose pixel values
// are region numbers) or built with rectangle fills, block copies and
// renumbering.  The C exports (CreateHot ... HotRestore, declared and
// documented in kavrel.h) are thin wrappers on the operations below, which
// take the same arguments and return the same values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "kavrel.h"

namespace kavrel::imaging {

inline constexpr uint32_t kHotMagic = 0x20544F48;  // "HOT "

// Cell value of maps read from files that means "no region".
inline constexpr uint8_t kNoRegion = 255;

// Flags of LoadHot and LoadHotBlock: the two low bits say how a missing or
// corrupted file is reported (1 error, 2 warning, 0 or 3 silent), as for
// LoadFile; kHotIntoOriginal makes LoadHot replace the original map.
inline constexpr int32_t kHotIntoOriginal = 4;

// KillHot with this new value restores the region's cells from the original map.
inline constexpr int32_t kHotRestoreFromOriginal = 1000;

// The record behind a KavrelHotSet handle.  It and its maps come from
// Malloc, so the handle fits the 32-bit values scripts hold.  Maps are
// stored row by row from the top, mapWidth bytes a row; a map pointer is
// null exactly when its size is 0 by 0.
struct HotSet {
  uint32_t magic;                          // kHotMagic while alive, 0 after deletion
  int32_t dimensionWidth, dimensionHeight; // the coordinate space callers use
  uint8_t* map;                            // current map
  uint8_t* originalMap;                    // kept for restoring regions (KillHot 1000)
  int32_t mapWidth, mapHeight;
  int32_t originalWidth, originalHeight;
  int32_t savedWidth, savedHeight;
  uint8_t* savedMap;                       // copy made by HotSave
};

inline HotSet* FromHandle(KavrelHotSet* handle) { return reinterpret_cast<HotSet*>(handle); }
inline KavrelHotSet* ToHandle(HotSet* set) { return reinterpret_cast<KavrelHotSet*>(set); }
inline bool IsAlive(const HotSet* set) { return set && set->magic == kHotMagic; }

// The pixels of a validated 8-bit bitmap image, rows addressed from the top.
struct HotBitmap {
  const uint8_t* pixels;  // row 0 as stored in memory
  int32_t width, height;
  int32_t stride;         // bytes per stored row (width rounded up to 4)
  bool bottomUp;          // positive height in the header: rows stored bottom-up
  const uint8_t* Row(int32_t fromTop) const {
    int32_t stored = bottomUp ? height - 1 - fromTop : fromTop;
    return pixels + static_cast<ptrdiff_t>(stored) * stride;
  }
};

// Checks a bitmap file image ("BM", a 40-byte or larger information header,
// 8 bits per pixel, uncompressed, at most 256 colours, width and height
// nonzero) and that its pixels lie inside the bytes given.  The pixels are
// taken to follow the colour table directly, as everywhere in the library.
// Nothing when any check fails; never reads outside `image`.
std::optional<HotBitmap> ParseHotBitmap(std::span<const uint8_t> image);

// The number of bytes a bitmap file image in memory claims through its
// headers (file header, information header, colour table, pixel rows), or
// nothing when the headers are not those of an 8-bit uncompressed bitmap.
// Reads the first 54 bytes only.  Used where an image comes without a
// length (LoadHotFromMemory): the caller vouches for that many bytes.
std::optional<size_t> HotBitmapExtent(const uint8_t* image);

// LoadHot on a bitmap image already in memory (`name` for the messages):
// what LoadHot and LoadHotFromMemory do once they hold the bytes.  Returns
// 1, or 0 with the maps unchanged.
int32_t LoadHotImage(HotSet* set, std::span<const uint8_t> image, const char* name, int32_t flags);

// LoadHotBlock on a bitmap image already in memory.  Returns 1 or 0.
int32_t LoadHotBlockImage(HotSet* set, std::span<const uint8_t> image, const char* name, int32_t x, int32_t y,
                          int32_t width, int32_t height, int32_t flags, int32_t key);

// The operations on a set, one for each C export (named after it).  Each
// does nothing and returns the export's failure value for a set that is not
// alive.  Those that allocate or load (NewHotSet, CreateHotMap, FillHotBlock,
// the loaders, SaveHotMap) report a lack of memory and, as their flags say,
// a missing or corrupted file through the library's message channel.
HotSet* NewHotSet(int32_t width, int32_t height);                          // CreateHot
void DeleteHotSet(HotSet* set);                                            // DeleteHot
int32_t SetHotDimensions(HotSet* set, int32_t width, int32_t height);      // SetHotDimension
int32_t CreateHotMap(HotSet* set);                                         // CreateHotRegion
int32_t DestroyHotMap(HotSet* set);                                        // DestroyHotRegion
int32_t LoadHotMap(HotSet* set, const char* name, int32_t flags);          // LoadHot
int32_t LoadHotMapFromMemory(HotSet* set, const void* dib, int32_t flags);  // LoadHotFromMemory
int32_t HotRegionAt(const HotSet* set, int32_t x, int32_t y);              // GetHot
int32_t FillHotBlock(HotSet* set, int32_t x, int32_t y, int32_t width, int32_t height, int32_t value);  // HotBlock
int32_t HotRegionRect(const HotSet* set, int32_t region, KavrelRect* rect);  // HotRect
int32_t RenumberHotRegion(HotSet* set, int32_t region, int32_t newValue);    // KillHot
int32_t LoadHotMapBlock(HotSet* set, const char* name, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t flags, int32_t key);  // LoadHotBlock
int32_t LoadHotMapBlockFromMemory(HotSet* set, const void* dib, int32_t x, int32_t y, int32_t width,
                                  int32_t height, int32_t flags, int32_t key);  // LoadHotBlockFromMemory
int32_t SaveHotMap(HotSet* set);     // HotSave
int32_t RestoreHotMap(HotSet* set);  // HotRestore

// Page coordinate to map cell along one axis: value * cells / dimension,
// rounded down; a zero dimension leaves the value unchanged.
int32_t ScaleToCells(int32_t value, int32_t cells, int32_t dimension);
// Map cell to page coordinate: cell * dimension / cells (cells nonzero);
// a zero dimension leaves the value unchanged.
int32_t ScaleToCoordinates(int32_t cell, int32_t cells, int32_t dimension);

}  // namespace kavrel::imaging
