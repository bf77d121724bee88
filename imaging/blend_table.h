// Blend tables: for a palette of 256 colours, the entry nearest the average
// of every pair of entries, the table that smoothed text is reduced with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kavrel::imaging {

inline constexpr size_t kBlendTableSize = 65536;

// Entry i*256 + j: the index nearest (first of equal distance) to the
// colour whose red, green and blue are those of colours i and j averaged
// with truncation.  colours are 0x00BBGGRR; a palette with fewer than 256
// entries counts the missing ones as black.  Symmetric.
std::vector<uint8_t> BuildBlendTable(std::span<const uint32_t> colours);

// The table a blend-table file's bytes hold: the first 65536 of them.  A
// file with fewer is refused (empty result): a table that does not cover
// every pair cannot reduce every pixel.
std::vector<uint8_t> BlendTableFromBytes(std::span<const uint8_t> bytes);

// The resource type blend tables are stored as in a module.
inline constexpr const char* kBlendTableResourceType = "MMAP";

// The table of resource `name` of type "MMAP" in module (null: this
// library), unpacked and descrambled as any data resource is.  Empty when
// the resource is missing or holds fewer than 65536 bytes.
std::vector<uint8_t> BlendTableFromResource(void* module, const char* name);

}  // namespace kavrel::imaging
