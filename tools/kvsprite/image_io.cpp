// Image files for kvsprite: 8-bit BMP in and out, PNG in (palette ones as
// they are, truecolour ones mapped to a given palette).
#include "tools/kvsprite/image_io.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "imaging/bitmap.h"
#include "imaging/dib.h"
#include "tools/common/tool_files.h"

#if KVSPRITE_HAVE_PNG
#include <png.h>
#endif

namespace kavrel::kvsprite {

namespace {

// Converts between image files and one form in memory: rows from the top, one index byte a pixel,
// with a colour table of four bytes an entry. ReadImage loads a file and passes its bytes to
// ReadPng or ReadBmp, which return nothing and fill in the error text when they refuse it.
// WriteBmp goes the other way and appends headers, table and rows to one byte vector, numbers low
// byte first. Nothing is kept from one call to the next.
void Put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

// Replaces what out held; when the file cannot be opened, out stays as it was.
bool ReadWholeFile(const std::string& path, Bytes& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteWholeFile(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // A failed open also leaves the stream in a failed state and turns the write into nothing, so
  // this one test covers both.
  return static_cast<bool>(out);
}

std::optional<IndexedImage> ReadBmp(const Bytes& file, std::string* error) {
  const imaging::PackedDib dib = imaging::PackedDibFromBytes(file.data(), file.size());
  if (!dib) {
    if (error) *error = "not a valid bitmap file";
    return std::nullopt;
  }
  const imaging::DibLayout layout = *imaging::CheckDib({dib.data.get(), dib.size}).layout;
  const imaging::BitmapInfoHeader& h = layout.header;
  // The row copy below takes one stored byte as one pixel, which holds only for 8 bits without
  // compression.
  if (h.bitCount != 8 || h.compression != 0) {
    if (error) *error = "only uncompressed 8-bit bitmaps can become sprites";
    return std::nullopt;
  }
  IndexedImage image;
  image.width = h.width;
  // A negative height marks rows stored from the top. Only the size is kept in the image; the sign
  // is looked at again when rows are copied.
  image.height = h.height < 0 ? -h.height : h.height;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  // The table follows the info header, whose own size field is used so that longer header forms
  // work too.
  const uint8_t* table = dib.data.get() + imaging::kFileHeaderSize + h.size;
  image.colourTable.assign(table, table + 4 * imaging::ColourTableEntries(h));
  for (int y = 0; y < image.height; ++y) {
    // A positive height means the bottom row is stored first: with 3 rows, picture row 0 comes
    // from stored row 2.
    const int memoryRow = h.height > 0 ? image.height - 1 - y : y;
    // Copies width bytes, not a whole stride, so the padding at the end of stored rows is dropped.
    std::memcpy(image.pixels.data() + static_cast<size_t>(y) * image.width,
                dib.data.get() + layout.pixelOffset + layout.stride * static_cast<uint64_t>(memoryRow),
                static_cast<size_t>(image.width));
  }
  return image;
}

#if KVSPRITE_HAVE_PNG
namespace {

// The index of the colour nearest to (r, g, b) among the table's entries
// other than the key.
uint8_t NearestIndex(const std::vector<uint8_t>& table, uint8_t key, int r, int g, int b) {
  // Stays -1 until a first candidate is found; a table with no entry besides the key then gives
  // the key itself.
  int best = -1;
  long bestDistance = 0;
  for (size_t k = 0; k * 4 < table.size() && k < 256; ++k) {
    if (k == key) continue;
    const long db = table[4 * k] - b, dg = table[4 * k + 1] - g, dr = table[4 * k + 2] - r;
    const long d = dr * dr + dg * dg + db * db;
    // The strict comparison lets the lowest index win when two entries are equally near.
    if (best < 0 || d < bestDistance) best = static_cast<int>(k), bestDistance = d;
  }
  return static_cast<uint8_t>(best < 0 ? key : best);
}

}  // namespace
#endif

std::optional<IndexedImage> ReadPng(const Bytes& file, std::string* error, const PaletteTarget* target) {
#if KVSPRITE_HAVE_PNG
  png_image png;
  // libpng's simplified interface wants the structure zeroed and its version set before the header
  // is read.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) {
    if (error) *error = png.message;
    return std::nullopt;
  }
  // Sprites are far smaller; a header claiming more is not a picture to
  // decode whole.
  if (png.width > (1u << 15) || png.height > (1u << 15) || uint64_t{png.width} * png.height > (1u << 26)) {
    png_image_free(&png);
    if (error) *error = "the picture is larger than 32768 pixels across or 64 M pixels in all";
    return std::nullopt;
  }
  const uint8_t key = target ? target->key : 0;
  IndexedImage image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  if (png.format & PNG_FORMAT_FLAG_COLORMAP) {
    // The file's own palette with its transparency (tRNS): pixels of an
    // entry less than half opaque become the key.
    png.format = PNG_FORMAT_RGBA_COLORMAP;
    // One index byte a pixel; the zero row stride below asks for rows without padding, which is
    // the layout IndexedImage needs.
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    std::vector<uint8_t> colours(PNG_IMAGE_COLORMAP_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, colours.data())) {
      if (error) *error = png.message;
      png_image_free(&png);
      return std::nullopt;
    }
    // Has 256 places so that any pixel byte can index it; those past the file's palette stay
    // false.
    bool clear[256] = {};
    bool anyClear = false;
    for (uint32_t k = 0; k < png.colormap_entries && k < 256; ++k) {
      // Turns red, green, blue, alpha into the table's order of blue, green, red, 0.
      image.colourTable.insert(image.colourTable.end(), {colours[4 * k + 2], colours[4 * k + 1], colours[4 * k], 0});
      clear[k] = colours[4 * k + 3] < 128;
      anyClear = anyClear || clear[k];
    }
    if (anyClear)
      for (uint8_t& p : image.pixels)
        if (clear[p]) p = key;
    return image;
  }
  // Truecolour (RGB or RGBA): mapped to the target palette, nearest colour
  // first; less than half opaque pixels become the key.
  if (!target || target->colourTable.empty()) {
    png_image_free(&png);
    if (error) *error = "an RGB or RGBA PNG needs --palette PICTURE (the colours to map it to)";
    return std::nullopt;
  }
  png.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
    if (error) *error = png.message;
    png_image_free(&png);
    return std::nullopt;
  }
  image.colourTable = target->colourTable;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  // Remembers the answer for each exact colour, so the search through the table runs once a colour
  // rather than once a pixel.
  std::unordered_map<uint32_t, uint8_t> seen;
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const uint8_t* p = &rgba[4 * i];
    if (p[3] < 128) {
      image.pixels[i] = key;
      continue;
    }
    // Alpha is left out: a pixel that is at least half opaque is matched as if it were solid. Red
    // 255, green 128, blue 0 becomes 0xFF8000.
    const uint32_t colour = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    auto [it, fresh] = seen.try_emplace(colour, 0);
    if (fresh) it->second = NearestIndex(target->colourTable, key, p[0], p[1], p[2]);
    image.pixels[i] = it->second;
  }
  return image;
