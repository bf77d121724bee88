// The ".FRA" frame-animation format: a header with the tile grid, a
// directory of frame chunks, and chunks of 40 by 40 tiles, each a sprite
// drawn over the background.  Reading checks everything the player and the
// kvfra tool rely on, so that nothing later reads outside the file.
//
// File (little-endian, offsets from the start):
//   0 "ANIF", 4 directory offset (u32), 8 tile columns (i16), 10 tile rows
//   (i16), 12..23 unused.
// Directory: "DIR ", frame count n (u32), n times chunk offset and chunk
//   size (u32 each); size 0 is an empty frame.
// Chunk: kind "FRAM" (relative to the background) or "DELT" (accumulating),
//   tile count t (u32), t times x, y (i16, multiples of 40, row-major
//   order) and the tile's sprite offset from the chunk's start (u32); the
//   sprites follow.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kavrel::present {

inline constexpr int32_t kFrameTile = 40;  // tiles are 40 by 40 pixels
inline constexpr uint32_t kFrameHeaderSize = 24;

enum class FrameFileError {
  kNone,
  kNotAnimation,  // no "ANIF" magic
  kNoDirectory,   // the directory lacks "DIR "
  kCorrupted,     // sizes or offsets outside the file, a negative grid
};

struct FrameDirectoryEntry {
  uint32_t offset = 0, size = 0;
};

// A checked file: every directory entry lies inside the bytes it was read
// from.  The spans the chunk functions return point into those bytes.
struct FrameFile {
  int32_t columns = 0, rows = 0;
  std::vector<FrameDirectoryEntry> directory;
};

FrameFileError ReadFrameFile(std::span<const uint8_t> bytes, FrameFile& out);

enum class FrameKind { kFram, kDelt };

struct FrameTile {
  int32_t column = 0, row = 0;
  std::span<const uint8_t> sprite;  // from the sprite's offset to the chunk's end
};

// A frame's tiles in row-major order, each at most once.
struct FrameChunk {
  FrameKind kind = FrameKind::kFram;
  std::vector<FrameTile> tiles;
};

enum class ChunkError {
  kNone,
  kUnknownKind,  // neither "FRAM" nor "DELT": the frame is not drawn
  kCorrupted,    // tile table past the chunk, a tile off the grid, out of order
};

// Reads a chunk of a file whose grid is columns by rows.
ChunkError ReadFrameChunk(std::span<const uint8_t> chunk, int32_t columns, int32_t rows, FrameChunk& out);

}  // namespace kavrel::present
