// The data-file exports: LoadFile, LoadResourceData, GetResourcePointer,
// Unpack and decrypt.  The loaders report a missing or corrupted file (as
// their flags say) and a lack of memory through the library's messages,
// whose error handler may end the thread's newest task by its end signal:
// the export catches it, marks the task as ended and returns null.
#include <cstdint>

#include "base/datafile.h"
#include "base/descramble.h"
#include "base/unpack.h"
#include "exports/boundary.h"
#include "kavrel.h"

namespace base = kavrel::base;
using kavrel::exports::Guarded;
using kavrel::exports::NewestTask;

namespace {

// Hands the file's block to the caller, with its length.
void* Hand(base::DataFile file, uint32_t* length) {
  if (length) *length = file.length;
  return file.data.release();
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------
// LoadFile, LoadResourceData: a whole file or resource, unpacked and
// descrambled, in a Malloc block
// ---------------------------------------------------------------------------

KAVREL_API void* KAVREL_CALL LoadFile(const char* name, int32_t flags, uint32_t* length) {
  return Guarded(NewestTask(), static_cast<void*>(nullptr),
                 [&] { return Hand(base::LoadDataFile(name, flags), length); });
}

KAVREL_API void* KAVREL_CALL LoadResourceData(void* module, const char* name, const char* type, int32_t flags,
                                              uint32_t* length) {
  return Guarded(NewestTask(), static_cast<void*>(nullptr),
                 [&] { return Hand(base::LoadResourceFile(module, name, type, flags), length); });
}

// ---------------------------------------------------------------------------
// GetResourcePointer: a resource's bytes in place; reports nothing
// ---------------------------------------------------------------------------

KAVREL_API const void* KAVREL_CALL GetResourcePointer(void* module, const char* name, const char* type) {
  auto bytes = base::FindResource(module, name, type);
  return bytes ? bytes->data() : nullptr;
}

// ---------------------------------------------------------------------------
// Unpack: a packed stream into a new Malloc block
// ---------------------------------------------------------------------------

KAVREL_API void* KAVREL_CALL Unpack(const void* stream, uint32_t size, uint32_t* unpackedSize) {
  return Guarded(NewestTask(), static_cast<void*>(nullptr), [&]() -> void* {
    base::UnpackResult r = base::UnpackStream(static_cast<const uint8_t*>(stream), size, 1);
    if (unpackedSize) *unpackedSize = r.unpackedSize;
    return r.data.release();
  });
}

// ---------------------------------------------------------------------------
// decrypt: descrambles a block in place; works in place and reports nothing
// ---------------------------------------------------------------------------

KAVREL_API uint32_t KAVREL_CALL decrypt(void* buffer, uint32_t size) {
  if (!buffer) return size;
  return static_cast<uint32_t>(base::Descramble(static_cast<uint8_t*>(buffer), size));
}

}  // extern "C"
