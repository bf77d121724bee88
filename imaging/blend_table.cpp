// Blend tables: built from a palette by nearest-colour search of every
// pair's average, or taken from the bytes of a file or a resource.
#include "imaging/blend_table.h"

#include "base/datafile.h"

namespace kavrel::imaging {

// Cost is up to 256 distance sums for each of 32,896 pairs; the early exit on an exact match
// shortens many of them.
std::vector<uint8_t> BuildBlendTable(std::span<const uint32_t> colours) {
  // Slots past the palette's end stay 0, so they still take part in averages as black although the
  // search never returns them.
  uint32_t c[256] = {};
  for (size_t i = 0; i < colours.size() && i < 256; ++i) c[i] = colours[i];
  const size_t used = colours.size() < 256 ? colours.size() : 256;
  std::vector<uint8_t> table(kBlendTableSize);
  // The average is the same for (i, j) and (j, i), so j starts at i and each result is stored at
  // both places.
  for (int i = 0; i < 256; ++i)
    for (int j = i; j < 256; ++j) {
      // The sum is halved as an integer: 255 and 0 give 127.
      const int r = static_cast<int>(((c[i] & 0xFF) + (c[j] & 0xFF)) / 2);
      const int g = static_cast<int>((((c[i] >> 8) & 0xFF) + ((c[j] >> 8) & 0xFF)) / 2);
      const int b = static_cast<int>((((c[i] >> 16) & 0xFF) + ((c[j] >> 16) & 0xFF)) / 2);
      int best = 0;
      long bestDistance = -1;
      // Only the palette's own entries are candidates; with none, 0.
      for (size_t k = 0; k < used; ++k) {
        const long dr = static_cast<long>(c[k] & 0xFF) - r, dg = static_cast<long>((c[k] >> 8) & 0xFF) - g,
                   db = static_cast<long>((c[k] >> 16) & 0xFF) - b;
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equal distances; -1 marks that no
        // candidate has been taken yet.
        if (bestDistance < 0 || d < bestDistance) {
          best = static_cast<int>(k);
          bestDistance = d;
          if (d == 0) break;
        }
      }
      table[static_cast<size_t>(i) * 256 + static_cast<size_t>(j)] = static_cast<uint8_t>(best);
      table[static_cast<size_t>(j) * 256 + static_cast<size_t>(i)] = static_cast<uint8_t>(best);
    }
  return table;
}

std::vector<uint8_t> BlendTableFromBytes(std::span<const uint8_t> bytes) {
  if (bytes.size() < kBlendTableSize) return {};
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + kBlendTableSize);
}

std::vector<uint8_t> BlendTableFromResource(void* module, const char* name) {
  base::DataFile data = base::LoadResourceFile(module, name, kBlendTableResourceType, 0);
  if (!data) return {};
  // The span only borrows the bytes; they are copied into the result before data goes out of
  // scope.
  return BlendTableFromBytes({static_cast<const uint8_t*>(data.data.get()), data.length});
}

}  // namespace kavrel::imaging