#else
  if (error) *error = "this kvsprite was built without PNG support";
  (void)file;
  (void)target;
  return std::nullopt;
#endif
}

std::optional<IndexedImage> ReadImage(const std::string& path, std::string* error, const PaletteTarget* target) {
  Bytes file;
  try {
    file = tools::ReadInput(path);
  } catch (const tools::Failure& f) {
    if (error) *error = f.message;
    return std::nullopt;
  }
  // Anything without the PNG mark goes to ReadBmp, which gives the error for unknown formats.
  if (file.size() >= 8 && std::memcmp(file.data(), "\x89PNG", 4) == 0) return ReadPng(file, error, target);
  return ReadBmp(file, error);
}

Bytes WriteBmp(const IndexedImage& image) {
  std::vector<uint8_t> table = image.colourTable;
  if (table.empty()) {
    for (int k = 0; k < 256; ++k) table.insert(table.end(), {uint8_t(k), uint8_t(k), uint8_t(k), 0});
  }
  const uint32_t entries = static_cast<uint32_t>(table.size() / 4);
  // Rows are padded to a multiple of four bytes: width 5 gives 8, width 8 stays 8.
  const uint32_t stride = (static_cast<uint32_t>(image.width) + 3) & ~3u;
  // File header, info header, then the table: 256 entries put the pixels at 1078.
  const uint32_t pixelOffset = 14 + 40 + 4 * entries;
  const uint32_t fileSize = pixelOffset + stride * static_cast<uint32_t>(image.height);
  Bytes out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, fileSize);
  Put32(out, 0);
  Put32(out, pixelOffset);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(image.width));
  Put32(out, static_cast<uint32_t>(image.height));
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 0);
  Put32(out, stride * static_cast<uint32_t>(image.height));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, entries);
  Put32(out, 0);
  out.insert(out.end(), table.begin(), table.begin() + 4 * entries);
  // The positive height written above promises the bottom row first, so the rows are taken in
  // reverse.
  for (int y = image.height - 1; y >= 0; --y) {
    const uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * image.width;
    out.insert(out.end(), row, row + image.width);
    out.insert(out.end(), stride - static_cast<uint32_t>(image.width), 0);
  }
  return out;
}

}  // namespace kavrel::kvsprite
