// The array exports: isArray ... GetArrayType, GetFilterChar, SetFilterChar
// (strtolong lives with the task exports).
// Every function checks its handle as isArray does first and returns its
// failure value for an invalid one.  Those that allocate or touch files run
// inside the guard: an end signal from the error handler marks the thread's
// newest task as ended and gives the failure value.
#include <cstdint>

#include "exports/boundary.h"
#include "kavrel.h"
#include "vars/array.h"

using kavrel::exports::Guarded;
using kavrel::exports::NewestTask;
using kavrel::vars::Array;

extern "C" {

KAVREL_API int32_t KAVREL_CALL isArray(void* handle) { return Array::IsArray(handle) ? 1 : 0; }

KAVREL_API void* KAVREL_CALL CreateArray(int32_t type, int32_t size) {
  return Guarded(NewestTask(), static_cast<void*>(nullptr), [&]() -> void* { return Array::Create(type, size); });
}

KAVREL_API int32_t KAVREL_CALL DeleteArray(void* handle) {
  Array* a = Array::FromHandle(handle);
  if (!a) return 0;
  delete a;
  return 1;
}

KAVREL_API int32_t KAVREL_CALL ClearArray(void* handle) {
  Array* a = Array::FromHandle(handle);
  return a ? a->Clear() : 0;
}

KAVREL_API int32_t KAVREL_CALL ExpandArray(void* handle, int32_t size) {
  Array* a = Array::FromHandle(handle);
  return a ? Guarded(NewestTask(), 0, [&] { return a->Resize(size); }) : 0;
}

KAVREL_API int32_t KAVREL_CALL ArrayToString(void* handle, int32_t index, char* buffer, int32_t length) {
  Array* a = Array::FromHandle(handle);
  return a ? a->GetString(static_cast<uint32_t>(index), buffer, length) : 0;
}

KAVREL_API int32_t KAVREL_CALL ArrayToIntEx(void* handle, int32_t index, int32_t* value) {
  Array* a = Array::FromHandle(handle);
  return a ? a->GetInt(static_cast<uint32_t>(index), value) : 0;
}

KAVREL_API int32_t KAVREL_CALL ArrayToInt(void* handle, int32_t index) {
  Array* a = Array::FromHandle(handle);
  int32_t value = 0;
  if (!a || !a->GetInt(static_cast<uint32_t>(index), &value)) return 0x7FFFFFFF;
  return value;
}

KAVREL_API int32_t KAVREL_CALL StringToArray(void* handle, int32_t index, const char* text) {
  Array* a = Array::FromHandle(handle);
  return a ? Guarded(NewestTask(), 0, [&] { return a->SetString(static_cast<uint32_t>(index), text); }) : 0;
}

KAVREL_API int32_t KAVREL_CALL IntToArray(void* handle, int32_t index, int32_t value) {
  Array* a = Array::FromHandle(handle);
  return a ? a->SetInt(static_cast<uint32_t>(index), value) : 0;
}

KAVREL_API int32_t KAVREL_CALL SaveArray(void* handle, const char* name, int32_t start, int32_t count, int32_t flags) {
  Array* a = Array::FromHandle(handle);
  return a ? Guarded(NewestTask(), 0, [&] { return kavrel::vars::SaveArray(*a, name, start, count, flags); }) : 0;
}

KAVREL_API int32_t KAVREL_CALL LoadArray(void* handle, const char* name, int32_t start, int32_t count,
                                         int32_t firstLine, int32_t flags) {
  Array* a = Array::FromHandle(handle);
  if (!a) return 0;
  // The end signal comes from reporting a file that cannot be read: -1.
  return Guarded(NewestTask(), -1, [&] { return kavrel::vars::LoadArray(*a, name, start, count, firstLine, flags); });
}

KAVREL_API int32_t KAVREL_CALL SortArray(void* handle, int32_t start, int32_t count, int32_t direction) {
  Array* a = Array::FromHandle(handle);
  return a ? a->Sort(start, count, direction) : 0;
}

KAVREL_API int32_t KAVREL_CALL DirArray(void* handle, const char* pattern, int32_t flags) {
  Array* a = Array::FromHandle(handle);
  return a ? Guarded(NewestTask(), 0, [&] { return kavrel::vars::DirArray(*a, pattern, flags); }) : 0;
}

KAVREL_API int32_t KAVREL_CALL GetArraySize(void* handle) {
  Array* a = Array::FromHandle(handle);
  return a ? a->Size() : -1;
}

KAVREL_API int32_t KAVREL_CALL GetArrayType(void* handle) {
  Array* a = Array::FromHandle(handle);
  return a ? a->Type() : -1;
}

KAVREL_API char KAVREL_CALL GetFilterChar(void) { return kavrel::vars::FilterChar(); }

KAVREL_API char KAVREL_CALL SetFilterChar(char c) { return kavrel::vars::SetFilterChar(c); }

}  // extern "C"
