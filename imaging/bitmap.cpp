// Bitmaps: the loaders of packed DIBs, device bitmaps made from pictures,
// and the surface operations with the per-thread surface context.
#include "imaging/bitmap.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/datafile.h"
#include "base/errors.h"
#include "kavrel.h"
#include "platform/platform.h"

namespace kavrel::imaging {

namespace {

// The unique_ptr that uses this calls it only for a non-null pointer, so a failed fopen never
// reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

// The result carries no data, only the reason, so callers must look at the error before they touch
// the bytes.
PackedDib Failure(BitmapError e) {
  PackedDib d;
  d.error = e;
  return d;
}

// Mode 1 raises the error functions and mode 2 the warning ones; any other mode stays silent.
// kNoMemory matches neither branch, so it is never announced here and shows only in the returned
// error.
void Report(const char* name, int32_t errorMode, BitmapError e) {
  if (e == BitmapError::kNotFound) {
    if (errorMode == 1) base::FileNotFound(name);
    else if (errorMode == 2) base::WarnFileNotFound(name);
  } else if (e == BitmapError::kCorrupt) {
    if (errorMode == 1) base::FileError(name);
    else if (errorMode == 2) base::WarnFileError(name);
  }
}

// Applied both to plain files and to the output of the unpacker, so that either route yields data
// with a checked layout.
bool ValidImage(const uint8_t* bytes, size_t size) {
  return IsBitmapFile(bytes, size) && CheckDib({bytes, size}).layout.has_value();
}

// One pixel of a row as a colour, for the depths device bitmaps take.
uint32_t PixelColour(const uint8_t* row, int x, int bits, const std::vector<uint32_t>& table) {
  // Packed pixels run from the high bits down. At 1 bit, x = 10 reads byte 1 shifted right by 5;
  // at 4 bits, x = 3 reads the low half of byte 1.
  uint32_t index;
  switch (bits) {
    case 1: index = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
    case 4: index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15; break;
    case 8: index = row[x]; break;
    case 24:
    case 32: {
      // Bytes are stored blue, green, red, while the colour keeps red lowest: 10 20 30 (hex)
      // becomes 0x102030. The fourth byte of a 32-bit pixel is ignored.
      const uint8_t* p = row + x * (bits / 8);
      return p[2] | (p[1] << 8) | (uint32_t{p[0]} << 16);
    }
    default: return 0;
  }
  // An index past a short colour table gives 0 (black) instead of reading beyond its end.
  return index < table.size() ? table[index] : 0;
}

}  // namespace

// Bytes that don't start as a bitmap file are taken for a packed stream, and what comes out must
// pass the same check. An unpacker failure other than lack of memory counts as corrupt.
PackedDib PackedDibFromBytes(const uint8_t* bytes, size_t size) {
  if (IsBitmapFile(bytes, size)) {
    // The size limit keeps the cast to 32 bits below from cutting the length short, which would
    // make the copy overrun its block.
    if (!ValidImage(bytes, size) || size > std::numeric_limits<uint32_t>::max())
      return Failure(BitmapError::kCorrupt);
    PackedDib d;
    d.data.reset(static_cast<uint8_t*>(base::Allocate(static_cast<uint32_t>(size))));
    if (!d.data) return Failure(BitmapError::kNoMemory);
    std::memcpy(d.data.get(), bytes, size);
    d.size = size;
    return d;
  }
  base::UnpackResult u = base::UnpackStream(bytes, size);
  if (u.status == base::UnpackStatus::kNoMemory) return Failure(BitmapError::kNoMemory);
  if (u.status != base::UnpackStatus::kOk || !ValidImage(u.data.get(), u.unpackedSize))
    return Failure(BitmapError::kCorrupt);
  PackedDib d;
  d.data = std::move(u.data);
  d.size = u.unpackedSize;
  return d;
}

// A null name fails without a report, whatever errorMode says. Files that cannot be opened,
// measured or fully read all count as not found; only bad contents count as corrupt.
PackedDib LoadBitmapFromFile(const char* name, int32_t errorMode) {
  if (name == nullptr) return Failure(BitmapError::kNotFound);
  const std::string path = platform::ResolvePath(name);
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  // Stays -1 when the open or the seek fails, so the single test below catches those cases along
  // with a failing ftell.
  long length = -1;
  if (f && std::fseek(f.get(), 0, SEEK_END) == 0) length = std::ftell(f.get());
  if (!f || length < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0 ||
      static_cast<unsigned long>(length) > std::numeric_limits<uint32_t>::max()) {
    Report(name, errorMode, BitmapError::kNotFound);
    return Failure(BitmapError::kNotFound);
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
    Report(name, errorMode, BitmapError::kNotFound);
    return Failure(BitmapError::kNotFound);
  }
  f.reset();
  PackedDib d = PackedDibFromBytes(bytes.data(), bytes.size());
  if (!d) Report(name, errorMode, d.error);
  return d;
}

// Takes no error mode and reports nothing; the caller learns of a failure only from the result.
PackedDib LoadBitmapFromResource(void* module, const char* name, const char* type) {
  const auto bytes = base::FindResource(module, name, type);
  if (!bytes) return Failure(BitmapError::kNotFound);
  return PackedDibFromBytes(bytes->data(), bytes->size());
}

// Turns the four-byte blue, green, red, unused entries into colours with red lowest. The caller
// must ensure that the table's bytes are really present, as only the count is capped, at 256.
std::vector<uint32_t> ColourTable(const BitmapInfoHeader& header, const uint8_t* table) {
  std::vector<uint32_t> colours;
  const uint32_t entries = std::min<uint32_t>(ColourTableEntries(header), 256);
  for (uint32_t k = 0; k < entries; ++k) {
    const uint8_t* q = table + 4 * k;
    colours.push_back(q[2] | (q[1] << 8) | (uint32_t{q[0]} << 16));
  }
  return colours;
}

// Draws pixel by pixel into a 32-bit bitmap, which the caller then owns. The pixel data is not
// bounds-checked here, so the layout must have been validated first, as LoadDeviceBitmap does with
// CheckDib.
platform::SurfaceHandle DeviceBitmapFromDib(const BitmapInfoHeader& h, const uint8_t* colourTable,
                                            const uint8_t* pixels) {
  if (h.compression != 0 || h.width <= 0 || h.height == 0) return 0;
  const int height = h.height < 0 ? -h.height : h.height;
  const platform::SurfaceHandle bitmap = platform::CreateDeviceBitmap(h.width, height, 32);
  if (bitmap == 0) return 0;
  const std::vector<uint32_t> table = ColourTable(h, colourTable);
  const uint64_t stride = RowStride(h.width, h.bitCount);
  const platform::SurfaceHandle dc = platform::CreateMemoryContext();
  platform::SelectBitmap(dc, bitmap);
  for (int y = 0; y < height; ++y) {
    // A positive height means that rows are stored bottom up: with height 3, y = 0 reads stored
    // row 2. A negative height means top down, read as it stands.
    const uint8_t* row = pixels + stride * static_cast<uint64_t>(h.height > 0 ? height - 1 - y : y);
    for (int x = 0; x < h.width; ++x) platform::SetPixelColour(dc, x, y, PixelColour(row, x, h.bitCount, table));
  }
  // The bitmap is taken out of the context before that is deleted, since it must outlive it.
  platform::SelectBitmap(dc, 0);
  platform::DeleteSurfaceObject(dc);
  return bitmap;
}

platform::SurfaceHandle LoadDeviceBitmap(void* module, const char* name, platform::SurfaceHandle* palette) {
  // The type is the number 2 carried in a pointer, the Windows form for integer resource types,
  // and not the address of a string.
  const auto bytes = base::FindResource(module, name, reinterpret_cast<const char*>(uintptr_t{2}));
  if (!bytes) return 0;
  const DibCheck check = CheckDib(*bytes, 0);
  if (!check.layout) return 0;
  const DibLayout& l = *check.layout;
  // The resource begins directly with the info header, without a file header, so the colour table
  // follows at header.size.
  const uint8_t* table = bytes->data() + l.header.size;
  const std::vector<uint32_t> colours = ColourTable(l.header, table);
  const platform::SurfaceHandle pal = colours.empty() ? 0 : platform::CreatePalette(colours);
  // Set before the bitmap is made, so a palette can come back even when the result is 0. The
  // earlier returns leave *palette untouched.
  if (palette) *palette = pal;
  const platform::SurfaceHandle screen = platform::ScreenContext();
  if (pal) {
    platform::SelectPalette(screen, pal, false);
    platform::RealizePalette(screen);
  }
  const platform::SurfaceHandle bitmap = DeviceBitmapFromDib(l.header, table, bytes->data() + l.pixelOffset);
  platform::ReleaseScreenContext(screen);
  return bitmap;
}

platform::SurfaceHandle CreateFilledBitmap(int width, int height, bool white) {
  const platform::SurfaceHandle bitmap = platform::CreateDeviceBitmap(width, height, 32);
  if (bitmap == 0) return 0;
  const platform::SurfaceHandle dc = platform::CreateMemoryContext();
  platform::SelectBitmap(dc, bitmap);
  // These raster operations need no source, hence the zero source handle.
  platform::Blit(dc, 0, 0, width, height, 0, 0, 0, white ? platform::kRopWhiteness : platform::kRopBlackness);
  platform::SelectBitmap(dc, 0);
  platform::DeleteSurfaceObject(dc);
  return bitmap;
}

// ---------------------------------------------------------------------------
// Surface operations
// ---------------------------------------------------------------------------

namespace {

bool PlatformBlit(platform::SurfaceHandle dst, int x, int y, int w, int h, platform::SurfaceHandle src, int sx,
                  int sy) {
  return platform::Blit(dst, x, y, w, h, src, sx, sy, platform::kRopSrcCopy);
}
// Matches the signature that SurfaceOps wants; the context argument is unused because
// CreateSection takes none.
platform::SurfaceHandle PlatformSection(platform::SurfaceHandle, const void* info, uint8_t** pixels) {
  return platform::CreateSection(info, pixels);
}

constexpr SurfaceOps kPlatformOps{&PlatformBlit, &PlatformSection, &platform::CreateMemoryContext};

// Deletes the thread's context when the thread ends.
struct ThreadContext {
  platform::SurfaceHandle handle = 0;
  ~ThreadContext() {
    if (handle) platform::DeleteSurfaceObject(handle);
  }
};
thread_local ThreadContext threadContext;

}  // namespace

const SurfaceOps& CurrentSurfaceOps() { return kPlatformOps; }

// Created on a thread's first call and reused after that. A failed creation leaves 0, so the next
// call tries again. The handle belongs to the thread, and callers must not delete it.
platform::SurfaceHandle ThreadSurfaceContext() {
  if (threadContext.handle == 0) threadContext.handle = CurrentSurfaceOps().createContext();
  return threadContext.handle;
}

}  // namespace kavrel::imaging
