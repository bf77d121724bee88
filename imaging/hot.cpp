// Hot-region sets: reading ".HOT" bitmaps into maps, scaling page
// coordinates to cells, look-ups, fills, block copies, renumbering, save and
// restore.
//
// Hot maps are outside data.  Every bitmap is validated against the bytes
// that hold it before a pixel is read, and every write into a map is
// clipped to the map first: coordinates and sizes from callers may be
// anything.
#include "imaging/hot.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "base/datafile.h"
#include "base/errors.h"
#include "base/unpack.h"

namespace kavrel::imaging {

namespace {

// Made in a Malloc block and released with Free, without constructors.
static_assert(std::is_trivial_v<HotSet>);

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kMinInfoHeaderSize = 40;
constexpr size_t kMinImageSize = kFileHeaderSize + kMinInfoHeaderSize;
// Maps are indexed with 32-bit sizes; no sensible page needs more.
constexpr uint64_t kMaxPixelBytes = std::numeric_limits<int32_t>::max();

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// What the first 54 bytes of a bitmap file image say, checked for an 8-bit
// uncompressed bitmap of sane size.
struct BitmapLayout {
  size_t pixelOffset;  // information header + its size + the colour table
  int32_t width, height;
  int32_t stride;
  bool bottomUp;
  size_t extent;       // pixelOffset + every row (the last one without padding)
};

std::optional<BitmapLayout> ReadLayout(const uint8_t* image) {
  if (image[0] != 'B' || image[1] != 'M') return std::nullopt;
  const uint8_t* info = image + kFileHeaderSize;
  uint32_t headerSize = Get32(info);
  auto width = static_cast<int32_t>(Get32(info + 4));
  auto height = static_cast<int32_t>(Get32(info + 8));
  uint16_t bitCount = Get16(info + 14);
  uint32_t compression = Get32(info + 16);
  uint32_t colours = Get32(info + 32);
  if (headerSize < kMinInfoHeaderSize || headerSize > 1024) return std::nullopt;
  if (bitCount != 8 || compression != 0) return std::nullopt;
  if (colours > 256) return std::nullopt;
  if (colours == 0) colours = 256;
  if (width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min()) return std::nullopt;

  BitmapLayout l{};
  l.width = width;
  l.bottomUp = height > 0;
  l.height = height > 0 ? height : -height;
  uint64_t stride = (static_cast<uint64_t>(width) + 3) & ~uint64_t{3};
  uint64_t rows = stride * static_cast<uint64_t>(l.height);
  if (rows > kMaxPixelBytes) return std::nullopt;
  l.stride = static_cast<int32_t>(stride);
  l.pixelOffset = kFileHeaderSize + headerSize + 4 * size_t{colours};
  l.extent = l.pixelOffset + static_cast<size_t>(rows - stride) + static_cast<size_t>(width);
  return l;
}

void ReportCorrupt(const char* name, int32_t flags) {
  switch (flags & base::kLoadReportMask) {
    case base::kLoadReportError: base::FileError(name); break;
    case base::kLoadReportWarning: base::WarnFileError(name); break;
    default: break;
  }
}

// A ".HOT" image as a validated bitmap; reports a corrupted file otherwise.
std::optional<HotBitmap> AcceptImage(std::span<const uint8_t> image, const char* name, int32_t flags) {
  auto bitmap = ParseHotBitmap(image);
  if (!bitmap) ReportCorrupt(name, flags);
  return bitmap;
}

// The bytes of a ".HOT" file, as the picture loaders read a bitmap file:
// through LoadFile without unpacking or descrambling; an image that does
// not start with "BM" is taken to be packed (any of the methods 'x', '5'
// and '4') and must unpack to one that does.  Reports a missing file and a
// corrupted one as the flags say.
struct HotFile {
  base::MallocBuffer data;
  uint32_t length = 0;
};
std::optional<HotFile> ReadHotFile(const char* name, int32_t flags) {
  base::DataFile file = base::LoadDataFile(name, (flags & base::kLoadReportMask) | base::kLoadNoUnpack | base::kLoadNoDescramble);
  if (!file) return std::nullopt;
  if (file.length >= 2 && file.data[0] == 'B' && file.data[1] == 'M') return HotFile{std::move(file.data), file.length};
  base::UnpackResult unpacked = base::UnpackStream(file.data.get(), file.length);
  if (unpacked.status == base::UnpackStatus::kNoMemory) return std::nullopt;
  if (unpacked.status != base::UnpackStatus::kOk || unpacked.unpackedSize < 2 || unpacked.data[0] != 'B' ||
      unpacked.data[1] != 'M') {
    ReportCorrupt(name, flags);
    return std::nullopt;
  }
  return HotFile{std::move(unpacked.data), unpacked.unpackedSize};
}

void FreeMap(uint8_t*& map, int32_t& width, int32_t& height) {
  base::Deallocate(map);
  map = nullptr;
  width = height = 0;
}

size_t CellCount(int32_t width, int32_t height) { return static_cast<size_t>(width) * static_cast<size_t>(height); }

bool HasMap(const HotSet* set) { return set->map && set->mapWidth > 0 && set->mapHeight > 0; }

// value * cells / dimension rounded toward minus infinity, in 64 bits, then
// held to the 32-bit range.
int32_t ScaleDown(int64_t value, int64_t cells, int64_t dimension) {
  int64_t q = value * cells / dimension;
  if ((value * cells % dimension != 0) && ((value * cells < 0) != (dimension < 0))) --q;
  return static_cast<int32_t>(std::clamp<int64_t>(q, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// A column or row range [begin, end) clipped to [0, limit).
struct Span {
  int64_t begin, end;
  bool Empty() const { return begin >= end; }
};
Span Clip(int64_t start, int64_t length, int32_t limit) {
  return {std::max<int64_t>(start, 0), std::min<int64_t>(start + length, limit)};
}

}  // namespace

int32_t ScaleToCells(int32_t value, int32_t cells, int32_t dimension) {
  return dimension == 0 ? value : ScaleDown(value, cells, dimension);
}

int32_t ScaleToCoordinates(int32_t cell, int32_t cells, int32_t dimension) {
  return dimension == 0 || cells == 0 ? cell : ScaleDown(cell, dimension, cells);
}

std::optional<HotBitmap> ParseHotBitmap(std::span<const uint8_t> image) {
  if (image.size() < kMinImageSize) return std::nullopt;
  auto layout = ReadLayout(image.data());
  if (!layout || layout->extent > image.size()) return std::nullopt;
  return HotBitmap{image.data() + layout->pixelOffset, layout->width, layout->height, layout->stride,
                   layout->bottomUp};
}

std::optional<size_t> HotBitmapExtent(const uint8_t* image) {
  auto layout = ReadLayout(image);
  if (!layout) return std::nullopt;
  return layout->extent;
}

int32_t LoadHotImage(HotSet* set, std::span<const uint8_t> image, const char* name, int32_t flags) {
  if (!IsAlive(set)) return 0;
  auto bitmap = AcceptImage(image, name, flags);
  if (!bitmap) return 0;
  auto* map = static_cast<uint8_t*>(base::Allocate(static_cast<uint32_t>(CellCount(bitmap->width, bitmap->height))));
  if (!map) return 0;
  for (int32_t r = 0; r < bitmap->height; ++r)
    std::memcpy(map + CellCount(bitmap->width, r), bitmap->Row(r), static_cast<size_t>(bitmap->width));

  if (flags & kHotIntoOriginal) {
    base::Deallocate(set->originalMap);
    set->originalMap = map;
    set->originalWidth = bitmap->width;
    set->originalHeight = bitmap->height;
  } else {
    base::Deallocate(set->map);
    set->map = map;
    set->mapWidth = bitmap->width;
    set->mapHeight = bitmap->height;
  }
  return 1;
}

int32_t LoadHotBlockImage(HotSet* set, std::span<const uint8_t> image, const char* name, int32_t x, int32_t y,
                          int32_t width, int32_t height, int32_t flags, int32_t key) {
  if (!IsAlive(set) || !HasMap(set)) return 0;
  auto bitmap = AcceptImage(image, name, flags);
  if (!bitmap) return 0;

  int32_t cx = ScaleToCells(x, set->mapWidth, set->dimensionWidth);
  int32_t cy = ScaleToCells(y, set->mapHeight, set->dimensionHeight);
  int32_t cw = width < 0 ? bitmap->width : ScaleToCells(width, set->mapWidth, set->dimensionWidth);
  int32_t ch = height < 0 ? bitmap->height : ScaleToCells(height, set->mapHeight, set->dimensionHeight);
  // Never more than the bitmap holds, nor outside the map.
  cw = std::min(cw, bitmap->width);
  ch = std::min(ch, bitmap->height);
  Span cols = Clip(cx, cw, set->mapWidth);
  Span rows = Clip(cy, ch, set->mapHeight);
  if (cols.Empty() || rows.Empty()) return 1;

  bool keyed = key >= 0 && key <= 255;
  auto keyValue = static_cast<uint8_t>(key);
  for (int64_t my = rows.begin; my < rows.end; ++my) {
    const uint8_t* src = bitmap->Row(static_cast<int32_t>(my - cy)) + (cols.begin - cx);
    uint8_t* dst = set->map + CellCount(set->mapWidth, static_cast<int32_t>(my)) + cols.begin;
    auto n = static_cast<size_t>(cols.end - cols.begin);
    if (!keyed) {
      std::memcpy(dst, src, n);
      continue;
    }
    for (size_t i = 0; i < n; ++i)
      if (src[i] != keyValue) dst[i] = src[i];
  }
  return 1;
}

namespace {

const char kMemoryName[] = "Memory";

// The image of LoadHotFromMemory as a span of the length its headers claim;
// an empty span when they are not those of an 8-bit bitmap.
std::span<const uint8_t> MemoryImage(const void* dib) {
  if (!dib) return {};
  auto* image = static_cast<const uint8_t*>(dib);
  // The headers have to be read before their claims are known.
  auto extent = HotBitmapExtent(image);
  return extent ? std::span<const uint8_t>(image, *extent) : std::span<const uint8_t>(image, kMinImageSize);
}

}  // namespace

// ---------------------------------------------------------------------
// The operations on a set.  Each checks the set's magic word first.

HotSet* NewHotSet(int32_t width, int32_t height) {
  void* block = base::Allocate(sizeof(HotSet));  // zero-filled; null when memory is short
  if (!block) return nullptr;
  auto* set = new (block) HotSet;
  set->magic = kHotMagic;
  set->dimensionWidth = width;
  set->dimensionHeight = height;
  return set;
}

void DeleteHotSet(HotSet* set) {
  if (!IsAlive(set)) return;
  set->magic = 0;
  FreeMap(set->map, set->mapWidth, set->mapHeight);
  FreeMap(set->originalMap, set->originalWidth, set->originalHeight);
  FreeMap(set->savedMap, set->savedWidth, set->savedHeight);
  base::Deallocate(set);
}

int32_t SetHotDimensions(HotSet* set, int32_t width, int32_t height) {
  if (!IsAlive(set)) return 0;
  set->dimensionWidth = width;
  set->dimensionHeight = height;
  return width;
}

int32_t CreateHotMap(HotSet* set) {
  if (!IsAlive(set)) return 0;
  if (HasMap(set)) return set->mapHeight;
  FreeMap(set->map, set->mapWidth, set->mapHeight);
  int32_t width = std::max(set->dimensionWidth, 0) >> 2;
  int32_t height = std::max(set->dimensionHeight, 0) >> 2;
  if (width == 0 || height == 0) return 0;
  set->map = static_cast<uint8_t*>(base::Allocate(static_cast<uint32_t>(CellCount(width, height))));
  if (set->map) {
    set->mapWidth = width;
    set->mapHeight = height;
  }
  return 0;
}

int32_t DestroyHotMap(HotSet* set) {
  if (IsAlive(set)) FreeMap(set->map, set->mapWidth, set->mapHeight);
  return 0;
}

int32_t LoadHotMap(HotSet* set, const char* name, int32_t flags) {
  if (!IsAlive(set)) return 0;
  if (!name) name = "";
  auto file = ReadHotFile(name, flags);
  if (!file) return 0;
  return LoadHotImage(set, {file->data.get(), file->length}, name, flags);
}

int32_t LoadHotMapFromMemory(HotSet* set, const void* dib, int32_t flags) {
  if (!IsAlive(set)) return 0;
  if (!dib) {
    ReportCorrupt(kMemoryName, flags);
    return 0;
  }
  return LoadHotImage(set, MemoryImage(dib), kMemoryName, flags);
}

int32_t HotRegionAt(const HotSet* set, int32_t x, int32_t y) {
  if (!IsAlive(set) || !HasMap(set)) return -1;
  int32_t cx = ScaleToCells(x, set->mapWidth, set->dimensionWidth);
  int32_t cy = ScaleToCells(y, set->mapHeight, set->dimensionHeight);
  if (cx < 0 || cx >= set->mapWidth || cy < 0 || cy >= set->mapHeight) return -1;
  uint8_t value = set->map[CellCount(set->mapWidth, cy) + static_cast<size_t>(cx)];
  return value == kNoRegion ? -1 : value;
}

int32_t FillHotBlock(HotSet* set, int32_t x, int32_t y, int32_t width, int32_t height, int32_t value) {
  if (!IsAlive(set)) return 0;
  if (width <= 0) return width;
  if (height <= 0) return height;
  CreateHotMap(set);
  if (!HasMap(set)) return 0;

  int64_t cx = ScaleToCells(x, set->mapWidth, set->dimensionWidth);
  int64_t cy = ScaleToCells(y, set->mapHeight, set->dimensionHeight);
  int64_t cw = ScaleToCells(width, set->mapWidth, set->dimensionWidth);
  int64_t ch = ScaleToCells(height, set->mapHeight, set->dimensionHeight);
  // A coarse map: a cell only partly covered still belongs to the block.
  if (set->mapWidth < set->dimensionWidth) ++cw;
  if (set->mapHeight < set->dimensionHeight) ++ch;
  Span cols = Clip(cx, cw, set->mapWidth);
  Span rows = Clip(cy, ch, set->mapHeight);
  if (cols.Empty() || rows.Empty()) return 0;
  for (int64_t r = rows.begin; r < rows.end; ++r)
    std::memset(set->map + CellCount(set->mapWidth, static_cast<int32_t>(r)) + cols.begin,
                static_cast<uint8_t>(value), static_cast<size_t>(cols.end - cols.begin));
  return 0;
}

int32_t HotRegionRect(const HotSet* set, int32_t region, KavrelRect* rect) {
  if (!rect) return -1;
  *rect = {};
  if (!IsAlive(set) || !HasMap(set) || region < 0 || region > 255) return -1;
  int32_t left = set->mapWidth, top = set->mapHeight, right = -1, bottom = -1;
  auto wanted = static_cast<uint8_t>(region);
  for (int32_t r = 0; r < set->mapHeight; ++r) {
    const uint8_t* row = set->map + CellCount(set->mapWidth, r);
    for (int32_t c = 0; c < set->mapWidth; ++c) {
      if (row[c] != wanted) continue;
      left = std::min(left, c);
      right = std::max(right, c);
      top = std::min(top, r);
      bottom = r;
    }
  }
  if (right < 0) return -1;
  rect->left = ScaleToCoordinates(left, set->mapWidth, set->dimensionWidth);
  rect->top = ScaleToCoordinates(top, set->mapHeight, set->dimensionHeight);
  rect->right = ScaleToCoordinates(right + 1, set->mapWidth, set->dimensionWidth);
  rect->bottom = ScaleToCoordinates(bottom + 1, set->mapHeight, set->dimensionHeight);
  return 0;
}

int32_t RenumberHotRegion(HotSet* set, int32_t region, int32_t newValue) {
  if (!IsAlive(set) || !HasMap(set)) return 0;
  size_t cells = CellCount(set->mapWidth, set->mapHeight);
  uint8_t* map = set->map;
  if (newValue == kHotRestoreFromOriginal) {
    if (!set->originalMap || CellCount(set->originalWidth, set->originalHeight) != cells) return 0;
    if (region < 0 || region > 255) return region;
    for (size_t i = 0; i < cells; ++i)
      if (map[i] == region) map[i] = set->originalMap[i];
    return region;
  }
  if (region == -1) {
    std::memset(map, 0, cells);
    return 0;
  }
  if (region == newValue || region < 0 || region > 255) return region;
  std::replace(map, map + cells, static_cast<uint8_t>(region), static_cast<uint8_t>(newValue));
  return region;
}

int32_t LoadHotMapBlock(HotSet* set, const char* name, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t flags, int32_t key) {
  if (!IsAlive(set) || !HasMap(set)) return 0;
  if (!name) name = "";
  auto file = ReadHotFile(name, flags);
  if (!file) return 0;
  return LoadHotBlockImage(set, {file->data.get(), file->length}, name, x, y, width, height, flags, key);
}

int32_t LoadHotMapBlockFromMemory(HotSet* set, const void* dib, int32_t x, int32_t y, int32_t width,
                                  int32_t height, int32_t flags, int32_t key) {
  if (!IsAlive(set) || !HasMap(set)) return 0;
  if (!dib) {
    ReportCorrupt(kMemoryName, flags);
    return 0;
  }
  return LoadHotBlockImage(set, MemoryImage(dib), kMemoryName, x, y, width, height, flags, key);
}

int32_t SaveHotMap(HotSet* set) {
  if (!IsAlive(set)) return 0;
  FreeMap(set->savedMap, set->savedWidth, set->savedHeight);
  if (!HasMap(set)) return 0;
  size_t cells = CellCount(set->mapWidth, set->mapHeight);
  set->savedMap = static_cast<uint8_t*>(base::Allocate(static_cast<uint32_t>(cells)));
  if (!set->savedMap) return 0;
  std::memcpy(set->savedMap, set->map, cells);
  set->savedWidth = set->mapWidth;
  set->savedHeight = set->mapHeight;
  return static_cast<int32_t>(cells);
}

int32_t RestoreHotMap(HotSet* set) {
  if (!IsAlive(set) || !set->savedMap) return 0;
  base::Deallocate(set->map);
  set->map = set->savedMap;
  set->mapWidth = set->savedWidth;
  set->mapHeight = set->savedHeight;
  set->savedMap = nullptr;
  set->savedWidth = set->savedHeight = 0;
  return 1;
}

}  // namespace kavrel::imaging
