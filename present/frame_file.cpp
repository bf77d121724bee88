// Reading ".FRA" files and their frame chunks (see frame_file.h), with every
// size and offset checked against the bytes in 64-bit arithmetic.
#include "present/frame_file.h"

#include <cstring>

namespace kavrel::present {

namespace {

// The top byte is widened first, since shifting an int by 24 could reach its sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// Clears out first and fills it completely only on success, so a failed read leaves no usable
// directory.
FrameFileError ReadFrameFile(std::span<const uint8_t> bytes, FrameFile& out) {
  out = {};
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "ANIF", 4) != 0) return FrameFileError::kNotAnimation;
  if (bytes.size() < kFrameHeaderSize) return FrameFileError::kCorrupted;
  const uint8_t* b = bytes.data();
  const uint64_t size = bytes.size();
  const uint64_t dir = U32(b + 4);
  const int32_t columns = I16(b + 8), rows = I16(b + 10);
  if (columns < 0 || rows < 0) return FrameFileError::kCorrupted;
  if (dir + 4 > size) return FrameFileError::kCorrupted;  // a directory past the end
  if (std::memcmp(b + dir, "DIR ", 4) != 0) return FrameFileError::kNoDirectory;
  if (dir + 8 > size) return FrameFileError::kCorrupted;
  const uint64_t count = U32(b + dir + 4);
  // Bounds the count before memory is reserved for it. The check above keeps the subtraction from
  // going below zero; with 100 bytes and the directory at 24, at most (100 - 24 - 8) / 8 = 8
  // entries fit.
  if (count > (size - dir - 8) / 8) return FrameFileError::kCorrupted;
  out.directory.resize(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* e = b + dir + 8 + 8 * i;
    FrameDirectoryEntry& entry = out.directory[i];
    entry.offset = U32(e);
    entry.size = U32(e + 4);
    // The offset of an empty frame is not checked, so it must not be used;
    // FramePlayer::ChunkOffset returns 0 instead.
    if (entry.size != 0 && uint64_t{entry.offset} + entry.size > size) {
      out = {};
      return FrameFileError::kCorrupted;
    }
  }
  out.columns = columns;
  out.rows = rows;
  return FrameFileError::kNone;
}

// After an error out may hold the tiles read so far, so it is meaningful only with kNone.
ChunkError ReadFrameChunk(std::span<const uint8_t> chunk, int32_t columns, int32_t rows, FrameChunk& out) {
  out.tiles.clear();
  if (chunk.size() < 4) return ChunkError::kUnknownKind;
  const uint8_t* c = chunk.data();
  if (std::memcmp(c, "FRAM", 4) == 0) out.kind = FrameKind::kFram;
  else if (std::memcmp(c, "DELT", 4) == 0) out.kind = FrameKind::kDelt;
  else return ChunkError::kUnknownKind;
  if (chunk.size() < 8) return ChunkError::kCorrupted;
  const uint64_t size = chunk.size();
  const uint64_t count = U32(c + 4);
  if (count > (size - 8) / 8) return ChunkError::kCorrupted;
  out.tiles.reserve(count);
  int64_t previous = -1;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* t = c + 8 + 8 * i;
    const int32_t x = I16(t), y = I16(t + 2);
    const uint64_t sprite = U32(t + 4);
    if (x < 0 || y < 0 || x % kFrameTile || y % kFrameTile) return ChunkError::kCorrupted;
    const int32_t column = x / kFrameTile, row = y / kFrameTile;
    // A sprite offset below size leaves its span at least one byte.
    if (column >= columns || row >= rows || sprite >= size) return ChunkError::kCorrupted;
    const int64_t index = int64_t{row} * columns + column;
    // Strictly rising indexes rule out duplicates and give DrawFrame the order its merge needs.
    // With 16 columns, x 80 and y 40 are column 2, row 1, index 18.
    if (index <= previous) return ChunkError::kCorrupted;
    previous = index;
    out.tiles.push_back({column, row, chunk.subspan(sprite)});
  }
  return ChunkError::kNone;
}

}  // namespace kavrel::present
