// Picture files on pages: loading a picture (file, memory image, module
// resource) as the page's picture, drawing a picture file's pixels onto a
// page through its palette, and saving an area as an 8-bit bitmap file.
#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "base/file_replace.h"
#include "imaging/bitmap.h"
#include "imaging/dib.h"
#include "imaging/palette.h"
#include "imaging/surface_copy.h"
#include "kernel/errors.h"
#include "platform/platform.h"
#include "present/page.h"

namespace kavrel::present {

namespace {

// The pixel rows of a checked 8-bit picture as a surface.  The view is only
// ever read from: the const goes because surfaces are one type for both ends
// of a copy.
imaging::Surface8 PictureRows(const uint8_t* bytes, const imaging::DibLayout& layout) {
  const imaging::BitmapInfoHeader& h = layout.header;
  const int32_t height = h.height < 0 ? -h.height : h.height;
  const auto stride = static_cast<ptrdiff_t>(layout.stride);
  auto* first = const_cast<uint8_t*>(bytes + layout.pixelOffset);
  // Rows are stored bottom-up unless the height is negative.
  if (h.height > 0) return {first + static_cast<ptrdiff_t>(height - 1) * stride, -stride, h.width, height};
  return {first, stride, h.width, height};
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

int32_t LoadPicture(Page& page, const char* file, int32_t errorMode, const imaging::ColourCorrection* corrections) {
  imaging::PackedDib dib = imaging::LoadBitmapFromFile(file, errorMode);
  if (!dib) return -1;
  return LoadPictureData(page, static_cast<const uint8_t*>(dib.data.get()), dib.size, corrections);
}

int32_t LoadPictureData(Page& page, const uint8_t* bytes, size_t size, const imaging::ColourCorrection* corrections) {
  imaging::DibCheck check = imaging::CheckDib({bytes, size});
  if (!check.layout) return -1;
  const imaging::BitmapInfoHeader& h = check.layout->header;
  if (h.bitCount != 8) {
    MarkChanged(page, nullptr, false);
    base::report_error(base::kError, "True color bitmaps are not supported in the current mode");
  }
  const uint8_t* table = bytes + check.layout->headerOffset + h.size;
  LogicalPalette colours = imaging::ColourTable(h, table);
  // The corrections go into the palette taken from the table, not into the
  // bytes: a memory block's picture stays as it is, and loading it again
  // corrects it once more from its original colours.
  if (corrections)
    for (uint32_t& c : colours) c = imaging::CorrectColour(c, *corrections) & 0xFFFFFF;
  int slot = AddPalette(colours);
  if (slot < 0) slot = kNoPaletteSlot;
  int oldSlot = page.paletteSlot;
  DeletePicture(page);
  int32_t height = h.height < 0 ? -h.height : h.height;
  if (!MakePicture(page, h.width, height, PaletteColours(slot))) {
    ReleasePalette(slot);
    ReleasePalette(oldSlot);
    page.paletteSlot = kNoPaletteSlot;
    return -1;
  }
  imaging::CopyRect(page.Pixels(), 0, 0, h.width, height, PictureRows(bytes, *check.layout), 0, 0);
  page.paletteSlot = slot;
  ReleasePalette(oldSlot);
  bool changed = slot != oldSlot;
  MarkChanged(page, nullptr, changed);
  return changed ? 1 : 0;
}

int32_t LoadResourcePicture(Page& page, void* module, const char* resource) {
  SetPageMode(0);
  // A bitmap resource (type 2) starts with its information header.
  platform::ResourceBytes bytes{};
  if (!platform::FindResourceBytes(module, resource, reinterpret_cast<const char*>(uintptr_t{2}), bytes)) return 0;
  imaging::DibCheck check = imaging::CheckDib({bytes.data, bytes.size}, 0);
  if (!check.layout || check.layout->header.bitCount != 8) return 0;
  const imaging::BitmapInfoHeader& h = check.layout->header;
  LogicalPalette colours = imaging::ColourTable(h, bytes.data + h.size);
  int slot = AddPaletteHandle(platform::CreatePalette(colours));
  ReleasePicture(page);
  page.paletteSlot = slot < 0 ? kNoPaletteSlot : slot;
  const int32_t height = h.height < 0 ? -h.height : h.height;
  if (!MakePicture(page, h.width, height, PaletteColours(page.paletteSlot))) return 0;
  imaging::CopyRect(page.Pixels(), 0, 0, h.width, height, PictureRows(bytes.data, *check.layout), 0, 0);
  MarkChanged(page, nullptr, true);
  return 1;
}

int32_t DrawPictureAt(Page& page, int32_t x, int32_t y, const char* file) {
  if (!page.HasPicture() || !file) return 0;
  imaging::PackedDib dib = imaging::LoadBitmapFromFile(file, 0);
  if (!dib) return 0;
  return DrawPictureImageAt(page, x, y, {static_cast<const uint8_t*>(dib.data.get()), dib.size});
}

int32_t DrawPictureImageAt(Page& page, int32_t x, int32_t y, std::span<const uint8_t> image) {
  if (!page.HasPicture()) return 0;
  const uint8_t* bytes = image.data();
  imaging::DibCheck check = imaging::CheckDib(image);
  if (!check.layout || check.layout->header.bitCount != 8) return 0;
  const imaging::BitmapInfoHeader& h = check.layout->header;
  LogicalPalette theirs = imaging::ColourTable(h, bytes + check.layout->headerOffset + h.size);
  const LogicalPalette& ours = PaletteColours(page.paletteSlot);
  uint8_t map[256] = {};
  for (size_t i = 0; i < theirs.size() && i < 256; ++i) map[i] = NearestIndex(ours, theirs[i]);
  const imaging::Surface8 picture = PictureRows(bytes, *check.layout);
  imaging::CopyRectMapped(page.Pixels(), x, y, picture.width, picture.height, picture, 0, 0, map);
  // The marked rectangle is kept within a range far beyond any picture, so
  // that its corners and sizes stay representable.
  static constexpr int64_t kFar = int64_t{1} << 24;
  auto bound = [](int64_t v) { return static_cast<int32_t>(std::clamp(v, -kFar, kFar)); };
  const int64_t left = x, top = y;
  platform::Rect marked{bound(left), bound(top), bound(left + picture.width), bound(top + picture.height)};
  MarkChanged(page, &marked, false);
  return 1;
}

int32_t SaveAsFile(Page& page, int32_t x, int32_t y, int32_t w, int32_t h, const char* file) {
  if (PageMode() == 0 || !page.HasPicture()) return 0;
  if (x < 0) {
    x = y = 0;
    w = page.width;
    h = page.height;
  }
  // The area is cut to the picture once, in 64 bits: what lies outside holds
  // nothing to save, and an area of any 32-bit size costs no more than the
  // picture itself.
  const int64_t left = std::clamp<int64_t>(x, 0, page.width), top = std::clamp<int64_t>(y, 0, page.height);
  const int64_t right = std::clamp<int64_t>(int64_t{x} + std::max(w, 0), left, page.width);
  const int64_t bottom = std::clamp<int64_t>(int64_t{y} + std::max(h, 0), top, page.height);
  w = static_cast<int32_t>(right - left);
  h = static_cast<int32_t>(bottom - top);
  if (w == 0 || h == 0) w = h = 0;
  const uint64_t stride = (static_cast<uint64_t>(w) + 3) & ~uint64_t{3};
  const uint64_t pixelBytes = stride * static_cast<uint64_t>(h);
  constexpr uint64_t kHeaders = 1078;
  std::vector<uint8_t> out;
  try {
    out.reserve(static_cast<size_t>(kHeaders + pixelBytes));
  } catch (const std::bad_alloc&) {
    base::OutOfMemory(static_cast<int32_t>(std::min<uint64_t>(kHeaders + pixelBytes, INT32_MAX)));
    return 0;
  }
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<uint32_t>(kHeaders + pixelBytes));
  Put32(out, 0);
  Put32(out, 1078);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(w));
  Put32(out, static_cast<uint32_t>(h));
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(pixelBytes));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 256);
  Put32(out, 0);
  const LogicalPalette& colours = PaletteColours(page.paletteSlot);
  for (size_t i = 0; i < 256; ++i) {
    uint32_t c = i < colours.size() ? colours[i] : 0;
    out.insert(out.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 0});
  }
  // Rows bottom-up, w by h from (left, top), padding 0.
  const size_t rows = out.size();
  out.resize(rows + static_cast<size_t>(pixelBytes), 0);
  if (h > 0) {
    const imaging::Surface8 stored{out.data() + rows + static_cast<size_t>(stride) * static_cast<size_t>(h - 1),
                                   -static_cast<ptrdiff_t>(stride), w, h};
    imaging::CopyRect(stored, 0, 0, w, h, page.Pixels(), left, top);
  }
  // Written beside the old file and renamed over it, so that a full disk
  // leaves the old picture in place.
  if (!base::ReplaceFile(platform::ResolvePath(file ? file : ""), out.data(), out.size()))
    base::WarnFileSaveError(file ? file : "");
  return 1;
}

}  // namespace kavrel::present
