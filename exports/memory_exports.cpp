// The memory-block exports: CreateMemoryBlock ... memoryFreeBitmap.  Every
// function checks its handle as isMemoryBlock does first.  Loading a block
// and unpacking its bitmap run inside the guard: an end signal from the
// error handler marks the thread's newest task as ended and gives null.
#include <cstdint>

#include "exports/boundary.h"
#include "kavrel.h"
#include "vars/memory_block.h"

using kavrel::exports::Guarded;
using kavrel::exports::NewestTask;
using kavrel::vars::MemoryBlock;

extern "C" {

KAVREL_API void* KAVREL_CALL CreateMemoryBlock(const char* name, int32_t flags) {
  return Guarded(NewestTask(), static_cast<void*>(nullptr), [&]() -> void* { return MemoryBlock::Load(name, flags); });
}

KAVREL_API void KAVREL_CALL FreeMemoryBlock(void* handle) { MemoryBlock::Release(handle); }

KAVREL_API int32_t KAVREL_CALL isMemoryBlock(void* handle) { return MemoryBlock::IsMemoryBlock(handle) ? 1 : 0; }

KAVREL_API int32_t KAVREL_CALL memoryGetLength(void* handle) {
  MemoryBlock* b = MemoryBlock::FromHandle(handle);
  return b ? b->length : 0;
}

KAVREL_API void* KAVREL_CALL memoryGetAddress(void* handle) {
  MemoryBlock* b = MemoryBlock::FromHandle(handle);
  return b ? b->content : nullptr;
}

KAVREL_API const char* KAVREL_CALL memoryGetFileName(void* handle) {
  MemoryBlock* b = MemoryBlock::FromHandle(handle);
  return b ? b->fileName : nullptr;
}

KAVREL_API void* KAVREL_CALL memoryGetBitmap(void* handle, int32_t copy) {
  MemoryBlock* b = MemoryBlock::FromHandle(handle);
  if (!b) return nullptr;
  return Guarded(NewestTask(), static_cast<void*>(nullptr),
                 [&]() -> void* { return kavrel::vars::MemoryBitmap(*b, copy != 0); });
}

KAVREL_API void KAVREL_CALL memoryFreeBitmap(void* handle, void* bitmap) {
  if (MemoryBlock* b = MemoryBlock::FromHandle(handle)) kavrel::vars::FreeMemoryBitmap(*b, bitmap);
}

}  // extern "C"
