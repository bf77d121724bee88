// The unpacker: decodes a packed stream (header plus lh5-coded data) into a
// new Malloc buffer.  The C export Unpack (kavrel.h) is a thin wrapper on
// UnpackStream in exports/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/alloc.h"
#include "kavrel.h"

namespace kavrel::base {

// Owner of a block from Malloc: released with Free.
struct FreeDeleter {
  void operator()(void* block) const noexcept { Deallocate(block); }
};
using MallocBuffer = std::unique_ptr<uint8_t[], FreeDeleter>;

// The fields of a packed stream's header.
struct PackedHeader {
  uint8_t headerLength;  // H
  char method;           // '4', '5' or 'x'
  uint32_t packedSize;   // P: coded bytes the decoder may consume
  uint32_t unpackedSize; // N
  size_t dataOffset;     // 2 + H
};

// Reads the header; nothing when the stream is not a packed stream (shorter
// than its header, header length below 13, wrong tag).  strictTag accepts
// only the tag "xxxxx", as LoadFile does; otherwise the method character may
// also be '4' or '5'.
std::optional<PackedHeader> ReadPackedHeader(const uint8_t* stream, size_t size, bool strictTag = false);

// The most bytes that `codedBytes` bytes of coded data can decode to, reading
// nothing past them: every block takes at least 34 bits (its symbol count and
// the counts of its three codes) and gives at most 65536 symbols of at most
// 256 bytes.
uint64_t MaxUnpackedSize(uint64_t codedBytes);

// Whether the header's sizes can belong to a stream of `size` bytes: the
// coded size P fits in the bytes after the header, and the unpacked size N is
// no more than those P bytes can produce.  A plain file that merely shows the
// tag (a text line of 'x' characters) fails this.
bool SizesFitStream(const PackedHeader& header, size_t size);

enum class UnpackStatus {
  kOk,
  kNotPacked,  // no packed stream (see ReadPackedHeader)
  kCorrupt,    // the coded data is malformed (see unpack.cpp); nothing is returned
  kNoMemory,   // Malloc failed; outofmemory has been called
};

struct UnpackResult {
  MallocBuffer data;  // unpackedSize + slack bytes, the slack zero-filled
  uint32_t unpackedSize = 0;
  UnpackStatus status = UnpackStatus::kNotPacked;
};

// Decodes a packed stream.  The result holds N data bytes followed by slack
// zero bytes (Unpack uses 1; the loaders 2, for their carriage return and
// terminator).  Coded data that ends early (before P bytes, or at the end of
// the stream) is read as zero bits.  Safe on any input: nothing is read
// outside the stream, nothing written outside the result and the tables.
// All callers are serialised on one process-wide lock while decoding.
UnpackResult UnpackStream(const uint8_t* stream, size_t size, uint32_t slack = 1);

}  // namespace kavrel::base
