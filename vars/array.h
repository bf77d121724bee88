// Arrays: growable one-dimensional tables of integers, strings or doubles,
// held by handle (their address).  One abstract class with a derived class
// per element type; its virtual operations convert between the element type
// and integers, doubles and text, so every command works on every kind.
// The operations that read and write array text files, sort and fill an
// array with a directory listing are here too; the C exports (isArray ...)
// are in exports/array_exports.cpp and the script commands in
// vars/array_commands.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/alloc.h"

namespace kavrel::vars {

inline constexpr uint32_t kArrayMagic = 0x59415241;  // "ARAY" in memory order

enum ArrayType : int32_t { kIntArray = 0, kStringArray = 1, kFloatArray = 2 };

// Element indexes are unsigned: a negative index is out of range.  Every
// element operation returns 0 and changes nothing for an index not below
// the size.  The virtual operations keep their classic slot order.
class Array : public base::LowAllocated {
 public:
  virtual ~Array();
  virtual int32_t Clear() = 0;
  // Sizes below the current one keep the storage; larger ones add elements
  // that read as 0, null or 0.0.  A negative size is refused (0).
  virtual int32_t Resize(int32_t size) = 0;
  // At most length - 1 characters, always terminated.
  virtual int32_t GetString(uint32_t index, char* buffer, int32_t length) = 0;
  virtual int32_t GetInt(uint32_t index, int32_t* out) = 0;
  virtual int32_t GetFloat(uint32_t index, double* out) = 0;
  virtual int32_t SetString(uint32_t index, const char* text) = 0;
  virtual int32_t SetInt(uint32_t index, int32_t value) = 0;
  virtual int32_t SetFloat(uint32_t index, double value) = 0;
  // Sorts count elements from start: ascending for direction >= 0.  A count
  // of 0 or less, or one past the end, means to the end.
  virtual int32_t Sort(int32_t start, int32_t count, int32_t direction) = 0;
  // The element's own storage; for strings the string itself (null when
  // never set).  Valid until the array is resized or destroyed.
  virtual void* ElementAddress(uint32_t index) = 0;

  // A new array of the type (kIntArray ...) with size elements (a negative
  // size counts as 0); null for another type.  The array is registered as
  // live until it is deleted.
  static Array* Create(int32_t type, int32_t size);
  // The handle check of every export: non-null, a live array, magic "ARAY".
  // Garbage handles are looked up in the registry and never dereferenced.
  static bool IsArray(const void* handle);
  static Array* FromHandle(void* handle) { return IsArray(handle) ? static_cast<Array*>(handle) : nullptr; }

  int32_t Type() const { return type_; }
  int32_t Size() const { return size_; }

 protected:
  Array(int32_t type, size_t elementSize);
  // The shared part of Resize: grows the storage (new elements zeroed).
  bool ResizeStorage(int32_t size);
  bool InRange(uint32_t index) const { return index < static_cast<uint32_t>(size_); }

  uint32_t magic_;
  int32_t type_;
  int32_t size_ = 0;
  void* elements_ = nullptr;
  int32_t capacity_ = 0;
  size_t elementSize_;
};

// Integer text rules of strtolong (see kernel/text.h StrToLong).
int32_t StrToLongText(const char* text, const char** end);
// A text read as a double: a plain decimal number (sign, digits, fraction,
// exponent), and when that gives 0 the integer text rules, so "$1F" is 31.
double TextToDouble(const char* text);

// The escape character of array text files on this thread (initially '\').
char FilterChar();
char SetFilterChar(char c);  // returns the previous one
// Sets the thread's escape character for the life of the object.
class FilterScope {
 public:
  explicit FilterScope(char c) : previous_(SetFilterChar(c)) {}
  ~FilterScope() { SetFilterChar(previous_); }
  FilterScope(const FilterScope&) = delete;
  FilterScope& operator=(const FilterScope&) = delete;

 private:
  char previous_;
};

// The substitutions of the array text file, with escape character e.
// EncodeLine appends the file form of text to out (at most outSize - 1
// characters, terminated); DecodeLine turns a file line back into text.
void EncodeLine(const char* text, char e, char* out, size_t outSize);
void DecodeLine(const char* line, size_t length, char e, char* out, size_t outSize);

// Flags of SaveArray: how a file that cannot be created is reported.
inline constexpr int32_t kSaveReportError = 1;
inline constexpr int32_t kSaveReportWarning = 2;
// Flag of LoadArray: do not grow the array; reading stops at its end.
inline constexpr int32_t kLoadNoGrow = 8;

// Writes elements start.. (count < 0: to the end) one per line.  The file
// is written under a temporary name in the same folder and renamed over the
// old one, so a failed save leaves the old file as it was.  1, or 0 when
// the file cannot be written (reported as flags say).
int32_t SaveArray(Array& array, const char* name, int32_t start, int32_t count, int32_t flags);
// Loads lines of a text (flags & 7 go to LoadFile) into elements start..;
// the number read, 0, or -1 when the file cannot be read.
int32_t LoadArray(Array& array, const char* name, int32_t start, int32_t count, int32_t firstLine, int32_t flags);
// The same on text in memory (a memory block's bytes).
int32_t LoadArrayText(Array& array, const uint8_t* text, size_t length, int32_t start, int32_t count,
                      int32_t firstLine, int32_t flags);
// Stores the names of the files matching a Windows-style pattern from
// element 0 on; the number stored.
int32_t DirArray(Array& array, const char* pattern, int32_t flags);

// The longest line of an array text file; longer lines are cut.
inline constexpr size_t kArrayLineMax = 255;

}  // namespace kavrel::vars
