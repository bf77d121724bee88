// Data files: LoadFile reads a file whole, unpacking and descrambling it on
// the way; LoadResourceData does the same for a module's resource.  The C
// exports (LoadFile, LoadResourceData, GetResourcePointer, kavrel.h) are
// thin wrappers on these in exports/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/unpack.h"

namespace kavrel::base {

// Flags of LoadFile and LoadResourceData.  The two low bits choose how a
// missing (or corrupt) file is reported: 1 as an error, 2 as a warning, 0 or
// 3 not at all.  Resources are never reported.
inline constexpr int32_t kLoadReportError = 1;
inline constexpr int32_t kLoadReportWarning = 2;
inline constexpr int32_t kLoadReportMask = 3;
inline constexpr int32_t kLoadNoDescramble = 4;
inline constexpr int32_t kLoadNoUnpack = 16;

enum class LoadError {
  kNone,
  kNotFound,  // missing or unreadable
  kCorrupt,   // a packed file whose coded data is malformed
  kNoMemory,  // outofmemory has been called
};

// A loaded data file: `length` data bytes, then a carriage return (13) and
// a zero byte, in one Malloc block.
struct DataFile {
  MallocBuffer data;
  uint32_t length = 0;
  LoadError error = LoadError::kNone;
  explicit operator bool() const { return data != nullptr; }
};

// Reads a file (a Windows-style name, resolved with platform::ResolvePath).
// Unless kLoadNoUnpack, a file with "xxxxx" at offset 2 is unpacked when its
// header reads whole and its sizes can belong to it (see SizesFitStream);
// otherwise it is plain data.  Unless kLoadNoDescramble, the data is then
// descrambled.  A missing file is reported as the flags say ("%s: File not
// found"), and so is a corrupt packed file ("%s: corrupted file").
DataFile LoadDataFile(const char* name, int32_t flags);

// The same for resource `name` of `type` in module (null: this library).
// Missing resources give kNotFound silently; a packed resource that does not
// unpack is returned as a plain copy.
DataFile LoadResourceFile(void* module, const char* name, const char* type, int32_t flags);

// A resource's bytes in place (not copied); valid for the life of the module.
std::optional<std::span<const uint8_t>> FindResource(void* module, const char* name, const char* type);

}  // namespace kavrel::base
