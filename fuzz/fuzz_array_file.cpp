// Fuzzes the array text file reader (LoadArray on the bytes of a file or a
// memory block).  The first bytes choose the array type, the escape
// character, start, count, first line and the no-grow flag; the rest is the
// text.  Every element read must fit the 255-character line limit, and the
// array must never shrink.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kavrel.h"
#include "vars/array.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavrel::vars;
  if (size < 5) return 0;
  int32_t type = data[0] % 3;
  char escape = static_cast<char>(data[1]);
  int32_t start = data[2] % 40;
  int32_t count = static_cast<int8_t>(data[3]);
  int32_t firstLine = data[4] & 0x0F;
  int32_t flags = (data[4] & 0x10) ? kLoadNoGrow : 0;
  int32_t initial = (data[4] >> 5) * 3;
  int32_t direction = (data[0] & 0x80) ? -1 : 1;
  data += 5;
  size -= 5;

  Array* a = Array::Create(type, initial);
  FilterScope filter(escape);
  int32_t read = LoadArrayText(*a, data, size, start, count, firstLine, flags);
  if (read < 0 || a->Size() < initial) __builtin_trap();
  if (read > 0 && a->Size() < start + read) __builtin_trap();
  for (int32_t i = 0; i < a->Size(); ++i) {
    char text[300];
    if (!a->GetString(static_cast<uint32_t>(i), text, sizeof text)) __builtin_trap();
    if (type == kStringArray && std::strlen(text) > kArrayLineMax) __builtin_trap();
  }
  a->Sort(0, 0, direction);
  delete a;
  return 0;
}
